#include "sync/taskqueue/TaskMutationController.h"

#include "model/DayKey.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/StoreFailure.h"
#include "model/TaskRecord.h"
#include "model/TaskTitle.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "sync/taskqueue/RepeatingTasks.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskStopMessages.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/RefusedCreate.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncError.h"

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

} // namespace

TaskMutationController::TaskMutationController(Settings &settings, Clock &clock, ApiRoot root,
                                               QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_board(settings),
      m_sender(m_engine, *m_transport, clock, settings, m_board), m_shown(clock),
      m_steps(m_runner, m_sender, m_engine, m_shown, settings, clock),
      m_runner(m_steps, clock, *m_transport, TaskQueueSteps::storeUnwritableMessage)
{
    connect(m_transport, &HttpTransport::succeeded, this, &TaskMutationController::googleReached);
    connect(&m_runner, &MutationQueueRunner::isProcessingChanged, this,
            &TaskMutationController::isProcessingChanged);
    connect(&m_runner, &MutationQueueRunner::hasRetryTimerChanged, this,
            &TaskMutationController::hasRetryTimerChanged);
    connect(&m_runner, &MutationQueueRunner::processingMutationIDChanged, this,
            &TaskMutationController::processingMutationIDChanged);
    connect(&m_runner, &MutationQueueRunner::generationChanged, this,
            &TaskMutationController::generationChanged);
    connect(&m_runner, &MutationQueueRunner::errorMessageChanged, this,
            &TaskMutationController::errorMessageChanged);
    connect(&m_shown, &TaskShownState::hiddenTaskModelIDsChanged, this,
            &TaskMutationController::hiddenTaskModelIDsChanged);
    connect(&m_shown, &TaskShownState::completionTapTimesChanged, this,
            &TaskMutationController::completionTapTimesChanged);
    connect(&m_shown, &TaskShownState::completionFeedbackTasksChanged, this,
            &TaskMutationController::completionFeedbackTasksChanged);
}

TaskMutationController::~TaskMutationController()
{
    m_runner.end();
}

// --- Queue life -------------------------------------------------------------------

void TaskMutationController::scheduleProcessing(GoogleSignInService &signIn, ModelContext &context)
{
    m_runner.start(signIn, context);
}

void TaskMutationController::retryNow(GoogleSignInService &signIn, ModelContext &context,
                                      bool rearmStoppedRows)
{
    m_runner.cancelRetryTimer();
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
    m_shown.reset();
    m_runner.stop();
    setErrorMessage(std::nullopt);
}

void TaskMutationController::endNetworkWait(GoogleSignInService &signIn, ModelContext &context)
{
    m_runner.endNetworkWait(signIn, context);
}

QCoro::Task<> TaskMutationController::sendMutation(std::shared_ptr<PendingTaskMutation> row,
                                                   QString accessToken, ModelContext &context)
{
    return m_steps.sendMutation(std::move(row), std::move(accessToken), context);
}

// --- Entry operations -------------------------------------------------------------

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
    if (!m_runner.saveEdit(
            context,
            [&] {
                context.insert(task);
                context.insert(create);
            },
            localSaveFailureMessage))
        return task;
    m_sender.noteUnsent(create->id());
    scheduleProcessing(signIn, context);
    m_shown.updateHiddenState(*task);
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
        last->id() != m_runner.processingMutationID();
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
                return Lookups::isUnsettledRepeatCreate(*row, *task,
                                                        m_runner.processingMutationID());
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
    const bool messageNamesTask = TaskStopMessages::isMessageOf(errorMessage(), *task, context);
    const bool isStopped = TaskStopMessages::stopMessageOf(*task, context).has_value();
    const bool saved = m_runner.saveEdit(
        context,
        [&] {
            applyUpdate(task, title, dueDateKey, clearDueDate, effectiveNotes, status, context);
            if (isStopped)
                task->setPendingError(TaskStopMessages::stopMessageOf(*task, context));
        },
        localSaveFailureMessage);
    if (!saved)
        return false;
    if (messageNamesTask)
        setErrorMessage(task->pendingError());
    scheduleProcessing(signIn, context);
    m_shown.updateHiddenState(*task);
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
    if (!m_shown.acceptsTap(*task, tapTime))
        return false;
    const QString oldStatus = task->status();
    const QString newStatus = oldStatus == TaskRecord::statusCompleted
                                  ? TaskRecord::statusNeedsAction
                                  : TaskRecord::statusCompleted;
    updateTask(task, std::nullopt, std::nullopt, false, std::nullopt, newStatus, signIn, context);
    if (task->status() == oldStatus)
        return false;
    m_shown.noteToggled(task, tapTime);
    if (undoStack)
        undoStack->push(
            new CompletionUndoCommand(*this, task, oldStatus, newStatus, signIn, context));
    return true;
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
        m_runner.refuse(moveSaveFailed);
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
            return Lookups::isQueuedCreate(*row, *task, m_runner.processingMutationID()) &&
                   createTakesNewValues(*row);
        });
        if (create != rows.cend())
            queuedCreate = *create;
    }
    const bool saved = m_runner.saveEdit(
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
        m_runner.refuse(reorderSaveFailed);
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
    const bool messageNamesTask = TaskStopMessages::isMessageOf(errorMessage(), *task, context);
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
        m_runner.refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
        return;
    }
    addDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
    m_shown.updateHiddenState(*task);
    if (droppedStopped) {
        // Should the delete be undone, the task shows as Google has it.
        requestFullTaskPull(m_settings, task->taskListID());
        if (messageNamesTask)
            setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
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
    const bool messageNamesTask = TaskStopMessages::isMessageOf(errorMessage(), *task, context);
    try {
        context.saveOrUndo([&] {
            // Marked as any deletion, for the window's undo, then gone.
            task->setDeleted(true);
            task->setLocalDeletedAt(m_clock.now());
            TaskQueueFailureRules(m_settings).dropDeletedTaskNeverMade(task, context);
        });
    } catch (const StoreError &) {
        m_runner.refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
        return;
    }
    if (messageNamesTask)
        setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
}

bool TaskMutationController::cancelPendingDelete(const std::shared_ptr<TaskRecord> &task,
                                                 ModelContext &context)
{
    const auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task->remoteID()));
    const auto queuedDelete = std::find_if(rows.crbegin(), rows.crend(), [&](const auto &row) {
        return Lookups::isQueuedDelete(*row, *task, m_runner.processingMutationID());
    });
    if (queuedDelete == rows.crend())
        return false;
    const bool saved = m_runner.saveEdit(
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
    m_shown.updateHiddenState(*task);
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
        return row->id() == m_runner.processingMutationID();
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
    setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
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
        setErrorMessage(localSaveFailureMessage);
        return false;
    }
    for (const auto &row : std::as_const(creates))
        m_sender.noteUnsent(row->id());
    setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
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
        return Lookups::isUnsettledDelete(*row, task, m_runner.processingMutationID()) ||
               wasCutOff(*row);
    });
}

bool TaskMutationController::setRepeatRule(const std::optional<TaskRepeatRule> &rule,
                                           const std::shared_ptr<TaskRecord> &task,
                                           ModelContext &context)
{
    return m_runner.saveEdit(
        context, [&] { RepeatingTasks::setRule(rule, *task, context); }, repeatRuleSaveFailed);
}

bool TaskMutationController::advanceRepeatingTasks(ModelContext &context)
{
    return m_steps.advanceRepeatingTasks(context);
}
