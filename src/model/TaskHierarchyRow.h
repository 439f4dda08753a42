#pragma once

#include <QList>

#include <memory>

class TaskRecord;

// One row of tasks flattened into an indented tree for list views.
//
// A row's identity is its task's: a task appears in at most one row of a result.
struct TaskHierarchyRow
{
    std::shared_ptr<TaskRecord> task;
    // 0 for a root row, the parent's depth + 1 for a child; never above maximumDepth.
    int depth = 0;

    static constexpr int maximumDepth = 64;

    // The rows of `tasks` in display order. Root rows keep the given order;
    // children follow their parent, in sibling order at every level. A task whose
    // parent is not among `tasks` (or lies in another list) is a root. Tasks cut
    // off below maximumDepth, and tasks on a parent cycle, become roots after
    // all others. Nothing is filtered out.
    static QList<TaskHierarchyRow> rows(const QList<std::shared_ptr<TaskRecord>> &tasks);
};
