/*
 * Compares a task or an event as Google holds it with its cached record and words the first
 * mismatch as a finding. The checks run in a fixed order and return early, so a second difference
 * stays unreported until the first is gone. Fields that one side may lack are brought to a common
 * form before they are compared, while most findings quote the values as stored.
 */
#include "fault-campaign/CampaignItemDifference.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString differs(const QString &field, const QString &onGoogle, const QString &cached)
{
    // This arg() overload fills all places in one pass, so a title that itself contains "%2" is
    // left as it is.
    return u"%1 is %2 on Google, %3 cached"_s.arg(field, onGoogle, cached);
}

} // namespace

QString CampaignItemDifference::notesOf(const std::optional<QString> &notes)
{
    // Absent notes become empty ones, so the two compare as equal.
    return TaskRepeatRule::stripMarker(notes).value_or(QString());
}

QString CampaignItemDifference::text(const std::optional<QString> &value)
{
    return value ? u"\""_s + *value + u"\""_s : u"(none)"_s;
}

std::optional<QString> CampaignItemDifference::ofTask(const CampaignGoogleItems::Task &google,
                                                      const TaskRecord &cached)
{
    const FakeTask &remote = google.task;
    const std::optional<QString> due = CampaignGoogleItems::dueKey(remote);
    if (remote.title.value_or(QString()) != cached.title())
        return differs(u"title"_s, text(remote.title), text(cached.title()));
    // The marker is left out of the comparison, but the finding quotes both notes in full.
    if (notesOf(remote.notes) != notesOf(cached.notes()))
        return differs(u"notes"_s, text(remote.notes), text(cached.notes()));
    if (remote.status != cached.status())
        return differs(u"status"_s, remote.status, cached.status());
    if (due != cached.dueDateKey())
        return differs(u"due"_s, text(due), text(cached.dueDateKey()));
    if (remote.parent != cached.parentTaskID().value_or(QString()))
        return differs(u"parent"_s, text(remote.parent), text(cached.parentTaskID()));
    if (google.listID != cached.taskListID())
        return differs(u"list"_s, google.listID, cached.taskListID());
    if (FakeTask::positionText(remote.position) != cached.remotePosition().value_or(QString()))
        return differs(u"order"_s, FakeTask::positionText(remote.position),
                       text(cached.remotePosition()));
    return std::nullopt;
}

std::optional<QString> CampaignItemDifference::ofEvent(const QJsonObject &google,
                                                       const CalendarEventRecord &cached)
{
    using Items = CampaignGoogleItems;
    const QString title = Items::titleOf(google);
    if (title != cached.title())
        return differs(u"title"_s, text(title), text(cached.title()));
    // The cached record decides which form is read. If Google has the other form, the lookup gives
    // nullopt or an invalid time, which equals no cached day or valid time.
    const bool timesDiffer = cached.isAllDay()
                                 ? Items::dayOf(google, u"start"_s) != cached.startDateKey() ||
                                       Items::dayOf(google, u"end"_s) != cached.endDateKey()
                                 : Items::instantOf(google, u"start"_s) != cached.startAt() ||
                                       Items::instantOf(google, u"end"_s) != cached.endAt();
    if (timesDiffer)
        return u"times differ from Google's"_s;
    const Items::Zones zones = Items::zonesOf(google);
    // Zones count only for a timed event whose record says they are synced; otherwise a difference
    // is passed over.
    if (cached.timeZonesSynced() && !cached.isAllDay() &&
        zones != std::pair(cached.startTimeZoneID().value_or(QString()),
                           cached.endTimeZoneID().value_or(QString())))
        return u"time zones are %1/%2 on Google"_s.arg(zones.first, zones.second);
    return std::nullopt;
}
