#include "TaskSiblingMoves.h"

#include "model/TaskRecord.h"

#include <algorithm>

namespace {

bool isOpen(const TaskRecord &task)
{
    return task.status() != TaskRecord::statusCompleted;
}

void sortSiblings(TaskSiblingMoves::TaskList &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto &a, const auto &b) {
        return TaskRecord::orderedBefore(*a, *b);
    });
}

} // namespace

// A separator no list ID contains keeps "no parent" apart from every parent ID.
QString TaskSiblingMoves::groupKey(const TaskRecord &task)
{
    const QString parent =
        task.parentTaskID() ? QStringLiteral("p:") + *task.parentTaskID() : QStringLiteral("-");
    return task.taskListID() + QChar(0) + parent;
}

bool TaskSiblingMoves::canReorder(const TaskRecord &task)
{
    return task.organizationMetadataSynced() && task.remotePosition().has_value() &&
           !task.remoteID().startsWith(localPrefix);
}

TaskSiblingMoves::TaskList TaskSiblingMoves::siblings(const TaskRecord &task,
                                                      const TaskList &shownTasks)
{
    const QString key = groupKey(task);
    TaskList result;
    for (const auto &candidate : shownTasks) {
        if (isOpen(*candidate) && groupKey(*candidate) == key)
            result.append(candidate);
    }
    sortSiblings(result);
    return result;
}

TaskSiblingMoves::TaskSiblingMoves(const TaskList &shownTasks, bool reorderEnabled)
    : m_reorderEnabled(reorderEnabled)
{
    if (!reorderEnabled)
        return;
    QHash<QString, int> groupOfKey;
    for (const auto &task : shownTasks) {
        if (!isOpen(*task))
            continue;
        const QString key = groupKey(*task);
        auto it = groupOfKey.constFind(key);
        if (it == groupOfKey.constEnd()) {
            it = groupOfKey.insert(key, int(m_groups.size()));
            m_groups.append(Group());
        }
        m_groups[*it].members.append(task);
    }
    for (int g = 0; g < m_groups.size(); ++g) {
        Group &group = m_groups[g];
        sortSiblings(group.members);
        group.allReorderable = std::all_of(group.members.cbegin(), group.members.cend(),
                                           [](const auto &t) { return canReorder(*t); });
        for (int i = 0; i < group.members.size(); ++i)
            m_places.insert(group.members.at(i).get(), {g, i});
    }
}

bool TaskSiblingMoves::canMove(const TaskRecord &task, Direction direction) const
{
    if (!m_reorderEnabled || task.isAssigned() || task.remoteID().startsWith(localPrefix))
        return false;
    const auto place = m_places.constFind(&task);
    if (place == m_places.constEnd())
        return false; // completed, or not shown
    const Group &group = m_groups.at(place->group);
    if (!group.allReorderable)
        return false;
    return direction == Direction::up ? place->index > 0 : place->index < group.members.size() - 1;
}

std::optional<std::optional<QString>>
TaskSiblingMoves::previousSiblingAfterMove(const TaskRecord &task, Direction direction) const
{
    if (!canMove(task, direction))
        return std::nullopt;
    const Place place = m_places.value(&task);
    const TaskList &members = m_groups.at(place.group).members;
    if (direction == Direction::down)
        return std::optional<QString>(members.at(place.index + 1)->remoteID());
    if (place.index < 2)
        return std::optional<QString>();
    return std::optional<QString>(members.at(place.index - 2)->remoteID());
}
