#include "EventActions.h"

#include "DayHelpers.h"
#include "UndoHistory.h"
#include "WindowQueries.h"
#include "WindowState.h"
#include "WriteErrorAlert.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "platform/Clock.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/events/CalendarMutationController.h"

#include <QSet>
#include <QTimeZone>

namespace {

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

std::optional<QDateTime> EventActions::currentStart(const CalendarEventRecord &event)
{
    return event.startAt() ? event.startAt() : dateFromDateKey(event.startDateKey());
}

std::optional<QDateTime> EventActions::currentEnd(const CalendarEventRecord &event)
{
    return event.endAt() ? event.endAt() : dateFromDateKey(event.endDateKey());
}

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
    return canWriteCalendarOf(event) ? std::nullopt : std::optional(readOnlyCalendarText);
}

bool EventActions::canWriteCalendarOf(const CalendarEventRecord &event) const
{
    for (const auto &calendar : m_s.queries.calendars()) {
        if (calendar->remoteID() == event.calendarID())
            return calendar->canWrite();
    }
    return false;
}

void EventActions::refuseReadOnlyMove(const CalendarEventRecord &event)
{
    if (!canWriteCalendarOf(event))
        m_s.writeError.setMessage(readOnlyCalendarText);
}

bool EventActions::mayChange(const CalendarEventRecord &event, Change change)
{
    const std::optional<QString> text = refusal(event, change);
    if (text)
        m_s.writeError.setMessage(text);
    return !text;
}

void EventActions::moveEvent(const std::shared_ptr<CalendarEventRecord> &event,
                             const QDateTime &newStart)
{
    const std::optional<QDateTime> start = currentStart(*event);
    const std::optional<QDateTime> end = currentEnd(*event);
    if (!start || !end || *end <= *start)
        return;
    const QDateTime newEnd = movedEnd(*event, *start, *end, newStart);
    if (newStart == *start)
        return;
    if (!mayChange(*event, Change::move))
        return;
    // A move writes only the times, so its undo puts back only those.
    KeptEdit kept;
    kept.times = KeptTimes{*start, *end, event->isAllDay()};
    // A refused move changed nothing; an undo step would write old times
    // over whatever the event holds later.
    if (!m_s.calendarMutations.updateEvent(event, event->title(), newStart, newEnd,
                                           event->isAllDay(), m_s.signIn, m_s.context))
        return;
    KeptEdit moved;
    moved.times = KeptTimes{newStart, newEnd, event->isAllDay()};
    registerEdit(event, kept, moved);
}

void EventActions::registerEdit(const std::shared_ptr<CalendarEventRecord> &event,
                                const KeptEdit &former, const KeptEdit &edited)
{
    const auto write = [this](const KeptEdit &side) {
        return [this, side](const std::shared_ptr<CalendarEventRecord> &target) {
            writeEdit(target, side);
            return target;
        };
    };
    m_s.undo.registerEventUndo(event, editActionName, write(former), write(edited));
}

void EventActions::writeEdit(const std::shared_ptr<CalendarEventRecord> &event,
                             const KeptEdit &kept)
{
    const std::optional<QDateTime> currentFrom = currentStart(*event);
    const std::optional<QDateTime> currentTo = currentEnd(*event);
    if (!kept.times && (!currentFrom || !currentTo))
        return; // times unreadable now: nothing sound to write them back as
    const KeptTimes times =
        kept.times.value_or(KeptTimes{*currentFrom, *currentTo, event->isAllDay()});
    m_s.calendarMutations.updateEvent(event, kept.title.value_or(event->title()), times.start,
                                      times.end, times.isAllDay, m_s.signIn, m_s.context,
                                      kept.notes, kept.location, kept.eventColorID,
                                      kept.remindersJSON, kept.accessSettingsJSON);
}

