/*
 * Decides whether an event can take a single-event edit or delete, and answers with the text to
 * show or nothing. The event's shape is tested before its queued rows, so a series event with a
 * waiting row gets the recurrence text.
 */
#include "sync/events/CalendarEditRefusal.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"

#include <algorithm>

std::optional<QString> CalendarEditRefusal::of(const CalendarEventRecord &record,
                                               const ModelContext &context)
{
    if (!record.isSingleOccurrence())
        return recurrenceRefusal();
    // hasRefusedWrite() just picks the message: a refused write asks the user to cancel that edit,
    // another waiting row to check the move's result first.
    if (CalendarRecordOperations::hasPendingMutation(record, context))
        return hasRefusedWrite(record, context) ? refusedWriteWaitsMessage
                                                : pendingOperationMessage;
    return std::nullopt;
}

QString CalendarEditRefusal::recurrenceRefusal()
{
    return CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description();
}

bool CalendarEditRefusal::hasRefusedWrite(const CalendarEventRecord &record,
                                          const ModelContext &context)
{
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->kind() == PendingCalendarKind::refusedWrite &&
               row->eventRemoteKey() == record.remoteKey();
    });
}
