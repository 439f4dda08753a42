/*
 * Ties cached events and waiting mutation rows to a recurring series, so that callers can refuse a
 * second operation or find the recorded one. A series is known by its master's ID together with
 * the calendar ID. Nothing is kept between calls: the rows are fetched from the ModelContext again
 * for each check. The blocking check also matches the remote keys of cached members, while the
 * lookups by kind compare a row's event ID with the series ID.
 */
#include "sync/series/CalendarSeriesGuard.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/series/CalendarSeriesDeleteError.h"

QString CalendarSeriesGuard::seriesID(const CalendarEventRecord &event)
{
    // An occurrence with recurringEventID "abc" yields "abc", and so does the master "abc" itself,
    // which has none.
    return event.recurringEventID().value_or(event.remoteID());
}

QSet<QString> CalendarSeriesGuard::seriesKeys(const CalendarEventRecord &event,
                                              const ModelContext &context)
{
    const QString series = seriesID(event);
    QSet<QString> keys;
    for (const auto &record : context.fetch<CalendarEventRecord>()) {
        // The master matches through its own ID, occurrences through recurringEventID. An absent
        // recurringEventID equals no series, so unrelated single events drop out.
        if (record->calendarID() == event.calendarID() &&
            (record->remoteID() == series || record->recurringEventID() == series))
            keys.insert(record->remoteKey());
    }
    return keys;
}

bool CalendarSeriesGuard::pendingMutationTouchesSeries(const PendingCalendarMutation &row,
                                                       const CalendarEventRecord &event,
                                                       const QString &seriesID,
                                                       const QSet<QString> &seriesKeys)
{
    // Must come first: an archived split may still name the series and would block it through the
    // tests below.
    if (row.kind() == PendingCalendarKind::archivedSeriesSplit)
        return false;
    // The ID tests below don't look at the calendar, so rows of another calendar have to leave
    // here.
    if (row.calendarID() != event.calendarID())
        return false;
    if (row.eventID() == seriesID)
        return true;
    if (row.recurringEventID() && *row.recurringEventID() == seriesID)
        return true;
    // Catches a row that names just one member, without the series ID, by that member's cached
    // key.
    return seriesKeys.contains(row.eventRemoteKey());
}

void CalendarSeriesGuard::guardNoPendingSeriesMutation(const CalendarEventRecord &event,
                                                       const ModelContext &context)
{
    if (CalendarRecordOperations::hasPendingMutation(event, context))
        throw CalendarSeriesDeleteError(CalendarSeriesDeleteError::Case::pending);
    const QString series = seriesID(event);
    // Collected once ahead of the loop, because seriesKeys() fetches the event records on each
    // call.
    const QSet<QString> keys = seriesKeys(event, context);
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (pendingMutationTouchesSeries(*row, event, series, keys))
            throw CalendarSeriesDeleteError(CalendarSeriesDeleteError::Case::pending);
    }
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesGuard::pendingOfKind(const CalendarEventRecord &event, const ModelContext &context,
                                   const QString &kind)
{
    const QString series = seriesID(event);
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        // Matches rows recorded against the master's ID; a row for a single occurrence carries
        // another event ID and is passed over.
        if (row->kind() == kind && row->calendarID() == event.calendarID() &&
            row->eventID() == series)
            return row;
    }
    return nullptr;
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesGuard::pendingSeriesDelete(const CalendarEventRecord &event,
                                         const ModelContext &context)
{
    return pendingOfKind(event, context, PendingCalendarKind::seriesDelete);
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesGuard::pendingSeriesTrim(const CalendarEventRecord &event,
                                       const ModelContext &context)
{
    return pendingOfKind(event, context, PendingCalendarKind::seriesTrim);
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesGuard::pendingSeriesUpdate(const CalendarEventRecord &event,
                                         const ModelContext &context)
{
    return pendingOfKind(event, context, PendingCalendarKind::seriesUpdate);
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesGuard::pendingSplitIntent(const CalendarEventRecord &event,
                                        const ModelContext &context)
{
    const QString series = seriesID(event);
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->kind() != PendingCalendarKind::seriesSplit ||
            row->calendarID() != event.calendarID())
            continue;
        try {
            const CalendarBoundSplitIntent intent =
                CalendarBoundSplitIntent::fromPendingMutation(*row);
            // For a split of "abc" whose plan has futureID "def", events of either series find the
            // same row.
            if (row->eventID() == series || intent.plan.futureID == series)
                return row;
        } catch (const std::exception &) {
            return row;
        }
    }
    return nullptr;
}
