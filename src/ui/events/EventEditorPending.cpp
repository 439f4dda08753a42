#include "ui/events/EventEditorPending.h"

#include "model/CalendarEventRecord.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"

#include <algorithm>

EventEditorPending::EventEditorPending(std::shared_ptr<CalendarEventRecord> event, Rows rows)
    : m_event(std::move(event)), m_rows(std::move(rows))
{}

bool EventEditorPending::hasKeyedRow(const QString &kind) const
{
    if (!m_event)
        return false;
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const auto &row) {
        return row->kind() == kind && row->eventRemoteKey() == m_event->remoteKey();
    });
}

bool EventEditorPending::hasPendingAccessReview() const
{
    return hasKeyedRow(PendingCalendarKind::accessReview);
}

bool EventEditorPending::hasRefusedWrite() const
{
    return hasKeyedRow(PendingCalendarKind::refusedWrite);
}

bool EventEditorPending::hasPendingTimeZoneChange() const
{
    return hasKeyedRow(PendingCalendarKind::timeZoneChange);
}

bool EventEditorPending::hasPendingMove() const
{
    return hasKeyedRow(PendingCalendarKind::move);
}

bool EventEditorPending::hasPendingSeriesOperation() const
{
    if (!m_event)
        return false;
    const CalendarEventRecord &event = *m_event;
    const auto splits = [&](const auto &row) {
        return CalendarRecordOperations::splitConcernsEvent(*row, event);
    };
    const auto seriesOperations = [&](const auto &row) {
        return pendingSeriesOperationMatches(*row, event);
    };
    return std::any_of(m_rows.begin(), m_rows.end(), splits) ||
           std::any_of(m_rows.begin(), m_rows.end(), seriesOperations);
}

bool EventEditorPending::pendingSeriesOperationMatches(const PendingCalendarMutation &row,
                                                       const CalendarEventRecord &event)
{
    const QString &kind = row.kind();
    if (kind != PendingCalendarKind::seriesDelete && kind != PendingCalendarKind::seriesUpdate &&
        kind != PendingCalendarKind::seriesTrim)
        return false;
    return row.calendarID() == event.calendarID() &&
           row.eventID() == event.recurringEventID().value_or(event.remoteID());
}
