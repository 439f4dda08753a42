#include "sync/taskqueue/TaskMutationController.h"

#include "model/DayKey.h"
#include "model/EarliestDate.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/RetryBackoff.h"
#include "model/StoreFailure.h"
#include "model/TaskRecord.h"
#include "model/TaskTitle.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "sync/account/GoogleSignInError.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "sync/taskqueue/CreateLookupTooEarly.h"
#include "sync/taskqueue/CreateOutcomeUnknownError.h"
#include "sync/taskqueue/CreateWithdrawn.h"
#include "sync/taskqueue/MoveOutcomeUnknownError.h"
#include "sync/taskqueue/RepeatingTasks.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/RefusedCreate.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncError.h"

#include <QJsonObject>
#include <QUndoStack>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace Lookups = TaskQueueLookups;

namespace {

const QString repeatCreateUnsettled =
    u"作成結果の確認が完了するまで、このタスクの編集をお待ちください。"_s;
const QString subtasksUnreadableForCompletion =
    u"子タスクの状態を確認できませんでした。完了にはしていません。"_s;
const QString subtasksUnreadableForDelete = u"子タスクを確認できないため、削除していません。"_s;
const QString assignedDeleteRefused =
    u"割り当てタスクの削除は元のDocsやChatにも影響します。現在はGoogle純正から内容を確認して操作してください。"_s;
const QString reparentBeforeMove = u"親タスクの変更が同期されてから、リストを移動してください。"_s;
const QString moveSaveFailed =
    u"移動要求を端末に保存できませんでした。タスクは移動していません。"_s;
const QString unsentMoveOrDelete =
    u"対象または親タスクに未送信の移動・削除があります。同期後に操作してください。"_s;
const QString reparentSaveFailed = u"親タスクの変更を保存できませんでした。"_s;
const QString unsentSubtaskReparent =
    u"このタスクを親にする変更が未送信です。同期後に操作してください。"_s;
const QString listHasUnsentChanges =
    u"このリストの未送信変更が同期されてから、並べ替えてください。"_s;
const QString reorderSaveFailed = u"並べ替えを端末に保存できませんでした。"_s;
const QString deleteSaveFailedPrefix = u"タスクの削除情報を端末へ保存できませんでした: "_s;
const QString repeatRuleSaveFailed = u"繰り返し設定を保存できませんでした。"_s;
const QString repeatAdvanceFailed =
    u"次回タスクの準備を保存できませんでした。再同期してください。"_s;

// The queue sorted oldest first; no value when the cache cannot be read.
std::optional<QList<std::shared_ptr<PendingTaskMutation>>> fetchQueue(const ModelContext &context)
{
    FetchDescriptor<PendingTaskMutation> ordered;
    ordered.sortBy = Lookups::queuedBefore;
    return fetchIfReadable(context, ordered);
}

// An open task on its way under this one is an open subtask by the time
// Google reads the completion.
bool hasOpenTaskOnItsWayUnder(const TaskRecord &task, const ModelContext &context)
{
    const auto rows = fetchOrEmpty<PendingTaskMutation>(context);
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        if (!Lookups::isReparentUnder(*row, task) || !row->taskID())
            return false;
        const auto child = context.fetchByKey<TaskRecord>(*row->taskID());
        return child && !child->isDeleted() && !child->localDeletedAt() &&
               child->status() != TaskRecord::statusCompleted;
    });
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

TaskMutationController::TaskMutationController(Settings &settings, Clock &clock, ApiRoot root,
                                               QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_board(settings),
      m_sender(m_engine, *m_transport, clock, settings, m_board)
{
    connect(m_transport, &HttpTransport::succeeded, this, &TaskMutationController::googleReached);
}

TaskMutationController::~TaskMutationController()
{
    // A pass waiting for Google resumes inside abort(), sees a stale
    // generation and ends without touching anything.
    m_isEnding = true;
    ++m_generation;
    m_transport->abort();
}

// --- Queue life -------------------------------------------------------------------

void TaskMutationController::scheduleProcessing(GoogleSignInService &signIn, ModelContext &context)
{
    if (m_isProcessing)
        return;
    setProcessing(true);
    m_waitsForNetwork = false;
    const qint64 generation = m_generation;
    const QPointer<GoogleSignInService> signInGuard(&signIn);
    const QPointer<ModelContext> contextGuard(&context);
    // Started from the event loop, never inside the edit that asked for it, so
    // that the rest of an editor's save still merges into the rows it queued.
    QMetaObject::invokeMethod(
        this,
        [this, generation, signInGuard, contextGuard] {
            processPendingMutations(this, generation, signInGuard, contextGuard);
        },
        Qt::QueuedConnection);
}

void TaskMutationController::retryNow(GoogleSignInService &signIn, ModelContext &context,
                                      bool rearmStoppedRows)
{
    cancelRetryTimer();
    if (rearmStoppedRows) {
        for (const auto &row : fetchOrEmpty<PendingTaskMutation>(context)) {
            row->setStopReason(std::nullopt);
            row->setLookupCount(0);
        }
    }
    // On failure the re-armed flags stay in the context and go with the next save.
    trySave(context);
    advanceRepeatingTasks(context);
    scheduleProcessing(signIn, context);
}

void TaskMutationController::reset()
{
    m_completionTapTimes.clear();
    Q_EMIT completionTapTimesChanged();
    m_completionFeedbackTasks.clear();
    Q_EMIT completionFeedbackTasksChanged();
    // Raised before the abort: a pass resumes inside abort() and must see it.
    raiseGeneration();
    m_transport->abort();
    setProcessing(false);
    m_waitsForNetwork = false;
    cancelRetryTimer();
    setProcessingMutationID(std::nullopt);
    setErrorMessage(std::nullopt);
}

void TaskMutationController::endNetworkWait(GoogleSignInService &signIn, ModelContext &context)
{
    if (!m_waitsForNetwork || m_isProcessing)
        return;
    cancelRetryTimer();
    scheduleProcessing(signIn, context);
}

void TaskMutationController::updateHiddenState(const TaskRecord &task)
{
    if (task.isDeleted() || task.status() == TaskRecord::statusCompleted)
        m_hiddenTaskModelIDs.insert(task.persistentID());
    else
        m_hiddenTaskModelIDs.remove(task.persistentID());
    Q_EMIT hiddenTaskModelIDsChanged();
}

// --- The processor ----------------------------------------------------------------

bool TaskMutationController::isMutationEligible(
    qsizetype index, const PendingTaskMutation &row, const QDateTime &now,
    const QList<std::shared_ptr<PendingTaskMutation>> &queue)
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
    // A task goes under a parent, or to another list, only after the
    // deletes of its subtasks queued before it, for Google counts a subtask
    // until its delete arrives. A completion waits as well for its subtasks'
    // creates and completions queued before it: an open subtask on Google
    // would have it refused.
    const auto isSubtaskRowBeforeNesting = [&](const PendingTaskMutation &earlier) {
        if (!earlier.parentTaskID() || earlier.parentTaskID() != row.taskID())
            return false;
        const bool nests = row.kind() == PendingTaskKind::reparent && row.parentTaskID();
        const bool moves = row.kind() == PendingTaskKind::move;
        const bool completes =
            row.kind() == PendingTaskKind::patch && row.status() == TaskRecord::statusCompleted;
        if (earlier.kind() == PendingTaskKind::remove)
            return nests || moves || completes;
        return completes && (earlier.kind() == PendingTaskKind::create ||
                             (earlier.kind() == PendingTaskKind::patch &&
                              earlier.status() == TaskRecord::statusCompleted));
    };
    return std::none_of(queue.cbegin(), queue.cbegin() + index, [&](const auto &earlier) {
        return earlier->taskID() == row.taskID() || isParentsUnsettledMove(*earlier) ||
               isParentsCreate(*earlier) || isSubtaskRowBeforeNesting(*earlier);
    });
}

