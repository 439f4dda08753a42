#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TaskRecord;

// The orders in which the task board lists tasks. Titles compare in the
// order file browsers give names (numbers by value, case ignored); each
// title's collation key is made once and kept, so that sorting thousands of
// tasks on every keystroke stays cheap. Every sort here is stable.
class TaskBoardOrdering
{
public:
    using TaskList = QList<std::shared_ptr<TaskRecord>>;

    // A missing due day compares as this text, after every real day key.
    static inline const QString missingDueKey = QStringLiteral("9999");
    static inline const QString dueAscendingName = QStringLiteral("dueAscending");
    static inline const QString dueDescendingName = QStringLiteral("dueDescending");
    static inline const QString titleName = QStringLiteral("title");

    TaskBoardOrdering();

    // Earlier due day first (plain text order of the keys); equal keys, or
    // two missing ones, by title.
    bool dueAscending(const TaskRecord &a, const TaskRecord &b);
    bool dueDescending(const TaskRecord &a, const TaskRecord &b) { return dueAscending(b, a); }
    bool titleOrder(const TaskRecord &a, const TaskRecord &b);

    void sortByDue(TaskList &tasks);
    // A matrix category's tasks, given in due order, sorted by its sort name;
    // an unknown name keeps the due order.
    TaskList sortedForCategory(TaskList tasks, const QString &sortName);
    // Sibling order (TaskRecord::orderedBefore), as list mode's manual order.
    static void sortManually(TaskList &tasks);

    // Negative, zero or positive, like QString::compare.
    int compareTitles(const QString &a, const QString &b);

private:
    // By value: a key is shared data, cheap to copy, and a reference into the
    // cache would not survive the next insert growing or clearing it.
    QCollatorSortKey sortKey(const QString &title);

    // A task with the keys it sorts by, made once per sort.
    struct SortEntry
    {
        std::shared_ptr<TaskRecord> task;
        QString due;
        QCollatorSortKey titleKey;

        bool dueBefore(const SortEntry &other) const;
        bool titleBefore(const SortEntry &other) const;
    };
    QList<SortEntry> sortEntries(const TaskList &tasks);
    static TaskList tasksOf(const QList<SortEntry> &entries);

    QCollator m_collator;
    QHash<QString, QCollatorSortKey> m_keys;
};
