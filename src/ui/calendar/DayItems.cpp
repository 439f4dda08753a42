#include "ui/calendar/DayItems.h"

#include "model/DistantPast.h"
#include "platform/TextOrder.h"
#include "ui/calendar/GridHelpers.h"

#include <QTimeZone>

#include <algorithm>
#include <vector>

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

namespace {

// What dayEventOrder compares, read from an event once rather than at every
// comparison of a sort.
struct SortKey
{
    bool isAllDay;
    QString startKey;
    qint64 start;
    std::shared_ptr<CalendarEventRecord> event;

    explicit SortKey(const std::shared_ptr<CalendarEventRecord> &record)
        : isAllDay(record->isAllDay()), startKey(record->startDateKey().value_or(QString())),
          start(record->startAt() ? record->startAt()->toMSecsSinceEpoch()
                                  : distantPast().toMSecsSinceEpoch()),
          event(record)
    {}

    friend bool operator<(const SortKey &a, const SortKey &b)
    {
        if (a.isAllDay != b.isAllDay)
            return a.isAllDay;
        if (!canonicallyEqual(a.startKey, b.startKey))
            return scalarOrderLess(a.startKey, b.startKey);
        if (a.start != b.start)
            return a.start < b.start;
        return scalarOrderLess(a.event->remoteKey(), b.event->remoteKey());
    }
};

} // namespace

QList<DayCalendarItem> dayItems(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                const QList<std::shared_ptr<CalendarEventRecord>> &events)
{
    std::vector<SortKey> sorted(events.cbegin(), events.cend());
    std::stable_sort(sorted.begin(), sorted.end());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<DayCalendarItem> multiDay;
    QList<DayCalendarItem> singleDay;
    for (const SortKey &entry : sorted)
        (GridHelpers::spansMultipleDays(*entry.event, zone) ? multiDay : singleDay)
            .append(DayCalendarItem(entry.event));
    QList<DayCalendarItem> items = multiDay;
    items.reserve(events.size() + tasks.size());
    for (const std::shared_ptr<TaskRecord> &task : tasks)
        items.append(DayCalendarItem(task));
    items.append(singleDay);
    return items;
}

} // namespace DayItems