QCoro::Task<> TaskMutationController::processPendingMutations(TaskMutationController *controller,
                                                              qint64 generation,
                                                              GoogleSignInService *signInService,
                                                              ModelContext *modelContext)
{
    // Guards are made here, not taken as parameters: GCC 12 mishandles
    // coroutine parameters of non-trivial types built from temporaries.
    const QPointer<TaskMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    try {
        while (self && self->m_generation == generation && signIn && context) {
            // A store opened read-only records no answer: a row sent from it
            // would go again once the store can be written.
            if (context->isReadOnly())
                break;
            // A row is sent only from a state the store holds: a create
            // adopted, a row settled or a failure counted only in the context
            // would be lost with the process after Google applied the next
            // row. While what an earlier failed save left cannot be stored,
            // nothing is sent.
            if (!trySave(*context)) {
                self->setErrorMessage(self->storeUnwritableLine());
                self->retryUnreadQueue(generation, *signIn, *context);
                break;
            }
            const auto queue = fetchQueue(*context);
            if (!queue) {
                self->retryUnreadQueue(generation, *signIn, *context);
                break;
            }
            const QDateTime now = self->m_clock.now();
            std::shared_ptr<PendingTaskMutation> picked;
            for (qsizetype i = 0; i < queue->size() && !picked; ++i) {
                if (isMutationEligible(i, *queue->at(i), now, *queue))
                    picked = queue->at(i);
            }
            if (!picked) {
                self->armWakeUp(*queue, now, generation, *signIn, *context);
                break;
            }
            self->setProcessingMutationID(picked->id());
            const PassStep step = co_await sendPicked(self, generation, picked, signIn, context);
            if (step == PassStep::end)
                break;
        }
    } catch (...) {
        // Nothing may escape a detached task; the pass ends as any other.
    }
    if (self)
        self->endPass(generation, context.data());
}

QCoro::Task<QString> TaskMutationController::accessToken(QPointer<GoogleSignInService> signIn)
{
    // Asking while nobody is signed in would sign the user out, also during
    // the restore at launch: such a row simply fails and waits for its retry.
    if (!signIn || signIn->state().kind() != GoogleSignInService::State::Case::signedIn)
        throw GoogleSignInError(GoogleSignInError::Case::notSignedIn);
    const QString token = co_await signIn->validAccessToken();
    co_return token;
}

