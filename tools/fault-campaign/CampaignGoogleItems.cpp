/*
 * Flattens an account's task lists and calendars in the fake server into plain lists, and picks
 * single fields out of an event's JSON. Nothing is kept between calls, so each result is a
 * snapshot of the stores at that moment. A missing event field gives an empty string, an invalid
 * time or nullopt, not an error.
 */
#include "fault-campaign/CampaignGoogleItems.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"

using namespace Qt::Literals::StringLiterals;

QList<CampaignGoogleItems::Task> CampaignGoogleItems::tasks(FakeGoogle &fake,
                                                            const QString &account)
{
    QList<Task> all;
    FakeTaskStore &store = fake.tasks(account);
    for (const FakeTaskList &list : store.taskLists()) {
        for (const FakeTask &task : store.tasks(list.id))
            all.append(Task{task, list.id});
    }
    return all;
}

QStringList CampaignGoogleItems::calendars(FakeGoogle &fake, const QString &account)
{
    // The account name doubles as the primary calendar's ID, so the loop skips it, or it would be
    // listed twice.
    QStringList all{account};
    for (const FakeCalendar *calendar : fake.calendar(account).calendars()) {
        if (calendar->id != account)
            all.append(calendar->id);
    }
    return all;
}

std::optional<QString> CampaignGoogleItems::dueKey(const FakeTask &task)
{
    if (!task.due)
        return std::nullopt;
    return task.due->toString(u"yyyy-MM-dd"_s);
}

QDateTime CampaignGoogleItems::instantOf(const QJsonObject &event, const QString &key)
{
    const QString dateTime = event.value(key).toObject().value(u"dateTime"_s).toString();
    // The offset in the text counts, so 10:00+02:00 equals 08:00Z when compared. An all-day event
    // has no dateTime and gives an invalid QDateTime.
    return QDateTime::fromString(dateTime, Qt::ISODate);
}

std::optional<QString> CampaignGoogleItems::dayOf(const QJsonObject &event, const QString &key)
{
    const QJsonValue date = event.value(key).toObject().value(u"date"_s);
    return date.isString() ? std::optional(date.toString()) : std::nullopt;
}

CampaignGoogleItems::Zones CampaignGoogleItems::zonesOf(const QJsonObject &event)
{
    return {event.value(u"start"_s).toObject().value(u"timeZone"_s).toString(),
            event.value(u"end"_s).toObject().value(u"timeZone"_s).toString()};
}

bool CampaignGoogleItems::isCancelled(const QJsonObject &event)
{
    return event.value(u"status"_s).toString() == "cancelled"_L1;
}

QString CampaignGoogleItems::titleOf(const QJsonObject &event)
{
    return event.value(u"summary"_s).toString();
}
