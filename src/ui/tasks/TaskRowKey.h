#pragma once

#include <QString>

class TaskRecord;

// The key by which the board's lists know a task's row, and keep the keys
// on it across a refresh: the record's stored identity, which stays when
// Google's identifier takes the place of a new task's local one.
class TaskRowKey
{
public:
    static QString of(const TaskRecord &task);
};
