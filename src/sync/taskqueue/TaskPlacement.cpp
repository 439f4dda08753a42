/*
 * Takes the user's requests to put a task in another list, under another parent or at another
 * place among its siblings, and turns them into queued mutations. Each method judges the request
 * by the cached record together with the rows already queued, because a queued move or parent
 * change is not yet visible in the record. What passes is saved through the context first, and
 * only then is the runner started, so that it works from stored rows. True means that the change
 * is stored or that the record and queue already lead to it; false means that it was refused or
 * could not be saved.
 */
#include "sync/taskqueue/TaskPlacement.h"

#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/StoreError.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/taskqueue/TaskEditMessages.h"
#include "sync/taskqueue/TaskMutationSender.h"
#include "sync/taskqueue/TaskQueueLookups.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Lookups = TaskQueueLookups;

namespace {

const QString reparentBeforeMove = u"親タスクの変更が同期されてから、リストを移動してください。"_s;
const QString moveSaveFailed =
    u"移動要求を端末に保存できませんでした。タスクは移動していません。"_s;
const QString unsentMoveOrDelete =
    u"対象または親タスクに未送信の移動・削除があります。同期後に操作してください。"_s;
const QString reparentSaveFailed = u"親タスクの変更を保存できませんでした。"_s;
const QString listHasUnsentChanges =
    u"このリストの未送信変更が同期されてから、並べ替えてください。"_s;
const QString reorderSaveFailed = u"並べ替えを端末に保存できませんでした。"_s;

} // namespace

TaskPlacement::TaskPlacement(MutationQueueRunner &runner, const TaskMutationSender &sender,
                             Clock &clock)
    : m_runner(runner), m_sender(sender), m_clock(clock)
{}

// Queues a move and leaves the record's own list as it is, so until the move settles the task's
// target is known only from the queue.
bool TaskPlacement::moveTaskToList(const std::shared_ptr<TaskRecord> &task,
                                   const QString &destinationListID, GoogleSignInService &signIn,
                                   ModelContext &context)
{
    // These cases are turned down without a message, as is a task with a queued delete below; the
    // later refusals tell the user why.
    if (task->isRepeatPreview() || task->isDeleted() || destinationListID.isEmpty())
        return false;
    QList<std::shared_ptr<PendingTaskMutation>> rows =
        fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    // The backward search for the last move relies on this order.
    Lookups::sortQueued(rows);
    const auto hasKind = [&](const QString &kind) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const auto &row) { return row->kind() == kind; });
    };
    if (hasKind(PendingTaskKind::remove))
        return false;
    if (hasKind(PendingTaskKind::reparent)) {
        m_runner.setErrorMessage(reparentBeforeMove);
        return false;
    }
    // Google moves no task with subtasks, nor one that a task is on its way under.
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    // This looks through the whole queue, since a row that puts another task under this one is not
    // filed under this task's identifier.
    if (std::any_of(queue.cbegin(), queue.cend(),
                    [&](const auto &row) { return Lookups::isReparentUnder(*row, *task); })) {
        m_runner.setErrorMessage(TaskEditMessages::unsentSubtaskReparent);
        return false;
    }
    // Queued moves chain: each starts from the list the one before it targets.
    QString sourceListID = task->taskListID();
    // For a task in list A with a move to B queued, a request for C starts from B, a request for B
    // adds nothing, and a request for A queues a move from B back to A. Comparing with the record
    // alone would take that last request as already done.
    const auto lastMove = std::find_if(rows.crbegin(), rows.crend(), [](const auto &row) {
        return row->kind() == PendingTaskKind::move;
    });
    if (lastMove != rows.crend() && (*lastMove)->destinationTaskListID())
        sourceListID = *(*lastMove)->destinationTaskListID();
    if (sourceListID == destinationListID)
        return true;
    // The row keeps the values the task goes out with: should the answer be
    // lost, they tell the moved copy from the destination's other tasks even
    // after the user edits the task again.
    auto move = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::move, task->remoteID(), sourceListID, task->title(), task->notes(),
        task->dueDateKey(), false, std::nullopt, std::nullopt, m_clock.now());
    move->setDestinationTaskListID(destinationListID);
    context.insert(move);
    try {
        context.save();
    } catch (const StoreError &) {
        // The inserted row has to leave the context again: otherwise a later save could store it
        // and move a task the user was told had not moved.
        context.remove(move);
        m_runner.refuse(moveSaveFailed);
        return false;
    }
    // A change stopped for the user, which the move waits behind, goes on
    // saying so in the task's editor.
    if (std::none_of(rows.cbegin(), rows.cend(),
                     [](const auto &row) { return row->requiresAttention(); }))
        task->setPendingError(std::nullopt);
    m_runner.start(signIn, context);
    return true;
}

