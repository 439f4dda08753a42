#include "sync/taskqueue/TaskMutationSender.h"

#include "model/DistantPast.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/StoreFailure.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/HttpTransport.h"
#include "platform/HttpTransportError.h"
#include "sync/retry/QueueSendRecord.h"
#include "sync/taskqueue/CreateLookupTooEarly.h"
#include "sync/taskqueue/CreateOutcomeUnknownError.h"
#include "sync/taskqueue/CreateWithdrawn.h"
#include "sync/taskqueue/MoveOutcomeUnknownError.h"
#include "sync/taskqueue/RepeatCreateStopError.h"
#include "sync/taskqueue/TaskBoardAssignments.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/MovedCopyProof.h"
#include "sync/tasks/MovedTaskFinder.h"
#include "sync/tasks/RemoteTaskValues.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncEngine.h"
#include "sync/tasks/TaskSyncError.h"

#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace {

// A create this old may have reached Google on an earlier pass that was cut short.
constexpr qint64 duplicateCheckAgeSeconds = 3;

void throwIfStale(const QPointer<ModelContext> &context,
                  const TaskMutationSender::StaleCheck &isStale)
{
    if (!context || isStale())
        throw HttpTransportError(HttpTransportError::Case::cancelled);
}

bool isRepeatCreate(const PendingTaskMutation &row)
{
    return row.taskID() && row.taskID()->startsWith(TaskQueueLookups::repeatPrefix);
}

// Google answered and refused the request, the client's own guard refused to
// send it, or it never left this machine: either way nothing was created. A
// timeout (408) and a server error are no such proof.
bool madeNothing(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TaskSyncError &error) {
        if (error.errorCase() != TaskSyncError::Case::http)
            return true;
        const int status = error.httpStatus();
        return status >= 400 && status <= 499 && status != 408;
    } catch (const HttpTransportError &error) {
        return error.errorCase() == HttpTransportError::Case::unreachable;
    } catch (...) {
        return false;
    }
}

// Google answered, or the request never left this machine: unlike a send
// cut off on the way, nothing of it can reach Google later.
bool endedHere(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TaskSyncError &) {
        return true;
    } catch (...) {
        return madeNothing(failure);
    }
}

} // namespace

TaskMutationSender::TaskMutationSender(TaskSyncEngine &engine, const HttpTransport &transport,
                                       const Clock &clock, Settings &settings,
                                       TaskBoardAssignments &board)
    : m_engine(engine), m_transport(transport), m_clock(clock), m_settings(settings), m_board(board)
{}

QCoro::Task<> TaskMutationSender::sendMutation(std::shared_ptr<PendingTaskMutation> row,
                                               QString accessToken, QPointer<ModelContext> context,
                                               StaleCheck isStale)
{
    const QString kind = row->kind();
    // A lost move's copy may be told apart by any read of its destination,
    // also one made to check a write; another device may edit it before the
    // move's own lookup, and then only this read could tell it.
    m_engine.observeListReads([context, isStale](const QList<RemoteTask> &listed) {
        if (context && !isStale())
            MovedCopyProof::keepFoundIn(listed, *context);
    });
    if (kind != PendingTaskKind::create && kind != PendingTaskKind::remove &&
        isDeletedOnGoogle(recordWithKey<TaskRecord>(*context, row->taskID())))
        co_return;
    if (kind != PendingTaskKind::create)
        QueueSendRecord::noteLeaving(*row, m_clock.now(), *context);
    if (kind == PendingTaskKind::create)
        co_await sendCreate(row, accessToken, context, isStale);
    else if (kind == PendingTaskKind::reorder)
        co_await sendReorder(row, accessToken, context, isStale);
    else if (kind == PendingTaskKind::reparent)
        co_await sendReparent(row, accessToken, context, isStale);
    else if (kind == PendingTaskKind::patch)
        co_await sendPatch(row, accessToken, context, isStale);
    else if (kind == PendingTaskKind::move)
        co_await sendMove(row, accessToken, context, isStale);
    else if (kind == PendingTaskKind::remove)
        co_await sendDelete(row, accessToken, context, isStale);
}

