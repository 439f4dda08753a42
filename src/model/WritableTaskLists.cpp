#include "model/WritableTaskLists.h"

#include "model/TaskListRecord.h"

bool WritableTaskLists::contains(const TaskListRecord &list)
{
    // The pull marks a list it hid because Google left it out; a list the
    // user only unticked is still on Google and takes tasks.
    return !list.localDeletedAt() && !list.wasShownBeforeUnlisted();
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