// Changes the parent in one of two ways: by rewriting a create that has not gone out, or by
// queuing a reparent behind whatever is there. An empty `parentID` takes the task to the top
// level.
bool TaskPlacement::setParent(const std::shared_ptr<TaskRecord> &task,
                              const std::optional<QString> &parentID,
                              const std::optional<QString> &previousSiblingID,
                              GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview() || task->isAssigned() || task->localDeletedAt() ||
        parentID == task->remoteID())
        return false;
    // The whole queue is needed here, because rows of the wanted parent and of other tasks count
    // as well as the task's own.
    QList<std::shared_ptr<PendingTaskMutation>> rows = fetchOrEmpty<PendingTaskMutation>(context);
    Lookups::sortQueued(rows);
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isMoveOrDeleteOfTaskOrParent(*row, *task, parentID);
        })) {
        m_runner.setErrorMessage(unsentMoveOrDelete);
        return false;
    }
    // A task on its way under this one would be a third level: Google
    // refuses whichever of the two changes reaches it second.
    if (parentID && std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isReparentUnder(*row, *task);
        })) {
        m_runner.setErrorMessage(TaskEditMessages::unsentSubtaskReparent);
        return false;
    }
    // The last queued reparent outranks the record. With parent P in the record and a queued
    // change to no parent, asking for P again compares "none" with P and queues a new row instead
    // of returning early. Only parents are compared, so a different previous sibling alone queues
    // nothing.
    std::optional<QString> currentParent = task->parentTaskID();
    const auto lastReparent = std::find_if(rows.crbegin(), rows.crend(), [&](const auto &row) {
        return Lookups::isQueuedReparent(*row, *task);
    });
    if (lastReparent != rows.crend())
        currentParent = (*lastReparent)->parentTaskID();
    if (currentParent == parentID)
        return true;

    std::shared_ptr<PendingTaskMutation> queuedCreate;
    if (LocalIdentifier::isLocal(task->remoteID())) {
        // A create that may be on Google already is found again by the values
        // it went with: it keeps its parent, and the nesting queues behind it.
        const auto create = std::find_if(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isQueuedCreate(*row, *task, m_runner.processingMutationID()) &&
                   !m_sender.needsDuplicateCheck(*row);
        });
        if (create != rows.cend())
            queuedCreate = *create;
    }
    // The edit is handed over as a function, so the row and record are changed inside `saveEdit`,
    // and its result decides whether the runner starts.
    const bool saved = m_runner.saveEdit(
        context,
        [&] {
            if (queuedCreate) {
                queuedCreate->setParentTaskID(parentID);
                // No reparent row is queued in this branch, so the record must take the new parent
                // itself; the next call's comparison reads it from there.
                task->setParentTaskID(parentID);
                // A create stopped under its old parent gets its chance under the new one.
                queuedCreate->setStopReason(std::nullopt);
                queuedCreate->setLastError(std::nullopt);
                return;
            }
            // Here the record keeps its old parent, and the row alone carries the new one.
            auto reparent = std::make_shared<PendingTaskMutation>(
                PendingTaskKind::reparent, task->remoteID(), task->taskListID(), std::nullopt,
                std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, m_clock.now());
            reparent->setParentTaskID(parentID);
            reparent->setPreviousSiblingTaskID(previousSiblingID);
            context.insert(reparent);
        },
        reparentSaveFailed);
    if (!saved)
        return false;
    task->setPendingError(std::nullopt);
    m_runner.start(signIn, context);
    return true;
}

bool TaskPlacement::reorderTask(const std::shared_ptr<TaskRecord> &task,
                                const std::optional<QString> &previousSiblingID,
                                GoogleSignInService &signIn, ModelContext &context)
{
    // A local identifier means nothing to Google, so a task still waiting for its create cannot be
    // reordered.
    if (task->isRepeatPreview() || task->isAssigned() ||
        task->status() == TaskRecord::statusCompleted || task->localDeletedAt() ||
        !task->organizationMetadataSynced() || LocalIdentifier::isLocal(task->remoteID()))
        return false;
    const auto rows = fetchOrEmpty<PendingTaskMutation>(context);
    // Unlike moves, a reorder does not chain onto blocking rows; the user has to wait until they
    // are synced.
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [&](const auto &row) { return Lookups::blocksReorder(*row, *task); })) {
        m_runner.setErrorMessage(listHasUnsentChanges);
        return false;
    }
    auto reorder = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::reorder, task->remoteID(), task->taskListID(), std::nullopt, std::nullopt,
        std::nullopt, false, std::nullopt, std::nullopt, m_clock.now());
    // The parent comes from the record unchanged, so the row asks for a new place among the same
    // siblings.
    reorder->setParentTaskID(task->parentTaskID());
    reorder->setPreviousSiblingTaskID(previousSiblingID);
    context.insert(reorder);
    try {
        context.save();
    } catch (const StoreError &) {
        // As with a failed move, the row must not stay behind for a later save.
        context.remove(reorder);
        m_runner.refuse(reorderSaveFailed);
        return false;
    }
    m_runner.start(signIn, context);
    return true;
}