QCoro::Task<TaskMutationController::PassStep>
TaskMutationController::sendPicked(TaskMutationController *controller, qint64 generation,
                                   const std::shared_ptr<PendingTaskMutation> &row,
                                   GoogleSignInService *signInService, ModelContext *modelContext)
{
    const QPointer<TaskMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    std::exception_ptr failure;
    QString token;
    try {
        token = co_await self->accessToken(signIn);
        // A reset while the token was fetched cancels the pass before any request.
        if (!self || !context || self->m_generation != generation)
            co_return PassStep::end;
        const bool wasCreate = row->kind() == PendingTaskKind::create;
        co_await self->sendMutation(row, token, *context);
        if (self && wasCreate && row->status() && row->taskID()) {
            // Google creates every task open; a completion queued meanwhile follows at once.
            const QJsonObject fields{{u"status"_s, *row->status()}};
            const std::optional<RemoteTask> answer =
                co_await self->m_engine.patchTask(row->taskListID(), *row->taskID(), fields, token);
            if (self && context && self->m_generation == generation) {
                if (const auto record = recordWithKey<TaskRecord>(*context, row->taskID()))
                    TaskMutationSender::noteWriteConfirmed(
                        *record, answer, fetchOrEmpty<PendingTaskMutation>(*context));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context || !signIn)
        co_return PassStep::end;
    if (self->m_generation != generation ||
        (failure && failureKind(failure) == FailureKind::cancelled)) {
        if (!self->m_isEnding)
            self->waitOutCutOffWrite(*row);
        co_return PassStep::end;
    }
    if (!failure) {
        try {
            self->settle(row, *context);
            co_return PassStep::nextRow;
        } catch (const StoreError &) {
            // Google has the change; the row's deletion stays pending for the
            // next save, so it is never sent again. The failure still shows.
            failure = std::current_exception();
        }
    }
    // The retry must not meet the same refused token until it expires.
    if (failureKind(failure) == FailureKind::unauthorized)
        signIn->discardRejectedAccessToken(token);
    co_return self->handleFailure(failure, row, generation, *signIn, *context);
}

// A reset cancels the pass and the row keeps its count and error. But a write
// cut off in flight may still be applied by Google: sent again at once, a
// create would be looked for in vain and made twice, and a newer edit would
// be overwritten by the older one. The row, and its task's rows, wait for the
// transport's idle timeout, after which Google is taken to have settled it.
void TaskMutationController::waitOutCutOffWrite(PendingTaskMutation &row)
{
    m_sender.waitOutTransfer(row);
}

void TaskMutationController::settle(std::shared_ptr<PendingTaskMutation> row, ModelContext &context)
{
    context.remove(row);
    context.save();
    advanceRepeatingTasks(context);
    setErrorMessage(std::nullopt);
    setProcessingMutationID(std::nullopt);
}

TaskMutationController::PassStep
TaskMutationController::handleFailure(std::exception_ptr failure,
                                      std::shared_ptr<PendingTaskMutation> row, qint64 generation,
                                      GoogleSignInService &signIn, ModelContext &context)
{
    if (isFailureOf<MoveOutcomeUnknownError>(failure) ||
        isFailureOf<CreateOutcomeUnknownError>(failure)) {
        waitForOutcomeLookup(row, failure, context);
        return PassStep::nextRow;
    }
    if (isFailureOf<CreateWithdrawn>(failure)) {
        dropWithdrawnCreate(row, context);
        return PassStep::nextRow;
    }
    if (isFailureOf<CreateLookupTooEarly>(failure)) {
        // On failure the wait stays in the context and goes with the next save.
        trySave(context);
        setProcessingMutationID(std::nullopt);
        return PassStep::nextRow;
    }
    const std::optional<TaskQueueFailureRules::Outcome> outcome =
        TaskQueueFailureRules(m_settings).apply(failure, row, context);
    if (!outcome) {
        retryAfterBackoff(*row, failure, generation, signIn, context);
        return PassStep::end;
    }
    for (const auto &task : outcome->tasksToReconsider)
        updateHiddenState(*task);
    if (outcome->errorMessage)
        setErrorMessage(*outcome->errorMessage);
    // On failure the handled row stays changed in the context and goes with the next save.
    trySave(context);
    setProcessingMutationID(std::nullopt);
    return PassStep::nextRow;
}

void TaskMutationController::retryAfterBackoff(PendingTaskMutation &row,
                                               const std::exception_ptr &failure, qint64 generation,
                                               GoogleSignInService &signIn, ModelContext &context)
{
    QueueRetry::countAttempt(row, describeFailure(failure));
    const QueueRetry retry(failure, row.kind() == PendingTaskKind::create);
    setErrorMessage(retry.message(retryWords, context.isInMemory()));
    m_waitsForNetwork = retry.waitsForNetwork();
    // On failure the count stays in the context and goes with the next save.
    trySave(context);
    if (m_retryTimer || m_generation != generation)
        return;
    armRetryTimer(retry.delay(row.attemptCount()), generation, signIn, context);
}

// Only a later read of Google's lists can tell where the task went, or
// whether a create made it, so only the row and the rows of its task wait;
// the rest of the queue must not starve behind a row that no quick retry can
// settle.
void TaskMutationController::waitForLookup(PendingTaskMutation &row,
                                           const std::exception_ptr &failure, ModelContext &context)
{
    QueueRetry::countAttempt(row, describeFailure(failure));
    row.setNotBefore(m_clock.now().addSecs(retryBackoffDelay(row.attemptCount()).count()));
    setErrorMessage(*row.lastError());
    // On failure the wait stays in the context and goes with the next save.
    trySave(context);
    setProcessingMutationID(std::nullopt);
}

// A listing that cannot tell whether an earlier send made the task, or where
// a lost move left it, is read again later, a bounded number of times; then
// the user decides, for only a send that cannot make a second copy may go
// without an answer, and no later read may ever tell an edited copy apart.
void TaskMutationController::waitForOutcomeLookup(const std::shared_ptr<PendingTaskMutation> &row,
                                                  const std::exception_ptr &failure,
                                                  ModelContext &context)
{
    row->setLookupCount(row->lookupCount() + 1);
    if (row->lookupCount() < inconclusiveLookupLimit) {
        waitForLookup(*row, failure, context);
        return;
    }
    row->setLookupCount(0);
    if (isOfDeletedTask(*row, context)) {
        // No one is left to ask: the window shows no deleted task. A create
        // leaves with its task, unsent; a move leaves, and the delete goes
        // where the task was. Full reads show whatever Google holds of it.
        requestFullTaskPull(m_settings, row->taskListID());
        if (row->kind() == PendingTaskKind::create) {
            dropWithdrawnCreate(row, context);
            return;
        }
        if (const auto task = recordWithKey<TaskRecord>(context, row->taskID()))
            task->setPendingError(std::nullopt);
        context.remove(row);
        trySave(context);
        setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
        setProcessingMutationID(std::nullopt);
        return;
    }
    const TaskQueueFailureRules::Outcome outcome =
        TaskQueueFailureRules::stopSendOfUnknownOutcome(row, context);
    if (outcome.errorMessage)
        setErrorMessage(*outcome.errorMessage);
    // On failure the stop stays in the context and goes with the next save.
    trySave(context);
    setProcessingMutationID(std::nullopt);
}

bool TaskMutationController::isOfDeletedTask(const PendingTaskMutation &row,
                                             const ModelContext &context)
{
    const auto task = recordWithKey<TaskRecord>(context, row.taskID());
    return task && task->isDeleted();
}

// The user deleted the task, and nothing of it is to be sent any more: its
// create and every row behind it leave, and so does the message about them.
void TaskMutationController::dropWithdrawnCreate(const std::shared_ptr<PendingTaskMutation> &row,
                                                 ModelContext &context)
{
    if (const auto task = recordWithKey<TaskRecord>(context, row->taskID()))
        TaskQueueFailureRules(m_settings).dropDeletedTaskNeverMade(task, context);
    else
        context.remove(row);
    // On failure the removals stay in the context and go with the next save.
    trySave(context);
    setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
    setProcessingMutationID(std::nullopt);
}

void TaskMutationController::armWakeUp(const QList<std::shared_ptr<PendingTaskMutation>> &queue,
                                       const QDateTime &now, qint64 generation,
                                       GoogleSignInService &signIn, ModelContext &context)
{
    QList<QDateTime> wakeTimes;
    for (const auto &row : queue) {
        if (!row->requiresAttention() && row->notBefore() && *row->notBefore() > now)
            wakeTimes.append(*row->notBefore());
    }
    const std::optional<QDateTime> wakeAt = earliestDate(wakeTimes);
    if (!wakeAt || m_retryTimer || m_generation != generation)
        return;
    const qint64 milliseconds = std::max<qint64>(0, m_clock.now().msecsTo(*wakeAt));
    armRetryTimer(std::chrono::milliseconds(milliseconds), generation, signIn, context);
}

// A wake-up that fired, or that retryNow cancelled, while this pass ran
// counted on the pass to send its row. Without the queue the pass cannot tell
// when rows are due, so it looks again after the first back-off step.
void TaskMutationController::retryUnreadQueue(qint64 generation, GoogleSignInService &signIn,
                                              ModelContext &context)
{
    if (m_retryTimer || m_generation != generation)
        return;
    armRetryTimer(retryBackoffDelay(1), generation, signIn, context);
}

void TaskMutationController::armRetryTimer(std::chrono::milliseconds delay, qint64 generation,
                                           GoogleSignInService &signIn, ModelContext &context)
{
    m_retryTimer = ++m_lastTimerID;
    Q_EMIT hasRetryTimerChanged();
    restartProcessingAfterDelay(this, generation, *m_retryTimer, delay.count(), &signIn, &context);
}

QCoro::Task<> TaskMutationController::restartProcessingAfterDelay(
    TaskMutationController *controller, qint64 generation, quint64 timerID,
    qint64 delayMilliseconds, GoogleSignInService *signInService, ModelContext *modelContext)
{
    const QPointer<TaskMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    Clock &clock = controller->m_clock;
    try {
        // A clock's sleep cannot be cancelled: a cancelled timer wakes and does nothing.
        co_await clock.sleep(std::chrono::milliseconds(delayMilliseconds));
        if (!self || self->m_generation != generation || self->m_retryTimer != timerID)
            co_return;
        self->m_retryTimer.reset();
        Q_EMIT self->hasRetryTimerChanged();
        if (signIn && context)
            self->scheduleProcessing(*signIn, *context);
    } catch (...) {
        // Nothing may escape a detached task.
    }
}

void TaskMutationController::endPass(qint64 generation, ModelContext *context)
{
    const auto rows = context ? fetchOrEmpty<PendingTaskMutation>(*context)
                              : QList<std::shared_ptr<PendingTaskMutation>>();
    // Unsaved changes keep the store's failure in view until they are stored.
    if (context && !context->hasChanges() && rows.isEmpty()) {
        std::optional<QString> firstError;
        for (const auto &task : fetchOrEmpty<TaskRecord>(*context)) {
            if (task->pendingError()) {
                firstError = task->pendingError();
                break;
            }
        }
        setErrorMessage(firstError);
    } else if (context && !m_errorMessage) {
        // Another task's success cleared the message, yet a stopped row
        // still waits for the user.
        setErrorMessage(stoppedRowMessage(rows, *context));
    }
    if (m_generation == generation) {
        setProcessing(false);
        setProcessingMutationID(std::nullopt);
    }
}

QCoro::Task<> TaskMutationController::sendMutation(std::shared_ptr<PendingTaskMutation> row,
                                                   QString accessToken, ModelContext &context)
{
    const QPointer<TaskMutationController> self(this);
    const qint64 generation = m_generation;
    // Named, not temporaries: GCC 12 destroys temporaries of a co_await operand twice.
    const QPointer<ModelContext> contextGuard(&context);
    const TaskMutationSender::StaleCheck isStale = [self, generation] {
        return !self || self->m_generation != generation;
    };
    co_await m_sender.sendMutation(row, accessToken, contextGuard, isStale);
}

// --- Entry operations -------------------------------------------------------------

// Makes `edit` and stores it in a save of its own. An edit the store cannot
// save is taken back whole and the user is told: left in the context, it
// would show as made, go with some later save, or be sent unrecorded.
bool TaskMutationController::saveEdit(ModelContext &context, const std::function<void()> &edit,
                                      const QString &failureMessage)
{
    try {
        context.saveOrUndo(edit);
        return true;
    } catch (const StoreError &) {
        refuse(failureMessage);
        return false;
    }
}

std::shared_ptr<TaskRecord> TaskMutationController::createTask(
    const QString &title, const QString &taskListID, const std::optional<QString> &dueDateKey,
    const std::optional<QString> &notes, GoogleSignInService &signIn, ModelContext &context,
    const std::optional<QString> &parentTaskID, const std::optional<TaskRepeatRule> &repeatRule)
{
    std::optional<TaskRepeatRule> rule;
    if (repeatRule && !parentTaskID && dueDateKey)
        rule = repeatRule;
    QString id =
        rule ? Lookups::repeatOccurrenceID(rule->seriesID(), *dueDateKey) : LocalIdentifier::make();
    // That occurrence of the series exists already: the new task is an ordinary one.
    if (rule && recordWithKey<TaskRecord>(context, id)) {
        rule.reset();
        id = LocalIdentifier::make();
    }
    auto task =
        std::make_shared<TaskRecord>(id, taskListID, title, notes, TaskRecord::statusNeedsAction,
                                     dueDateKey, std::nullopt, false, std::nullopt, std::nullopt);
    task->setParentTaskID(parentTaskID);
    task->setOrganizationMetadataSynced(true);
    if (rule)
        task->setRepeatRuleJSON(rule->jsonString());
    const std::optional<QString> queuedNotes =
        rule ? std::optional<QString>(rule->appendMarker(notes, *dueDateKey)) : notes;
    // Google refuses a day that does not exist, and a lenient reading would
    // send another day: such a task is not made.
    if (dueDateKey && !dayOfKey(*dueDateKey)) {
        setErrorMessage(impossibleDueMessage);
        return task;
    }
    if (!TaskTitle::fitsGoogle(title)) {
        setErrorMessage(overLongTitleMessage);
        return task;
    }
    auto create = std::make_shared<PendingTaskMutation>(PendingTaskKind::create, id, taskListID,
                                                        title, queuedNotes, dueDateKey, false,
                                                        std::nullopt, std::nullopt, m_clock.now());
    create->setParentTaskID(parentTaskID);
    if (!saveEdit(context, [&] {
            context.insert(task);
            context.insert(create);
        }))
        return task;
    m_sender.noteUnsent(create->id());
    scheduleProcessing(signIn, context);
    updateHiddenState(*task);
    return task;
}

std::shared_ptr<PendingTaskMutation>
TaskMutationController::mergeTarget(const TaskRecord &task, const std::optional<QString> &status,
                                    ModelContext &context) const
{
    QList<std::shared_ptr<PendingTaskMutation>> rows =
        fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()));
    Lookups::sortQueued(rows);
    if (rows.isEmpty())
        return nullptr;
    const auto last = rows.last();
    const bool mergeable =
        (last->kind() == PendingTaskKind::patch ||
         (last->kind() == PendingTaskKind::create && createTakesNewValues(*last))) &&
        last->id() != m_processingMutationID;
    if (!mergeable)
        return nullptr;
    // A create carrying "completed" completes the task right after creating it,
    // before a queued subtask create, which Google then refuses under a
    // completed parent. The completion waits behind the subtask as a patch.
    if (last->kind() == PendingTaskKind::create && status == TaskRecord::statusCompleted) {
        const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
        if (std::any_of(queue.cbegin(), queue.cend(), [&](const auto &row) {
                return Lookups::isQueuedCreateOfChild(*row, task);
            }))
            return nullptr;
    }
    return last;
}

