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
    if (keyA != keyB)
        return keyA < keyB;
    return compareTitles(a.title(), b.title()) < 0;
}

bool TaskBoardOrdering::titleOrder(const TaskRecord &a, const TaskRecord &b)
{
    return compareTitles(a.title(), b.title()) < 0;
}

// Each task's due key and title key are looked up once, before the sort,
// rather than twice in every comparison of it.
QList<TaskBoardOrdering::SortEntry> TaskBoardOrdering::sortEntries(const TaskList &tasks)
{
    QList<SortEntry> entries;
    entries.reserve(tasks.size());
    for (const auto &task : tasks) {
        const QString &due = task->dueDateKey() ? *task->dueDateKey() : missingDueKey;
        entries.append({task, due, sortKey(task->title())});
    }
    return entries;
}

TaskBoardOrdering::TaskList TaskBoardOrdering::tasksOf(const QList<SortEntry> &entries)
{
    TaskList tasks;
    tasks.reserve(entries.size());
    for (const SortEntry &entry : entries)
        tasks.append(entry.task);
    return tasks;
}

bool TaskBoardOrdering::SortEntry::dueBefore(const SortEntry &other) const
{
    if (due != other.due)
        return due < other.due;
    return titleBefore(other);
}

bool TaskBoardOrdering::SortEntry::titleBefore(const SortEntry &other) const
{
    return titleKey.compare(other.titleKey) < 0;
}

void TaskBoardOrdering::sortByDue(TaskList &tasks)
{
    QList<SortEntry> entries = sortEntries(tasks);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SortEntry &a, const SortEntry &b) { return a.dueBefore(b); });
    tasks = tasksOf(entries);
}

TaskBoardOrdering::TaskList TaskBoardOrdering::sortedForCategory(TaskList tasks,
                                                                 const QString &sortName)
{
    QList<SortEntry> entries = sortEntries(tasks);
    if (sortName == dueDescendingName) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SortEntry &a, const SortEntry &b) { return b.dueBefore(a); });
    } else if (sortName == titleName) {
        // Stable: equal titles stay in due order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SortEntry &a, const SortEntry &b) { return a.titleBefore(b); });
    } else {
        return tasks;
    }
    return tasksOf(entries);
}

void TaskBoardOrdering::sortManually(TaskList &tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto &a, const auto &b) {
        return TaskRecord::orderedBefore(*a, *b);
    });
}
