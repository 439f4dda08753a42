#include "sync/calendar/CalendarRecordOperations.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/DayKey.h"
#include "model/DistantPast.h"
#include "model/EventAccessSettings.h"
#include "model/EventReminders.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"
#include "platform/Rfc3339Date.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarEventMoveError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cstdlib>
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
    return kind == move || kind == accessReview || kind == refusedWrite || kind == timeZoneChange;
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

// Deleted, with a deletion time no local delete has: a cancelled event is
// never revived by a later read, and no undo offers it back.
bool CalendarRecordOperations::markCancelledOnGoogle(CalendarEventRecord &record)
{
    bool changed = false;
    if (!record.isDeleted()) {
        record.setDeleted(true);
        changed = true;
    }
    if (!record.localDeletedAt()) {
        record.setLocalDeletedAt(distantPast());
        changed = true;
    }
    return changed;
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

void CalendarRecordOperations::adoptRemoteIdentity(
    const PendingCalendarMutation &row, const QString &eventID,
    const std::optional<QString> &updated, const std::shared_ptr<CalendarEventRecord> &known,
    ModelContext &context, const QDateTime &now)
{
    const QString oldKey = row.eventRemoteKey();
    const QString newKey = CalendarEventRecord::remoteKeyFor(row.calendarID(), eventID);
    const auto local = recordWithKey<CalendarEventRecord>(context, oldKey);
    if (known && local && known != local) {
        // Google's key must be free before the local record can take it.
        context.remove(known);
        context.save();
    }
    if (local) {
        local->setRemoteKey(newKey);
        local->setRemoteID(eventID);
        local->setUpdatedAtRaw(updated);
        local->setLastLocalChangeAt(now);
    }
    for (const auto &other : fetchOrEmpty<PendingCalendarMutation>(context)) {
        if (other->id() == row.id() || other->eventRemoteKey() != oldKey)
            continue;
        other->setEventRemoteKey(newKey);
        other->setEventID(eventID);
    }
}

namespace {

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

bool remindersMatch(const std::optional<QString> &cachedJSON, const QString &pendingJSON)
{
    const std::optional<EventReminders> pending = EventReminders::decode(pendingJSON);
    if (!pending)
        return false;
    const EventReminders cached =
        EventReminders::decode(cachedJSON).value_or(EventReminders{true, {}});
    if (cached.useDefault != pending->useDefault)
        return false;
    if (!cached.overrides || !pending->overrides)
        return !cached.overrides && !pending->overrides;
    return *cached.overrides == *pending->overrides;
}

bool zonesMatch(const CalendarEventRecord &record, const PendingCalendarMutation &row,
                const std::optional<EventCreationTimeZones> &zones)
{
    if (zones) {
        return record.timeZonesSynced() && record.startTimeZoneID() == zones->start &&
               record.endTimeZoneID() == zones->end;
    }
    if (const auto &zoneID = row.creationTimeZoneID())
        return record.startTimeZoneID() == zoneID && record.endTimeZoneID() == zoneID;
    return true;
}

// Strictly less than one second apart, either way.
bool withinASecond(const std::optional<QDateTime> &cached, const QDateTime &pending)
{
    return cached && std::abs(cached->msecsTo(pending)) < 1000;
}

bool timesMatch(const CalendarEventRecord &record, const PendingCalendarMutation &row)
{
    if (!row.isAllDay())
        return withinASecond(record.startAt(), row.start()) &&
               withinASecond(record.endAt(), row.end());
    return record.startDateKey() == CalendarRecordOperations::dateKey(row.start()) &&
           record.endDateKey() == CalendarRecordOperations::dateKey(row.end());
}

} // namespace

bool CalendarRecordOperations::recordMatchesPendingMutation(
    const CalendarEventRecord &record, const PendingCalendarMutation &row,
    const std::optional<EventCreationTimeZones> &zones)
{
    if (LocalIdentifier::isLocal(record.remoteID()) || record.isDeleted())
        return false;
    if (record.calendarID() != row.calendarID() || record.title() != row.title() ||
        record.isAllDay() != row.isAllDay())
        return false;
    if (orEmpty(record.notes()) != orEmpty(row.notes()) ||
        orEmpty(record.location()) != orEmpty(row.location()))
        return false;
    if (row.eventColorID() && orEmpty(record.eventColorID()) != *row.eventColorID())
        return false;
    if (row.remindersJSON() && !remindersMatch(record.remindersJSON(), *row.remindersJSON()))
        return false;
    if (!EventAccessSettings::matchesPendingEdit(record.accessSettingsJSON(),
                                                 row.accessSettingsJSON()))
        return false;
    if (!row.isAllDay() && !zonesMatch(record, row, zones))
        return false;
    return timesMatch(record, row);
}

std::shared_ptr<PendingCalendarMutation>
CalendarRecordOperations::pendingTimeZoneChange(const CalendarEventRecord &record,
                                                const ModelContext &context)
{
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->eventRemoteKey() == record.remoteKey() &&
            row->kind() == PendingCalendarKind::timeZoneChange)
            return row;
    }
    return nullptr;
}

bool CalendarRecordOperations::pendingMutationTouchesCalendars(const PendingCalendarMutation &row,
                                                               const CalendarEventRecord &record,
                                                               const QString &destinationID)
{
    if (row.kind() == PendingCalendarKind::archivedSeriesSplit)
        return false;
    const auto touches = [&](const QString &calendarID) {
        return calendarID == record.calendarID() || calendarID == destinationID;
    };
    return touches(row.calendarID()) ||
           (row.moveDestinationID() && touches(*row.moveDestinationID()));
}

