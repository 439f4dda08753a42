#pragma once

#include "ui/tasks/TaskBoardMatrixInputs.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>

class TaskBoardOrdering;

// Which cards the matrix shows, and where.
class MatrixTaskSet
{
public:
    using TaskPointer = TaskBoardMatrixInputs::TaskPointer;

    struct Partition
    {
        // In the order of the task set.
        QList<TaskPointer> unassigned;
        // Each in its category's sort.
        std::array<QList<TaskPointer>, 4> categories;
    };

    // Account address, "|", list ID, "|", task ID: a card's drag payload and
    // the key of its category.
    static QString taskKey(const QString &accountID, const TaskRecord &task);

    // The window's tasks, then the fetched completed ones while shown (each
    // task once), kept by list and search and put in due order. Without a
    // chosen list, completed tasks that Google hides are left out; with one,
    // they stay.
    static QList<TaskPointer> boardTasks(const TaskBoardMatrixInputs &inputs,
                                         TaskBoardOrdering &ordering);

    // Splits the task set by category; a task without an entry, or with one
    // outside 0 to 3, is unassigned.
    static Partition partition(const QList<TaskPointer> &tasks, const QString &accountID,
                               const QHash<QString, int> &assignments,
                               const std::array<QString, 4> &sorts, TaskBoardOrdering &ordering);
};
