#include "ui/calendar/CalendarVisibleItems.h"

#include "model/CalendarEventRecord.h"
#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"
#include "platform/UuidText.h"
#include "ui/calendar/DayBounds.h"

#include <QTimeZone>

namespace CalendarVisibleItems {

namespace {

bool isDeletedHere(const TaskRecord &task)
{
    return task.isDeleted() || task.localDeletedAt().has_value();
}

bool isShownList(const TaskRecord &task, const TaskFilter &filter)
{
    return filter.visibleTaskListIDs.contains(task.taskListID()) &&
           !filter.hiddenTaskIDs.contains(task.remoteID());
}

// The rule of a task that may show previews of its coming occurrences.
std::optional<TaskRepeatRule> repeatSourceRule(const TaskRecord &task, const TaskFilter &filter)
{
    if (isDeletedHere(task) || task.status() == TaskRecord::statusCompleted || task.isAssigned() ||
        task.parentTaskID() || task.repeatAdvancedTo() || !isShownList(task, filter))
        return std::nullopt;
    auto rule = TaskRepeatRule::decode(task.repeatRuleJSON());
    if (!rule || !task.dueDateKey())
        return std::nullopt;
    return rule;
}

} // namespace

bool isTaskInRange(const TaskRecord &task, const QString &startKey, const QString &endKey,
                   const TaskFilter &filter)
{
    if (isDeletedHere(task) || !isShownList(task, filter))
        return false;
    if (task.status() == TaskRecord::statusCompleted &&
        !(filter.isShowingCompletionFeedback && filter.isShowingCompletionFeedback(task)))
        return false;
    const auto &due = task.dueDateKey();
    return due && startKey <= *due && *due < endKey;
}

TaskPointer repeatPreview(const TaskRecord &source, const QString &seriesText,
                          const QString &occurrenceKey)
{
    auto preview = std::make_shared<TaskRecord>(
        TaskRecord::repeatPreviewPrefix + seriesText + u'-' + occurrenceKey, source.taskListID(),
        source.title(), source.notes(), TaskRecord::statusNeedsAction, occurrenceKey, std::nullopt,
        false, std::nullopt, std::nullopt);
    preview->setRepeatPreviewSourceID(source.remoteID());
    return preview;
}

QList<TaskPointer> calendarTasks(const QList<QDate> &days, const QList<TaskPointer> &allTasks,
                                 const TaskFilter &filter)
{
    if (!filter.showTasksInCalendar || days.isEmpty())
        return {};
    const QDate end = days.last().addDays(1);
    if (!end.isValid())
        return {};
    const QString startKey = dayKey(days.first());
    const QString endKey = dayKey(end);

    QList<TaskPointer> shown;
    for (const auto &task : allTasks) {
        if (isTaskInRange(*task, startKey, endKey, filter))
            shown.append(task);
    }
    for (const auto &task : allTasks) {
        const auto rule = repeatSourceRule(*task, filter);
        if (!rule)
            continue;
        const QString series = uuidText(rule->seriesID());
        for (const QString &key : rule->occurrenceKeys(*task->dueDateKey(), startKey, endKey))
            shown.append(repeatPreview(*task, series, key));
    }
    return shown;
}

QList<EventPointer> calendarEvents(const QList<QDate> &days, const QList<EventPointer> &loaded)
{
    if (days.isEmpty())
        return {};
    const QDate endDay = days.last().addDays(1);
    if (!endDay.isValid())
        return {};
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime rangeStart = LocalTimeResolver::startOfDay(days.first(), zone);
    const QDateTime rangeEnd = LocalTimeResolver::startOfDay(endDay, zone);
    const QString startKey = dayKey(days.first());
    const QString endKey = dayKey(endDay);

    QList<EventPointer> shown;
    for (const auto &event : loaded) {
        bool overlaps = false;
        if (event->isAllDay()) {
            const auto &start = event->startDateKey();
            const auto &end = event->endDateKey();
            overlaps = start && *start < endKey && (end ? startKey < *end : *start >= startKey);
        } else if (const auto &start = event->startAt()) {
            const QDateTime end = event->endAt().value_or(start->addSecs(3600));
            overlaps = *start < rangeEnd && end > rangeStart;
        }
        if (overlaps)
            shown.append(event);
    }
    return shown;
}

TaskPointer editTarget(const TaskPointer &task, const QList<TaskPointer> &allTasks)
{
    const auto &sourceID = task->repeatPreviewSourceID();
    if (!sourceID)
        return task;
    for (const auto &candidate : allTasks) {
        if (candidate->remoteID() == *sourceID)
            return candidate;
    }
    return nullptr;
}

} // namespace CalendarVisibleItems

QList<CalendarVisibleItems::TaskPointer>
CalendarVisibleItems::panelDayTasks(const QList<TaskPointer> &tasks, const QDate &day)
{
    const QString key = dayKey(day);
    QList<TaskPointer> result;
    for (const auto &task : tasks) {
        if (task->dueDateKey() == key)
            result.append(task);
    }
    return result;
}

QList<CalendarVisibleItems::EventPointer>
CalendarVisibleItems::panelDayEvents(const QList<EventPointer> &events, const QDate &day)
{
    const QString key = dayKey(day);
    // Compared as instants: converting every start to a date in the zone
    // cost more than the rest of a refresh.
    const DayBounds bounds = DayBounds::of(day);
    QList<EventPointer> result;
    for (const auto &event : events) {
        bool onDay = false;
        if (event->isAllDay()) {
            const auto &start = event->startDateKey();
            const auto &end = event->endDateKey();
            onDay = start && (end ? (*start <= key && key < *end) : *start == key);
        } else if (const auto &start = event->startAt()) {
            onDay = bounds.start() <= *start && *start < bounds.end();
        }
        if (onDay)
            result.append(event);
    }
    return result;
}
