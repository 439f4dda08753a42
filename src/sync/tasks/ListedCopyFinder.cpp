/*
 * Compares the tasks of a listing with a queued create to find what an earlier send of it made.
 * findIn() and mayBeCopy() both rest on fit(), which first rules tasks out by deletion, parent,
 * time and cache, and only then compares values. The static calls judge the create's row alone,
 * without a listing.
 */
#include "sync/tasks/ListedCopyFinder.h"

#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/Rfc3339Date.h"
#include "sync/tasks/RefusedCreate.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> dueKeyOf(const std::optional<QString> &due)
{
    if (!due)
        return std::nullopt;
    // Keeps the date only: "2024-05-01T00:00:00.000Z" becomes "2024-05-01", so the time of day
    // plays no part in the comparison.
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

std::optional<QDateTime> ListedCopyFinder::lastSendSettlesAt(const PendingTaskMutation &create)
{
    if (!create.lastSentAt())
        return std::nullopt;
    return create.lastSentAt()->addSecs(std::chrono::seconds(sendSettleTime).count());
}

bool ListedCopyFinder::mayHaveMadeACopy(const PendingTaskMutation &create)
{
    return create.kind() == PendingTaskKind::create && create.lastSentAt() &&
           !isRefusedCreate(create);
}

bool ListedCopyFinder::mayBeCopy(const RemoteTask &task) const
{
    return fit(task) != Fit::none;
}

ListedCopyFinder::Finding ListedCopyFinder::findIn(const QList<RemoteTask> &listed) const
{
    Finding finding;
    for (const RemoteTask &task : listed) {
        const Fit fits = fit(task);
        // Set whether or not a whole copy turns up as well, so a false isConclusive does not by
        // itself mean that `copy` is empty.
        if (fits == Fit::unreadable)
            finding.isConclusive = false;
        // The latest update wins; of equal ones the first listed.
        if (fits == Fit::whole &&
            (!finding.copy || isLaterRFC3339(task.updated, finding.copy->updated)))
            finding.copy = task;
    }
    return finding;
}

ListedCopyFinder::Fit ListedCopyFinder::fit(const RemoteTask &task) const
{
    if (task.isDeleted() || task.parent != m_create.parentTaskID() ||
        !isWrittenSinceTheSend(task) || m_context.fetchByKey<TaskRecord>(task.id))
        return Fit::none;
    bool unreadable = false;
    // A value that cannot be read may be the create's.
    const auto agrees = [&](const QString &field, bool same) {
        if (!task.unreadableFields.contains(field))
            return same;
        unreadable = true;
        return true;
    };
    const bool sameValues = agrees(u"title"_s, task.title.value_or(QString()) ==
                                                   m_create.title().value_or(QString())) &&
                            agrees(u"notes"_s, task.notes == m_create.notes()) &&
                            agrees(u"due"_s, dueKeyOf(task.due) == m_create.dueDateKey());
    // Comes before the look at `unreadable`: a task with an unreadable title but different notes
    // is no copy at all, not a doubtful one.
    if (!sameValues)
        return Fit::none;
    return unreadable ? Fit::unreadable : Fit::whole;
}

bool ListedCopyFinder::isWrittenSinceTheSend(const RemoteTask &task) const
{
    const std::optional<qint64> updated =
        task.updated ? parseRFC3339Microseconds(*task.updated) : std::nullopt;
    // The row's milliseconds are scaled to microseconds: a send at 12.345 s admits an update at
    // 12.345000 s but not one at 12.344999 s. A missing or unparsable time fails.
    return updated && *updated >= firstSentSince(m_create).toMSecsSinceEpoch() * 1000;
}
