#include "ui/calendar/DayPanelContent.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "platform/TextOrder.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace DayPanelContent {

namespace {

bool isCompleted(const TaskRecord &task)
{
    return task.status() == TaskRecord::statusCompleted;
}

bool showsFeedback(const TaskRecord &task, const std::function<bool(const TaskRecord &)> &feedback)
{
    return feedback && feedback(task);
}

bool isOpenOrFeedback(const TaskRecord &task,
                      const std::function<bool(const TaskRecord &)> &feedback)
{
    return !isCompleted(task) || showsFeedback(task, feedback);
}

void sortTasks(QList<TaskPointer> &tasks, const Inputs &inputs)
{
    std::stable_sort(tasks.begin(), tasks.end(), [&](const TaskPointer &a, const TaskPointer &b) {
        return taskOrder(*a, *b, inputs.taskSortMode, inputs.isShowingCompletionFeedback);
    });
}

// Ties go on to the title; -1, 0 or 1 like a comparison.
int compareDue(const TaskRecord &a, const TaskRecord &b, const QString &sortMode)
{
    if (sortMode == sortTitle)
        return 0;
    if (sortMode == sortDueDescending) {
        const QString ka = a.dueDateKey().value_or(QString());
        const QString kb = b.dueDateKey().value_or(QString());
        if (ka.isEmpty() != kb.isEmpty())
            return ka.isEmpty() ? 1 : -1;
        return ka == kb ? 0 : (kb < ka ? -1 : 1);
    }
    const QString ka = a.dueDateKey().value_or(u"9999-99-99"_s);
    const QString kb = b.dueDateKey().value_or(u"9999-99-99"_s);
    return ka == kb ? 0 : (ka < kb ? -1 : 1);
}

QList<TaskPointer> incompleteTasks(const Inputs &inputs, const QSet<QString> &overdueIDs)
{
    QList<TaskPointer> result;
    for (const auto &task : inputs.allTasks) {
        if (isOpenOrFeedback(*task, inputs.isShowingCompletionFeedback) &&
            !overdueIDs.contains(task->remoteID()))
            result.append(task);
    }
    sortTasks(result, inputs);
    return result;
}

Section taskSection(SectionKind kind, QString title, QList<TaskPointer> tasks)
{
    return {kind, std::move(title), std::move(tasks), {}};
}

QList<Section> taskModeSections(const Inputs &inputs, const QList<TaskPointer> &overdue)
{
    QList<Section> result;
    QSet<QString> overdueIDs;
    for (const auto &task : overdue)
        overdueIDs.insert(task->remoteID());
    if (inputs.showOverdueTasks && !overdue.isEmpty())
        result.append(taskSection(SectionKind::overdue, u"保留中のタスク"_s, overdue));
    // Overdue tasks stay out of this list even when their section is hidden.
    QList<TaskPointer> incomplete = incompleteTasks(inputs, overdueIDs);
    if (!incomplete.isEmpty())
        result.append(taskSection(SectionKind::incomplete, u"未完了"_s, std::move(incomplete)));
    return result;
}

QList<Section> dayModeSections(const Inputs &inputs, const QList<TaskPointer> &overdue)
{
    QList<Section> result;
    if (!inputs.events.isEmpty()) {
        QList<EventPointer> events = inputs.events;
        std::stable_sort(
            events.begin(), events.end(),
            [](const EventPointer &a, const EventPointer &b) { return eventOrder(*a, *b); });
        result.append({SectionKind::events, u"予定"_s, {}, std::move(events)});
    }
    if (!inputs.tasks.isEmpty()) {
        QList<TaskPointer> tasks = inputs.tasks;
        sortTasks(tasks, inputs);
        result.append(taskSection(SectionKind::dayTasks,
                                  inputs.isToday ? u"今日のタスク"_s : u"タスク"_s,
                                  std::move(tasks)));
    }
    const bool showsOverdue = inputs.isToday && inputs.showOverdueTasks && !overdue.isEmpty();
    if (showsOverdue)
        result.append(taskSection(SectionKind::overdue, u"保留中のタスク"_s, overdue));
    if (inputs.events.isEmpty() && inputs.tasks.isEmpty() && !showsOverdue)
        result.append({SectionKind::emptyDay, {}, {}, {}});
    return result;
}

} // namespace

bool taskOrder(const TaskRecord &a, const TaskRecord &b, const QString &sortMode,
               const std::function<bool(const TaskRecord &)> &isShowingCompletionFeedback)
{
    const bool settledA = isCompleted(a) && !showsFeedback(a, isShowingCompletionFeedback);
    const bool settledB = isCompleted(b) && !showsFeedback(b, isShowingCompletionFeedback);
    if (settledA != settledB)
        return !settledA;
    if (const int due = compareDue(a, b, sortMode); due != 0)
        return due < 0;
    return localizedStandardCompare(a.title(), b.title()) < 0;
}

bool eventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b)
{
    if (a.isAllDay() != b.isAllDay())
        return a.isAllDay();
    if (!b.startAt())
        return false;
    if (!a.startAt())
        return true;
    return *a.startAt() < *b.startAt();
}

QList<TaskPointer> overdueTasks(const Inputs &inputs)
{
    QList<TaskPointer> result;
    for (const auto &task : inputs.allTasks) {
        if (!isOpenOrFeedback(*task, inputs.isShowingCompletionFeedback))
            continue;
        // "9999" is later than every day key: no due day, never overdue.
        if (task->dueDateKey().value_or(u"9999"_s) < inputs.todayKey)
            result.append(task);
    }
    sortTasks(result, inputs);
    return result;
}

QList<Section> sections(const Inputs &inputs)
{
    const QList<TaskPointer> overdue = overdueTasks(inputs);
    if (inputs.panelMode == taskMode)
        return taskModeSections(inputs, overdue);
    if (inputs.panelMode == dayMode)
        return dayModeSections(inputs, overdue);
    return {};
}

QString daySummary(const QList<EventPointer> &events, const QList<TaskPointer> &tasks)
{
    const auto open = std::count_if(tasks.begin(), tasks.end(),
                                    [](const TaskPointer &task) { return !isCompleted(*task); });
    return u"予定%1件・未完了タスク%2件"_s.arg(events.size()).arg(open);
}

QString openTaskCount(const QList<TaskPointer> &allTasks)
{
    const auto open = std::count_if(allTasks.begin(), allTasks.end(),
                                    [](const TaskPointer &task) { return !isCompleted(*task); });
    return u"未完了 %1件"_s.arg(open);
}

double headerHeight(double panelHeight)
{
    return (panelHeight - 35) / 6 + 30;
}

bool isCompactHeader(double panelHeight)
{
    return headerHeight(panelHeight) < 135;
}

} // namespace DayPanelContent
