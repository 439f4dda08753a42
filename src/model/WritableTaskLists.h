#pragma once

#include <QList>

#include <memory>

class TaskListRecord;

// The task lists a task may be put in: a new task, a move, a task kept after
// its list went. A list deleted here, or one that Google no longer lists,
// keeps its row and its tasks in the cache, hidden, but takes no task: a
// write there could only fail one sync later. Every list menu and every
// default list offers these and no other.
class WritableTaskLists
{
public:
    static bool contains(const TaskListRecord &list);
    // Of `lists`, those that take tasks, in the order given.
    static QList<std::shared_ptr<TaskListRecord>>
    of(const QList<std::shared_ptr<TaskListRecord>> &lists);
};
