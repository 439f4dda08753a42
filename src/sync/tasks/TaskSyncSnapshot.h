#pragma once

#include "sync/tasks/RemoteTask.h"
#include "sync/tasks/RemoteTaskList.h"

#include <QDateTime>
#include <QList>

// One task pull: every task list of the account in Google's order, the tasks
// returned for each list (list after list, each with its `taskListID`), and
// the time taken just before the first request.
struct TaskSyncSnapshot
{
    QList<RemoteTaskList> taskLists;
    QList<RemoteTask> tasks;
    QDateTime fetchedAt;
};
