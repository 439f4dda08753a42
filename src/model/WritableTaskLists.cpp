#include "model/WritableTaskLists.h"

#include "model/TaskListRecord.h"

bool WritableTaskLists::contains(const TaskListRecord &list)
{
    // Whether it is ticked says nothing: the user may untick a list Google
    // still has, or tick one Google no longer has.
    return !list.localDeletedAt() && !list.isUnlistedOnGoogle();
}

QList<std::shared_ptr<TaskListRecord>>
WritableTaskLists::of(const QList<std::shared_ptr<TaskListRecord>> &lists)
{
    QList<std::shared_ptr<TaskListRecord>> writable;
    writable.reserve(lists.size());
    for (const auto &list : lists) {
        if (contains(*list))
            writable.append(list);
    }
    return writable;
}
