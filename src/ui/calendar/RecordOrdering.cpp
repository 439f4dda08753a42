/*
 * Orders tasks by their due keys, compared as text.
 */
#include "ui/calendar/RecordOrdering.h"

#include "platform/TextOrder.h"

#include <algorithm>

namespace RecordOrdering {

bool taskResultOrder(const TaskRecord &a, const TaskRecord &b)
{
    // Sorts after keys that begin with a smaller digit, which puts tasks without a due key last.
    const QString missing = QStringLiteral("9999");
    return scalarOrderLess(a.dueDateKey().value_or(missing), b.dueDateKey().value_or(missing));
}

void sortTasksByDueDateKey(QList<std::shared_ptr<TaskRecord>> &tasks)
{
    // Stable, so tasks with equal keys, or with none, keep the order they came in.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const std::shared_ptr<TaskRecord> &a,
                        const std::shared_ptr<TaskRecord> &b) { return taskResultOrder(*a, *b); });
}

} // namespace RecordOrdering
