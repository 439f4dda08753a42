/*
 * Folds a finished series operation into the cached calendar events. Each apply first collects the
 * cached events and calendars that belong to the recorded row, matching events by calendar and by
 * series id. It then makes its changes inside one saveOrUndo block, in the order row state,
 * events, calendar sync state, row removal. Trim and split share the same target search and the
 * same writing step, while delete and edit pick their events themselves. Whatever can fail to
 * decode is decoded before that block, so a bad payload leaves the cache as it was.
 */
#include "sync/series/CalendarSeriesCacheApply.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarSeriesMetadataPlan.h"
#include "model/CalendarSeriesTrimPlan.h"
#include "model/DisplayTitle.h"
#include "model/EventReminders.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/SeriesRecurrence.h"

#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

using EventRow = std::shared_ptr<CalendarEventRecord>;

// The scheduled start of a cached occurrence, from its original start; none
// when it has none or it cannot be read.
std::optional<qint64> scheduledStart(const CalendarEventRecord &occurrence)
{
    const auto original = decodeStoredObject(occurrence.originalStartJSON(),
                                             [](const JsonReader &reader) { return reader; });
    if (!original)
        return std::nullopt;
    const std::optional<QString> date = original->optionalString(u"date"_s);
    // The all-day form is tried first. A date that does not parse falls through to dateTime
    // instead of ending the search.
    if (date) {
        if (const auto day = SeriesRecurrence::parseAllDayDateKey(*date))
            return day;
    }
    const std::optional<QString> dateTime = original->optionalString(u"dateTime"_s);
    return dateTime ? SeriesRecurrence::parseSeriesDateTime(*dateTime) : std::nullopt;
}

// The record stays in the store and is only flagged, with `now` as both the deletion time and the
// time of the last local change. Callers run this inside saveOrUndo, so that the flags are taken
// back when the save fails.
void markDeleted(CalendarEventRecord &record, const QDateTime &now)
{
    record.setLocalDeletedAt(now);
    record.setDeleted(true);
    record.setLastLocalChangeAt(now);
}

// Compares the calendar id as Google knows it. When no cached calendar matches, the list is empty
// and resetCalendars then does nothing.
QList<std::shared_ptr<CalendarRecord>> calendarsOf(const PendingCalendarMutation &row,
                                                   const ModelContext &context)
{
    QList<std::shared_ptr<CalendarRecord>> matches;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->remoteID() == row.calendarID())
            matches.append(calendar);
    }
    return matches;
}

// Clearing the time of the last full sync happens for every operation. The sync token goes only
// when `clearToken` is set, which trim, edit and split do and delete does not.
void resetCalendars(const QList<std::shared_ptr<CalendarRecord>> &calendars, bool clearToken)
{
    for (const auto &calendar : calendars) {
        calendar->setLastFullSyncAt(std::nullopt);
        if (clearToken)
            calendar->setSyncToken(std::nullopt);
    }
}

// The source master and the occurrences from the cut-off on.
struct TrimTargets
{
    QList<EventRow> masters;
    QList<EventRow> occurrences;
};

// An occurrence is judged by the start the series gave it, not by where it may have been moved
// since. The cut-off itself counts as removed: with a cut-off of 1000, a start of 999 stays while
// 1000 and 1001 are taken. An occurrence whose original start cannot be read is left alone.
TrimTargets trimTargets(const PendingCalendarMutation &row, qint64 cutoff,
                        const QList<EventRow> &events)
{
    TrimTargets targets;
    for (const EventRow &event : events) {
        if (event->calendarID() != row.calendarID())
            continue;
        if (event->remoteID() == row.eventID()) {
            targets.masters.append(event);
        } else if (event->recurringEventID() == row.eventID()) {
            const std::optional<qint64> start = scheduledStart(*event);
            if (start && *start >= cutoff)
                targets.occurrences.append(event);
        }
    }
    return targets;
}

// Must run inside saveOrUndo, since it changes records without saving them. The master stays in
// place with its new rule; only the occurrences are marked deleted.
void writeTrim(const TrimTargets &targets, const QStringList &recurrence, const QDateTime &now)
{
    const QString text = toJsonText(QJsonArray::fromStringList(recurrence));
    for (const EventRow &master : targets.masters)
        master->setRecurrenceJSON(text);
    for (const EventRow &occurrence : targets.occurrences)
        markDeleted(*occurrence, now);
}

// Absent and unreadable times both give none. The parsed value is in milliseconds since the epoch
// and is returned in UTC.
std::optional<QDateTime> instant(const std::optional<QString> &dateTime)
{
    if (!dateTime)
        return std::nullopt;
    const std::optional<qint64> ms = SeriesRecurrence::parseSeriesDateTime(*dateTime);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc());
}