// A create that may already be on Google is found again by the values it was
// sent with; new values merged into it would hide that copy and make a second
// one. Edits then queue behind it. A stopped create is no exception: the
// refusal that stopped it may have been of the read that looked for the copy.
bool TaskMutationController::createTakesNewValues(const PendingTaskMutation &create) const
{
    return !m_sender.needsDuplicateCheck(create);
}

bool TaskMutationController::updateTask(const std::shared_ptr<TaskRecord> &task,
                                        const std::optional<QString> &title,
                                        const std::optional<QString> &dueDateKey, bool clearDueDate,
                                        const std::optional<QString> &notes,
                                        const std::optional<QString> &status,
                                        GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview())
        return false;
    if (title && !TaskTitle::fitsGoogle(*title)) {
        setErrorMessage(overLongTitleMessage);
        return false;
    }
    if (task->remoteID().startsWith(Lookups::repeatPrefix)) {
        const auto rows = fetchOrEmpty<PendingTaskMutation>(context);
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
                return Lookups::isUnsettledRepeatCreate(*row, *task, m_processingMutationID);
            })) {
            setErrorMessage(repeatCreateUnsettled);
            return false;
        }
    }
    if (status == TaskRecord::statusCompleted) {
        try {
            if (!context.fetch(Lookups::openSubtasksPredicate(task->taskListID(), task->remoteID()))
                     .isEmpty() ||
                hasOpenTaskOnItsWayUnder(*task, context)) {
                setErrorMessage(
                    TaskSyncError(TaskSyncError::Case::parentHasOpenChildren).description());
                return false;
            }
        } catch (const StoreError &) {
            setErrorMessage(subtasksUnreadableForCompletion);
            return false;
        }
    }
    // The notes of a task assigned from Docs or Chat belong to them.
    const std::optional<QString> effectiveNotes = task->isAssigned() ? std::nullopt : notes;
    const bool messageNamesTask = showsMessageOf(*task, context);
    const bool isStopped = stopMessageOf(*task, context).has_value();
    const bool saved = saveEdit(context, [&] {
        applyUpdate(task, title, dueDateKey, clearDueDate, effectiveNotes, status, context);
        if (isStopped)
            task->setPendingError(stopMessageOf(*task, context));
    });
    if (!saved)
        return false;
    if (messageNamesTask)
        setErrorMessage(task->pendingError());
    scheduleProcessing(signIn, context);
    updateHiddenState(*task);
    return true;
}

