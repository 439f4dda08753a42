#pragma once

#include "model/TaskRepeatRule.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class GoogleSignInService;
class ModelContext;
class TaskActions;
class TaskMutationController;
class TaskRecord;
class UndoHistory;
class WindowState;
struct TaskEditorDraft;
struct TaskEditorSave;

// What the task editor's save does in the main window: a new task is
// created, an existing one gets only what changed, each with one undo step.
class TaskEditorActions
{
public:
    static inline const QString createActionName = QStringLiteral("タスクの追加");
    static inline const QString editActionName = QStringLiteral("タスクの編集");

    struct Services
    {
        WindowState &state;
        TaskActions &taskActions;
        UndoHistory &undo;
        TaskMutationController &taskMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
    };

    explicit TaskEditorActions(const Services &services);

    // Creates the task with the edited values and queues its create; undo
    // deletes it again, and redo brings it back. Returns why the task was
    // not made (the store refused it); none when it was.
    // `onCreated` learns the new task's grid identity (DayCalendarItem::idOf).
    std::optional<QString> createTask(const TaskEditorSave &values,
                                      const std::function<void(const QString &)> &onCreated = {});
    // Saves the editor of `draft`: creates for a draft without a task, else
    // changes those of the task's title, day, notes, repeat, and list or
    // parent that the user changed in the editor. Returns why the save was
    // refused, as createTask does; an edit refused whole leaves the task as
    // it was, with nothing queued and no undo step.
    std::optional<QString> saveTaskEditor(const TaskEditorDraft &draft,
                                          const TaskEditorSave &values);

private:
    // What a save changed, and the values of one side of it: the task's
    // values before the save, which its undo writes back, or the saved ones,
    // which its redo writes again. Either writes only the fields the save
    // changed, so that whatever reached the others meanwhile (another
    // client's title) stays.
    struct EditSide
    {
        struct Changed
        {
            bool title = false;
            bool dueDate = false;
            bool notes = false;
            bool repeatRule = false;
            bool list = false;
            // Only when the list stayed: a move to another list takes no parent.
            bool parent = false;

            bool any() const { return title || dueDate || notes || repeatRule || list || parent; }
        };

        Changed changed;
        QString title;
        std::optional<QString> dueDateKey;
        std::optional<QString> notes;
        QString taskListID;
        std::optional<QString> parentTaskID;
        std::optional<TaskRepeatRule> repeatRule;
        std::optional<QString> previousSiblingID;
    };

    std::optional<QString> updateTask(const std::shared_ptr<TaskRecord> &task,
                                      const TaskEditorSave &values);
    // Applies the list or parent part of an edit; false when it was refused.
    bool applyPlacement(const std::shared_ptr<TaskRecord> &task, const EditSide &side);
    std::optional<QString> refusal() const;
    void writeSide(const std::shared_ptr<TaskRecord> &task, const EditSide &side);
    std::optional<QString> previousSiblingID(const TaskRecord &task) const;

    Services m_s;
};
