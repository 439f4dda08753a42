#include "sync/taskqueue/TaskQueueSteps.h"

#include "model/EarliestDate.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/RetryBackoff.h"
#include "model/StoreError.h"
#include "model/StoreFailure.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "sync/retry/InMemoryQueueMessages.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/taskqueue/CreateLookupTooEarly.h"
#include "sync/taskqueue/CreateOutcomeUnknownError.h"
#include "sync/taskqueue/CreateWithdrawn.h"
#include "sync/taskqueue/MoveOutcomeUnknownError.h"
#include "sync/taskqueue/RepeatCreateStopError.h"
#include "sync/taskqueue/RepeatingTasks.h"
#include "sync/taskqueue/TaskMutationSender.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskShownState.h"
#include "sync/taskqueue/TaskStopMessages.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QJsonObject>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the queue says while a row waits for its retry.
const QueueRetry::Words &retryWords()
{
    static const QueueRetry::Words words{
        TaskQueueSteps::storeUnwritableMessage, TaskQueueSteps::transientFailureMessage,
        TaskQueueSteps::createOutcomeUnknownMessage, InMemoryQueueMessages::taskRetry,
        InMemoryQueueMessages::taskCreateOutcomeUnknown};
    return words;
}

template<typename Error> bool isFailureOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TaskQueueSteps::TaskQueueSteps(MutationQueueRunner &runner, TaskMutationSender &sender,
                               TaskSyncEngine &engine, TaskShownState &shown, Settings &settings,
                               Clock &clock)
    : m_runner(runner), m_sender(sender), m_engine(engine), m_shown(shown), m_settings(settings),
      m_clock(clock)
{}

bool TaskQueueSteps::isMutationEligible(qsizetype index, const PendingTaskMutation &row,
                                        const QDateTime &now, const Rows &queue)
{
    if (row.requiresAttention() || (row.notBefore() && *row.notBefore() > now))
        return false;
    // A subtask's create also waits while its parent's move is waited out,
    // sent without a known answer: Google may hold the parent in the other
    // list already, under another identifier, and would take a subtask made
    // in the old one along unseen. A move not yet sent holds nothing back.
    const auto isParentsUnsettledMove = [&](const PendingTaskMutation &earlier) {
        return row.kind() == PendingTaskKind::create && row.parentTaskID() &&
               earlier.kind() == PendingTaskKind::move && earlier.taskID() == row.parentTaskID() &&
               earlier.notBefore();
    };
    // It waits for its parent's create as well, whatever holds that one back:
    // Google knows no parent by its local identifier, and a parent stopped
    // for its deleted list takes its subtasks where the user chooses.
    const auto isParentsCreate = [&](const PendingTaskMutation &earlier) {
        return row.kind() == PendingTaskKind::create && row.parentTaskID() &&
               earlier.kind() == PendingTaskKind::create && earlier.taskID() == row.parentTaskID();
    };
    // A task goes under a parent, to another list, or away, only after the
    // deletes of its subtasks queued before it, for Google counts a subtask
    // until its delete arrives. A completion waits as well for its subtasks'
    // creates and completions queued before it: an open subtask on Google
    // would have it refused.
    const auto isSubtaskRowBeforeNesting = [&](const PendingTaskMutation &earlier) {
        if (!earlier.parentTaskID() || earlier.parentTaskID() != row.taskID())
            return false;
        const bool nests = row.kind() == PendingTaskKind::reparent && row.parentTaskID();
        const bool moves = row.kind() == PendingTaskKind::move;
        const bool removes = row.kind() == PendingTaskKind::remove;
        const bool completes =
            row.kind() == PendingTaskKind::patch && row.status() == TaskRecord::statusCompleted;
        if (earlier.kind() == PendingTaskKind::remove)
            return nests || moves || removes || completes;
        return completes && (earlier.kind() == PendingTaskKind::create ||
                             (earlier.kind() == PendingTaskKind::patch &&
                              earlier.status() == TaskRecord::statusCompleted));
    };
    // A nesting goes only after the rows of its new parent queued before it:
    // Google holds the parent as they leave it (still completed until its
    // reopening arrives) and would refuse the subtask.
    const auto isNewParentsRow = [&](const PendingTaskMutation &earlier) {
        return row.kind() == PendingTaskKind::reparent && row.parentTaskID() &&
               earlier.taskID() == row.parentTaskID();
    };
    // A subtask's reopening goes after its parent's completion queued before
    // it: sent first, it would have Google refuse that completion for the
    // open subtask, though the parent was completed while it was not.
    const auto isParentsCompletionBeforeReopening = [&](const PendingTaskMutation &earlier) {
        return row.kind() == PendingTaskKind::patch &&
               row.status() == TaskRecord::statusNeedsAction && row.parentTaskID() &&
               earlier.kind() == PendingTaskKind::patch &&
               earlier.status() == TaskRecord::statusCompleted &&
               earlier.taskID() == row.parentTaskID();
    };
    return std::none_of(queue.cbegin(), queue.cbegin() + index, [&](const auto &earlier) {
        return earlier->taskID() == row.taskID() || isParentsUnsettledMove(*earlier) ||
               isParentsCreate(*earlier) || isSubtaskRowBeforeNesting(*earlier) ||
               isNewParentsRow(*earlier) || isParentsCompletionBeforeReopening(*earlier);
    });
}

