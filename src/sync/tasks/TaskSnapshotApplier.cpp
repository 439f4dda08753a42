#include "sync/tasks/TaskSnapshotApplier.h"

#include "model/DistantPast.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Rfc3339Date.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/MovedCopyProof.h"
#include "sync/tasks/MovedTaskFinder.h"
#include "sync/tasks/RemoteTaskValues.h"
#include "sync/tasks/TaskFullPullRequests.h"

TaskSnapshotApplier::TaskSnapshotApplier(ModelContext &context, const Settings &settings)
    : m_context(context), m_settings(settings)
{}

TaskSnapshotApplier::~TaskSnapshotApplier() = default;

TaskSnapshotApplier::Outcome TaskSnapshotApplier::apply(const TaskSyncSnapshot &snapshot)
{
    m_fetchedAt = snapshot.fetchedAt;
    m_listsAnsweredAt = snapshot.listsAnsweredAt;
    m_fullyListedListIDs = snapshot.fullyListedListIDs;
    m_changed = false;
    m_pullAgainFrom.clear();

    readPending();
    const QList<ListRow> cachedLists = m_context.fetch<TaskListRecord>();
    m_listIndex.clear();
    m_listIndex.reserve(cachedLists.size());
    for (const ListRow &list : cachedLists)
        m_listIndex.insert(list->remoteID(), list);
    QSet<QString> remoteListIDs;
    for (const RemoteTaskList &remote : snapshot.taskLists) {
        remoteListIDs.insert(remote.id);
        applyList(remote);
    }
    hideMissingLists(cachedLists, remoteListIDs);

    const bool appliesTasks = !snapshot.tasks.isEmpty() || !snapshot.fullyListedListIDs.isEmpty();
    const QSet<QString> goneListIDs = listsToReadInFullGone(cachedLists);
    QList<TaskRow> cachedTasks;
    if (appliesTasks || !goneListIDs.isEmpty())
        cachedTasks = m_context.fetch<TaskRecord>();
    dropTasksOfGoneLists(goneListIDs, cachedTasks);
    if (!appliesTasks)
        return {m_changed, {}};
    m_deletedTaskKeys = loadDeletedGoogleTaskKeys(m_settings);

    purgePlaceholders(cachedTasks);
    m_taskIndex.clear();
    m_taskIndex.reserve(cachedTasks.size());
    for (const TaskRow &task : cachedTasks)
        m_taskIndex.insert(task->remoteID(), task);
    m_heldCopyIDs.clear();
    holdCreatedCopies(snapshot);
    holdMovedCopies(snapshot);
    m_liveRemoteTaskIDs.clear();
    for (const RemoteTask &remote : snapshot.tasks) {
        if (!remote.isDeleted())
            m_liveRemoteTaskIDs.insert(remote.id);
    }
    for (const RemoteTask &remote : snapshot.tasks)
        applyTask(remote);
    dropUnlistedTasks(snapshot, cachedTasks);
    return {m_changed, m_pullAgainFrom};
}

// Google leaves no trace of a task that went to another list, or of one
// whose trace it has since forgotten: only a read of the whole list shows it
// gone. A task that a queued change or a change made here during the pull
// still speaks for stays; so does one the read found in another list.
void TaskSnapshotApplier::dropUnlistedTasks(const TaskSyncSnapshot &snapshot,
                                            const QList<TaskRow> &cachedTasks)
{
    QSet<QString> listedIDs;
    for (const RemoteTask &remote : snapshot.tasks)
        listedIDs.insert(remote.id);
    for (const TaskRow &task : cachedTasks) {
        if (!snapshot.fullyListedListIDs.contains(task->taskListID()) ||
            listedIDs.contains(task->remoteID()) || m_pendingTaskIDs.contains(task->remoteID()) ||
            LocalIdentifier::isLocal(task->remoteID()) ||
            isChangedHereSincePull(task->lastLocalMoveAt()))
            continue;
        write(*task, &TaskRecord::isDeleted, &TaskRecord::setDeleted, true);
    }
}

// A list is read in full when what Google holds in it is in doubt: a
// discarded change, a lost move that may have taken a task elsewhere. A list
// Google no longer lists holds nothing, which answers that read. Kept, a task
// of it would show beside the copy a lost move made of it elsewhere, which
// the pulls show as Google's own, whenever the user ticks the gone list.
QSet<QString> TaskSnapshotApplier::listsToReadInFullGone(const QList<ListRow> &cachedLists) const
{
    const QSet<QString> toReadInFull = loadFullTaskPullRequests(m_settings);
    QSet<QString> gone;
    for (const ListRow &list : cachedLists) {
        if (list->isUnlistedOnGoogle() && !list->localDeletedAt() &&
            toReadInFull.contains(list->remoteID()))
            gone.insert(list->remoteID());
    }
    return gone;
}

