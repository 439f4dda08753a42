#include "TaskActions.h"

#include "ContentView.h"

#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"

#include <chrono>

TaskActions::TaskActions(const Services &services) : m_s(services)
{}

void TaskActions::toggleTaskCompletion(const std::shared_ptr<TaskRecord> &task)
{
    // Seconds of system uptime: a monotonic clock, so that setting the wall
    // clock back cannot make every later tap look like a quick second tap.
    const double tapTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!m_s.taskMutations.toggleCompletion(task, m_s.signIn, m_s.context, &m_s.undoStack, tapTime))
        return;
    m_s.window.setUndoNotice(std::nullopt);
    m_s.window.bumpCalendarDataRevision();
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
    m_s.window.registerTaskUndo(task, dueMoveActionName,
                                [this, keptDueDateKey](const std::shared_ptr<TaskRecord> &moved) {
                                    undoTaskDueMove(moved, keptDueDateKey);
                                });
}

void TaskActions::undoTaskDueMove(const std::shared_ptr<TaskRecord> &task,
                                  const std::optional<QString> &keptDueDateKey)
{
    m_s.taskMutations.updateTask(task, std::nullopt, keptDueDateKey, !keptDueDateKey.has_value(),
                                 std::nullopt, std::nullopt, m_s.signIn, m_s.context);
}

void TaskActions::retryTaskMutations()
{
    m_s.taskMutations.retryNow(m_s.signIn, m_s.context, true);
}
