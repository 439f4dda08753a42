#include "TaskEditorActions.h"

#include "TaskActions.h"
#include "UndoHistory.h"
#include "WindowState.h"

#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/calendar/DayCalendarItem.h"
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

// The value for the task mutation controller, where none leaves a field alone.
template<typename T> std::optional<T> onlyIf(bool changed, const T &value)
{
    return changed ? std::optional<T>(value) : std::nullopt;
}

} // namespace

TaskEditorActions::TaskEditorActions(const Services &services) : m_s(services)
{}

std::optional<QString>
TaskEditorActions::createTask(const TaskEditorSave &values,
                              const std::function<void(const QString &)> &onCreated)
{
    const TaskEditorSave::Fields &edited = values.edited;
    const std::shared_ptr<TaskRecord> task = m_s.taskMutations.createTask(
        edited.title, edited.taskListID, edited.dueDateKey, edited.notes, m_s.signIn, m_s.context,
        edited.parentTaskID, edited.repeatRule);
    // A task the store refused was never made: the form that asked keeps
    // what was typed and says why, in the controller's words.
    if (!task->isInContext())
        return m_s.taskMutations.errorMessage().value_or(
            TaskMutationController::localSaveFailureMessage);
    TaskActions &actions = m_s.taskActions;
    m_s.undo.registerTaskUndo(
        task, createActionName,
        [&actions](const auto &created) { return actions.takeBack(created); },
        // Kept as the undo left it: a task Google deleted meanwhile comes back
        // with what it held then.
        [&actions](const auto &deleted) {
            return actions.bringBack(deleted, TaskActions::keep(*deleted));
        });
    m_s.state.bumpCalendarDataRevision();
    if (onCreated)
        onCreated(DayCalendarItem::idOf(*task));
    return std::nullopt;
}

std::optional<QString> TaskEditorActions::saveTaskEditor(const TaskEditorDraft &draft,
                                                         const TaskEditorSave &values)
{
    if (!draft.task)
        return createTask(values);
    return updateTask(draft.task, values);
}

// The controller's words for a refusal it just made.
std::optional<QString> TaskEditorActions::refusal() const
{
    return m_s.taskMutations.errorMessage().value_or(
        TaskMutationController::localSaveFailureMessage);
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

std::optional<QString> TaskEditorActions::updateTask(const std::shared_ptr<TaskRecord> &task,
                                                     const TaskEditorSave &values)
{
    // Compared with the form as it opened, not with the task as it is now:
    // since the editor opened the task may have learnt where Google put a
    // queued move, and the form may show a day it could not read. A field
    // the user left alone keeps what the task holds.
    const TaskEditorSave::Fields &opening = values.opening;
    const TaskEditorSave::Fields &edited = values.edited;
    EditSide kept{{},
                  task->title(),
                  task->dueDateKey(),
                  task->notes(),
                  task->taskListID(),
                  task->parentTaskID(),
                  task->repeatRule(),
                  previousSiblingID(*task)};
    EditSide::Changed &changed = kept.changed;
    changed.title = edited.title != opening.title;
    changed.dueDate = edited.dueDateKey != opening.dueDateKey;
    changed.notes = edited.notes != opening.notes;
    changed.repeatRule = edited.repeatRule != opening.repeatRule;
    changed.list = edited.taskListID != opening.taskListID;
    // A move to another list takes the task there as it is: Google moves it
    // without a parent, so a parent chosen with it is not applied.
    changed.parent = !changed.list && edited.parentTaskID != opening.parentTaskID;
    const bool changedAnything = changed.any();

    // Made even when nothing changed, as every save is. A refused edit was
    // not made: the editor keeps what was typed, and no undo step offers to
    // take back what never happened, which would write old values over
    // newer ones.
    if (!m_s.taskMutations.updateTask(task, onlyIf(changed.title, edited.title),
                                      changed.dueDate ? edited.dueDateKey : std::nullopt,
                                      changed.dueDate && !edited.dueDateKey,
                                      onlyIf(changed.notes, edited.notes), std::nullopt, m_s.signIn,
                                      m_s.context))
        return refusal();
    std::optional<QString> refused;
    if (changed.repeatRule &&
        !m_s.taskMutations.setRepeatRule(edited.repeatRule, task, m_s.context)) {
        changed.repeatRule = false;
        refused = refusal();
    }
    // The save set a parent without a place among the siblings: so does its redo.
    const EditSide saved{changed,           edited.title,        edited.dueDateKey, edited.notes,
                         edited.taskListID, edited.parentTaskID, edited.repeatRule, std::nullopt};
    if ((changed.list || changed.parent) && !applyPlacement(task, saved)) {
        changed.list = changed.parent = false;
        refused = refusal();
    }
    // The undo step takes back only what was made.
    if (changed.any() || !changedAnything) {
        EditSide redo = saved;
        redo.changed = changed;
        const auto write = [this](const EditSide &side) {
            return [this, side](const auto &target) {
                writeSide(target, side);
                return target;
            };
        };
        m_s.undo.registerTaskUndo(task, editActionName, write(kept), write(redo));
    }
    m_s.state.bumpCalendarDataRevision();
    return refused;
}

bool TaskEditorActions::applyPlacement(const std::shared_ptr<TaskRecord> &task,
                                       const EditSide &side)
{
    if (side.changed.list)
        return m_s.taskMutations.moveTaskToList(task, side.taskListID, m_s.signIn, m_s.context);
    if (side.changed.parent)
        return m_s.taskMutations.setParent(task, side.parentTaskID, side.previousSiblingID,
                                           m_s.signIn, m_s.context);
    return true;
}

void TaskEditorActions::writeSide(const std::shared_ptr<TaskRecord> &task, const EditSide &side)
{
    const EditSide::Changed &changed = side.changed;
    if (changed.repeatRule)
        m_s.taskMutations.setRepeatRule(side.repeatRule, task, m_s.context);
    // Notes are written only when they differ: absent notes stay absent.
    const bool notesDiffer = changed.notes && !sameNotes(task->notes(), side.notes);
    m_s.taskMutations.updateTask(
        task, onlyIf(changed.title, side.title), changed.dueDate ? side.dueDateKey : std::nullopt,
        changed.dueDate && !side.dueDateKey, onlyIf(notesDiffer, side.notes.value_or(QString())),
        std::nullopt, m_s.signIn, m_s.context);
    applyPlacement(task, side);
}