namespace {

std::optional<QDateTime> instantOf(const RemoteEventTime &time)
{
    return time.dateTime ? parseRFC3339Date(*time.dateTime) : std::nullopt;
}

std::optional<QString> remindersText(const RemoteCalendarEvent &event)
{
    if (!event.reminders)
        return std::nullopt;
    return EventReminders::jsonString(event.reminders->useDefault, event.reminders->overrides);
}

std::optional<QString> paletteColor(const std::optional<QString> &colorID, const Settings &settings)
{
    const std::optional<QString> text = settings.string(SettingsKeys::eventColorPalette);
    if (!colorID || !text)
        return std::nullopt;
    const QJsonValue color = QJsonDocument::fromJson(text->toUtf8()).object().value(*colorID);
    return color.isString() ? std::optional(color.toString()) : std::nullopt;
}

void rewriteMovedRecord(CalendarEventRecord &record, const RemoteCalendarEvent &event,
                        const QString &destinationID, const QDateTime &now)
{
    record.setCalendarID(destinationID);
    record.setRemoteID(event.id);
    record.setRemoteKey(CalendarEventRecord::remoteKeyFor(destinationID, event.id));
    record.setTitle(event.summary.value_or(u"（予定なし）"_s));
    record.setUpdatedAtRaw(event.updated);
    record.setStartAt(instantOf(event.start));
    record.setEndAt(instantOf(event.end));
    record.setStartDateKey(event.start.date);
    record.setEndDateKey(event.end.date);
    record.setAllDay(event.start.date.has_value());
    record.setNotes(event.description);
    record.setLocation(event.location);
    record.setDetailsSynced(true);
    record.setEventColorID(event.colorId);
    record.setRemindersJSON(remindersText(event));
    record.setOptionsSynced(true);
    CalendarRecordOperations::applyAccessSettings(record, event);
    record.setDeleted(false);
    record.setLocalDeletedAt(std::nullopt);
    record.setLastLocalChangeAt(now);
    CalendarRecordOperations::applyRemoteZonesAndRecurrence(record, event);
    CalendarRecordOperations::applyCollaboration(record, event);
}

// Colour from the palette, else the destination's; a hidden destination is
// shown, so that the moved event stays on screen.
void takeDestinationColor(CalendarEventRecord &record, const RemoteCalendarEvent &event,
                          const ModelContext &context, const Settings &settings)
{
    std::shared_ptr<CalendarRecord> destination;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->remoteID() == record.calendarID()) {
            destination = calendar;
            break;
        }
    }
    std::optional<QString> color = paletteColor(event.colorId, settings);
    if (!color && destination)
        color = destination->colorHex();
    record.setColorHex(color);
    if (destination)
        destination->setVisible(true);
}

// Marks the old key as gone, so that a sync of the source does not bring the
// event back there while Google still lists a stale copy.
void holdOldKey(const PendingCalendarMutation &row, const CalendarEventRecord &moved,
                const QList<std::shared_ptr<CalendarEventRecord>> &records, ModelContext &context,
                const QDateTime &now)
{
    const QString oldKey = CalendarEventRecord::remoteKeyFor(row.calendarID(), row.eventID());
    for (const auto &other : records) {
        if (other.get() != &moved && other->remoteKey() == oldKey) {
            other->setDeleted(true);
            other->setLocalDeletedAt(distantPast());
            other->setLastLocalChangeAt(now);
            return;
        }
    }
    auto placeholder = std::make_shared<CalendarEventRecord>(
        oldKey, row.calendarID(), row.eventID(), row.title(), std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, row.isAllDay(), true, distantPast(), std::nullopt,
        std::nullopt);
    placeholder->setLastLocalChangeAt(now);
    placeholder->setDetailsSynced(true);
    placeholder->setOptionsSynced(true);
    context.insert(placeholder);
}

} // namespace

void CalendarRecordOperations::applyConfirmedMove(
    const std::shared_ptr<PendingCalendarMutation> &row,
    const std::shared_ptr<CalendarEventRecord> &record, const RemoteCalendarEvent &event,
    ModelContext &context, const Settings &settings, const QDateTime &now)
{
    const std::optional<QString> &destinationID = row->moveDestinationID();
    if (!destinationID || destinationID->isEmpty() || event.id.isEmpty() ||
        event.iCalUID != row->moveUID() || event.status != RemoteCalendarEvent::confirmedStatus)
        throw CalendarEventMoveError(CalendarEventMoveError::Case::outcomeUnknown);

    // One save: a failure half way must not leave a re-keyed record whose row
    // still names the old key for some later, unrelated save to commit.
    context.saveOrUndo([&] {
        const QString newKey = CalendarEventRecord::remoteKeyFor(*destinationID, event.id);
        const QList<std::shared_ptr<CalendarEventRecord>> records =
            context.fetch<CalendarEventRecord>();
        for (const auto &other : records) {
            if (other != record && other->remoteKey() == newKey)
                context.remove(other);
        }
        rewriteMovedRecord(*record, event, *destinationID, now);
        takeDestinationColor(*record, event, context, settings);
        row->setEventRemoteKey(newKey);
        holdOldKey(*row, *record, records, context, now);
        context.remove(row);
    });
}
