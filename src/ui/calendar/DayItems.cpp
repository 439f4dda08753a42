#include "ui/calendar/DayItems.h"

#include "model/DistantPast.h"
#include "platform/TextOrder.h"
#include "ui/calendar/GridHelpers.h"

#include <QTimeZone>

#include <algorithm>

namespace DayItems {

bool dayEventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b)
{
    if (a.isAllDay() != b.isAllDay())
        return a.isAllDay();
    const QString aKey = a.startDateKey().value_or(QString());
    const QString bKey = b.startDateKey().value_or(QString());
    if (!canonicallyEqual(aKey, bKey))
        return scalarOrderLess(aKey, bKey);
    const qint64 aStart = a.startAt().value_or(distantPast()).toMSecsSinceEpoch();
    const qint64 bStart = b.startAt().value_or(distantPast()).toMSecsSinceEpoch();
    if (aStart != bStart)
        return aStart < bStart;
    return scalarOrderLess(a.remoteKey(), b.remoteKey());
}

QList<DayCalendarItem> dayItems(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                const QList<std::shared_ptr<CalendarEventRecord>> &events)
{
    QList<std::shared_ptr<CalendarEventRecord>> sorted = events;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const std::shared_ptr<CalendarEventRecord> &a,
           const std::shared_ptr<CalendarEventRecord> &b) { return dayEventOrder(*a, *b); });
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<DayCalendarItem> multiDay;
    QList<DayCalendarItem> singleDay;
    for (const std::shared_ptr<CalendarEventRecord> &event : sorted)
        (GridHelpers::spansMultipleDays(*event, zone) ? multiDay : singleDay)
            .append(DayCalendarItem(event));
    QList<DayCalendarItem> items = multiDay;
    items.reserve(events.size() + tasks.size());
    for (const std::shared_ptr<TaskRecord> &task : tasks)
        items.append(DayCalendarItem(task));
    items.append(singleDay);
    return items;
}

} // namespace DayItems