// As a read of the whole list that found none of its tasks would: what a
// queued change or a change made here during the pull speaks for stays.
void TaskSnapshotApplier::dropTasksOfGoneLists(const QSet<QString> &goneListIDs,
                                               const QList<TaskRow> &cachedTasks)
{
    for (const TaskRow &task : cachedTasks) {
        if (!goneListIDs.contains(task->taskListID()) ||
            m_pendingTaskIDs.contains(task->remoteID()) ||
            LocalIdentifier::isLocal(task->remoteID()) ||
            isChangedHereSincePull(task->lastLocalMoveAt()))
            continue;
        write(*task, &TaskRecord::isDeleted, &TaskRecord::setDeleted, true);
    }
}

void TaskSnapshotApplier::readPending()
{
    m_pendingTaskIDs.clear();
    m_pendingRows = m_context.fetch<PendingTaskMutation>();
    for (const auto &mutation : std::as_const(m_pendingRows)) {
        if (mutation->taskID())
            m_pendingTaskIDs.insert(*mutation->taskID());
    }
}

// A create whose answer is not known may have made the task on Google, and
// the pull would show that copy beside the placeholder before the queue
// adopts it. Only a listed task that can be that copy waits; the rest of the
// list, and every list of a create that never left, comes in as usual.
void TaskSnapshotApplier::holdCreatedCopies(const TaskSyncSnapshot &snapshot)
{
    for (const auto &create : std::as_const(m_pendingRows)) {
        if (!ListedCopyFinder::mayHaveMadeACopy(*create))
            continue;
        const ListedCopyFinder finder(*create, m_context);
        for (const RemoteTask &remote : snapshot.tasks) {
            if (remote.taskListID == create->taskListID() && finder.mayBeCopy(remote))
                m_heldCopyIDs.insert(remote.id);
        }
    }
}

// A move whose answer was lost may have left the task in its destination
// under a new identifier. Cached now, it would show twice, and edits of the
// copy would go their own way from edits of the task it is. While the copy
// cannot be told from a like task, both wait: either may be the task.
void TaskSnapshotApplier::holdMovedCopies(const TaskSyncSnapshot &snapshot)
{
    for (const auto &move : std::as_const(m_pendingRows)) {
        const TaskRow task = m_taskIndex.value(move->taskID().value_or(QString()));
        if (!MovedCopyProof::mayHaveLeftACopy(*move) || !task || !move->destinationTaskListID())
            continue;
        QList<RemoteTask> arrivals;
        for (const RemoteTask &remote : snapshot.tasks) {
            if (remote.taskListID == *move->destinationTaskListID())
                arrivals.append(remote);
        }
        const MovedTaskFinder finder(*task, *move, m_pendingRows, m_context);
        for (const RemoteTask &copy : finder.possibleCopiesIn(arrivals))
            m_heldCopyIDs.insert(copy.id);
    }
}

bool TaskSnapshotApplier::isChangedHereSincePull(const std::optional<QDateTime> &localTime) const
{
    // A change at the very moment the pull began counts as newer than the pull.
    return localTime && m_fetchedAt <= *localTime;
}

void TaskSnapshotApplier::applyList(const RemoteTaskList &remote)
{
    const ListRow cached = m_listIndex.value(remote.id);
    if (!cached) {
        auto list = std::make_shared<TaskListRecord>(remote.id, remote.title, true, remote.updated,
                                                     std::nullopt);
        m_context.insert(list);
        m_listIndex.insert(remote.id, list);
        m_changed = true;
        return;
    }
    using L = TaskListRecord;
    write(*cached, &L::isUnlistedOnGoogle, &L::setUnlistedOnGoogle, false);
    if (cached->localDeletedAt() || isChangedHereSincePull(cached->lastLocalChangeAt()))
        return;
    write(*cached, &L::title, &L::setTitle, remote.title);
    write(*cached, &L::updatedAtRaw, &L::setUpdatedAtRaw, remote.updated);
    // Only the pull unticked it, when one answer left it out: the tick comes
    // back with the list. A list the user unticked has no such mark.
    if (cached->wasShownBeforeUnlisted()) {
        write(*cached, &L::isVisible, &L::setVisible, true);
        write(*cached, &L::wasShownBeforeUnlisted, &L::setShownBeforeUnlisted, false);
    }
}