// An earlier answer said another device had deleted the task: Google's
// deletion stands, and a change still queued for it has nothing to reach.
// A task the user deleted here is not one of them; its delete goes out.
bool TaskMutationSender::isDeletedOnGoogle(const std::shared_ptr<TaskRecord> &record)
{
    return record && record->isDeleted() && !record->localDeletedAt();
}

bool TaskMutationSender::needsDuplicateCheck(const PendingTaskMutation &row) const
{
    // From 3 s on, not only beyond: the safer side of the boundary. A create
    // once handed to the transport, in this run or an earlier one, may be on
    // Google however young it is; a repeat occurrence has its own guard.
    return row.repeatCreateAttempted() || row.attemptCount() > 0 ||
           row.createdAt() <= m_clock.now().addSecs(-duplicateCheckAgeSeconds) ||
           (!m_unsentCreates.contains(row.id()) && !isRepeatCreate(row));
}

QCoro::Task<> TaskMutationSender::sendCreate(std::shared_ptr<PendingTaskMutation> row,
                                             QString accessToken, QPointer<ModelContext> context,
                                             StaleCheck isStale)
{
    // A create without a placeholder cannot be adopted without touching other tasks' rows.
    if (!row->taskID())
        co_return;
    // Google made the task and the row already names it; only the store
    // failed to record that the row was done.
    if (!LocalIdentifier::isLocal(*row->taskID()))
        co_return;
    const bool repeat = isRepeatCreate(*row);
    if (repeat && !row->repeatCreateAttempted())
        refreshRepeatMarker(*row, *context);

    bool provenAbsent = false;
    // Nothing of a create never handed to the transport can be on Google.
    if (needsDuplicateCheck(*row) && !m_unsentCreates.contains(row->id())) {
        const std::optional<QDateTime> updatedMin = ListedCopyFinder::firstSentSince(*row);
        const QDateTime readAt = m_clock.now();
        const QList<RemoteTask> listed =
            co_await m_engine.fetchTasks(row->taskListID(), updatedMin, accessToken);
        throwIfStale(context, isStale);
        const ListedCopyFinder::Finding found = ListedCopyFinder(*row, *context).findIn(listed);
        if (found.copy) {
            adoptCreatedTaskID(*row->taskID(), found.copy->id, found.copy->updated,
                               found.copy->position, nullptr, row->id(), *context);
            co_return;
        }
        if (!found.isConclusive)
            throw CreateOutcomeUnknownError();
        const std::optional<QDateTime> settles = ListedCopyFinder::lastSendSettlesAt(*row);
        if (settles && readAt < *settles) {
            // The processor saves the wait.
            row->setNotBefore(settles);
            throw CreateLookupTooEarly();
        }
        // Deleted by the user, and proven not on Google: sending it now would
        // only make the task the user threw away.
        const auto placeholder = recordWithKey<TaskRecord>(*context, row->taskID());
        if (placeholder && placeholder->isDeleted())
            throw CreateWithdrawn();
        provenAbsent = true;
    }
    if (repeat) {
        const bool liftedByUser = provenAbsent && m_sendAgainOnceProven.remove(row->id());
        passRepeatCreateGuard(*row, *context, liftedByUser);
    }

    // From here on the create may reach Google whatever becomes of this pass.
    const std::optional<QDateTime> earlierSend = row->lastSentAt();
    recordSend(*row, *context);
    // Arguments are named, not temporaries: GCC 12 destroys temporaries of a
    // co_await operand twice.
    const QString title = row->title().value_or(QString());
    RemoteTask created;
    try {
        created = co_await m_engine.createTask(row->taskListID(), title, row->notes(),
                                               row->dueDateKey(), accessToken, row->parentTaskID());
    } catch (...) {
        // Nothing of this send is on its way any more.
        if (endedHere(std::current_exception()))
            row->setLastSentAt(earlierSend);
        if (madeNothing(std::current_exception())) {
            // No answer to wait for: the next attempt goes at its back-off.
            row->setNotBefore(std::nullopt);
            // The guard would otherwise stop the occurrence for good on its
            // next pass, though Google holds no copy that could be doubled.
            if (repeat)
                row->setRepeatCreateAttempted(false);
        }
        // The processor saves both with the failure.
        throw;
    }
    throwIfStale(context, isStale);
    adoptCreatedTaskID(*row->taskID(), created.id, created.updated, created.position,
                       recordWithKey<TaskRecord>(*context, created.id), row->id(), *context);
}

