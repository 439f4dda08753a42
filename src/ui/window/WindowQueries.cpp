/*
 * Reads four lists from the model context in reload() and derives the window's sets, flags and
 * lookups from them. The visible and writable sets, the default calendar and the live tasks build
 * on those stored lists, so they are as fresh as the last reload(). The pending queues and single
 * events are instead looked up in the context on each call. Task results also depend on the
 * mutation controller, which adds tasks showing completion feedback and holds the current error
 * message.
 */
#include "WindowQueries.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/TextOrder.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/events/CalendarQueueSteps.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskStopMessages.h"

#include <algorithm>

namespace {

// Title order, ties broken on the stable row identity so that the sort is strict.
template<typename R> bool titleOrder(const R &a, const R &b)
{
    const int order = localizedStandardCompare(a.title(), b.title());
    // Equal titles fall through to the row identity, so two lists both named "Work" keep the same
    // order from one reload to the next.
    return order != 0 ? order < 0 : a.persistentID() < b.persistentID();
}

// Collects the remote IDs of the rows that `keep` accepts; equal IDs collapse into one entry.
template<typename R> QSet<QString> remoteIDsOf(const QList<std::shared_ptr<R>> &rows, auto keep)
{
    QSet<QString> ids;
    for (const auto &row : rows) {
        if (keep(*row))
            ids.insert(row->remoteID());
    }
    return ids;
}

} // namespace

WindowQueries::WindowQueries(const ModelContext &context,
                             const TaskMutationController &taskMutations)
    : m_context(context), m_taskMutations(taskMutations)
{}

void WindowQueries::reload()
{
    FetchDescriptor<TaskListRecord> lists;
    lists.predicate = [](const TaskListRecord &list) { return !list.localDeletedAt().has_value(); };
    lists.sortBy = titleOrder<TaskListRecord>;
    m_taskLists = fetchOrEmpty(m_context, lists);

    // No predicate: hidden calendars stay in the list because writableCalendarIDs() and
    // defaultWriteCalendarID() count them too.
    FetchDescriptor<CalendarRecord> calendars;
    calendars.sortBy = titleOrder<CalendarRecord>;
    m_calendars = fetchOrEmpty(m_context, calendars);

    // Only the four kinds that act on a series are kept; other queued calendar changes are left
    // out of this list.
    FetchDescriptor<PendingCalendarMutation> seriesOperations;
    seriesOperations.predicate = [](const PendingCalendarMutation &row) {
        const QString &kind = row.kind();
        return kind == PendingCalendarKind::seriesDelete ||
               kind == PendingCalendarKind::seriesUpdate ||
               kind == PendingCalendarKind::seriesTrim || kind == PendingCalendarKind::seriesSplit;
    };
    m_pendingSeriesOperations = fetchOrEmpty(m_context, seriesOperations);

    FetchDescriptor<TaskRecord> openTasks;
    openTasks.predicate = [](const TaskRecord &task) {
        // Three separate marks exclude a task: the record's deleted flag, a local delete, and the
        // completed status.
        return !task.isDeleted() && !task.localDeletedAt() && task.status() != u"completed";
    };
    m_openTasks = fetchOrEmpty(m_context, openTasks);
}

QSet<QString> WindowQueries::visibleTaskListIDs() const
{
    return remoteIDsOf(m_taskLists, [](const TaskListRecord &list) { return list.isVisible(); });
}

QSet<QString> WindowQueries::visibleCalendarIDs() const
{
    return remoteIDsOf(m_calendars,
                       [](const CalendarRecord &calendar) { return calendar.isVisible(); });
}

QSet<QString> WindowQueries::writableCalendarIDs() const
{
    return remoteIDsOf(m_calendars,
                       [](const CalendarRecord &calendar) { return calendar.canWrite(); });
}

QList<std::shared_ptr<TaskRecord>> WindowQueries::liveTasks() const
{
    QList<std::shared_ptr<TaskRecord>> live;
    live.reserve(m_openTasks.size());
    for (const auto &task : m_taskMutations.tasksIncludingCompletionFeedback(m_openTasks)) {
        // Checked again because the controller's list can hold more than m_openTasks, whose own
        // predicate has already dropped local deletes.
        if (!task->localDeletedAt())
            live.append(task);
    }
    return live;
}

// Takes away each ID that belongs to a live task again: with {a, b} hidden and b live, {a}
// remains. The argument is a copy, so the caller's set is untouched.
QSet<QString> WindowQueries::hiddenTaskIDsInForce(QSet<QString> hidden) const
{
    if (hidden.isEmpty())
        return hidden;
    for (const auto &task : liveTasks())
        hidden.remove(task->remoteID());
    return hidden;
}

QSet<QString> WindowQueries::hiddenEventKeysInForce(QSet<QString> hidden) const
{
    // A key whose event is no longer cached stays in the set; only a record that is present and
    // carries neither delete mark lifts the hiding.
    hidden.removeIf([this](const QString &key) {
        const auto event = recordWithKey<CalendarEventRecord>(m_context, key);
        return event && !event->isDeleted() && !event->localDeletedAt();
    });
    return hidden;
}

bool WindowQueries::hasCalendarChangesToSend() const
{
    const auto rows = m_context.fetch<PendingCalendarMutation>();
    // The blocked keys are gathered over all rows first, since a blocking row may come after the
    // rows it holds back. With rows for k1 (ordinary) and k1 (blocking), the set is {k1} before
    // the first row is judged.
    QSet<QString> blockedKeys;
    for (const auto &row : rows) {
        if (CalendarQueueSteps::isBlockingKind(row->kind()))
            blockedKeys.insert(row->eventRemoteKey());
    }
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return CalendarQueueSteps::isSendable(*row, blockedKeys);
    });
}

bool WindowQueries::hasTaskChangesToSend() const
{
    const auto rows = fetchOrEmpty<PendingTaskMutation>(m_context);
    return std::any_of(rows.cbegin(), rows.cend(), [](const auto &row) {
        // A row that requires attention still counts when its stop reason leaves the outcome
        // untold.
        return !row->requiresAttention() || PendingTaskStop::isOutcomeUntold(row->stopReason());
    });
}

std::shared_ptr<TaskRecord> WindowQueries::taskOfStopMessage() const
{
    auto rows = fetchOrEmpty<PendingTaskMutation>(m_context);
    // Sorted into queue order first, so that when several stopped rows match the message, the
    // first in that order decides.
    TaskQueueLookups::sortQueued(rows);
    for (const auto &row : std::as_const(rows)) {
        if (!row->requiresAttention() || TaskQueueFailureRules::isCreateIntoDeletedList(*row))
            continue;
        const auto task = recordWithKey<TaskRecord>(m_context, row->taskID());
        // A task deleted here has no editor to open.
        if (task && !task->localDeletedAt() &&
            TaskStopMessages::isMessageOf(m_taskMutations.errorMessage(), *task, m_context))
            return task;
    }
    return nullptr;
}

std::optional<QString> WindowQueries::defaultWriteCalendarID() const
{
    // Visibility is not asked for: a hidden calendar can still be the default. m_calendars is in
    // title order, which settles the choice between several candidates.
    for (const auto &calendar : m_calendars) {
        if (calendar->isDefaultWriteTarget() && calendar->canWrite())
            return calendar->remoteID();
    }
    return std::nullopt;
}
