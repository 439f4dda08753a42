#include "sync/taskqueue/TaskStoppedRowChoices.h"

#include "model/DistantPast.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/ShownText.h"
#include "model/StoreError.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/taskqueue/TaskEditMessages.h"
#include "sync/taskqueue/TaskMutationSender.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskStopMessages.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/TaskFullPullRequests.h"

#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Lookups = TaskQueueLookups;

TaskStoppedRowChoices::TaskStoppedRowChoices(MutationQueueRunner &runner,
                                             TaskMutationSender &sender, Settings &settings,
                                             Clock &clock)
    : m_runner(runner), m_sender(sender), m_settings(settings), m_clock(clock)
{}

bool TaskStoppedRowChoices::lookAgain(ModelContext &context)
{
    std::optional<QString> laterLook;
    bool reopened = false;
    for (const auto &row : fetchOrEmpty<PendingTaskMutation>(context)) {
        if (!PendingTaskStop::isOutcomeUntold(row->stopReason()))
            continue;
        if (row->stopReason() == PendingTaskStop::repeatGuard)
            m_sender.sendAgainOnceProven(row->id());
        const QDateTime lookAt = earliestLook(*row);
        reopenLookup(*row, lookAt);
        const auto task = recordWithKey<TaskRecord>(context, row->taskID());
        // The stop no longer holds: left, it would come back as the queue's
        // message once the queue is empty.
        if (task)
            task->setPendingError(std::nullopt);
        if (lookAt > m_clock.now() && !laterLook)
            laterLook = lookAgainLater.arg(
                ShownText::quotedTitle(task ? task->title() : row->title().value_or(QString())),
                lookAt.toTimeZone(QTimeZone::systemTimeZone()).toString(u"H:mm"_s));
        reopened = true;
    }
    if (reopened)
        m_runner.setErrorMessage(laterLook ? laterLook
                                           : TaskStopMessages::afterStoppedRowLeft(context));
    return reopened;
}

// A read before a cut-off send of the create can no longer arrive would
// prove nothing. The look then waits for the next whole minute, the very
// time that the queue's message names.
QDateTime TaskStoppedRowChoices::earliestLook(const PendingTaskMutation &row) const
{
    const QDateTime now = m_clock.now();
    const std::optional<QDateTime> settles = row.kind() == PendingTaskKind::create
                                                 ? ListedCopyFinder::lastSendSettlesAt(row)
                                                 : std::nullopt;
    if (!settles || *settles <= now)
        return now;
    const qint64 minute = 60'000;
    const qint64 msecs = settles->toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch((msecs + minute - 1) / minute * minute, QTimeZone::utc());
}

// A create or move stopped because no read could tell what Google did with
// it looks again: a copy found is taken, a read proving no create has it go
// (or, once the user deleted the task, withdrawn), and reads that never tell
// end the wait by themselves.
void TaskStoppedRowChoices::reopenLookup(PendingTaskMutation &row, const QDateTime &notBefore)
{
    row.setStopReason(std::nullopt);
    row.setLastError(std::nullopt);
    row.setNotBefore(notBefore);
    row.setLookupCount(0);
}

bool TaskStoppedRowChoices::discardStoppedChanges(const std::shared_ptr<TaskRecord> &task,
                                                  ModelContext &context)
{
    const auto ownRows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    const bool isStopped = std::any_of(ownRows.cbegin(), ownRows.cend(),
                                       [](const auto &row) { return row->requiresAttention(); });
    // A task Google never had has no copy to come back, and its subtasks,
    // which Google never had either, have no parent left to be made under.
    const bool neverOnGoogle = LocalIdentifier::isLocal(task->remoteID());
    const auto discarded =
        neverOnGoogle ? withSubtasks(task, context) : QList<std::shared_ptr<TaskRecord>>{task};
    const auto rows = rowsOf(discarded, context);
    const bool isInFlight = std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->id() == m_runner.processingMutationID();
    });
    if (!isStopped || isInFlight)
        return false;
    const auto orphans = neverOnGoogle ? QList<std::shared_ptr<TaskRecord>>()
                                       : subtasksLeftByDiscardedMove(task, ownRows, context);
    const bool goneWithItsList =
        !neverOnGoogle && isLeftInAListGoneFromGoogle(*task, ownRows, context);
    try {
        context.saveOrUndo([&] {
            for (const auto &row : rows)
                context.remove(row);
            for (const auto &orphan : orphans)
                detachFromParent(*orphan, context);
            for (const auto &record : discarded) {
                if (neverOnGoogle)
                    context.remove(record);
                else
                    record->setPendingError(std::nullopt);
            }
            if (goneWithItsList) {
                task->setDeleted(true);
                task->setLocalDeletedAt(distantPast());
            }
        });
    } catch (const StoreError &) {
        m_runner.setErrorMessage(discardFailedMessage);
        return false;
    }
    // The list's next pull reads every task, this one as Google has it.
    if (!neverOnGoogle)
        requestFullTaskPull(m_settings, task->taskListID());
    m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
    return true;
}