// Stored before the request leaves: whatever ends this run, the next one
// knows that Google may hold the task from now on, and does not look for it
// before its answer could have come.
void TaskMutationSender::recordSend(PendingTaskMutation &row, ModelContext &context)
{
    const std::optional<QDateTime> firstSentAt = row.firstSentAt();
    const std::optional<QDateTime> notBefore = row.notBefore();
    if (m_unsentCreates.contains(row.id()))
        row.setFirstSentAt(m_clock.now());
    waitOutTransfer(row);
    try {
        QueueSendRecord::noteLeaving(row, m_clock.now(), context);
    } catch (const StoreError &) {
        row.setFirstSentAt(firstSentAt);
        row.setNotBefore(notBefore);
        throw;
    }
    m_unsentCreates.remove(row.id());
}

void TaskMutationSender::waitOutTransfer(PendingTaskMutation &row) const
{
    row.setNotBefore(m_clock.now().addMSecs(m_transport.transferTimeout().count()));
}

void TaskMutationSender::refreshRepeatMarker(PendingTaskMutation &row, ModelContext &context)
{
    const auto placeholder = recordWithKey<TaskRecord>(context, row.taskID());
    if (!placeholder || !row.dueDateKey())
        return;
    if (const std::optional<TaskRepeatRule> rule = placeholder->repeatRule())
        row.setNotes(rule->appendMarker(row.notes(), *row.dueDateKey()));
}

void TaskMutationSender::passRepeatCreateGuard(PendingTaskMutation &row, ModelContext &context,
                                               bool provenAbsentAtUsersRequest)
{
    // Its one send is spent; only the user may have it go again, and only
    // once a read has just shown that Google holds no copy.
    if (row.repeatCreateAttempted() && provenAbsentAtUsersRequest)
        return;
    if (row.repeatCreateAttempted()) {
        const RepeatCreateStopError stop;
        row.setStopReason(PendingTaskStop::repeatGuard);
        row.setLastError(stop.description());
        context.save();
        throw stop;
    }
    // Saved before the request, so that a lost answer can never lead to a second copy.
    row.setRepeatCreateAttempted(true);
    try {
        context.save();
    } catch (const StoreError &) {
        // Nothing was sent: a mark left for a later save would stop the
        // occurrence for good as if Google might hold it.
        row.setRepeatCreateAttempted(false);
        throw;
    }
}

void TaskMutationSender::adoptCreatedTaskID(QString placeholderID, QString googleID,
                                            const std::optional<QString> &updated,
                                            const std::optional<QString> &position,
                                            std::shared_ptr<TaskRecord> duplicate,
                                            const QUuid &mutationID, ModelContext &context)
{
    const QList<std::shared_ptr<TaskRecord>> records = fetchOrEmpty<TaskRecord>(context);
    const auto placeholder = recordWithKey<TaskRecord>(context, placeholderID);
    // The duplicate goes first, so that the identifier is free for the placeholder.
    if (duplicate && duplicate != placeholder)
        context.remove(duplicate);
    if (placeholder) {
        placeholder->setRemoteID(googleID);
        placeholder->setUpdatedAtRaw(updated);
        placeholder->setRemotePosition(position);
        // A category given to the task before Google knew it stays with it.
        m_board.moveBoardAssignment(placeholderID, placeholder->taskListID(), googleID,
                                    placeholder->taskListID());
    }
    for (const auto &row : fetchOrEmpty<PendingTaskMutation>(context)) {
        if (row->id() == mutationID) {
            row->setTaskID(googleID);
            // Settled: nothing of it is left to wait for.
            row->setNotBefore(std::nullopt);
            row->setLastSentAt(std::nullopt);
            if (row->status())
                row->setKind(PendingTaskKind::patch);
        } else if (row->taskID() == placeholderID) {
            row->setTaskID(googleID);
        }
        if (row->parentTaskID() == placeholderID)
            row->setParentTaskID(googleID);
    }
    for (const auto &record : records) {
        if (record->parentTaskID() == placeholderID)
            record->setParentTaskID(googleID);
    }
    // Every reference follows before the one save, so that a failed save
    // leaves no row or subtask pointing at an identifier no record carries.
    context.save();
}

