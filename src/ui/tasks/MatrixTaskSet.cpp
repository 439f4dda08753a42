#include "ui/tasks/MatrixTaskSet.h"

#include "model/TaskRecord.h"
#include "ui/tasks/TaskBoardOrdering.h"

#include <QSet>

namespace {

QList<MatrixTaskSet::TaskPointer> combinedTasks(const TaskBoardMatrixInputs &inputs)
{
    QList<MatrixTaskSet::TaskPointer> tasks = inputs.tasks;
    if (!inputs.showsCompleted)
        return tasks;
    // A task just completed is both still kept visible and fetched: show it once.
    QSet<const TaskRecord *> present;
    for (const MatrixTaskSet::TaskPointer &task : std::as_const(tasks))
        present.insert(task.get());
    for (const MatrixTaskSet::TaskPointer &task : inputs.completedTasks) {
        if (!present.contains(task.get()))
            tasks.append(task);
    }
    return tasks;
}

bool matches(const TaskRecord &task, const TaskBoardMatrixInputs &inputs)
{
    if (inputs.selectedListID) {
        if (task.taskListID() != *inputs.selectedListID)
            return false;
    } else if (task.isHidden() && task.status() == TaskRecord::statusCompleted) {
        return false;
    }
    return inputs.searchText.isEmpty() ||
           task.title().contains(inputs.searchText, Qt::CaseInsensitive);
}

} // namespace

QString MatrixTaskSet::taskKey(const QString &accountID, const TaskRecord &task)
{
    return accountID + u'|' + task.taskListID() + u'|' + task.remoteID();
}

QList<MatrixTaskSet::TaskPointer> MatrixTaskSet::boardTasks(const TaskBoardMatrixInputs &inputs,
                                                            TaskBoardOrdering &ordering)
{
    QList<TaskPointer> kept;
    for (const TaskPointer &task : combinedTasks(inputs)) {
        if (matches(*task, inputs))
            kept.append(task);
    }
    ordering.sortByDue(kept);
    return kept;
}

MatrixTaskSet::Partition MatrixTaskSet::partition(const QList<TaskPointer> &tasks,
                                                  const QString &accountID,
                                                  const QHash<QString, int> &assignments,
                                                  const std::array<QString, 4> &sorts,
                                                  TaskBoardOrdering &ordering)
{
    Partition partition;
    for (const TaskPointer &task : tasks) {
        const auto entry = assignments.constFind(taskKey(accountID, *task));
        if (entry != assignments.cend() && *entry >= 0 && *entry < 4)
            partition.categories[std::size_t(*entry)].append(task);
        else
            partition.unassigned.append(task);
    }
    for (std::size_t index = 0; index < sorts.size(); ++index) {
        partition.categories[index] =
            ordering.sortedForCategory(partition.categories[index], sorts[index]);
    }
    return partition;
}