void TaskMutationController::applyUpdate(const std::shared_ptr<TaskRecord> &task,
                                         const std::optional<QString> &title,
                                         const std::optional<QString> &dueDateKey,
                                         bool clearDueDate,
                                         const std::optional<QString> &effectiveNotes,
                                         const std::optional<QString> &status,
                                         ModelContext &context)
{
    if (title)
        task->setTitle(*title);
    if (dueDateKey)
        task->setDueDateKey(dueDateKey);
    if (clearDueDate)
        task->setDueDateKey(std::nullopt);
    if (effectiveNotes)
        task->setNotes(effectiveNotes);
    if (status)
        task->setStatus(*status);

    if (const auto target = mergeTarget(*task, status, context)) {
        if (title)
            target->setTitle(title);
        if (effectiveNotes)
            target->setNotes(effectiveNotes);
        if (dueDateKey) {
            target->setDueDateKey(dueDateKey);
            target->setClearDueDate(false);
        }
        if (clearDueDate) {
            target->setDueDateKey(std::nullopt);
            target->setClearDueDate(true);
        }
        if (status)
            target->setStatus(status);
        noteCompletedSubtask(*target, *task);
    } else {
        auto patch = std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, task->remoteID(), task->taskListID(), title, effectiveNotes,
            dueDateKey, clearDueDate, status, std::nullopt, m_clock.now());
        noteCompletedSubtask(*patch, *task);
        context.insert(patch);
    }
}

// A subtask's completion names its parent, whose own completion waits for it.
// A create's parent is where it is made, and stays as queued.
void TaskMutationController::noteCompletedSubtask(PendingTaskMutation &row, const TaskRecord &task)
{
    if (row.kind() == PendingTaskKind::patch && row.status() == TaskRecord::statusCompleted)
        row.setParentTaskID(task.parentTaskID());
}

bool TaskMutationController::toggleCompletion(const std::shared_ptr<TaskRecord> &task,
                                              GoogleSignInService &signIn, ModelContext &context,
                                              QUndoStack *undoStack, double tapTime)
{
    if (task->isRepeatPreview() || task->isDeleted() || task->localDeletedAt())
        return false;
    const qint64 modelID = task->persistentID();
    const auto lastTap = m_completionTapTimes.constFind(modelID);
    // A tap earlier than the last accepted one counts as a quick second tap.
    if (lastTap != m_completionTapTimes.cend() && tapTime - *lastTap < completionTapInterval)
        return false;
    const QString oldStatus = task->status();
    const QString newStatus = oldStatus == TaskRecord::statusCompleted
                                  ? TaskRecord::statusNeedsAction
                                  : TaskRecord::statusCompleted;
    updateTask(task, std::nullopt, std::nullopt, false, std::nullopt, newStatus, signIn, context);
    if (task->status() == oldStatus)
        return false;
    if (task->status() == TaskRecord::statusCompleted) {
        m_completionFeedbackTasks.insert(modelID, task);
        Q_EMIT completionFeedbackTasksChanged();
        endCompletionFeedbackAfterDelay(this, m_generation, modelID, tapTime);
    } else if (m_completionFeedbackTasks.remove(modelID)) {
        Q_EMIT completionFeedbackTasksChanged();
    }
    recordCompletionTap(modelID, tapTime);
    if (undoStack)
        undoStack->push(
            new CompletionUndoCommand(*this, task, oldStatus, newStatus, signIn, context));
    return true;
}

