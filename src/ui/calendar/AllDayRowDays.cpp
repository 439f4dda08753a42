#include "AllDayRowDays.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

namespace AllDayRowDays {

QList<std::shared_ptr<TaskRecord>> tasksDue(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                            const QString &dayKey)
{
    QList<std::shared_ptr<TaskRecord>> due;
    for (const auto &task : tasks) {
        if (task->dueDateKey() == dayKey)
            due.append(task);
    }
    return due;
}

QList<std::shared_ptr<CalendarEventRecord>>
allDayEventsOn(const QList<std::shared_ptr<CalendarEventRecord>> &events, const QString &dayKey)
{
    QList<std::shared_ptr<CalendarEventRecord>> onDay;
    for (const auto &event : events) {
        if (!event->isAllDay() || !event->startDateKey())
            continue;
        const QString &start = *event->startDateKey();
        const QString end = event->endDateKey().value_or(start);
        if (start <= dayKey && dayKey < end)
            onDay.append(event);
    }
    return onDay;
}

} // namespace AllDayRowDays
