#pragma once

#include "ui/calendar/DayCalendarItem.h"

#include <QList>

#include <memory>

// One day's tasks and events as the single list the all-day row, the month
// cells and the overflow popover show: the events that run over several days,
// then the tasks, then the events that stay within the day. The callers choose
// which records belong to the day; this only orders and merges.
namespace DayItems {

// Whether event a comes before event b: all-day before timed, then by start
// day key as text, then by start time, then by remote key. A missing key
// counts as the empty text and a missing time as the distant past, for
// telling them apart as much as for ordering, so that this is a strict weak
// order that a sort can rely on.
bool dayEventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b);

// One item per task and per event: the multi-day events, the tasks in the
// order given, the other events; the events of each group by dayEventOrder.
// Days are those of the system zone.
QList<DayCalendarItem> dayItems(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                const QList<std::shared_ptr<CalendarEventRecord>> &events);

} // namespace DayItems
