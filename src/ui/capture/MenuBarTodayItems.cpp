#include "ui/capture/MenuBarTodayItems.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"

#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QDate todayOf(const QDateTime &now)
{
    return LocalTimeResolver::dateIn(now, QTimeZone::systemTimeZone());
}

// What the store's live query of open tasks would hold.
bool isOpen(const TaskRecord &task)
{
    return !task.isDeleted() && !task.localDeletedAt() && task.status() != u"completed";
}

} // namespace

QString MenuBarTodayItems::todayKey(const QDateTime &now)
{
    return dayKey(todayOf(now));
}

bool MenuBarTodayItems::isTodayTask(const TaskRecord &task, const TaskMutationController &tasks,
                                    const QString &todayKey)
{
    if (task.isDeleted() || task.localDeletedAt())
        return false;
    const bool showsFeedback = tasks.isShowingCompletionFeedback(task);
    if (task.status() == u"completed" && !showsFeedback)
        return false;
    if (tasks.hiddenTaskModelIDs().contains(task.persistentID()) && !showsFeedback)
        return false;
    return task.dueDateKey() == todayKey;
}

QList<MenuBarTodayItems::TaskPointer> MenuBarTodayItems::tasks(CalendarRangeIndex &index,
                                                               const TaskMutationController &tasks,
                                                               const QDateTime &now)
{
    const QDate today = todayOf(now);
    const QString key = dayKey(today);
    QList<TaskPointer> open = index.tasksDue(key, dayKey(today.addDays(1)));
    open.removeIf([](const TaskPointer &task) { return !isOpen(*task); });
    QList<TaskPointer> listed = tasks.tasksIncludingCompletionFeedback(open);
    listed.removeIf([&](const TaskPointer &task) { return !isTodayTask(*task, tasks, key); });
    return listed;
}

QList<MenuBarTodayItems::EventPointer> MenuBarTodayItems::events(CalendarRangeIndex &index,
                                                                 const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = todayOf(now);
    const QString key = dayKey(today);
    QList<EventPointer> listed = index.allDayEvents(key, dayKey(today.addDays(1)));
    listed.removeIf([&](const EventPointer &event) {
        return event->isDeleted() || !event->isAllDay() || event->startDateKey() != key;
    });
    const QList<EventPointer> timed =
        index.timedEvents(LocalTimeResolver::startOfDay(today, zone),
                          LocalTimeResolver::startOfDay(today.addDays(1), zone));
    for (const EventPointer &event : timed) {
        if (!event->isDeleted() && !event->isAllDay() && event->startAt() &&
            LocalTimeResolver::dateIn(*event->startAt(), zone) == today)
            listed.append(event);
    }
    // An absent start is the earliest possible one.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const EventPointer &a, const EventPointer &b) {
                         if (!b->startAt())
                             return false;
                         return !a->startAt() || *a->startAt() < *b->startAt();
                     });
    return listed;
}
