#include "TaskBoardOrdering.h"

#include "model/TaskRecord.h"

#include <algorithm>

namespace {

// Titles of tasks the user deleted long ago need not stay: past this the
// cache starts afresh.
constexpr qsizetype keyCacheLimit = 100'000;

} // namespace

TaskBoardOrdering::TaskBoardOrdering()
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

QCollatorSortKey TaskBoardOrdering::sortKey(const QString &title)
{
    auto it = m_keys.constFind(title);
    if (it != m_keys.constEnd())
        return *it;
    if (m_keys.size() >= keyCacheLimit)
        m_keys.clear();
    return *m_keys.insert(title, m_collator.sortKey(title));
}

int TaskBoardOrdering::compareTitles(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    const QCollatorSortKey keyA = sortKey(a);
    const QCollatorSortKey keyB = sortKey(b);
    return keyA.compare(keyB);
}

bool TaskBoardOrdering::dueAscending(const TaskRecord &a, const TaskRecord &b)
{
    const QString &keyA = a.dueDateKey() ? *a.dueDateKey() : missingDueKey;
    const QString &keyB = b.dueDateKey() ? *b.dueDateKey() : missingDueKey;
    const bool bothMissing = !a.dueDateKey() && !b.dueDateKey();
    const bool bothEqual = a.dueDateKey() && b.dueDateKey() && keyA == keyB;
    if (bothMissing || bothEqual)
        return compareTitles(a.title(), b.title()) < 0;
    return keyA < keyB;
}

bool TaskBoardOrdering::titleOrder(const TaskRecord &a, const TaskRecord &b)
{
    return compareTitles(a.title(), b.title()) < 0;
}

void TaskBoardOrdering::sortByDue(TaskList &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(),
                     [this](const auto &a, const auto &b) { return dueAscending(*a, *b); });
}

TaskBoardOrdering::TaskList TaskBoardOrdering::sortedForCategory(TaskList tasks,
                                                                 const QString &sortName)
{
    if (sortName == dueDescendingName) {
        std::stable_sort(tasks.begin(), tasks.end(),
                         [this](const auto &a, const auto &b) { return dueDescending(*a, *b); });
    } else if (sortName == titleName) {
        // Stable: equal titles stay in due order.
        std::stable_sort(tasks.begin(), tasks.end(),
                         [this](const auto &a, const auto &b) { return titleOrder(*a, *b); });
    }
    return tasks;
}

void TaskBoardOrdering::sortManually(TaskList &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto &a, const auto &b) {
        return TaskRecord::orderedBefore(*a, *b);
    });
}
