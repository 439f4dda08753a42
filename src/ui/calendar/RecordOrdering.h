#pragma once

#include "model/TaskRecord.h"

#include <QList>

#include <memory>

// Orders of cached records that the calendar screens share. Every sort is
// stable: records that neither comes before keep their order in the list.
namespace RecordOrdering {

// Whether task a comes before task b by due day: the due keys compared as
// plain text, "9999" standing in for a missing key (so tasks without a due
// day follow every day of the years 0000 to 9998).
bool taskResultOrder(const TaskRecord &a, const TaskRecord &b);

// Sorts the tasks in place by taskResultOrder; equal keys keep their order.
void sortTasksByDueDateKey(QList<std::shared_ptr<TaskRecord>> &tasks);

} // namespace RecordOrdering
