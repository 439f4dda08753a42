#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class TaskRecord;

// What the calendar shows of the window's tasks and of the loaded events on a
// run of days: pure functions over the values the screen holds. They read no
// store and save nothing. Days are those of the system zone, in display order.
namespace CalendarVisibleItems {

using TaskPointer = std::shared_ptr<TaskRecord>;
using EventPointer = std::shared_ptr<CalendarEventRecord>;

// Which of the window's tasks the calendar may show.
struct TaskFilter
{
    QSet<QString> visibleTaskListIDs;
    QSet<QString> hiddenTaskIDs;
    bool showTasksInCalendar = true;
    // Whether a completed task still shows as just completed; unset: never.
    std::function<bool(const TaskRecord &)> isShowingCompletionFeedback;
};

// Whether a real task lies in [startKey, endKey) and may be shown: not
// deleted here or at Google, in a visible list, not hidden, open or still
// showing its completion, with a due key in the window (compared as text).
bool isTaskInRange(const TaskRecord &task, const QString &startKey, const QString &endKey,
                   const TaskFilter &filter);

// The real tasks due on `days` in the order of `allTasks`, followed by the
// previews of the coming occurrences of each repeating source in that window
// (at most 64 per source, oldest first). Empty when tasks are not shown or
// there are no days. Previews are new unsaved records on every call.
QList<TaskPointer> calendarTasks(const QList<QDate> &days, const QList<TaskPointer> &allTasks,
                                 const TaskFilter &filter);

// The preview of `source`'s occurrence on `occurrenceKey`; it keeps the
// source's list, title and notes and names the source in repeatPreviewSourceID.
TaskPointer repeatPreview(const TaskRecord &source, const QString &seriesText,
                          const QString &occurrenceKey);

// The events of `loaded` that overlap `days`, in their order. An all-day
// event without an end key lies on its start day; a timed one without an end
// lasts an hour.
QList<EventPointer> calendarEvents(const QList<QDate> &days, const QList<EventPointer> &loaded);

// Of the shown tasks, those due on `day`, previews included, in their order.
QList<TaskPointer> panelDayTasks(const QList<TaskPointer> &tasks, const QDate &day);
// Of the shown events, the all-day ones covering `day` (one without an end
// key lies on its start day, as in the grids) and the timed ones starting on
// it, in their order.
QList<EventPointer> panelDayEvents(const QList<EventPointer> &events, const QDate &day);

// The task an edit of `task` opens: the task itself, or for a repeat preview
// its source among `allTasks`; null when that source is gone.
TaskPointer editTarget(const TaskPointer &task, const QList<TaskPointer> &allTasks);

} // namespace CalendarVisibleItems
