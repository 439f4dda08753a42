#include "TaskEditorActions.h"

#include "ContentView.h"

#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSave.h"

#include <QSet>

namespace {

// A task without notes and one with empty notes say the same; telling them
// apart would queue an empty note on every save that changed nothing.
bool sameNotes(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.value_or(QString()) == b.value_or(QString());
}

} // namespace

TaskEditorActions::TaskEditorActions(const Services &services) : m_s(services)
{}

void TaskEditorActions::createTask(const TaskEditorSave &values)
{
    const std::shared_ptr<TaskRecord> task = m_s.taskMutations.createTask(
        values.title, values.taskListID, values.dueDateKey, values.notes, m_s.signIn, m_s.context,
        values.parentTaskID, values.repeatRule);
    // A task the store refused was never made; the controller said so.
    if (!task->isInContext())
        return;
    m_s.window.registerTaskUndo(task, createActionName,
                                [this](const auto &created) { undoTaskCreation(created); });
    m_s.window.bumpCalendarDataRevision();
}

void TaskEditorActions::undoTaskCreation(const std::shared_ptr<TaskRecord> &task)
{
    m_s.taskMutations.deleteTask(task, m_s.signIn, m_s.context);
    if (!task->localDeletedAt())
        return; // refused; the controller said why
    QSet<QString> hidden = m_s.window.locallyHiddenTaskIDs();
    hidden.insert(task->remoteID());
    m_s.window.setLocallyHiddenTaskIDs(hidden);
}

void TaskEditorActions::saveTaskEditor(const TaskEditorDraft &draft, const TaskEditorSave &values)
{
    if (draft.task)
        updateTask(draft.task, values);
    else
        createTask(values);
}

std::optional<QString> TaskEditorActions::previousSiblingID(const TaskRecord &task) const
{
    try {
        // Completed siblings count here: the task goes back among all of them.
        return task.previousSiblingID(m_s.context.fetch<TaskRecord>());
    } catch (...) {
        return std::nullopt;
    }
}

void TaskEditorActions::updateTask(const std::shared_ptr<TaskRecord> &task,
                                   const TaskEditorSave &values)
{
    const KeptTask kept{task->title(),
                        task->dueDateKey(),
                        task->notes(),
                        task->taskListID(),
                        task->parentTaskID(),
                        task->repeatRule(),
                        previousSiblingID(*task),
                        values.taskListID,
                        values.parentTaskID};
    const bool dueChanged = values.dueDateKey != kept.dueDateKey;
    const std::optional<QString> title =
        values.title != kept.title ? std::optional<QString>(values.title) : std::nullopt;
    const std::optional<QString> due = dueChanged ? values.dueDateKey : std::nullopt;
    const std::optional<QString> notes =
        !sameNotes(values.notes, kept.notes) ? std::optional<QString>(values.notes) : std::nullopt;
    // Made even when nothing differs, as every save is.
    m_s.taskMutations.updateTask(task, title, due, dueChanged && !values.dueDateKey, notes,
                                 std::nullopt, m_s.signIn, m_s.context);
    if (values.repeatRule != kept.repeatRule)
        m_s.taskMutations.setRepeatRule(values.repeatRule, task, m_s.context);
    // A move to another list takes the task there as it is: Google moves it
    // without a parent, so a parent chosen with it is not applied.
    if (values.taskListID != kept.taskListID)
        m_s.taskMutations.moveTaskToList(task, values.taskListID, m_s.signIn, m_s.context);
    else if (values.parentTaskID != kept.parentTaskID)
        m_s.taskMutations.setParent(task, values.parentTaskID, std::nullopt, m_s.signIn,
                                    m_s.context);
    m_s.window.registerTaskUndo(task, editActionName,
                                [this, kept](const auto &edited) { undoTaskEdit(edited, kept); });
    m_s.window.bumpCalendarDataRevision();
}

void TaskEditorActions::undoTaskEdit(const std::shared_ptr<TaskRecord> &task, const KeptTask &kept)
{
    m_s.taskMutations.setRepeatRule(kept.repeatRule, task, m_s.context);
    // Notes go back only when they differ: absent notes stay absent.
    const std::optional<QString> notes =
        !sameNotes(task->notes(), kept.notes)
            ? std::optional<QString>(kept.notes.value_or(QString()))
            : std::nullopt;
    m_s.taskMutations.updateTask(task, kept.title, kept.dueDateKey, !kept.dueDateKey, notes,
                                 std::nullopt, m_s.signIn, m_s.context);
    if (kept.savedListID != kept.taskListID)
        m_s.taskMutations.moveTaskToList(task, kept.taskListID, m_s.signIn, m_s.context);
    else if (kept.savedParentID != kept.parentTaskID)
        m_s.taskMutations.setParent(task, kept.parentTaskID, kept.previousSiblingID, m_s.signIn,
                                    m_s.context);
}
