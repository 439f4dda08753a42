#include "model/TaskHierarchyRow.h"

#include "model/TaskRecord.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using ChildrenByParentKey = QHash<QString, QList<std::shared_ptr<TaskRecord>>>;
using VisitedTasks = QSet<const TaskRecord *>;

// The tasks that have a parent, grouped by TaskRecord::parentHierarchyKey, each
// group in the given order.
ChildrenByParentKey childrenByParentKey(const QList<std::shared_ptr<TaskRecord>> &tasks)
{
    ChildrenByParentKey children;
    for (const std::shared_ptr<TaskRecord> &task : tasks) {
        if (const auto parentKey = task->parentHierarchyKey())
            children[*parentKey].append(task);
    }
    return children;
}

// Appends `task` at `depth` unless it was visited before, then its children in
// sibling order one level deeper, down to the maximum depth.
void visit(const std::shared_ptr<TaskRecord> &task, int depth, const ChildrenByParentKey &children,
           VisitedTasks &visited, QList<TaskHierarchyRow> &rows)
{
    if (visited.contains(task.get()))
        return;
    visited.insert(task.get());
    rows.append({task, depth});
    if (depth >= TaskHierarchyRow::maximumDepth)
        return;

    QList<std::shared_ptr<TaskRecord>> ordered = children.value(task->hierarchyKey());
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const std::shared_ptr<TaskRecord> &a, const std::shared_ptr<TaskRecord> &b) {
            return TaskRecord::orderedBefore(*a, *b);
        });
    for (const std::shared_ptr<TaskRecord> &child : std::as_const(ordered))
        visit(child, depth + 1, children, visited, rows);
}

} // namespace

QList<TaskHierarchyRow> TaskHierarchyRow::rows(const QList<std::shared_ptr<TaskRecord>> &tasks)
{
    QSet<QString> keys;
    for (const std::shared_ptr<TaskRecord> &task : tasks)
        keys.insert(task->hierarchyKey());
    const ChildrenByParentKey children = childrenByParentKey(tasks);

    VisitedTasks visited;
    QList<TaskHierarchyRow> result;
    for (const std::shared_ptr<TaskRecord> &task : tasks) {
        const auto parentKey = task->parentHierarchyKey();
        if (!parentKey || !keys.contains(*parentKey))
            visit(task, 0, children, visited, result);
    }
    // Whatever the first pass could not reach: below the depth limit, or on a cycle.
    for (const std::shared_ptr<TaskRecord> &task : tasks) {
        if (!visited.contains(task.get()))
            visit(task, 0, children, visited, result);
    }
    return result;
}