QCoro::Task<> TaskMutationSender::sendReorder(std::shared_ptr<PendingTaskMutation> row,
                                              QString accessToken, QPointer<ModelContext> context,
                                              StaleCheck isStale)
{
    const auto record = recordWithKey<TaskRecord>(*context, row->taskID());
    if (!record)
        co_return;
    std::optional<RemoteTask> seen;
    RemoteTask moved;
    try {
        moved = co_await m_engine.reorderTask(
            row->taskListID(), *row->taskID(), row->parentTaskID(), row->previousSiblingTaskID(),
            accessToken, [&seen](const RemoteTask &task) { seen = task; });
    } catch (const TaskSyncError &) {
        showCopySeenBeforeRefusal(*record, seen, context, isStale);
        throw;
    }
    throwIfStale(context, isStale);
    record->setRemotePosition(moved.position);
    record->setLastLocalMoveAt(m_clock.now());
    record->setPendingError(std::nullopt);
    noteWriteConfirmed(*record, moved, fetchOrEmpty<PendingTaskMutation>(*context));
}

QCoro::Task<> TaskMutationSender::sendReparent(std::shared_ptr<PendingTaskMutation> row,
                                               QString accessToken, QPointer<ModelContext> context,
                                               StaleCheck isStale)
{
    const auto record = recordWithKey<TaskRecord>(*context, row->taskID());
    if (!record)
        co_return;
    std::optional<RemoteTask> seen;
    RemoteTask moved;
    try {
        moved = co_await m_engine.reparentTask(
            record->taskListID(), *row->taskID(), row->parentTaskID(), row->previousSiblingTaskID(),
            accessToken, [&seen](const RemoteTask &task) { seen = task; });
    } catch (const TaskSyncError &) {
        showCopySeenBeforeRefusal(*record, seen, context, isStale);
        throw;
    }
    throwIfStale(context, isStale);
    if (moved.id != *row->taskID())
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);
    record->setParentTaskID(moved.parent);
    record->setRemotePosition(moved.position);
    record->setLastLocalMoveAt(m_clock.now());
    record->setPendingError(std::nullopt);
    record->setOrganizationMetadataSynced(true);
    const QList<std::shared_ptr<PendingTaskMutation>> queued =
        fetchOrEmpty<PendingTaskMutation>(*context);
    // The task's delete queued behind the nesting holds back the completion,
    // nesting, move or delete of the parent Google now holds it under.
    for (const auto &later : queued) {
        if (later->kind() == PendingTaskKind::remove && later->taskID() == row->taskID())
            later->setParentTaskID(moved.parent);
    }
    // A pull begun at this moment keeps the task as it is here.
    noteWriteConfirmed(*record, moved, queued);
}

QCoro::Task<> TaskMutationSender::sendPatch(std::shared_ptr<PendingTaskMutation> row,
                                            QString accessToken, QPointer<ModelContext> context,
                                            StaleCheck isStale)
{
    if (!row->taskID())
        co_return;
    QJsonObject fields;
    if (row->title())
        fields.insert(u"title"_s, *row->title());
    if (row->notes())
        fields.insert(u"notes"_s, *row->notes());
    if (row->dueDateKey())
        fields.insert(u"due"_s, QString(*row->dueDateKey() + u"T00:00:00.000Z"_s));
    if (row->clearDueDate())
        fields.insert(u"due"_s, QJsonValue::Null);
    if (row->status())
        fields.insert(u"status"_s, *row->status());
    const auto record = recordWithKey<TaskRecord>(*context, row->taskID());
    if (row->notes() && record && record->dueDateKey()) {
        // The marker always names the task's current due day.
        if (const std::optional<TaskRepeatRule> rule = record->repeatRule())
            fields.insert(u"notes"_s, rule->appendMarker(row->notes(), *record->dueDateKey()));
    }
    const QString listID = record ? record->taskListID() : row->taskListID();
    const std::optional<RemoteTask> answer =
        co_await m_engine.patchTask(listID, *row->taskID(), fields, accessToken);
    throwIfStale(context, isStale);
    if (record)
        noteWriteConfirmed(*record, answer, fetchOrEmpty<PendingTaskMutation>(*context));
}