void TaskMutationController::recordCompletionTap(qint64 taskModelID, double tapTime)
{
    if (m_completionTapTimes.size() >= completionTapPruneThreshold) {
        m_completionTapTimes.removeIf(
            [tapTime](const auto &entry) { return tapTime - entry.value() >= 1.0; });
    }
    m_completionTapTimes.insert(taskModelID, tapTime);
    Q_EMIT completionTapTimesChanged();
}

QCoro::Task<> TaskMutationController::endCompletionFeedbackAfterDelay(
    TaskMutationController *controller, qint64 generation, qint64 taskModelID, double tapTime)
{
    const QPointer<TaskMutationController> self(controller);
    Clock &clock = controller->m_clock;
    try {
        co_await clock.sleep(completionFeedbackDuration);
        if (self && self->m_generation == generation)
            self->endCompletionFeedback(taskModelID, tapTime);
    } catch (...) {
        // Nothing may escape a detached task.
    }
}

void TaskMutationController::endCompletionFeedback(qint64 taskModelID, double tapTime)
{
    // Only the wait of the last accepted toggle ends the feedback.
    const auto lastTap = m_completionTapTimes.constFind(taskModelID);
    if (lastTap == m_completionTapTimes.cend() || *lastTap != tapTime)
        return;
    if (m_completionFeedbackTasks.remove(taskModelID))
        Q_EMIT completionFeedbackTasksChanged();
}

bool TaskMutationController::isShowingCompletionFeedback(const TaskRecord &task) const
{
    return m_completionFeedbackTasks.contains(task.persistentID()) &&
           task.status() == TaskRecord::statusCompleted && !task.localDeletedAt();
}

bool TaskMutationController::isSettledCompleted(const TaskRecord &task) const
{
    return task.status() == TaskRecord::statusCompleted && !isShowingCompletionFeedback(task);
}

QList<std::shared_ptr<TaskRecord>> TaskMutationController::tasksIncludingCompletionFeedback(
    const QList<std::shared_ptr<TaskRecord>> &tasks) const
{
    // A handful of tasks show their completion at once, among thousands
    // listed: look the few up in the list rather than index the whole list,
    // which the window does on every refresh.
    QSet<qint64> unlisted;
    for (const auto &task : m_completionFeedbackTasks) {
        if (isShowingCompletionFeedback(*task))
            unlisted.insert(task->persistentID());
    }
    for (auto task = tasks.cbegin(); task != tasks.cend() && !unlisted.isEmpty(); ++task)
        unlisted.remove((*task)->persistentID());
    if (unlisted.isEmpty())
        return tasks;
    QList<std::shared_ptr<TaskRecord>> result = tasks;
    for (const auto &task : m_completionFeedbackTasks) {
        if (unlisted.contains(task->persistentID()))
            result.append(task);
    }
    return result;
}

bool TaskMutationController::moveTaskToList(const std::shared_ptr<TaskRecord> &task,
                                            const QString &destinationListID,
                                            GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview() || task->isDeleted() || destinationListID.isEmpty())
        return false;
    QList<std::shared_ptr<PendingTaskMutation>> rows =
        fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    Lookups::sortQueued(rows);
    const auto hasKind = [&](const QString &kind) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const auto &row) { return row->kind() == kind; });
    };
    if (hasKind(PendingTaskKind::remove))
        return false;
    if (hasKind(PendingTaskKind::reparent)) {
        setErrorMessage(reparentBeforeMove);
        return false;
    }
    // Google moves no task with subtasks, nor one that a task is on its way under.
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    if (std::any_of(queue.cbegin(), queue.cend(),
                    [&](const auto &row) { return Lookups::isReparentUnder(*row, *task); })) {
        setErrorMessage(unsentSubtaskReparent);
        return false;
    }
    // Queued moves chain: each starts from the list the one before it targets.
    QString sourceListID = task->taskListID();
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
        context.remove(move);
        refuse(moveSaveFailed);
        return false;
    }
    // A change stopped for the user, which the move waits behind, goes on
    // saying so in the task's editor.
    if (std::none_of(rows.cbegin(), rows.cend(),
                     [](const auto &row) { return row->requiresAttention(); }))
        task->setPendingError(std::nullopt);
    scheduleProcessing(signIn, context);
    return true;
}

bool TaskMutationController::setParent(const std::shared_ptr<TaskRecord> &task,
                                       const std::optional<QString> &parentID,
                                       const std::optional<QString> &previousSiblingID,
                                       GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview() || task->isAssigned() || task->localDeletedAt() ||
        parentID == task->remoteID())
        return false;
    QList<std::shared_ptr<PendingTaskMutation>> rows = fetchOrEmpty<PendingTaskMutation>(context);
    Lookups::sortQueued(rows);
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isMoveOrDeleteOfTaskOrParent(*row, *task, parentID);
        })) {
        setErrorMessage(unsentMoveOrDelete);
        return false;
    }
    // A task on its way under this one would be a third level: Google
    // refuses whichever of the two changes reaches it second.
    if (parentID && std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isReparentUnder(*row, *task);
        })) {
        setErrorMessage(unsentSubtaskReparent);
        return false;
    }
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
        const auto create = std::find_if(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return Lookups::isQueuedCreate(*row, *task, m_processingMutationID) &&
                   createTakesNewValues(*row);
        });
        if (create != rows.cend())
            queuedCreate = *create;
    }
    const bool saved = saveEdit(
        context,
        [&] {
            if (queuedCreate) {
                queuedCreate->setParentTaskID(parentID);
                task->setParentTaskID(parentID);
                // A create stopped under its old parent gets its chance under the new one.
                queuedCreate->setStopReason(std::nullopt);
                queuedCreate->setLastError(std::nullopt);
                return;
            }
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
    scheduleProcessing(signIn, context);
    return true;
}

bool TaskMutationController::reorderTask(const std::shared_ptr<TaskRecord> &task,
                                         const std::optional<QString> &previousSiblingID,
                                         GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview() || task->isAssigned() ||
        task->status() == TaskRecord::statusCompleted || task->localDeletedAt() ||
        !task->organizationMetadataSynced() || LocalIdentifier::isLocal(task->remoteID()))
        return false;
    const auto rows = fetchOrEmpty<PendingTaskMutation>(context);
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [&](const auto &row) { return Lookups::blocksReorder(*row, *task); })) {
        setErrorMessage(listHasUnsentChanges);
        return false;
    }
    auto reorder = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::reorder, task->remoteID(), task->taskListID(), std::nullopt, std::nullopt,
        std::nullopt, false, std::nullopt, std::nullopt, m_clock.now());
    reorder->setParentTaskID(task->parentTaskID());
    reorder->setPreviousSiblingTaskID(previousSiblingID);
    context.insert(reorder);
    try {
        context.save();
    } catch (const StoreError &) {
        context.remove(reorder);
        refuse(reorderSaveFailed);
        return false;
    }
    scheduleProcessing(signIn, context);
    return true;
}

