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
#include "platform/HttpTransport.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "sync/taskqueue/RepeatingTasks.h"
#include "sync/taskqueue/TaskEditMessages.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskStopMessages.h"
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

// The parent Google holds the task under once its rows queued so far have
// gone: a nesting still queued moves it there before a later row arrives,
// while the record keeps its old parent until Google has taken the nesting.
std::optional<QString> parentWhenQueuedRowsHaveGone(const TaskRecord &task,
                                                    const ModelContext &context)
{
    auto rows = fetchOrEmpty(context, Lookups::pendingForTaskPredicate(task.remoteID()));
    Lookups::sortQueued(rows);
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if ((*row)->kind() == PendingTaskKind::reparent)
            return (*row)->parentTaskID();
    }
    return task.parentTaskID();
}

} // namespace

TaskMutationController::TaskMutationController(Settings &settings, Clock &clock, ApiRoot root,
                                               QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_board(settings),
      m_sender(m_engine, *m_transport, clock, settings, m_board), m_shown(clock),
      m_steps(m_runner, m_sender, m_engine, m_shown, settings, clock),
      m_runner(m_steps, clock, *m_transport, TaskQueueSteps::storeUnwritableMessage),
      m_placement(m_runner, m_sender, clock), m_deletes(m_runner, m_shown, settings, clock),
      m_choices(m_runner, m_sender, settings, clock)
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
    if (rearmStoppedRows)
        m_choices.lookAgain(context);
    // On failure the re-armed rows stay in the context and go with the next save.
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
            TaskEditMessages::localSaveFailure))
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
    // A subtask's completion that its parent's completion waits behind goes
    // first: a reopening merged into it would reach Google before the
    // parent's completion, which Google then refuses for the open subtask.
    // The reopening queues behind both.
    if (status == TaskRecord::statusNeedsAction && isAwaitedByParentsCompletion(*last, context))
        return nullptr;
    // A completion merged into a row queued before its subtasks' rows would
    // reach Google ahead of them, while a subtask may still be open there:
    // Google refuses it, though the user completed the subtasks first.
    if (status == TaskRecord::statusCompleted && hasSubtaskRowQueuedAfter(*last, task, context))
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

bool TaskMutationController::isAwaitedByParentsCompletion(const PendingTaskMutation &row,
                                                          ModelContext &context)
{
    if (row.kind() != PendingTaskKind::patch || row.status() != TaskRecord::statusCompleted ||
        !row.parentTaskID())
        return false;
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    return std::any_of(queue.cbegin(), queue.cend(), [&](const auto &later) {
        return later->kind() == PendingTaskKind::patch &&
               later->status() == TaskRecord::statusCompleted &&
               later->taskID() == row.parentTaskID() && !Lookups::queuedBefore(*later, row);
    });
}

// A row of a subtask as Google holds it (a nesting keeps the record's old
// parent until Google takes it) or of a task on its way under this one.
bool TaskMutationController::hasSubtaskRowQueuedAfter(const PendingTaskMutation &row,
                                                      const TaskRecord &task, ModelContext &context)
{
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    return std::any_of(queue.cbegin(), queue.cend(), [&](const auto &later) {
        if (later->taskID() == task.remoteID() || Lookups::queuedBefore(*later, row))
            return false;
        if (later->parentTaskID() == task.remoteID())
            return true;
        const auto subtask =
            later->taskID() ? context.fetchByKey<TaskRecord>(*later->taskID()) : nullptr;
        return subtask && subtask->parentTaskID() == task.remoteID();
    });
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
        TaskEditMessages::localSaveFailure);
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
        noteCompletedSubtask(*target, *task, context);
    } else {
        auto patch = std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, task->remoteID(), task->taskListID(), title, effectiveNotes,
            dueDateKey, clearDueDate, status, std::nullopt, m_clock.now());
        noteCompletedSubtask(*patch, *task, context);
        context.insert(patch);
    }
}

// A subtask's completion names its parent, whose own completion waits for it;
// so does its reopening, which waits for the parent's completion queued
// before it. The parent is the one Google holds the subtask under when the
// row arrives, also when a nesting queued before it is still to go. A
// create's parent is where it is made, and stays as queued.
void TaskMutationController::noteCompletedSubtask(PendingTaskMutation &row, const TaskRecord &task,
                                                  const ModelContext &context)
{
    if (row.kind() == PendingTaskKind::patch && row.status())
        row.setParentTaskID(parentWhenQueuedRowsHaveGone(task, context));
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
    return m_placement.moveTaskToList(task, destinationListID, signIn, context);
}

bool TaskMutationController::setParent(const std::shared_ptr<TaskRecord> &task,
                                       const std::optional<QString> &parentID,
                                       const std::optional<QString> &previousSiblingID,
                                       GoogleSignInService &signIn, ModelContext &context)
{
    return m_placement.setParent(task, parentID, previousSiblingID, signIn, context);
}

bool TaskMutationController::reorderTask(const std::shared_ptr<TaskRecord> &task,
                                         const std::optional<QString> &previousSiblingID,
                                         GoogleSignInService &signIn, ModelContext &context)
{
    return m_placement.reorderTask(task, previousSiblingID, signIn, context);
}

void TaskMutationController::deleteTask(const std::shared_ptr<TaskRecord> &task,
                                        GoogleSignInService &signIn, ModelContext &context)
{
    m_deletes.deleteTask(task, signIn, context);
}

bool TaskMutationController::cancelPendingDelete(const std::shared_ptr<TaskRecord> &task,
                                                 ModelContext &context)
{
    return m_deletes.cancelPendingDelete(task, context);
}

bool TaskMutationController::hasUnsettledDelete(const TaskRecord &task, ModelContext &context) const
{
    return m_deletes.hasUnsettledDelete(task, context);
}

bool TaskMutationController::discardStoppedChanges(const std::shared_ptr<TaskRecord> &task,
                                                   ModelContext &context)
{
    return m_choices.discardStoppedChanges(task, context);
}

bool TaskMutationController::keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                                     const QString &destinationListID,
                                                     GoogleSignInService &signIn,
                                                     ModelContext &context)
{
    return m_choices.keepStoppedCreateInList(task, destinationListID, signIn, context);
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