// A pull that Google answered before this write carries an older `updated`
// than Google's answer to it, and so never puts back what the write replaced.
// What another device wrote before the write is in the answer too: taken
// from it, the window shows it at once, not only after a later pull.
void TaskMutationSender::noteWriteConfirmed(
    TaskRecord &record, const std::optional<RemoteTask> &answer,
    const QList<std::shared_ptr<PendingTaskMutation>> &queued)
{
    if (!answer)
        return;
    record.setUpdatedAtRaw(answer->updated);
    takeGooglesFields(record, record.remoteID(), *answer, queued);
    // Another device deleted the task before the write reached it: Google
    // took the write on its deleted copy, and the answer says so, where the
    // window would show the task until a pull after the task's last row.
    if (answer->isDeleted())
        record.setDeleted(true);
}

QCoro::Task<> TaskMutationSender::sendMove(std::shared_ptr<PendingTaskMutation> row,
                                           QString accessToken, QPointer<ModelContext> context,
                                           StaleCheck isStale)
{
    if (!row->taskID() || !row->destinationTaskListID())
        co_return;
    const auto record = recordWithKey<TaskRecord>(*context, row->taskID());
    if (!record || record->taskListID() == *row->destinationTaskListID())
        co_return;
    const QString sourceListID = record->taskListID();
    RemoteTask moved;
    bool inNeitherList = false;
    const TaskSyncEngine::MoveGuard keepValues = [row, context](const RemoteTask &task) {
        if (context)
            keepValuesGoingOut(*row, task, *context);
    };
    // Tried before (backing off, or waiting out a send cut off on its way):
    // Google may have moved the task already.
    const bool sentBefore = row->attemptCount() > 0 || row->notBefore().has_value();
    try {
        moved = co_await m_engine.moveTaskToList(sourceListID, *row->taskID(),
                                                 *row->destinationTaskListID(), accessToken,
                                                 keepValues, sentBefore);
    } catch (const TaskSyncError &error) {
        if (error.errorCase() != TaskSyncError::Case::moveUnavailable)
            throw;
        inNeitherList = true;
    }
    throwIfStale(context, isStale);
    if (inNeitherList) {
        const std::optional<RemoteTask> copy =
            co_await findMovedCopy(row, record, sourceListID, accessToken, context, isStale);
        if (!copy) {
            dropTaskGoneWithItsList(*row, *record, *context);
            co_return;
        }
        moved = *copy;
    }
    applyMoveAnswer(*row, *record, sourceListID, moved, *context);
}

// An earlier send whose answer was lost may have moved the task, and Google
// may have given it a new identifier there. Found by its values, it is taken
// as the move's answer; otherwise both lists are read anew and the row waits.
// None when the destination list is gone from Google: the task, in neither
// list, went with it.
// Google moves the task with the values it holds, which may carry another
// device's edit not pulled yet: those, stored before the request leaves, are
// what tells the moved copy should the answer be lost. Values Google sent as
// null are no such mark, and the row keeps its own.
void TaskMutationSender::keepValuesGoingOut(PendingTaskMutation &row, const RemoteTask &task,
                                            ModelContext &context)
{
    if (!task.unreadableFields.isEmpty())
        return;
    const std::optional<QString> title = row.title();
    const std::optional<QString> notes = row.notes();
    const std::optional<QString> dueDateKey = row.dueDateKey();
    row.setTitle(task.title.value_or(QString()));
    row.setNotes(task.notes);
    row.setDueDateKey(task.due ? std::optional(task.due->left(10)) : std::nullopt);
    try {
        context.save();
    } catch (const StoreError &) {
        // Nothing was sent.
        row.setTitle(title);
        row.setNotes(notes);
        row.setDueDateKey(dueDateKey);
        throw;
    }
}