bool TaskStoppedRowChoices::keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                                    const QString &destinationListID,
                                                    GoogleSignInService &signIn,
                                                    ModelContext &context)
{
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    const auto create = std::find_if(rows.cbegin(), rows.cend(), [](const auto &row) {
        return TaskQueueFailureRules::isCreateIntoDeletedList(*row);
    });
    if (create == rows.cend() || (*create)->id() == m_runner.processingMutationID() ||
        destinationListID.isEmpty() || destinationListID == task->taskListID())
        return false;
    // Google keeps a subtask in its parent's list: the subtasks go along,
    // and are made there under the parent. A parent of its own stays with
    // the deleted list, so the kept task stands on its own.
    const auto kept = withSubtasks(task, context);
    QList<std::shared_ptr<PendingTaskMutation>> creates;
    try {
        context.saveOrUndo([&] {
            detachFromParent(*task, context);
            for (const auto &record : kept)
                creates.append(moveTaskNeverMade(*record, destinationListID, context));
        });
    } catch (const StoreError &) {
        m_runner.setErrorMessage(TaskEditMessages::localSaveFailure);
        return false;
    }
    for (const auto &row : std::as_const(creates))
        m_sender.noteUnsent(row->id());
    m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
    m_runner.start(signIn, context);
    return true;
}

// A move discarded without a known outcome leaves the task wherever Google
// holds it, perhaps in the other list under an identifier no read could
// tell. A subtask queued under it, never made, would go to a parent Google
// may no longer have there, be refused and wait in a list the window shows
// without its parent. It is made at the top level of the list the user
// made it in, shown and kept, to be nested again under Google's copy.
QList<std::shared_ptr<TaskRecord>> TaskStoppedRowChoices::subtasksLeftByDiscardedMove(
    const std::shared_ptr<TaskRecord> &task,
    const QList<std::shared_ptr<PendingTaskMutation>> &discardedRows, ModelContext &context)
{
    if (std::none_of(discardedRows.cbegin(), discardedRows.cend(),
                     [](const auto &row) { return row->kind() == PendingTaskKind::move; }))
        return {};
    auto subtasks = withSubtasks(task, context).mid(1);
    subtasks.removeIf(
        [](const auto &subtask) { return !LocalIdentifier::isLocal(subtask->remoteID()); });
    return subtasks;
}

// A move discarded without a known outcome leaves the task where Google
// holds it. Google holds nothing in a list it no longer has: whatever is left
// of the task is the copy the move may have made elsewhere, which the pulls
// show; kept here, the task would show beside that copy whenever the user
// ticks the deleted list.
bool TaskStoppedRowChoices::isLeftInAListGoneFromGoogle(
    const TaskRecord &task, const QList<std::shared_ptr<PendingTaskMutation>> &discardedRows,
    ModelContext &context)
{
    const bool discardsMove =
        std::any_of(discardedRows.cbegin(), discardedRows.cend(),
                    [](const auto &row) { return row->kind() == PendingTaskKind::move; });
    const auto list = recordWithKey<TaskListRecord>(context, task.taskListID());
    return discardsMove && list && list->isUnlistedOnGoogle();
}

void TaskStoppedRowChoices::detachFromParent(TaskRecord &task, ModelContext &context)
{
    const std::optional<QString> parentID = task.parentTaskID();
    if (!parentID)
        return;
    for (const auto &row :
         fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()))) {
        if (row->parentTaskID() == parentID)
            row->setParentTaskID(std::nullopt);
    }
    task.setParentTaskID(std::nullopt);
}

// Puts a task that Google never made, with its queued rows, into another list
// and has its create go there as a new one. Gives its creates.
QList<std::shared_ptr<PendingTaskMutation>>
TaskStoppedRowChoices::moveTaskNeverMade(TaskRecord &task, const QString &destinationListID,
                                         ModelContext &context)
{
    const QString goneListID = task.taskListID();
    QList<std::shared_ptr<PendingTaskMutation>> creates;
    for (const auto &row :
         fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()))) {
        if (row->taskListID() == goneListID)
            row->setTaskListID(destinationListID);
        if (row->kind() != PendingTaskKind::create)
            continue;
        row->setStopReason(std::nullopt);
        row->setLastError(std::nullopt);
        // Whatever its sends left went with the deleted list: no copy in
        // this one can be older than the choice.
        row->setFirstSentAt(m_clock.now());
        creates.append(row);
    }
    task.setTaskListID(destinationListID);
    task.setPendingError(std::nullopt);
    return creates;
}

QList<std::shared_ptr<TaskRecord>>
TaskStoppedRowChoices::withSubtasks(const std::shared_ptr<TaskRecord> &task, ModelContext &context)
{
    return QList<std::shared_ptr<TaskRecord>>{task} +
           fetchOrEmpty(context, Lookups::subtasksPredicate(task->taskListID(), task->remoteID()));
}

QList<std::shared_ptr<PendingTaskMutation>>
TaskStoppedRowChoices::rowsOf(const QList<std::shared_ptr<TaskRecord>> &tasks,
                              ModelContext &context)
{
    QList<std::shared_ptr<PendingTaskMutation>> rows;
    for (const auto &task : tasks)
        rows.append(fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID())));
    return rows;
}
