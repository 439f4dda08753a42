#pragma once

#include "sync/tasks/RemoteTask.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PendingTaskMutation;
class TaskRecord;

// Finds the task that a move to another list left there under a new
// identifier when its answer was lost. Google lists it in the destination at
// the top level, with the values the task had when the move went out and an
// `updated` no earlier than the move's row. A field that a row queued behind
// the move changes is not compared: Google has not seen that change yet.
class MovedTaskFinder
{
public:
    // `queue` holds the pending rows; only the task's other rows count.
    MovedTaskFinder(const TaskRecord &task, const PendingTaskMutation &move,
                    const QList<std::shared_ptr<PendingTaskMutation>> &queue);

    // The one listed task that can be the moved one; none when no task or
    // more than one fits, for then the task cannot be told.
    std::optional<RemoteTask> findIn(const QList<RemoteTask> &destinationTasks) const;

private:
    bool fits(const RemoteTask &listed) const;
    bool isUpdatedByTheMove(const std::optional<QString> &updated) const;

    const TaskRecord &m_task;
    QDateTime m_moveCreatedAt;
    bool m_comparesTitle = true;
    bool m_comparesNotes = true;
    bool m_comparesDue = true;
};