std::optional<TaskQueueSteps::Rows> TaskQueueSteps::readQueue(const ModelContext &context) const
{
    FetchDescriptor<PendingTaskMutation> ordered;
    ordered.sortBy = TaskQueueLookups::queuedBefore;
    return fetchIfReadable(context, ordered);
}

TaskQueueSteps::Choice TaskQueueSteps::choose(const Rows &queue, const QDateTime &now, const Rows &)
{
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (isMutationEligible(i, *queue.at(i), now, queue))
            return {queue.at(i), std::nullopt};
    }
    QList<QDateTime> wakeTimes;
    for (const auto &row : queue) {
        if (!row->requiresAttention() && row->notBefore() && *row->notBefore() > now)
            wakeTimes.append(*row->notBefore());
    }
    return {nullptr, earliestDate(wakeTimes)};
}

QCoro::Task<> TaskQueueSteps::sendMutation(std::shared_ptr<PendingTaskMutation> row,
                                           QString accessToken, ModelContext &context)
{
    const QPointer<MutationQueueRunner> runner(&m_runner);
    const qint64 generation = m_runner.generation();
    // Named, not temporaries: GCC 12 destroys temporaries of a co_await operand twice.
    const QPointer<ModelContext> contextGuard(&context);
    const TaskMutationSender::StaleCheck isStale = [runner, generation] {
        return !runner || runner->generation() != generation;
    };
    co_await m_sender.sendMutation(row, accessToken, contextGuard, isStale);
}

QCoro::Task<> TaskQueueSteps::send(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                                   ModelContext &context)
{
    const QPointer<MutationQueueRunner> runner(&m_runner);
    const QPointer<ModelContext> contextGuard(&context);
    const qint64 generation = m_runner.generation();
    const bool wasCreate = row->kind() == PendingTaskKind::create;
    co_await sendMutation(row, accessToken, context);
    if (!runner || !wasCreate || !row->status() || !row->taskID())
        co_return;
    // Google creates every task open; a completion queued meanwhile follows at once.
    const QJsonObject fields{{u"status"_s, *row->status()}};
    const std::optional<RemoteTask> answer =
        co_await m_engine.patchTask(row->taskListID(), *row->taskID(), fields, accessToken);
    if (runner && contextGuard && runner->generation() == generation) {
        if (const auto record = recordWithKey<TaskRecord>(*contextGuard, row->taskID()))
            TaskMutationSender::noteWriteConfirmed(
                *record, answer, fetchOrEmpty<PendingTaskMutation>(*contextGuard));
    }
}

void TaskQueueSteps::settle(const std::shared_ptr<PendingTaskMutation> &row, ModelContext &context)
{
    context.remove(row);
    context.save();
    advanceRepeatingTasks(context);
}

void TaskQueueSteps::waitOutCutOffWrite(PendingTaskMutation &row)
{
    m_sender.waitOutTransfer(row);
}

MutationPassStep TaskQueueSteps::fail(const std::exception_ptr &failure,
                                      const std::shared_ptr<PendingTaskMutation> &row,
                                      qint64 generation, GoogleSignInService &signIn,
                                      ModelContext &context)
{
    if (isFailureOf<MoveOutcomeUnknownError>(failure) ||
        isFailureOf<CreateOutcomeUnknownError>(failure)) {
        waitForOutcomeLookup(row, failure, context);
        return MutationPassStep::nextRow;
    }
    if (isFailureOf<CreateWithdrawn>(failure)) {
        dropWithdrawnCreate(row, context);
        return MutationPassStep::nextRow;
    }
    if (isFailureOf<RepeatCreateStopError>(failure)) {
        waitForUser(*row, failure, context);
        return MutationPassStep::nextRow;
    }
    if (isFailureOf<CreateLookupTooEarly>(failure)) {
        // On failure the wait stays in the context and goes with the next save.
        trySave(context);
        m_runner.setProcessingMutationID(std::nullopt);
        return MutationPassStep::nextRow;
    }
    const std::optional<TaskQueueFailureRules::Outcome> outcome =
        TaskQueueFailureRules(m_settings).apply(failure, row, context);
    if (!outcome) {
        retryAfterBackoff(*row, failure, generation, signIn, context);
        return MutationPassStep::end;
    }
    for (const auto &task : outcome->tasksToReconsider)
        m_shown.updateHiddenState(*task);
    if (outcome->errorMessage)
        m_runner.setErrorMessage(*outcome->errorMessage);
    // On failure the handled row stays changed in the context and goes with the next save.
    trySave(context);
    m_runner.setProcessingMutationID(std::nullopt);
    return MutationPassStep::nextRow;
}