QCoro::Task<std::optional<RemoteTask>> TaskMutationSender::findMovedCopy(
    std::shared_ptr<PendingTaskMutation> row, std::shared_ptr<TaskRecord> record,
    QString sourceListID, QString accessToken, QPointer<ModelContext> context, StaleCheck isStale)
{
    const QString destination = *row->destinationTaskListID();
    const std::optional<QDateTime> createdAt = row->createdAt();
    QList<RemoteTask> listed;
    bool destinationGone = false;
    bool destinationUnreadable = false;
    try {
        listed = co_await m_engine.fetchTasks(destination, createdAt, accessToken);
    } catch (const TaskSyncError &error) {
        if (error.errorCase() != TaskSyncError::Case::http)
            throw;
        // A destination that refuses to be read may still hold the copy:
        // the move's outcome stays unknown, and it is not refused.
        destinationGone = error.httpStatus() == 404;
        destinationUnreadable =
            TaskQueueLookups::isPermanentTaskSyncError(std::current_exception());
        if (!destinationGone && !destinationUnreadable)
            throw;
    }
    throwIfStale(context, isStale);
    if (destinationGone)
        co_return std::nullopt;
    const MovedTaskFinder finder(*record, *row, fetchOrEmpty<PendingTaskMutation>(*context),
                                 *context);
    if (!destinationUnreadable) {
        if (const std::optional<RemoteTask> copy = finder.findIn(listed))
            co_return *copy;
    }
    requestFullTaskPull(m_settings, sourceListID);
    requestFullTaskPull(m_settings, destination);
    const MoveOutcomeUnknownError unknown;
    record->setPendingError(unknown.description());
    throw unknown;
}

// Google has the task nowhere: nothing is left to show, and the edits
// queued behind the move have nothing to reach.
void TaskMutationSender::dropTaskGoneWithItsList(const PendingTaskMutation &move,
                                                 TaskRecord &record, ModelContext &context)
{
    const auto rows =
        fetchOrEmpty(context, TaskQueueLookups::pendingForTaskPredicate(record.remoteID()));
    for (const auto &other : rows) {
        if (other->id() != move.id())
            context.remove(other);
    }
    record.setDeleted(true);
    record.setLocalDeletedAt(distantPast());
    record.setPendingError(std::nullopt);
}

void TaskMutationSender::applyMoveAnswer(const PendingTaskMutation &row, TaskRecord &record,
                                         const QString &sourceListID, const RemoteTask &moved,
                                         ModelContext &context)
{
    const QString oldID = record.remoteID();
    const QString destination = *row.destinationTaskListID();
    std::optional<QDateTime> deletedHere;
    for (const auto &other : fetchOrEmpty<TaskRecord>(context)) {
        if (other.get() != &record && other->remoteID() == moved.id) {
            // A pull cached the moved task before its answer came, and the
            // user deleted that copy: the deletion is the task's own.
            if (other->localDeletedAt())
                deletedHere = other->localDeletedAt();
            context.remove(other);
        }
    }
    record.setRemoteID(moved.id);
    record.setTaskListID(destination);
    record.setParentTaskID(moved.parent);
    record.setRemotePosition(moved.position);
    record.setWebViewLink(moved.webViewLink);
    record.setAssigned(moved.isAssigned);
    record.setOrganizationMetadataSynced(true);
    record.setLastLocalMoveAt(m_clock.now());
    record.setUpdatedAtRaw(moved.updated);
    record.setPendingError(std::nullopt);
    if (deletedHere) {
        record.setDeleted(true);
        record.setLocalDeletedAt(deletedHere);
    }
    m_board.moveBoardAssignment(oldID, sourceListID, moved.id, destination);
    const QList<std::shared_ptr<PendingTaskMutation>> queued =
        fetchOrEmpty<PendingTaskMutation>(context);
    takeGooglesFields(record, oldID, moved, queued);
    for (const auto &later : queued) {
        if (later->id() != row.id() && later->taskID() == oldID)
            later->setTaskID(moved.id);
        if (later->kind() != PendingTaskKind::create || later->parentTaskID() != oldID)
            continue;
        const auto child = recordWithKey<TaskRecord>(context, later->taskID());
        // A subtask queued under the task goes where the task went: Google
        // keeps a task and its subtasks in one list. One that the user has
        // since taken out from under it stays, and is made where it now goes.
        const std::optional<std::optional<QString>> takenTo = parentQueuedAfter(*later, queued);
        if (takenTo && *takenTo != oldID) {
            later->setParentTaskID(*takenTo);
            if (child)
                child->setParentTaskID(*takenTo);
            continue;
        }
        later->setParentTaskID(moved.id);
        later->setTaskListID(destination);
        if (child) {
            child->setParentTaskID(moved.id);
            child->setTaskListID(destination);
        }
    }
    if (moved.id != oldID)
        addDeletedGoogleTaskKey(m_settings, oldID, sourceListID);
}

