#pragma once

#include "sync/tasks/RemoteTask.h"
#include "sync/tasks/RemoteTaskList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// One task pull: every task list of the account in Google's order, the tasks
// returned for each list (list after list, each with its `taskListID`), the
// local time taken just before the first request, and for each list pulled
// the time, on Google's clock, from which its next pull asks for changes (a
// list without one keeps the time it was pulled from).
//
// A list read in full, not from a time on, lists every task it holds,
// deleted ones included: a cached task of it that the read left out is gone
// from it.
//
// Local change times are compared with `fetchedAt` alone; the next pull times
// never come from the local clock, which may run ahead of Google's and would
// then hide Google's changes until Google's clock caught up with it.
//
// `listsAnsweredAt` is Google's time (its "Date", cut to the second) when it
// listed the task lists, before any task was read; none when it gave none.
// A cached task time earlier than it was already past when the tasks were read.
struct TaskSyncSnapshot
{
    QList<RemoteTaskList> taskLists;
    QList<RemoteTask> tasks;
    QDateTime fetchedAt;
    QHash<QString, QDateTime> nextPullFrom;
    QSet<QString> fullyListedListIDs;
    std::optional<QDateTime> listsAnsweredAt;
};
