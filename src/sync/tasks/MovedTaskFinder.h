#pragma once

#include "sync/tasks/RemoteTask.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ModelContext;
class PendingTaskMutation;
class TaskRecord;

// Finds the task that a move to another list left there under a new
// identifier when its answer was lost. Google lists it in the destination at
// the top level, with the values the task had when the move went out and an
// `updated` no earlier than the move's row. The move's row keeps those values.
// A row stored before it kept them holds none: then the task's values are
// compared, except a field that a row queued behind the move changes, for
// Google has not seen that change yet.
// A copy that a read already told apart, and the move's row keeps, is the
// task whatever its values have become since: another device may have edited
// it. Only once it is gone from the destination do the values tell again.
// A task the cache holds is never the copy: it is another task, whatever it
// looks like now, and taking it would write the user's task over it.
class MovedTaskFinder
{
public:
    // `queue` holds the pending rows; only the task's other rows count.
    // `context` must outlive the finder.
    MovedTaskFinder(const TaskRecord &task, const PendingTaskMutation &move,
                    const QList<std::shared_ptr<PendingTaskMutation>> &queue,
                    const ModelContext &context);

    // The one listed task that can be the moved one; none when no task or
    // more than one fits, for then the task cannot be told.
    std::optional<RemoteTask> findIn(const QList<RemoteTask> &destinationTasks) const;
    // Every listed task that can be the moved one: the copy a read told
    // apart while it is listed, else each task that fits.
    QList<RemoteTask> possibleCopiesIn(const QList<RemoteTask> &destinationTasks) const;

private:
    std::optional<RemoteTask> foundBefore(const QList<RemoteTask> &destinationTasks) const;
    bool fits(const RemoteTask &listed) const;
    bool isUpdatedByTheMove(const std::optional<QString> &updated) const;
    bool isCached(const RemoteTask &listed) const;

    const ModelContext &m_context;
    QDateTime m_moveCreatedAt;
    std::optional<QString> m_foundCopyID;
    QString m_title;
    std::optional<QString> m_notes;
    std::optional<QString> m_dueDateKey;
    bool m_comparesTitle = true;
    bool m_comparesNotes = true;
    bool m_comparesDue = true;
};