void TaskSnapshotApplier::hideMissingLists(const QList<ListRow> &cachedLists,
                                           const QSet<QString> &remoteListIDs)
{
    for (const ListRow &list : cachedLists) {
        if (remoteListIDs.contains(list->remoteID()) ||
            isChangedHereSincePull(list->lastLocalChangeAt()))
            continue;
        write(*list, &TaskListRecord::isUnlistedOnGoogle, &TaskListRecord::setUnlistedOnGoogle,
              true);
        if (!list->isVisible())
            continue;
        list->setVisible(false);
        list->setShownBeforeUnlisted(true);
        m_changed = true;
    }
}

void TaskSnapshotApplier::purgePlaceholders(const QList<TaskRow> &cachedTasks)
{
    for (const TaskRow &task : cachedTasks) {
        if (LocalIdentifier::isLocal(task->remoteID()) &&
            !m_pendingTaskIDs.contains(task->remoteID())) {
            m_context.remove(task);
            m_changed = true;
        }
    }
}

bool TaskSnapshotApplier::isShadowedByLiveCopy(const RemoteTask &remote) const
{
    // A task moved between lists on Google can come back twice in one pull:
    // deleted under its old list and live under the new one. The live copy
    // decides, whichever list came first, so that the task never vanishes here.
    return remote.isDeleted() && m_liveRemoteTaskIDs.contains(remote.id);
}

void TaskSnapshotApplier::applyTask(const RemoteTask &remote)
{
    if (isShadowedByLiveCopy(remote))
        return;
    if (const ListRow list = m_listIndex.value(remote.taskListID); list && list->localDeletedAt())
        return;
    const TaskRow row = m_taskIndex.value(remote.id);
    if (m_deletedTaskKeys.contains(deletedGoogleTaskKey(remote.taskListID, remote.id))) {
        if (row && !row->isDeleted())
            keepDeletedHere(*row);
        return;
    }
    if (!row) {
        // A held copy comes in with a later pull, once its change has ended.
        if (m_heldCopyIDs.contains(remote.id))
            pullAgainLater(remote);
        else
            insertTask(remote);
        return;
    }
    if (isChangedHereSincePull(row->lastLocalMoveAt())) {
        pullAgainLater(remote);
        return;
    }
    const bool remoteListDiffers = row->taskListID() != remote.taskListID;
    // A deleted copy in another list is the trace that a move left there, no
    // newer than the task it moved. A newer one went there on Google, a
    // parent's move taking it along, and was deleted since.
    if (remoteListDiffers && remote.isDeleted() &&
        !isLaterRFC3339(remote.updated, row->updatedAtRaw()))
        return;
    // After an earlier local move, only a newer change on Google moves the task back.
    if (row->lastLocalMoveAt() && remoteListDiffers &&
        !isLaterRFC3339(remote.updated, row->updatedAtRaw()))
        return;
    if (m_pendingTaskIDs.contains(row->remoteID())) {
        pullAgainLater(remote);
        return;
    }
    const bool keepsDeleted = isFullyListed(remote) ? isDeletedByTheUser(*row)
                                                    : row->localDeletedAt() || row->isDeleted();
    if (keepsDeleted) {
        keepDeletedHere(*row);
        return;
    }
    if (isAnsweredBeforeOurWrite(remote, *row))
        return;
    updateTask(*row, remote);
    // Only Google's word had deleted it, and Google now lists it live.
    if (!row->isDeleted())
        write(*row, &TaskRecord::localDeletedAt, &TaskRecord::setLocalDeletedAt,
              std::optional<QDateTime>());
}

// A read of the whole list is Google's full word on each of its tasks: it
// settles what earlier answers left in the cache, a deletion that only
// Google's word made included. What the user did here still wins.
bool TaskSnapshotApplier::isFullyListed(const RemoteTask &remote) const
{
    return m_fullyListedListIDs.contains(remote.taskListID);
}

// The distant past marks a deletion whose moment this application did not
// see: one a pull or a lost list brought. One the user made here carries its
// moment, or its deleted-task key keeps it (above).
bool TaskSnapshotApplier::isDeletedByTheUser(const TaskRecord &row)
{
    return row.localDeletedAt() && *row.localDeletedAt() != distantPast();
}

