#pragma once

#include "sync/tasks/TaskSyncSnapshot.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ModelContext;
class PendingTaskMutation;
class Settings;
class TaskListRecord;
class TaskRecord;

// Writes one pulled snapshot into the cached task lists and tasks, without
// saving and without suspending.
//
// Local state wins over the pull: a task named by any pending mutation, a task
// or list deleted here, a list changed or a task moved here at or after
// `fetchedAt` keep their local values. A new task that can be the copy a
// create or a move sent without a known answer made on Google is not cached
// either (for a create, a task of its list with its values written since its
// first send; for a move, each task of its destination that fits it): the
// queue adopts it, and a later pull brings it in once the change has ended.
// Nothing else of that list waits, and a change that never left holds
// nothing back. A task whose Google `updated` time is earlier
// than the cached one (an answer to our own write came after the pull) is left alone;
// a list read in full keeps a later cached time only from a write answered
// after that read began, and revives a task that only Google's word deleted. Lists missing
// from Google are hidden, never deleted, and marked as unlisted until Google lists them again,
// which ticks them again (a list the user unticked stays unticked); Google's deletions become
// `isDeleted`; only "local-" placeholders that no pending mutation names are removed.
//
// Every read of the cache comes before the first write. A failed read raises
// StoreError and leaves the context untouched, so that a pass never mistakes
// an unreadable queue or cache for an empty one.
class TaskSnapshotApplier
{
public:
    TaskSnapshotApplier(ModelContext &context, const Settings &settings);
    ~TaskSnapshotApplier();

    struct Outcome
    {
        // A row was inserted, deleted or written; false when the cache already
        // matched the snapshot.
        bool changed = false;
        // Per list, the earliest Google time of a listed task whose local
        // values were kept or that was held back as a copy (invalid when a
        // task had none): a pull from a later time would never list it again
        // once its change has ended.
        QHash<QString, QDateTime> pullAgainFrom;
    };

    Outcome apply(const TaskSyncSnapshot &snapshot);

private:
    using ListRow = std::shared_ptr<TaskListRecord>;
    using TaskRow = std::shared_ptr<TaskRecord>;

    void readPending();
    void holdCreatedCopies(const TaskSyncSnapshot &snapshot);
    void holdMovedCopies(const TaskSyncSnapshot &snapshot);
    void applyList(const RemoteTaskList &remote);
    void hideMissingLists(const QList<ListRow> &cachedLists, const QSet<QString> &remoteListIDs);
    void purgePlaceholders(const QList<TaskRow> &cachedTasks);
    void applyTask(const RemoteTask &remote);
    void pullAgainLater(const RemoteTask &remote);
    void dropUnlistedTasks(const TaskSyncSnapshot &snapshot, const QList<TaskRow> &cachedTasks);
    QSet<QString> listsToReadInFullGone(const QList<ListRow> &cachedLists) const;
    void dropTasksOfGoneLists(const QSet<QString> &goneListIDs, const QList<TaskRow> &cachedTasks);
    void keepDeletedHere(TaskRecord &row);
    void insertTask(const RemoteTask &remote);
    void updateTask(TaskRecord &row, const RemoteTask &remote);
    bool isChangedHereSincePull(const std::optional<QDateTime> &localTime) const;
    bool isShadowedByLiveCopy(const RemoteTask &remote) const;
    bool isFullyListed(const RemoteTask &remote) const;
    static bool isDeletedByTheUser(const TaskRecord &row);
    bool isAnsweredBeforeOurWrite(const RemoteTask &remote, const TaskRecord &row) const;

    template<typename R, typename Value, typename Getter, typename Setter>
    void write(R &row, Getter getter, Setter setter, const Value &value)
    {
        if ((row.*getter)() == value)
            return;
        (row.*setter)(value);
        m_changed = true;
    }

    ModelContext &m_context;
    const Settings &m_settings;
    QDateTime m_fetchedAt;
    std::optional<QDateTime> m_listsAnsweredAt;
    QSet<QString> m_fullyListedListIDs;
    QSet<QString> m_pendingTaskIDs;
    QList<std::shared_ptr<PendingTaskMutation>> m_pendingRows;
    QSet<QString> m_heldCopyIDs;
    QHash<QString, ListRow> m_listIndex;
    QHash<QString, TaskRow> m_taskIndex;
    QSet<QString> m_deletedTaskKeys;
    QSet<QString> m_liveRemoteTaskIDs;
    QHash<QString, QDateTime> m_pullAgainFrom;
    bool m_changed = false;
};