// The answer shows the task as Google holds it, which may hold another
// device's edit the window has not pulled yet (after a move, a pull of the
// new list may never read it again). A field that a change of the user's
// queued for the task still carries keeps the user's value until it is sent.
// A nesting or reordering that Google's copy of the task refuses (another
// device completed it, or moved it elsewhere) ends with no answer to take.
// The copy it was read as is what Google holds: the window shows it now, as
// an answer's would be, rather than after a pull that follows the row's end.
void TaskMutationSender::showCopySeenBeforeRefusal(TaskRecord &record,
                                                   const std::optional<RemoteTask> &seen,
                                                   const QPointer<ModelContext> &context,
                                                   const StaleCheck &isStale)
{
    if (seen && context && !isStale())
        noteWriteConfirmed(record, seen, fetchOrEmpty<PendingTaskMutation>(*context));
}

void TaskMutationSender::takeGooglesFields(
    TaskRecord &record, const QString &taskID, const RemoteTask &answer,
    const QList<std::shared_ptr<PendingTaskMutation>> &queued)
{
    bool title = true, notes = true, due = true, status = true;
    for (const auto &row : queued) {
        // A move's values only tell its copy apart; they change nothing.
        if (row->taskID() != taskID || row->kind() == PendingTaskKind::move)
            continue;
        title = title && !row->title();
        notes = notes && !row->notes();
        due = due && !row->dueDateKey() && !row->clearDueDate();
        status = status && !row->status();
    }
    const TaskRecord::Data google = remoteTaskValues(answer);
    if (title)
        record.setTitle(google.title);
    // Google leaves empty notes out: an empty text kept here is the same.
    if (notes && google.notes.value_or(QString()) != record.notes().value_or(QString()))
        record.setNotes(google.notes);
    if (due)
        record.setDueDateKey(google.dueDateKey);
    if (status)
        record.setStatus(google.status);
}

// The parent that the newest "reparent" queued behind a create gives its
// task (none: the top level); no value when no such row is queued.
std::optional<std::optional<QString>>
TaskMutationSender::parentQueuedAfter(const PendingTaskMutation &create,
                                      const QList<std::shared_ptr<PendingTaskMutation>> &queued)
{
    std::shared_ptr<PendingTaskMutation> newest;
    for (const auto &row : queued) {
        if (row->kind() == PendingTaskKind::reparent && row->taskID() == create.taskID() &&
            (!newest || newest->createdAt() <= row->createdAt()))
            newest = row;
    }
    if (!newest)
        return std::nullopt;
    return newest->parentTaskID();
}

QCoro::Task<> TaskMutationSender::sendDelete(std::shared_ptr<PendingTaskMutation> row,
                                             QString accessToken, QPointer<ModelContext> context,
                                             StaleCheck isStale)
{
    if (!row->taskID())
        co_return;
    const auto record = recordWithKey<TaskRecord>(*context, row->taskID());
    const QString listID = record ? record->taskListID() : row->taskListID();
    co_await m_engine.deleteTask(listID, *row->taskID(), accessToken);
    throwIfStale(context, isStale);
    addDeletedGoogleTaskKey(m_settings, *row->taskID(), listID);
}
