#include "EventActions.h"

#include "ContentView.h"
#include "DayHelpers.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/events/CalendarMutationController.h"

#include <QTimeZone>

namespace {

std::optional<QDateTime> startOf(const CalendarEventRecord &event)
{
    return event.startAt() ? event.startAt() : dateFromDateKey(event.startDateKey());
}

std::optional<QDateTime> endOf(const CalendarEventRecord &event)
{
    return event.endAt() ? event.endAt() : dateFromDateKey(event.endDateKey());
}

// An all-day event keeps its number of days (at least one); a timed event
// keeps its duration to the second.
QDateTime movedEnd(const CalendarEventRecord &event, const QDateTime &start, const QDateTime &end,
                   const QDateTime &newStart)
{
    if (!event.isAllDay())
        return newStart.addSecs(start.secsTo(end));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 days = start.toTimeZone(zone).date().daysTo(end.toTimeZone(zone).date());
    return newStart.addDays(days < 2 ? 1 : days);
}

} // namespace

EventActions::EventActions(const Services &services) : m_s(services)
{}

std::optional<QString> EventActions::refusal(const CalendarEventRecord &event, Change change) const
{
    if (!event.isSingleOccurrence())
        return CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description();
    if (CalendarRecordOperations::hasPendingMutation(event, m_s.context))
        return pendingMutationText;
    if (change == Change::remove) {
        if (!event.detailsSynced() || !event.optionsSynced() || !event.accessSettingsJSON())
            return detailsNotSyncedText;
        if (!event.isAllDay() && !event.timeZonesSynced())
            return timeZonesNotSyncedText;
    }
    for (const auto &calendar : m_s.window.calendars()) {
        if (calendar->remoteID() == event.calendarID())
            return calendar->canWrite() ? std::nullopt : std::optional(readOnlyCalendarText);
    }
    return readOnlyCalendarText;
}

bool EventActions::mayChange(const CalendarEventRecord &event, Change change)
{
    const std::optional<QString> text = refusal(event, change);
    if (text)
        m_s.window.setCalendarWriteError(text);
    return !text;
}

void EventActions::moveEvent(const std::shared_ptr<CalendarEventRecord> &event,
                             const QDateTime &newStart)
{
    const std::optional<QDateTime> start = startOf(*event);
    const std::optional<QDateTime> end = endOf(*event);
    if (!start || !end || *end <= *start)
        return;
    const QDateTime newEnd = movedEnd(*event, *start, *end, newStart);
    if (newStart == *start)
        return;
    if (!mayChange(*event, Change::move))
        return;
    // A move writes only the times, so its undo puts back only those.
    KeptEdit kept;
    kept.title = event->title();
    kept.start = *start;
    kept.end = *end;
    kept.isAllDay = event->isAllDay();
    m_s.calendarMutations.updateEvent(event, event->title(), newStart, newEnd, event->isAllDay(),
                                      m_s.signIn, m_s.context);
    m_s.window.registerEventUndo(event, editActionName,
                                 [this, kept](const std::shared_ptr<CalendarEventRecord> &moved) {
                                     undoEventEdit(moved, kept);
                                 });
}

void EventActions::undoEventEdit(const std::shared_ptr<CalendarEventRecord> &event,
                                 const KeptEdit &kept)
{
    m_s.calendarMutations.updateEvent(
        event, kept.title, kept.start, kept.end, kept.isAllDay, m_s.signIn, m_s.context, kept.notes,
        kept.location, kept.eventColorID, kept.remindersJSON, kept.accessSettingsJSON);
}
