#include "TaskActions.h"

#include "SyncScheduler.h"
#include "UndoHistory.h"
#include "WindowState.h"

#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QSet>

#include <chrono>

TaskActions::TaskActions(const Services &services) : m_s(services)
{}

void TaskActions::toggleTaskCompletion(const std::shared_ptr<TaskRecord> &task)
{
    // Seconds of system uptime: a monotonic clock, so that setting the wall
    // clock back cannot make every later tap look like a quick second tap.
    const double tapTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!m_s.taskMutations.toggleCompletion(task, m_s.signIn, m_s.context, &m_s.undo.stack(),
                                            tapTime))
        return;
    m_s.undo.setNotice(std::nullopt);
    m_s.state.bumpCalendarDataRevision();
}

void TaskActions::moveTaskDue(const std::shared_ptr<TaskRecord> &task, const QString &dueDateKey)
{
    if (task->dueDateKey() == dueDateKey)
        return;
    const std::optional<QString> keptDueDateKey = task->dueDateKey();
    m_s.taskMutations.updateTask(task, std::nullopt, dueDateKey, false, std::nullopt, std::nullopt,
                                 m_s.signIn, m_s.context);
    // Registered whatever the controller made of the change: undoing then
    // writes the kept day, which is the task's day when nothing moved.
    const auto dueStep = [this](std::optional<QString> day) {
        return [this, day](const std::shared_ptr<TaskRecord> &moved) {
            writeDue(moved, day);
            return moved;
        };
    };
    m_s.undo.registerTaskUndo(task, dueMoveActionName, dueStep(keptDueDateKey),
                              dueStep(dueDateKey));
}

void TaskActions::writeDue(const std::shared_ptr<TaskRecord> &task,
                           const std::optional<QString> &dueDateKey)
{
    m_s.taskMutations.updateTask(task, std::nullopt, dueDateKey, !dueDateKey.has_value(),
                                 std::nullopt, std::nullopt, m_s.signIn, m_s.context);
}

void TaskActions::deleteTask(const std::shared_ptr<TaskRecord> &task)
{
    if (task->isAssigned()) {
        m_s.taskMutations.setErrorMessage(assignedTaskDeleteText);
        return;
    }
    const KeptTask kept = keep(*task);
    if (!takeBack(task))
        return; // refused; the controller said why
    m_s.undo.registerTaskUndo(
        task, deleteActionName,
        [this, kept](const std::shared_ptr<TaskRecord> &deleted) {
            return bringBack(deleted, kept);
        },
        [this](const std::shared_ptr<TaskRecord> &restored) { return takeBack(restored); });
    m_s.undo.showUndoNotice(deletedNotice);
    m_s.state.bumpCalendarDataRevision();
}

TaskActions::KeptTask TaskActions::keep(const TaskRecord &task)
{
    return {task.title(), task.taskListID(), task.dueDateKey(), task.notes(), task.status()};
}

std::shared_ptr<TaskRecord> TaskActions::takeBack(const std::shared_ptr<TaskRecord> &task)
{
    m_s.taskMutations.deleteTask(task, m_s.signIn, m_s.context);
    if (!task->localDeletedAt())
        return nullptr;
    setHidden(*task, true);
    return task;
}

std::shared_ptr<TaskRecord> TaskActions::bringBack(const std::shared_ptr<TaskRecord> &task,
                                                   const KeptTask &kept)
{
    // Neither withdrawn nor re-created: Google may have deleted the task or
    // may not, and a new task beside a surviving original is a copy.
    if (m_s.taskMutations.hasUnsettledDelete(*task, m_s.context)) {
        m_s.taskMutations.setErrorMessage(UndoHistory::unsettledDeleteText);
        return nullptr;
    }
    // Google refused the delete and the task is back: nothing to restore.
    const bool isBack = !task->isDeleted() && !task->localDeletedAt();
    if (isBack || m_s.taskMutations.cancelPendingDelete(task, m_s.context)) {
        setHidden(*task, false);
        return task;
    }
    // No delete row is left: Google deleted the task, so it comes back as a
    // new one under a new identifier; the old one stays hidden.
    const std::shared_ptr<TaskRecord> recreated = m_s.taskMutations.createTask(
        kept.title, kept.taskListID, kept.dueDateKey, kept.notes, m_s.signIn, m_s.context);
    if (!recreated->isInContext())
        return nullptr;
    // A create reaches Google open; the completion joins the queued create
    // and goes out once Google has made the task.
    if (kept.status == TaskRecord::statusCompleted)
        m_s.taskMutations.updateTask(recreated, std::nullopt, std::nullopt, false, std::nullopt,
                                     kept.status, m_s.signIn, m_s.context);
    return recreated;
}

void TaskActions::setHidden(const TaskRecord &task, bool hidden)
{
    QSet<QString> ids = m_s.state.locallyHiddenTaskIDs();
    if (hidden)
        ids.insert(task.remoteID());
    else
        ids.remove(task.remoteID());
    m_s.state.setLocallyHiddenTaskIDs(ids);
}

void TaskActions::retryTaskMutations()
{
    m_s.taskMutations.retryNow(m_s.signIn, m_s.context, true);
}

bool TaskActions::discardStoppedChanges(const std::shared_ptr<TaskRecord> &task)
{
    if (!m_s.taskMutations.discardStoppedChanges(task, m_s.context))
        return false;
    // Not awaited: the pass runs on, and the controller absorbs repeated requests.
    m_s.syncs.taskSync().requestSync(&m_s.signIn, &m_s.context);
    return true;
}
