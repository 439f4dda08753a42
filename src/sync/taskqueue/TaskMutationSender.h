#pragma once

#include "sync/tasks/RemoteTask.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpTransport;
class ModelContext;
class PendingTaskMutation;
class Settings;
class TaskBoardAssignments;
class TaskRecord;
class TaskSyncEngine;

// Turns one pending task mutation into at most one guarded write to Google
// Tasks and applies Google's answer to the cache. A normal return means the row
// is settled; an error means it failed. It never deletes the row or counts
// attempts: that is the processor's part.
//
// A create that may already have reached Google (attempted before, or 3 s old
// or more, and handed to the transport since it was queued) is first looked
// for in Google's listing of its list (ListedCopyFinder): its copy is
// adopted; a listing that cannot tell whether there is one fails with
// CreateOutcomeUnknownError, and the create is not sent. Before a create is
// handed to the transport, its row is stored waiting out the transport's
// time-out, so that no run looks for it before its answer could have come.
// A repeat occurrence is sent at most once and otherwise stopped with
// RepeatCreateStopError.
//
// A move keeps on its row the values Google holds of the task as it sends
// it. A move whose task Google holds in neither list under its identifier is
// looked for in the destination by those values, or as the copy a read of
// the destination already told apart (MovedTaskFinder); without one
// sure match it fails with MoveOutcomeUnknownError and asks for both lists to
// be pulled in full.
//
// `isStale` tells the sender after each request that its pass no longer
// counts (a reset, the controller going); it then throws HttpTransportError
// `cancelled` and applies nothing.
class TaskMutationSender
{
public:
    using StaleCheck = std::function<bool()>;

    // The transport is the engine's; its time-out tells how long a write may
    // take to reach Google.
    TaskMutationSender(TaskSyncEngine &engine, const HttpTransport &transport, const Clock &clock,
                       Settings &settings, TaskBoardAssignments &board);

    QCoro::Task<> sendMutation(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                               QPointer<ModelContext> context, StaleCheck isStale);

    // Gives the placeholder's record and every queued reference Google's
    // identifier, turns the settled create into a "patch" when it carries a
    // status, deletes `duplicate` (another record already holding that
    // identifier), copies the task's board category to its new key, then
    // saves once. Raises the save's StoreError; the changes
    // then stay in the context for the next save.
    // Both identifiers are taken by value: the caller's may live in the rows
    // and records that the adoption rewrites.
    void adoptCreatedTaskID(QString placeholderID, QString googleID,
                            const std::optional<QString> &updated,
                            const std::optional<QString> &position,
                            std::shared_ptr<TaskRecord> duplicate, const QUuid &mutationID,
                            ModelContext &context);

    // Whether an answer said another device deleted the task (not the user here).
    static bool isDeletedOnGoogle(const std::shared_ptr<TaskRecord> &record);
    // Whether the next send of the create `row` first looks for a copy that an
    // earlier send may have left on Google (by the values it sent), rather
    // than creating at once.
    bool needsDuplicateCheck(const PendingTaskMutation &row) const;
    // Takes Google's answer to a write of the task: its `updated` time, and
    // the fields no queued change of the user's carries.
    static void noteWriteConfirmed(TaskRecord &record, const std::optional<RemoteTask> &answer,
                                   const QList<std::shared_ptr<PendingTaskMutation>> &queued);
    // Called for every create the user queues in this run, and for one kept
    // in another list: nothing of it can be in its list on Google yet.
    void noteUnsent(const QUuid &rowID) { m_unsentCreates.insert(rowID); }
    // Has the row wait until a write of it sent now has reached Google or
    // never will: the transport's idle time-out.
    void waitOutTransfer(PendingTaskMutation &row) const;
    // The user's 再試行 of a repeat occurrence stopped by its guard: its
    // next read that proves Google has no copy lets it go once more. Kept
    // for this run only: after a restart the guard stops it again, and the
    // user asks again, on the side that never makes a second copy.
    void sendAgainOnceProven(const QUuid &rowID) { m_sendAgainOnceProven.insert(rowID); }

private:
    QCoro::Task<> sendCreate(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                             QPointer<ModelContext> context, StaleCheck isStale);
    QCoro::Task<> sendReorder(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                              QPointer<ModelContext> context, StaleCheck isStale);
    QCoro::Task<> sendReparent(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                               QPointer<ModelContext> context, StaleCheck isStale);
    QCoro::Task<> sendPatch(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                            QPointer<ModelContext> context, StaleCheck isStale);
    QCoro::Task<> sendMove(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                           QPointer<ModelContext> context, StaleCheck isStale);
    QCoro::Task<std::optional<RemoteTask>> findMovedCopy(std::shared_ptr<PendingTaskMutation> row,
                                                         std::shared_ptr<TaskRecord> record,
                                                         QString sourceListID, QString accessToken,
                                                         QPointer<ModelContext> context,
                                                         StaleCheck isStale);
    QCoro::Task<> sendDelete(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                             QPointer<ModelContext> context, StaleCheck isStale);

    static void keepValuesGoingOut(PendingTaskMutation &row, const RemoteTask &task,
                                   ModelContext &context);
    static void dropTaskGoneWithItsList(const PendingTaskMutation &move, TaskRecord &record,
                                        ModelContext &context);
    void applyMoveAnswer(const PendingTaskMutation &row, TaskRecord &record,
                         const QString &sourceListID, const RemoteTask &moved,
                         ModelContext &context);
    static void showCopySeenBeforeRefusal(TaskRecord &record, const std::optional<RemoteTask> &seen,
                                          const QPointer<ModelContext> &context,
                                          const StaleCheck &isStale);
    static void takeGooglesFields(TaskRecord &record, const QString &taskID,
                                  const RemoteTask &answer,
                                  const QList<std::shared_ptr<PendingTaskMutation>> &queued);
    static std::optional<std::optional<QString>>
    parentQueuedAfter(const PendingTaskMutation &create,
                      const QList<std::shared_ptr<PendingTaskMutation>> &queued);
    static void refreshRepeatMarker(PendingTaskMutation &row, ModelContext &context);
    void recordSend(PendingTaskMutation &row, ModelContext &context);
    static void passRepeatCreateGuard(PendingTaskMutation &row, ModelContext &context,
                                      bool provenAbsentAtUsersRequest);

    TaskSyncEngine &m_engine;
    const HttpTransport &m_transport;
    const Clock &m_clock;
    Settings &m_settings;
    TaskBoardAssignments &m_board;
    // Creates queued by this run, or kept in another list, and not handed to
    // the transport since. Any other may be on Google already: left by an
    // earlier run, or cut off before its answer by a reset, which counts no
    // attempt.
    QSet<QUuid> m_unsentCreates;
    // Repeat occurrences whose guard the user lifted (sendAgainOnceProven).
    QSet<QUuid> m_sendAgainOnceProven;
};
