#pragma once

#include <QSet>
#include <QString>

#include <memory>

class CalendarEventRecord;
class ModelContext;
class PendingCalendarMutation;

// Keeps series operations apart: one series carries at most one outstanding
// operation, and none starts while an edit of the series waits to be sent.
// Also finds the recorded operation of each kind for an event's series.
// Everything works on the cache alone, on the GUI thread, without suspending;
// fetch failures (StoreError) pass on unchanged.
class CalendarSeriesGuard
{
public:
    // The event's series master ID: its recurringEventID, else its own ID.
    static QString seriesID(const CalendarEventRecord &event);
    // The remote keys of every cached record of the event's series on its
    // calendar (master, occurrences and exceptions, deleted ones included).
    static QSet<QString> seriesKeys(const CalendarEventRecord &event, const ModelContext &context);

    // Whether `row` concerns the series: archived splits never; otherwise a
    // row of the calendar that names the series or one of its cached keys.
    static bool pendingMutationTouchesSeries(const PendingCalendarMutation &row,
                                             const CalendarEventRecord &event,
                                             const QString &seriesID,
                                             const QSet<QString> &seriesKeys);

    // Raises CalendarSeriesDeleteError `pending` while any pending row
    // concerns the event or its series.
    static void guardNoPendingSeriesMutation(const CalendarEventRecord &event,
                                             const ModelContext &context);
    // The same check, under the name the split uses.
    static void guardSeriesNotPending(const CalendarEventRecord &event, const ModelContext &context)
    {
        guardNoPendingSeriesMutation(event, context);
    }

    // The recorded operation of the event's series, or null.
    static std::shared_ptr<PendingCalendarMutation>
    pendingSeriesDelete(const CalendarEventRecord &event, const ModelContext &context);
    static std::shared_ptr<PendingCalendarMutation>
    pendingSeriesTrim(const CalendarEventRecord &event, const ModelContext &context);
    static std::shared_ptr<PendingCalendarMutation>
    pendingSeriesUpdate(const CalendarEventRecord &event, const ModelContext &context);
    // The split of the event's series, or of the future series it belongs to.
    // A split row of the calendar whose payload cannot be read matches every
    // event of that calendar, so that it stays visible and blocking.
    static std::shared_ptr<PendingCalendarMutation>
    pendingSplitIntent(const CalendarEventRecord &event, const ModelContext &context);

private:
    static std::shared_ptr<PendingCalendarMutation> pendingOfKind(const CalendarEventRecord &event,
                                                                  const ModelContext &context,
                                                                  const QString &kind);
};