void TaskQueueSteps::retryAfterBackoff(PendingTaskMutation &row, const std::exception_ptr &failure,
                                       qint64 generation, GoogleSignInService &signIn,
                                       ModelContext &context)
{
    QueueRetry::countAttempt(row, describeFailure(failure));
    const QueueRetry retry(failure, row.kind() == PendingTaskKind::create);
    m_runner.setErrorMessage(retry.message(retryWords(), context.isInMemory()));
    // On failure the count stays in the context and goes with the next save.
    trySave(context);
    m_runner.retryAfter(retry.delay(row.attemptCount()), retry.waitsForNetwork(), generation,
                        signIn, context);
}

// The sender stopped the row for the user: no back-off sends it, so the
// queue says what the stop says, not that it will try again by itself.
void TaskQueueSteps::waitForUser(PendingTaskMutation &row, const std::exception_ptr &failure,
                                 ModelContext &context)
{
    QueueRetry::countAttempt(row, describeFailure(failure));
    m_runner.setErrorMessage(row.lastError());
    // On failure the stop stays in the context and goes with the next save.
    trySave(context);
    m_runner.setProcessingMutationID(std::nullopt);
}

// Only a later read of Google's lists can tell where the task went, or
// whether a create made it, so only the row and the rows of its task wait;
// the rest of the queue must not starve behind a row that no quick retry can
// settle.
void TaskQueueSteps::waitForLookup(PendingTaskMutation &row, const std::exception_ptr &failure,
                                   ModelContext &context)
{
    QueueRetry::countAttempt(row, describeFailure(failure));
    row.setNotBefore(m_clock.now().addSecs(retryBackoffDelay(row.attemptCount()).count()));
    m_runner.setErrorMessage(*row.lastError());
    // On failure the wait stays in the context and goes with the next save.
    trySave(context);
    m_runner.setProcessingMutationID(std::nullopt);
}

// A listing that cannot tell whether an earlier send made the task, or where
// a lost move left it, is read again later, a bounded number of times; then
// the user decides, for only a send that cannot make a second copy may go
// without an answer, and no later read may ever tell an edited copy apart.
void TaskQueueSteps::waitForOutcomeLookup(const std::shared_ptr<PendingTaskMutation> &row,
                                          const std::exception_ptr &failure, ModelContext &context)
{
    row->setLookupCount(row->lookupCount() + 1);
    if (row->lookupCount() < inconclusiveLookupLimit) {
        waitForLookup(*row, failure, context);
        return;
    }
    row->setLookupCount(0);
    const auto task = recordWithKey<TaskRecord>(context, row->taskID());
    if (task && task->isDeleted()) {
        // No one is left to ask: the window shows no deleted task. A create
        // leaves with its task, unsent; a move leaves, and the delete goes
        // where the task was. Full reads show whatever Google holds of it.
        requestFullTaskPull(m_settings, row->taskListID());
        if (row->kind() == PendingTaskKind::create) {
            dropWithdrawnCreate(row, context);
            return;
        }
        task->setPendingError(std::nullopt);
        context.remove(row);
        trySave(context);
        m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
        m_runner.setProcessingMutationID(std::nullopt);
        return;
    }
    const TaskQueueFailureRules::Outcome outcome =
        TaskQueueFailureRules::stopSendOfUnknownOutcome(row, context);
    if (outcome.errorMessage)
        m_runner.setErrorMessage(*outcome.errorMessage);
    // On failure the stop stays in the context and goes with the next save.
    trySave(context);
    m_runner.setProcessingMutationID(std::nullopt);
}

// The user deleted the task, and nothing of it is to be sent any more: its
// create and every row behind it leave, and so does the message about them.
void TaskQueueSteps::dropWithdrawnCreate(const std::shared_ptr<PendingTaskMutation> &row,
                                         ModelContext &context)
{
    if (const auto task = recordWithKey<TaskRecord>(context, row->taskID()))
        TaskQueueFailureRules(m_settings).dropDeletedTaskNeverMade(task, context);
    else
        context.remove(row);
    // On failure the removals stay in the context and go with the next save.
    trySave(context);
    m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
    m_runner.setProcessingMutationID(std::nullopt);
}

void TaskQueueSteps::endPass(ModelContext *context)
{
    const auto rows = context ? fetchOrEmpty<PendingTaskMutation>(*context) : Rows();
    // Unsaved changes keep the store's failure in view until they are stored.
    if (context && !context->hasChanges() && rows.isEmpty()) {
        std::optional<QString> firstError;
        for (const auto &task : fetchOrEmpty<TaskRecord>(*context)) {
            if (task->pendingError()) {
                firstError = task->pendingError();
                break;
            }
        }
        m_runner.setErrorMessage(firstError);
    } else if (context && !m_runner.errorMessage()) {
        // Another task's success cleared the message, yet a stopped row
        // still waits for the user.
        m_runner.setErrorMessage(TaskStopMessages::stoppedRowMessage(rows, *context));
    }
}

bool TaskQueueSteps::advanceRepeatingTasks(ModelContext &context)
{
    try {
        return RepeatingTasks::advance(context, m_clock.now());
    } catch (const StoreError &) {
        m_runner.setErrorMessage(repeatAdvanceFailed);
        return false;
    }
}