void TaskMutationController::deleteTask(const std::shared_ptr<TaskRecord> &task,
                                        GoogleSignInService &signIn, ModelContext &context)
{
    if (task->isRepeatPreview())
        return;
    try {
        if (!context.fetch(Lookups::liveSubtasksPredicate(task->taskListID(), task->remoteID()))
                 .isEmpty()) {
            setErrorMessage(TaskSyncError(TaskSyncError::Case::parentHasChildren).description());
            return;
        }
    } catch (const StoreError &) {
        setErrorMessage(subtasksUnreadableForDelete);
        return;
    }
    if (task->isAssigned()) {
        setErrorMessage(assignedDeleteRefused);
        return;
    }
    // A task on its way under this one is a subtask Google will hold: it
    // would refuse the delete, or the nesting would find no parent.
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    if (std::any_of(queue.cbegin(), queue.cend(),
                    [&](const auto &row) { return Lookups::isReparentUnder(*row, *task); })) {
        setErrorMessage(unsentSubtaskReparent);
        return;
    }
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [](const auto &row) { return isRefusedCreate(*row); })) {
        dropTaskNeverMade(task, context);
        return;
    }
    const QDateTime now = m_clock.now();
    const bool deleteQueued = std::any_of(rows.cbegin(), rows.cend(), [](const auto &row) {
        return row->kind() == PendingTaskKind::remove;
    });
    // A stopped edit, re-parent or reorder waits for the user, who sees no
    // deleted task to answer it for: left, it would hold the delete behind
    // it for ever. Google keeps the task under the same identifier, so the
    // delete reaches it all the same. A create or move of unknown outcome
    // looks for its copy again: Google may hold one the delete would not find.
    const auto isMootOnceDeleted = [](const PendingTaskMutation &row) {
        return row.requiresAttention() &&
               (row.kind() == PendingTaskKind::patch || row.kind() == PendingTaskKind::reparent ||
                row.kind() == PendingTaskKind::reorder);
    };
    const bool messageNamesTask = showsMessageOf(*task, context);
    bool droppedStopped = false;
    try {
        context.saveOrUndo([&] {
            for (const auto &row : rows) {
                if (isStoppedCreateOfUnknownOutcome(*row) ||
                    (row->kind() == PendingTaskKind::move && row->requiresAttention())) {
                    reopenLookup(*row, now.addSecs(deleteUndoSeconds));
                    droppedStopped = true;
                }
                if (!isMootOnceDeleted(*row))
                    continue;
                context.remove(row);
                droppedStopped = true;
            }
            if (droppedStopped)
                task->setPendingError(std::nullopt);
            task->setDeleted(true);
            task->setLocalDeletedAt(now);
            if (deleteQueued)
                return;
            // The wait lets the window's undo take the delete back before Google sees it.
            auto remove = std::make_shared<PendingTaskMutation>(
                PendingTaskKind::remove, task->remoteID(), task->taskListID(), std::nullopt,
                std::nullopt, std::nullopt, false, std::nullopt, now.addSecs(deleteUndoSeconds),
                now);
            // The parent's completion or nesting waits for it.
            remove->setParentTaskID(task->parentTaskID());
            context.insert(remove);
        });
    } catch (const StoreError &) {
        // Taken back whole: a deletion shown but not stored would come back
        // at the next start, or reach Google with some later save.
        refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
        return;
    }
    addDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
    updateHiddenState(*task);
    if (droppedStopped) {
        // Should the delete be undone, the task shows as Google has it.
        requestFullTaskPull(m_settings, task->taskListID());
        if (messageNamesTask)
            setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
    }
    scheduleProcessing(signIn, context);
}

// A create or move stopped because no read could tell what Google did with
// it would hold its delete for ever once the task is no longer shown. It
// looks again instead, after the delete's time for undo: a copy found is
// adopted and the delete reaches it; a read proving no create withdraws it;
// and reads that never tell end the wait by themselves.
void TaskMutationController::reopenLookup(PendingTaskMutation &row, const QDateTime &notBefore)
{
    row.setStopReason(std::nullopt);
    row.setLastError(std::nullopt);
    row.setNotBefore(notBefore);
    row.setLookupCount(0);
}

// Google has nothing of the task to delete: its refused create leaves with
// every row behind it, unsent, and so does the message that asked about it.
void TaskMutationController::dropTaskNeverMade(const std::shared_ptr<TaskRecord> &task,
                                               ModelContext &context)
{
    const bool messageNamesTask = showsMessageOf(*task, context);
    try {
        context.saveOrUndo([&] {
            // Marked as any deletion, for the window's undo, then gone.
            task->setDeleted(true);
            task->setLocalDeletedAt(m_clock.now());
            TaskQueueFailureRules(m_settings).dropDeletedTaskNeverMade(task, context);
        });
    } catch (const StoreError &) {
        refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
        return;
    }
    if (messageNamesTask)
        setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
}

bool TaskMutationController::cancelPendingDelete(const std::shared_ptr<TaskRecord> &task,
                                                 ModelContext &context)
{
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    const auto queuedDelete = std::find_if(rows.crbegin(), rows.crend(), [&](const auto &row) {
        return Lookups::isQueuedDelete(*row, *task, m_processingMutationID);
    });
    if (queuedDelete == rows.crend())
        return false;
    const bool saved = saveEdit(
        context,
        [&] {
            context.remove(*queuedDelete);
            task->setDeleted(false);
            task->setLocalDeletedAt(std::nullopt);
        },
        undoDeleteSaveFailureMessage);
    if (!saved)
        return true;
    removeDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
    updateHiddenState(*task);
    // The armed timer stays: it may be another row's back-off or wake-up, and
    // a timer with nothing left to do only starts a pass that finds nothing.
    return true;
}

