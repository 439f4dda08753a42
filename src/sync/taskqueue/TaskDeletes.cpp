#include "sync/taskqueue/TaskDeletes.h"

#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/StoreError.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/taskqueue/TaskEditMessages.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/taskqueue/TaskShownState.h"
#include "sync/taskqueue/TaskStopMessages.h"
#include "sync/taskqueue/TaskStoppedRowChoices.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/RefusedCreate.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncError.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Lookups = TaskQueueLookups;

namespace {

const QString subtasksUnreadableForDelete = u"子タスクを確認できないため、削除していません。"_s;
const QString assignedDeleteRefused =
    u"割り当てタスクの削除は元のDocsやChatにも影響します。現在はGoogle純正から内容を確認して操作してください。"_s;
const QString deleteSaveFailedPrefix = u"タスクの削除情報を端末へ保存できませんでした: "_s;

} // namespace

TaskDeletes::TaskDeletes(MutationQueueRunner &runner, TaskShownState &shown, Settings &settings,
                         Clock &clock)
    : m_runner(runner), m_shown(shown), m_settings(settings), m_clock(clock)
{}

void TaskDeletes::deleteTask(const std::shared_ptr<TaskRecord> &task, GoogleSignInService &signIn,
                             ModelContext &context)
{
    if (task->isRepeatPreview())
        return;
    try {
        if (!context.fetch(Lookups::liveSubtasksPredicate(task->taskListID(), task->remoteID()))
                 .isEmpty()) {
            m_runner.setErrorMessage(
                TaskSyncError(TaskSyncError::Case::parentHasChildren).description());
            return;
        }
    } catch (const StoreError &) {
        m_runner.setErrorMessage(subtasksUnreadableForDelete);
        return;
    }
    if (task->isAssigned()) {
        m_runner.setErrorMessage(assignedDeleteRefused);
        return;
    }
    // A task on its way under this one is a subtask Google will hold: it
    // would refuse the delete, or the nesting would find no parent.
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    if (std::any_of(queue.cbegin(), queue.cend(),
                    [&](const auto &row) { return Lookups::isReparentUnder(*row, *task); })) {
        m_runner.setErrorMessage(TaskEditMessages::unsentSubtaskReparent);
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
    const bool messageNamesTask =
        TaskStopMessages::isMessageOf(m_runner.errorMessage(), *task, context);
    bool droppedStopped = false;
    try {
        context.saveOrUndo([&] {
            for (const auto &row : rows) {
                if (isStoppedCreateOfUnknownOutcome(*row) ||
                    (row->kind() == PendingTaskKind::move && row->requiresAttention())) {
                    // Stopped, it would hold its delete for ever once the
                    // task is no longer shown. It looks again instead, after
                    // the delete's time for undo: a copy found is adopted
                    // and the delete reaches it.
                    TaskStoppedRowChoices::reopenLookup(*row, now.addSecs(deleteUndoSeconds));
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
            m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
    }
    m_runner.start(signIn, context);
}

// Google has nothing of the task to delete: its refused create leaves with
// every row behind it, unsent, and so does the message that asked about it.
void TaskDeletes::dropTaskNeverMade(const std::shared_ptr<TaskRecord> &task, ModelContext &context)
{
    const bool messageNamesTask =
        TaskStopMessages::isMessageOf(m_runner.errorMessage(), *task, context);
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
        m_runner.setErrorMessage(TaskStopMessages::afterStoppedRowLeft(context));
}

bool TaskDeletes::cancelPendingDelete(const std::shared_ptr<TaskRecord> &task,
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

bool TaskDeletes::hasUnsettledDelete(const TaskRecord &task, ModelContext &context) const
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
