#include "ui/tasks/MatrixTaskOrder.h"

#include "model/TaskRecord.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace {

struct SortEntry
{
    MatrixTaskOrder::TaskPointer task;
    QString due;
    QCollatorSortKey titleKey;
};

enum class Order { dueAscending, dueDescending, title };

std::vector<SortEntry> sortEntries(const QList<MatrixTaskOrder::TaskPointer> &tasks)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<SortEntry> entries;
    entries.reserve(tasks.size());
    for (const MatrixTaskOrder::TaskPointer &task : tasks) {
        entries.push_back({task, task->dueDateKey().value_or(QStringLiteral("9999")),
                           collator.sortKey(task->title())});
    }
    return entries;
}

// Whether a comes before b by due day, then title.
bool dueBefore(const SortEntry &a, const SortEntry &b)
{
    if (a.due != b.due)
        return a.due < b.due;
    return a.titleKey.compare(b.titleKey) < 0;
}

QList<MatrixTaskOrder::TaskPointer> sorted(const QList<MatrixTaskOrder::TaskPointer> &tasks,
                                           Order order)
{
    std::vector<SortEntry> entries = sortEntries(tasks);
    std::stable_sort(entries.begin(), entries.end(),
                     [order](const SortEntry &a, const SortEntry &b) {
                         switch (order) {
                         case Order::dueAscending:
                             return dueBefore(a, b);
                         case Order::dueDescending:
                             return dueBefore(b, a);
                         case Order::title:
                             break;
                         }
                         return a.titleKey.compare(b.titleKey) < 0;
                     });
    QList<MatrixTaskOrder::TaskPointer> result;
    result.reserve(qsizetype(entries.size()));
    for (const SortEntry &entry : entries)
        result.append(entry.task);
    return result;
}

} // namespace

QList<MatrixTaskOrder::TaskPointer> MatrixTaskOrder::sortedByDue(const QList<TaskPointer> &tasks)
{
    return sorted(tasks, Order::dueAscending);
}

QList<MatrixTaskOrder::TaskPointer>
MatrixTaskOrder::sortedForCategory(const QList<TaskPointer> &tasks, const QString &sortName)
{
    if (sortName == dueDescending)
        return sorted(tasks, Order::dueDescending);
    if (sortName == title)
        return sorted(tasks, Order::title);
    return tasks;
}
