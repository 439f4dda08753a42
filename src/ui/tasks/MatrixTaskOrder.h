#pragma once

#include <QList>
#include <QString>

#include <memory>

class TaskRecord;

// The orders of the matrix's cards. Every sort is stable. A missing due day
// counts as "9999", after every real day; equal days go by title in the order
// file browsers give names (numbers by value, case ignored). Each title's
// collation key is made once per sort.
class MatrixTaskOrder
{
public:
    using TaskPointer = std::shared_ptr<TaskRecord>;

    // The three sorts a category offers; any other name sorts like dueAscending.
    static inline const QString dueAscending = QStringLiteral("dueAscending");
    static inline const QString dueDescending = QStringLiteral("dueDescending");
    static inline const QString title = QStringLiteral("title");

    static QList<TaskPointer> sortedByDue(const QList<TaskPointer> &tasks);
    // `tasks` come in due order, so "dueAscending" keeps them as they are and
    // equal titles stay in due order.
    static QList<TaskPointer> sortedForCategory(const QList<TaskPointer> &tasks,
                                                const QString &sortName);
};