bool TaskMutationController::discardStoppedChanges(const std::shared_ptr<TaskRecord> &task,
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
        return row->id() == m_processingMutationID;
    });
    if (!isStopped || isInFlight)
        return false;
    const auto orphans = neverOnGoogle ? QList<std::shared_ptr<TaskRecord>>()
                                       : subtasksLeftByDiscardedMove(task, ownRows, context);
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
        });
    } catch (const StoreError &) {
        setErrorMessage(discardFailedMessage);
        return false;
    }
    // The list's next pull reads every task, this one as Google has it.
    if (!neverOnGoogle)
        requestFullTaskPull(m_settings, task->taskListID());
    setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
    return true;
}

bool TaskMutationController::keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                                     const QString &destinationListID,
                                                     GoogleSignInService &signIn,
                                                     ModelContext &context)
{
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    const auto create = std::find_if(rows.cbegin(), rows.cend(), [](const auto &row) {
        return TaskQueueFailureRules::isCreateIntoDeletedList(*row);
    });
    if (create == rows.cend() || (*create)->id() == m_processingMutationID ||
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
        setErrorMessage(localSaveFailureMessage);
        return false;
    }
    for (const auto &row : std::as_const(creates))
        m_sender.noteUnsent(row->id());
    setErrorMessage(stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context));
    scheduleProcessing(signIn, context);
    return true;
}

// A move discarded without a known outcome leaves the task wherever Google
// holds it, perhaps in the other list under an identifier no read could
// tell. A subtask queued under it, never made, would go to a parent Google
// may no longer have there, be refused and wait in a list the window shows
// without its parent. It is made at the top level of the list the user
// made it in, shown and kept, to be nested again under Google's copy.
QList<std::shared_ptr<TaskRecord>> TaskMutationController::subtasksLeftByDiscardedMove(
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

void TaskMutationController::detachFromParent(TaskRecord &task, ModelContext &context)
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
TaskMutationController::moveTaskNeverMade(TaskRecord &task, const QString &destinationListID,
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
TaskMutationController::withSubtasks(const std::shared_ptr<TaskRecord> &task, ModelContext &context)
{
    return QList<std::shared_ptr<TaskRecord>>{task} +
           fetchOrEmpty(context, Lookups::subtasksPredicate(task->taskListID(), task->remoteID()));
}

QList<std::shared_ptr<PendingTaskMutation>>
TaskMutationController::rowsOf(const QList<std::shared_ptr<TaskRecord>> &tasks,
                               ModelContext &context)
{
    QList<std::shared_ptr<PendingTaskMutation>> rows;
    for (const auto &task : tasks)
        rows.append(fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID())));
    return rows;
}

std::optional<QString>
TaskMutationController::stoppedRowMessage(const QList<std::shared_ptr<PendingTaskMutation>> &rows,
                                          ModelContext &context)
{
    for (const auto &row : rows) {
        if (!row->requiresAttention())
            continue;
        if (auto message = TaskQueueFailureRules::stopMessage(*row, context))
            return message;
        const auto task = recordWithKey<TaskRecord>(context, row->taskID());
        return task && task->pendingError() ? task->pendingError() : row->lastError();
    }
    return std::nullopt;
}

// The queue's message is the task's: its error, or what its stopped row
// says, which may differ when the error was cleared or told before a rename.
bool TaskMutationController::showsMessageOf(const TaskRecord &task,
                                            const ModelContext &context) const
{
    return m_errorMessage && (m_errorMessage == task.pendingError() ||
                              m_errorMessage == stopMessageOf(task, context));
}

// What the window says of the task's stopped row, told from the task as it
// is now, so that a renamed task is never quoted by its old title.
std::optional<QString> TaskMutationController::stopMessageOf(const TaskRecord &task,
                                                             const ModelContext &context)
{
    for (const auto &row :
         fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()))) {
        if (auto message = TaskQueueFailureRules::stopMessage(*row, context))
            return message;
    }
    return std::nullopt;
}

bool TaskMutationController::hasUnsettledDelete(const TaskRecord &task, ModelContext &context) const
{
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()));
    // A delete waits its undo time from when it was queued. One that waits
    // longer was sent and cut off in flight (a reset keeps its count at 0),
    // so Google may have it.
    const auto wasCutOff = [](const PendingTaskMutation &row) {
        return row.kind() == PendingTaskKind::remove && row.notBefore() &&
               *row.notBefore() > row.createdAt().addSecs(deleteUndoSeconds);
    };
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return Lookups::isUnsettledDelete(*row, task, m_processingMutationID) || wasCutOff(*row);
    });
}

bool TaskMutationController::setRepeatRule(const std::optional<TaskRepeatRule> &rule,
                                           const std::shared_ptr<TaskRecord> &task,
                                           ModelContext &context)
{
    return saveEdit(
        context, [&] { RepeatingTasks::setRule(rule, *task, context); }, repeatRuleSaveFailed);
}

bool TaskMutationController::advanceRepeatingTasks(ModelContext &context)
{
    try {
        return RepeatingTasks::advance(context, m_clock.now());
    } catch (const StoreError &) {
        setErrorMessage(repeatAdvanceFailed);
        return false;
    }
}

// --- Observable fields ------------------------------------------------------------

void TaskMutationController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void TaskMutationController::setProcessing(bool value)
{
    if (m_isProcessing == value)
        return;
    m_isProcessing = value;
    Q_EMIT isProcessingChanged();
}

void TaskMutationController::setProcessingMutationID(const std::optional<QUuid> &value)
{
    if (m_processingMutationID == value)
        return;
    m_processingMutationID = value;
    Q_EMIT processingMutationIDChanged();
}

void TaskMutationController::raiseGeneration()
{
    ++m_generation;
    Q_EMIT generationChanged();
}

void TaskMutationController::cancelRetryTimer()
{
    if (!m_retryTimer)
        return;
    m_retryTimer.reset();
    Q_EMIT hasRetryTimerChanged();
}

void TaskMutationController::refuse(const QString &message)
{
    m_refusal = message;
    setErrorMessage(message);
}

QString TaskMutationController::storeUnwritableLine() const
{
    if (!m_refusal)
        return storeUnwritableMessage;
    const QString joined = joinMessages(*m_refusal, storeUnwritableMessage);
    return m_errorMessage == m_refusal || m_errorMessage == joined ? joined
                                                                   : storeUnwritableMessage;
}
