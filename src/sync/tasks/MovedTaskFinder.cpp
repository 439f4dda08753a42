/*
 * Picks out of a destination list the task that a move made there. The constructor settles which
 * values to expect and which of them can be compared at all; possibleCopiesIn() then gives the
 * copy noted earlier or, failing that, every listed task that fits those values. findIn() accepts
 * the result only when it is a single task.
 */
#include "sync/tasks/MovedTaskFinder.h"

#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"

MovedTaskFinder::MovedTaskFinder(const TaskRecord &task, const PendingTaskMutation &move,
                                 const QList<std::shared_ptr<PendingTaskMutation>> &queue,
                                 const ModelContext &context)
    : m_context(context), m_moveCreatedAt(move.createdAt()), m_foundCopyID(move.foundCopyRemoteID())
{
    // A title on the row marks it as carrying the task's values. Notes and due day are then taken
    // from it even when absent, so a copy must lack them too.
    if (move.title()) {
        m_title = *move.title();
        m_notes = move.notes();
        m_dueDateKey = move.dueDateKey();
        return;
    }
    m_title = task.title();
    m_notes = task.notes();
    m_dueDateKey = task.dueDateKey();
    // The cached task may already show edits queued separately, which the copy need not have. Each
    // value that another row of the task changes is left out: with a queued row that sets only a
    // title, notes and due day still decide.
    for (const auto &row : queue) {
        if (row->id() == move.id() || row->taskID() != move.taskID())
            continue;
        if (row->title())
            m_comparesTitle = false;
        if (row->notes())
            m_comparesNotes = false;
        if (row->dueDateKey() || row->clearDueDate())
            m_comparesDue = false;
    }
}

std::optional<RemoteTask> MovedTaskFinder::findIn(const QList<RemoteTask> &destinationTasks) const
{
    const QList<RemoteTask> copies = possibleCopiesIn(destinationTasks);
    // Two lookalikes cannot be told apart, so they count as no find rather than a guess.
    if (copies.size() != 1)
        return std::nullopt;
    return copies.first();
}

QList<RemoteTask> MovedTaskFinder::possibleCopiesIn(const QList<RemoteTask> &destinationTasks) const
{
    // A noted copy skips the comparison of values, so later edits to it do no harm. Once it is
    // deleted, cached or no longer listed, the values decide again.
    if (const std::optional<RemoteTask> proven = foundBefore(destinationTasks))
        return {*proven};
    QList<RemoteTask> fitting;
    for (const RemoteTask &listed : destinationTasks) {
        if (fits(listed))
            fitting.append(listed);
    }
    return fitting;
}

std::optional<RemoteTask>
MovedTaskFinder::foundBefore(const QList<RemoteTask> &destinationTasks) const
{
    if (!m_foundCopyID)
        return std::nullopt;
    for (const RemoteTask &listed : destinationTasks) {
        if (listed.id == *m_foundCopyID && !listed.isDeleted() && !isCached(listed))
            return listed;
    }
    return std::nullopt;
}

bool MovedTaskFinder::fits(const RemoteTask &listed) const
{
    // Only a top-level task can fit; one nested under a parent is passed over whatever its values.
    if (listed.isDeleted() || listed.parent || !isUpdatedByTheMove(listed.updated) ||
        isCached(listed))
        return false;
    if (m_comparesTitle && listed.title.value_or(QString()) != m_title)
        return false;
    // The cache keeps notes without the repeat marker that Google's carry.
    if (m_comparesNotes &&
        TaskRepeatRule::stripMarker(listed.notes) != TaskRepeatRule::stripMarker(m_notes))
        return false;
    const std::optional<QString> listedDue =
        listed.due ? std::optional<QString>(listed.due->left(10)) : std::nullopt;
    return !m_comparesDue || listedDue == m_dueDateKey;
}

bool MovedTaskFinder::isUpdatedByTheMove(const std::optional<QString> &updated) const
{
    if (!updated)
        return false;
    // "2024-05-01T10:00:00.000Z" parses as UTC, whereas the same text without the Z would be taken
    // as local time.
    const QDateTime time = QDateTime::fromString(*updated, Qt::ISODateWithMs);
    // A time without its zone cannot be placed against the row's.
    return time.isValid() && time.timeSpec() != Qt::LocalTime && time >= m_moveCreatedAt;
}

bool MovedTaskFinder::isCached(const RemoteTask &listed) const
{
    return m_context.fetchByKey<TaskRecord>(listed.id) != nullptr;
}