// Google's values of a task left as it was for a change of the user's come
// in with a later pull; one from past the task's time would leave them out
// for good, whatever became of that change.
void TaskSnapshotApplier::pullAgainLater(const RemoteTask &remote)
{
    const std::optional<qint64> microseconds =
        remote.updated ? parseRFC3339Microseconds(*remote.updated) : std::nullopt;
    const QDateTime updated =
        microseconds ? QDateTime::fromMSecsSinceEpoch(*microseconds / 1000, Qt::UTC) : QDateTime();
    const auto earlier = m_pullAgainFrom.constFind(remote.taskListID);
    if (earlier != m_pullAgainFrom.cend() && (!earlier->isValid() || *earlier <= updated))
        return;
    m_pullAgainFrom.insert(remote.taskListID, updated);
}

// A pull that Google answered before a write of ours was confirmed holds the
// task as it was before that write, while the write's answer gave the cache
// Google's newer time: the cache keeps it. A time missing on either side
// proves nothing.
//
// A read of the whole list keeps only a cached time from after Google listed
// the task lists for it, which only such a write can have brought. An
// earlier one later than what the read gives is no time the task had on
// Google when it was read: a wrong answer left it, and kept, it would hold
// the wrong values for good. Without Google's time of the read, every later
// cached time is kept.
bool TaskSnapshotApplier::isAnsweredBeforeOurWrite(const RemoteTask &remote,
                                                   const TaskRecord &row) const
{
    const auto microseconds = [](const std::optional<QString> &text) {
        return text ? parseRFC3339Microseconds(*text) : std::nullopt;
    };
    const std::optional<qint64> pulled = microseconds(remote.updated);
    const std::optional<qint64> cached = microseconds(row.updatedAtRaw());
    if (!pulled || !cached || *pulled >= *cached)
        return false;
    if (!isFullyListed(remote) || !m_listsAnsweredAt)
        return true;
    return *cached >= m_listsAnsweredAt->toMSecsSinceEpoch() * 1000;
}

void TaskSnapshotApplier::keepDeletedHere(TaskRecord &row)
{
    if (!row.localDeletedAt()) {
        row.setLocalDeletedAt(distantPast());
        m_changed = true;
    }
    if (!row.isDeleted()) {
        row.setDeleted(true);
        m_changed = true;
    }
}

void TaskSnapshotApplier::insertTask(const RemoteTask &remote)
{
    auto task =
        std::make_shared<TaskRecord>(remote.id, QString(), QString(), std::nullopt, QString(),
                                     std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    updateTask(*task, remote);
    m_context.insert(task);
    m_taskIndex.insert(remote.id, task);
    m_changed = true;
}

void TaskSnapshotApplier::updateTask(TaskRecord &row, const RemoteTask &remote)
{
    const TaskRecord::Data values = remoteTaskValues(remote);
    using T = TaskRecord;
    write(row, &T::taskListID, &T::setTaskListID, values.taskListID);
    write(row, &T::title, &T::setTitle, values.title);
    write(row, &T::notes, &T::setNotes, values.notes);
    write(row, &T::status, &T::setStatus, values.status);
    write(row, &T::dueDateKey, &T::setDueDateKey, values.dueDateKey);
    write(row, &T::updatedAtRaw, &T::setUpdatedAtRaw, values.updatedAtRaw);
    write(row, &T::isDeleted, &T::setDeleted, values.isDeleted);
    write(row, &T::parentTaskID, &T::setParentTaskID, values.parentTaskID);
    write(row, &T::remotePosition, &T::setRemotePosition, values.remotePosition);
    write(row, &T::webViewLink, &T::setWebViewLink, values.webViewLink);
    write(row, &T::isAssigned, &T::setAssigned, values.isAssigned);
    write(row, &T::isHidden, &T::setHidden, values.isHidden);
    write(row, &T::relatedLinksJSON, &T::setRelatedLinksJSON, values.relatedLinksJSON);
    write(row, &T::assignmentLink, &T::setAssignmentLink, values.assignmentLink);
    write(row, &T::assignmentSurface, &T::setAssignmentSurface, values.assignmentSurface);
    write(row, &T::assignmentDetailsJSON, &T::setAssignmentDetailsJSON,
          values.assignmentDetailsJSON);
    write(row, &T::organizationMetadataSynced, &T::setOrganizationMetadataSynced,
          values.organizationMetadataSynced);
}