void EventActions::deleteEvent(const std::shared_ptr<CalendarEventRecord> &event)
{
    if (!mayChange(*event, Change::remove))
        return;
    const KeptEvent kept = keep(*event);
    m_s.calendarMutations.deleteEvent(event, m_s.signIn, m_s.context);
    if (!event->localDeletedAt())
        return; // refused; the controller said why
    setHidden(*event, true);
    m_s.undo.registerEventUndo(
        event, deleteActionName,
        [this, kept](const std::shared_ptr<CalendarEventRecord> &deleted) {
            return bringBack(deleted, kept);
        },
        [this](const std::shared_ptr<CalendarEventRecord> &restored) {
            return takeBack(restored);
        });
    m_s.undo.showUndoNotice(deletedNotice);
    m_s.state.bumpCalendarDataRevision();
}

EventActions::KeptEvent EventActions::keep(const CalendarEventRecord &event) const
{
    KeptEvent kept;
    kept.title = event.title();
    kept.start = currentStart(event).value_or(m_s.clock.now());
    kept.end = currentEnd(event).value_or(kept.start.addSecs(3600));
    kept.isAllDay = event.isAllDay();
    kept.calendarID = event.calendarID();
    kept.colorHex = event.colorHex();
    kept.notes = event.notes();
    kept.location = event.location();
    kept.eventColorID = event.eventColorID();
    kept.remindersJSON = event.remindersJSON();
    kept.accessSettingsJSON = event.accessSettingsJSON();
    if (!event.isAllDay())
        kept.timeZones = EventCreationTimeZones{event.startTimeZoneID(), event.endTimeZoneID()};
    return kept;
}

std::shared_ptr<CalendarEventRecord>
EventActions::takeBack(const std::shared_ptr<CalendarEventRecord> &event)
{
    // A create still waiting to go is taken back whole; one that may have
    // reached Google is followed by a delete.
    if (!m_s.calendarMutations.withdrawUnsentCreate(event, m_s.context)) {
        m_s.calendarMutations.deleteEvent(event, m_s.signIn, m_s.context);
        if (!event->localDeletedAt())
            return nullptr;
    }
    setHidden(*event, true);
    return event;
}

std::shared_ptr<CalendarEventRecord>
EventActions::bringBack(const std::shared_ptr<CalendarEventRecord> &event, const KeptEvent &kept)
{
    // A withdrawn create left nothing on Google or in the store: the event
    // is made anew.
    if (event->isInContext()) {
        // Neither withdrawn nor re-created: Google may have deleted the event
        // or may not, and a new event beside a surviving original is a copy.
        if (m_s.calendarMutations.hasUnsettledDelete(*event, m_s.context)) {
            m_s.writeError.setMessage(UndoHistory::unsettledDeleteText);
            return nullptr;
        }
        // Google refused the delete and the event is back: nothing to restore.
        const bool isBack = !event->isDeleted() && !event->localDeletedAt();
        if (isBack || m_s.calendarMutations.undoDelete(event, m_s.context)) {
            setHidden(*event, false);
            return event;
        }
        // No delete row is left: Google deleted it. An occurrence is restored
        // in its series; a single event comes back as a new one, the old key
        // hidden.
        if (event->recurringEventID()) {
            if (!m_s.calendarMutations.restoreInstance(event, m_s.signIn, m_s.context))
                return nullptr;
            setHidden(*event, false);
            return event;
        }
    }
    const auto created = m_s.calendarMutations.createEvent(
        kept.title, kept.start, kept.end, kept.isAllDay, kept.calendarID, kept.colorHex, m_s.signIn,
        m_s.context, kept.notes, kept.location, kept.eventColorID, kept.remindersJSON, std::nullopt,
        kept.accessSettingsJSON, std::nullopt, kept.timeZones);
    return created->isInContext() ? created : nullptr;
}

void EventActions::setHidden(const CalendarEventRecord &event, bool hidden)
{
    QSet<QString> keys = m_s.state.locallyHiddenEventKeys();
    if (hidden)
        keys.insert(event.remoteKey());
    else
        keys.remove(event.remoteKey());
    m_s.state.setLocallyHiddenEventKeys(keys);
}
