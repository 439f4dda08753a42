#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class CalendarEventRecord;
class CalendarRangeIndex;
class TaskMutationController;
class TaskRecord;

// What the tray window lists under "今日": the tasks due today and the events
// that start today, in the system's calendar and time zone. Both are read
// from the range index, so that a store of years of events costs no scan.
class MenuBarTodayItems
{
public:
    using EventPointer = std::shared_ptr<CalendarEventRecord>;
    using TaskPointer = std::shared_ptr<TaskRecord>;

    // "%04d-%02d-%02d" of the day of `now` in the system's time zone.
    static QString todayKey(const QDateTime &now);

    // Open tasks due today, then the ones just completed that still show as
    // completion feedback. A task the controller hides is left out unless it
    // shows feedback; the lists' visibility is not consulted.
    static QList<TaskPointer> tasks(CalendarRangeIndex &index, const TaskMutationController &tasks,
                                    const QDateTime &now);
    static bool isTodayTask(const TaskRecord &task, const TaskMutationController &tasks,
                            const QString &todayKey);

    // All-day events whose first day is today and timed events that start
    // today, whatever their calendar; ordered by start, an absent start first,
    // equal starts in the index's order.
    static QList<EventPointer> events(CalendarRangeIndex &index, const QDateTime &now);
};
