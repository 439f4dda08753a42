#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One occurrence of a series that no longer is what the rule makes of it:
// edited or cancelled through its own ID, or dropped because a change of the
// rule no longer produces it.
struct FakeEventException
{
    QJsonObject resource;          // the occurrence's writable members, start and end included
    QJsonObject originalStartTime; // in Google's form
    QString etag;
    QDateTime updated;
    quint64 changeSeq = 0;
    // Dropped by a change of the rule: an expanded or incremental listing
    // reports it cancelled, nothing else shows it.
    bool leftSeries = false;

    bool isCancelled() const
    {
        return leftSeries ||
               resource.value(QStringLiteral("status")).toString() == QStringLiteral("cancelled");
    }
};
