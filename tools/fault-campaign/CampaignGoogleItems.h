#pragma once

#include "fakegoogle/FakeTask.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class FakeGoogle;

// Reads the items of one account from FakeGoogle's stores as the checks
// compare them: every task with its list, the calendars, and the fields of
// an event's JSON.
class CampaignGoogleItems
{
public:
    struct Task
    {
        FakeTask task;
        QString listID;
    };
    // An event's stored start and end zones.
    using Zones = std::pair<QString, QString>;

    // Every task of every list, deleted ones included.
    static QList<Task> tasks(FakeGoogle &fake, const QString &account);
    // The account's primary calendar first, then the others.
    static QStringList calendars(FakeGoogle &fake, const QString &account);

    static std::optional<QString> dueKey(const FakeTask &task);
    static QDateTime instantOf(const QJsonObject &event, const QString &key);
    static std::optional<QString> dayOf(const QJsonObject &event, const QString &key);
    static Zones zonesOf(const QJsonObject &event);
    static bool isCancelled(const QJsonObject &event);
    static QString titleOf(const QJsonObject &event);
};
