#include "sync/calendar/CalendarRecordOperations.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/DayKey.h"
#include "model/EventAccessSettings.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QTimeZone>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> recurrenceText(const RemoteCalendarEvent &event)
{
    if (!event.hasRecurrenceLines())
        return std::nullopt;
    return toJsonText(QJsonArray::fromStringList(*event.recurrence));
}

std::optional<QString> originalStartText(const RemoteCalendarEvent &event)
{
    if (!event.originalStartTime)
        return std::nullopt;
    return toJsonText(event.originalStartTime->toJson());
}

bool isKeyedKind(const QString &kind)
{
    using namespace PendingCalendarKind;
    return kind == move || kind == accessReview || kind == timeZoneChange;
}

bool isSeriesKind(const QString &kind)
{
    using namespace PendingCalendarKind;
    return kind == seriesDelete || kind == seriesUpdate || kind == seriesTrim;
}

} // namespace

QString CalendarRecordOperations::dateKey(const QDateTime &instant)
{
    return dayKey(instant.toTimeZone(QTimeZone::systemTimeZone()).date());
}

QList<RemoteCalendarEvent>
CalendarRecordOperations::activeEvents(const QList<RemoteCalendarEvent> &events)
{
    QList<RemoteCalendarEvent> active;
    for (const RemoteCalendarEvent &event : events) {
        if (!event.isCancelled())
            active.append(event);
    }
    return active;
}

void CalendarRecordOperations::deleteEventRecords(
    const QList<std::shared_ptr<CalendarEventRecord>> &records, ModelContext &context,
    bool &changed)
{
    for (const auto &record : records) {
        context.remove(record);
        changed = true;
    }
}

bool CalendarRecordOperations::applyAccessSettings(CalendarEventRecord &record,
                                                   const RemoteCalendarEvent &event)
{
    const std::optional<QString> text = EventAccessSettings::jsonString(
        event.visibility.value_or(u"default"_s), event.transparency.value_or(u"opaque"_s));
    const bool differs = record.accessSettingsJSON() != text;
    record.setAccessSettingsJSON(text);
    return differs;
}

bool CalendarRecordOperations::applyRemoteZonesAndRecurrence(CalendarEventRecord &record,
                                                             const RemoteCalendarEvent &event)
{
    const std::optional<QString> recurrence = recurrenceText(event);
    const std::optional<QString> originalStart = originalStartText(event);

    const bool zonesDiffer = !record.timeZonesSynced() ||
                             record.startTimeZoneID() != event.start.timeZone ||
                             record.endTimeZoneID() != event.end.timeZone;
    record.setStartTimeZoneID(event.start.timeZone);
    record.setEndTimeZoneID(event.end.timeZone);
    record.setTimeZonesSynced(true);

    const bool seriesDiffers =
        !record.recurrenceSynced() || record.recurringEventID() != event.recurringEventId ||
        record.recurrenceJSON() != recurrence || record.originalStartJSON() != originalStart ||
        record.webURL() != event.htmlLink;
    record.setRecurringEventID(event.recurringEventId);
    record.setRecurrenceJSON(recurrence);
    record.setOriginalStartJSON(originalStart);
    record.setWebURL(event.htmlLink);
    record.setRecurrenceSynced(true);
    return zonesDiffer || seriesDiffers;
}

bool CalendarRecordOperations::applyCollaboration(CalendarEventRecord &record,
                                                  const RemoteCalendarEvent &event)
{
    const QString text = toJsonText(event.collaboration().toJson());
    const bool differs = !record.collaborationSynced() || record.collaborationJSON() != text;
    record.setCollaborationJSON(text);
    record.setCollaborationSynced(true);
    return differs;
}

bool CalendarRecordOperations::splitConcernsEvent(const PendingCalendarMutation &row,
                                                  const CalendarEventRecord &record)
{
    if (row.kind() != PendingCalendarKind::seriesSplit || row.calendarID() != record.calendarID())
        return false;
    const QString seriesID = record.recurringEventID().value_or(record.remoteID());
    try {
        const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(row);
        return row.eventID() == seriesID || intent.plan.futureID == seriesID;
    } catch (const std::exception &) {
        // A split that cannot be read may touch any event of its calendar.
        return true;
    }
}

bool CalendarRecordOperations::mutationMatchesEvent(const PendingCalendarMutation &row,
                                                    const CalendarEventRecord &record)
{
    if (splitConcernsEvent(row, record))
        return true;
    if (isKeyedKind(row.kind()))
        return row.eventRemoteKey() == record.remoteKey();
    if (isSeriesKind(row.kind()))
        return row.calendarID() == record.calendarID() &&
               (row.eventID() == record.remoteID() || row.eventID() == record.recurringEventID());
    return false;
}

bool CalendarRecordOperations::hasPendingMutation(const CalendarEventRecord &record,
                                                  const ModelContext &context)
{
    try {
        for (const auto &row : context.fetch<PendingCalendarMutation>()) {
            if (mutationMatchesEvent(*row, record))
                return true;
        }
        return false;
    } catch (const StoreError &) {
        // Rows that cannot be read may hold work on this event.
        return true;
    }
}
