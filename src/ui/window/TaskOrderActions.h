#pragma once

#include <QString>

#include <memory>
#include <optional>

class UndoHistory;
class GoogleSignInService;
class ModelContext;
class TaskMutationController;
class TaskRecord;

// Moving a task among its siblings from the task board, with its undo step.
class TaskOrderActions
{
public:
    static inline const QString reorderActionName = QStringLiteral("タスクの並べ替え");
    static inline const QString parentChangedText =
        QStringLiteral("親タスクが変わっているため、並べ替えを取り消せません。");

    struct Services
    {
        UndoHistory &undo;
        TaskMutationController &taskMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
    };

    explicit TaskOrderActions(const Services &services);

    // Moves `task` to follow the sibling with `previousSiblingID` (none:
    // first). Only a move the controller saved gets an undo step, which puts
    // the task back after its old previous sibling while its parent is the
    // same; its redo moves it after the new one again, under the same condition.
    void reorderTask(const std::shared_ptr<TaskRecord> &task,
                     const std::optional<QString> &previousSiblingID);

private:
    // Moves the task after `previousSiblingID` while its parent is still
    // `parentID`; otherwise sets `refusal` as the message, when given, and
    // returns none.
    std::shared_ptr<TaskRecord> placeAfter(const std::shared_ptr<TaskRecord> &task,
                                           const std::optional<QString> &parentID,
                                           const std::optional<QString> &previousSiblingID,
                                           const std::optional<QString> &refusal);

    Services m_s;
};
