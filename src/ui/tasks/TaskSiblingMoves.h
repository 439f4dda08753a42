#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class TaskRecord;

// Which shown tasks can move up or down among their siblings, and where to.
// Siblings are the shown open tasks of one list under one parent, in sibling
// order. A group moves only when Google knows every member's place: one
// member that is still local, has no position or whose organisation is not
// synced holds the whole group still. Built once per shown task set, so that
// asking about each of thousands of rows stays cheap.
class TaskSiblingMoves
{
public:
    using TaskList = QList<std::shared_ptr<TaskRecord>>;
    enum class Direction { up, down };

    static inline const QString localPrefix = QStringLiteral("local-");

    TaskSiblingMoves() = default;
    // `reorderEnabled`: the board's gate for manual moves.
    TaskSiblingMoves(const TaskList &shownTasks, bool reorderEnabled);

    // Whether Google knows the task's place among its siblings.
    static bool canReorder(const TaskRecord &task);
    // The task's siblings among `shownTasks`, in sibling order, the task
    // itself included while it is open.
    static TaskList siblings(const TaskRecord &task, const TaskList &shownTasks);

    bool canMove(const TaskRecord &task, Direction direction) const;
    // The sibling the task is to follow after the move: an inner value of
    // none puts it first; no value at all means it cannot move that way.
    std::optional<std::optional<QString>> previousSiblingAfterMove(const TaskRecord &task,
                                                                   Direction direction) const;

private:
    struct Group
    {
        TaskList members;
        bool allReorderable = true;
    };
    struct Place
    {
        int group = -1;
        int index = -1;
    };

    static QString groupKey(const TaskRecord &task);

    bool m_reorderEnabled = false;
    QList<Group> m_groups;
    QHash<const TaskRecord *, Place> m_places;
};