// The cached record of a future series that sample mode creates without Google.
EventRow sampleFutureRecord(const QString &calendarID, const RemoteCalendarEvent &event,
                            const QList<EventRow> &events)
{
    // The new record takes the colour of the first cached event of the same calendar, even if that
    // one has none. Without such an event it stays unset.
    std::optional<QString> colorHex;
    for (const EventRow &other : events) {
        if (other->calendarID() == calendarID) {
            colorHex = other->colorHex();
            break;
        }
    }
    // The key is built the same way as in the lookup of applyCompletedSplit, which is how a
    // repeated apply finds this record. A start with a date makes the event all-day; a missing
    // summary gets the untitled text.
    auto record = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, event.id), calendarID, event.id,
        event.summary.value_or(DisplayTitle::untitled), instant(event.start.dateTime),
        instant(event.end.dateTime), event.start.date, event.end.date, event.start.date.has_value(),
        false, std::nullopt, std::nullopt, colorHex);
    record->setNotes(event.description);
    record->setLocation(event.location);
    record->setEventColorID(event.colorId);
    record->setDetailsSynced(true);
    record->setOptionsSynced(true);
    // A body without reminders leaves the record's reminders unset here instead of writing an
    // empty setting.
    if (event.reminders)
        record->setRemindersJSON(
            EventReminders::jsonString(event.reminders->useDefault, event.reminders->overrides));
    CalendarRecordOperations::applyAccessSettings(*record, event);
    CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
    return record;
}

} // namespace

void CalendarSeriesCacheApply::applyConfirmedTrim(
    const std::shared_ptr<PendingCalendarMutation> &row, const CalendarSeriesTrimPlan &plan,
    ModelContext &context, const QDateTime &now)
{
    // The targets are fixed before anything is written, so the block below only has to change
    // records already in hand.
    const TrimTargets targets =
        trimTargets(*row, plan.cutoff, context.fetch<CalendarEventRecord>());
    const auto calendars = calendarsOf(*row, context);

    context.saveOrUndo([&] {
        // The state is set although the row is removed in the same save, so a caller that still
        // holds the row object sees how it ended.
        row->setSeriesOperationState(SeriesOperationState::confirmed);
        writeTrim(targets, plan.recurrence, now);
        resetCalendars(calendars, true);
        context.remove(row);
    });
}

void CalendarSeriesCacheApply::applyConfirmedSeriesDelete(
    const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context,
    const QDateTime &now)
{
    // There is no cut-off here, so occurrences whose original start cannot be read are included,
    // unlike in a trim.
    QList<EventRow> series;
    for (const EventRow &event : context.fetch<CalendarEventRecord>()) {
        if (event->calendarID() == row->calendarID() &&
            (event->remoteID() == row->eventID() || event->recurringEventID() == row->eventID()))
            series.append(event);
    }
    const auto calendars = calendarsOf(*row, context);

    context.saveOrUndo([&] {
        row->setSeriesOperationState(SeriesOperationState::confirmed);
        for (const EventRow &event : series)
            markDeleted(*event, now);
        // The sync token is kept here; clearing the time of the last full sync is what asks for
        // the reload.
        resetCalendars(calendars, false);
        context.remove(row);
    });
}

void CalendarSeriesCacheApply::applyConfirmedEdit(
    const std::shared_ptr<PendingCalendarMutation> &row, const CalendarSeriesMetadataPlan &plan,
    ModelContext &context, bool sampleMode)
{
    QList<EventRow> targets;
    for (const EventRow &event : context.fetch<CalendarEventRecord>()) {
        if (event->calendarID() != row->calendarID())
            continue;
        // Outside sample mode only the master is changed. The occurrences get the new texts
        // through the reload that the reset below brings about.
        if (event->remoteID() == row->eventID() ||
            (sampleMode && event->recurringEventID() == row->eventID()))
            targets.append(event);
    }
    const auto calendars = calendarsOf(*row, context);

    context.saveOrUndo([&] {
        row->setSeriesOperationState(SeriesOperationState::confirmed);
        for (const EventRow &event : targets) {
            // A field is written only when the plan names it, even if its new value is empty. A
            // plan with just a location of "Room 2" leaves title and notes untouched.
            if (plan.changes.contains(u"summary"_s))
                event->setTitle(plan.changes.value(u"summary"_s));
            if (plan.changes.contains(u"description"_s))
                event->setNotes(plan.changes.value(u"description"_s));
            if (plan.changes.contains(u"location"_s))
                event->setLocation(plan.changes.value(u"location"_s));
        }
        resetCalendars(calendars, true);
        context.remove(row);
    });
}

void CalendarSeriesCacheApply::applyCompletedSplit(
    const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context,
    const QDateTime &now, bool sampleMode)
{
    // Decoding the row's payload may throw. It comes first so that nothing has been changed by
    // then.
    const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
    const CalendarSeriesTrimPlan &trim = intent.plan.sourceTrim;
    const QList<EventRow> events = context.fetch<CalendarEventRecord>();
    const TrimTargets targets = trimTargets(*row, trim.cutoff, events);
    EventRow future;
    if (sampleMode) {
        // Looks for the future series under its planned id, so that applying the same split again
        // does not insert a second record.
        const auto known = context.fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(row->calendarID(), intent.plan.futureID));
        if (!known) {
            const RemoteCalendarEvent event =
                RemoteCalendarEvent::decode(intent.plan.futureEventJSON.toUtf8());
            future = sampleFutureRecord(row->calendarID(), event, events);
        }
    }
    const auto calendars = calendarsOf(*row, context);

    context.saveOrUndo([&] {
        row->setSeriesOperationState(SeriesOperationState::complete);
        writeTrim(targets, trim.recurrence, now);
        // Null outside sample mode and when the series is already cached. Outside sample mode the
        // future series comes in with the calendar's next full load.
        if (future)
            context.insert(future);
        resetCalendars(calendars, true);
        context.remove(row);
    });
}
