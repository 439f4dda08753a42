#include "TaskOrderActions.h"

#include "UndoHistory.h"

#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"

TaskOrderActions::TaskOrderActions(const Services &services) : m_s(services)
{}

void TaskOrderActions::reorderTask(const std::shared_ptr<TaskRecord> &task,
                                   const std::optional<QString> &previousSiblingID)
{
    FetchDescriptor<TaskRecord> open;
    open.predicate = [](const TaskRecord &candidate) {
        return candidate.status() != TaskRecord::statusCompleted;
    };
    QList<std::shared_ptr<TaskRecord>> openTasks;
    try {
        openTasks = m_s.context.fetch<TaskRecord>(open);
    } catch (...) {
        // Unreadable: the undo then puts the task first.
    }
    const std::optional<QString> keptPrevious = task->previousSiblingID(openTasks);
    const std::optional<QString> keptParent = task->parentTaskID();
    if (!m_s.taskMutations.reorderTask(task, previousSiblingID, m_s.signIn, m_s.context))
        return;
    m_s.undo.registerTaskUndo(
        task, reorderActionName,
        [this, keptParent, keptPrevious](const auto &moved) {
            return placeAfter(moved, keptParent, keptPrevious, parentChangedText);
        },
        [this, keptParent, previousSiblingID](const auto &moved) {
            // Redone only where the undo put it: among the same siblings.
            return placeAfter(moved, keptParent, previousSiblingID, std::nullopt);
        });
}

std::shared_ptr<TaskRecord> TaskOrderActions::placeAfter(
    const std::shared_ptr<TaskRecord> &task, const std::optional<QString> &parentID,
    const std::optional<QString> &previousSiblingID, const std::optional<QString> &refusal)
{
    if (task->parentTaskID() != parentID) {
        if (refusal)
            m_s.taskMutations.setErrorMessage(refusal);
        return nullptr;
    }
    m_s.taskMutations.reorderTask(task, previousSiblingID, m_s.signIn, m_s.context);
    return task;
}
