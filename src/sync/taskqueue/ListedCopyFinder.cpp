/*
 * Searches a Google listing for the task that an earlier send of a pending create may already have
 * made. A listed task qualifies when its values match the queued ones, it was updated no earlier
 * than the first send, and the cache holds no record under its identifier.
 */
#include "sync/taskqueue/ListedCopyFinder.h"

#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/Rfc3339Date.h"

namespace {

std::optional<QString> dueKeyOf(const std::optional<QString> &due)
{
    if (!due)
        return std::nullopt;
    // Drops the time of day, so "2025-03-09T00:00:00.000Z" matches the key "2025-03-09".
    return due->left(10);
}

} // namespace

ListedCopyFinder::ListedCopyFinder(const PendingTaskMutation &create, const ModelContext &context)
    : m_create(create), m_context(context)
{}

QDateTime ListedCopyFinder::firstSentSince(const PendingTaskMutation &create)
{
    return create.firstSentAt().value_or(create.createdAt());
}

std::optional<RemoteTask> ListedCopyFinder::findIn(const QList<RemoteTask> &listed) const
{
    std::optional<RemoteTask> copy;
    for (const RemoteTask &task : listed) {
        // The latest update wins; of equal ones the first listed.
        if (isCopy(task) && (!copy || isLaterRFC3339(task.updated, copy->updated)))
            copy = task;
    }
    return copy;
}

bool ListedCopyFinder::isCopy(const RemoteTask &task) const
{
    const bool sameValues =
        !task.isDeleted() && task.parent == m_create.parentTaskID() &&
        task.title.value_or(QString()) == m_create.title().value_or(QString()) &&
        task.notes == m_create.notes() && dueKeyOf(task.due) == m_create.dueDateKey();
    return sameValues && isWrittenSinceTheSend(task) && !m_context.fetchByKey<TaskRecord>(task.id);
}

bool ListedCopyFinder::isWrittenSinceTheSend(const RemoteTask &task) const
{
    const std::optional<qint64> updated =
        task.updated ? parseRFC3339Microseconds(*task.updated) : std::nullopt;
    // Milliseconds are scaled to the microseconds of the parsed time; a missing or unreadable
    // `updated` never qualifies.
    return updated && *updated >= firstSentSince(m_create).toMSecsSinceEpoch() * 1000;
}
