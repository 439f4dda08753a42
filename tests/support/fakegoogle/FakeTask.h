#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// One Google task as the fake keeps it.
struct FakeTask
{
    QString id;
    QString etag;
    QDateTime updated;
    std::optional<QString> title;
    std::optional<QString> notes;
    QString status = QStringLiteral("needsAction");
    std::optional<QDate> due;           // Google keeps the day only
    std::optional<QDateTime> completed; // set while status is "completed"
    QString parent;                     // empty: top level
    quint64 position = 0;               // written as 20 digits
    bool deleted = false;
    bool hidden = false;
    QJsonArray links;                          // read-only for clients
    std::optional<QJsonObject> assignmentInfo; // tasks assigned from Docs or Chat

    bool isCompleted() const { return status == QStringLiteral("completed"); }
    bool isAssigned() const { return assignmentInfo.has_value(); }

    // Google's representation; `baseUrl` forms selfLink.
    QJsonObject toJson(const QString &listId, const QString &baseUrl) const;
    static QString positionText(quint64 position);
};
