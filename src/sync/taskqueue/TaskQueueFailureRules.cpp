#include "sync/taskqueue/TaskQueueFailureRules.h"

#include "model/DisplayTitle.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/ShownText.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/FailureDescription.h"
#include "platform/WriteFailureClass.h"
#include "sync/account/GoogleSignInError.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/RefusedCreate.h"
#include "sync/tasks/TaskSyncError.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isHierarchyKind(const QString &kind)
{
    return kind == PendingTaskKind::move || kind == PendingTaskKind::reparent ||
           kind == PendingTaskKind::reorder;
}

std::optional<TaskSyncError::Case> taskSyncCaseOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TaskSyncError &error) {
        return error.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

bool isSampleModeError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleSignInError &error) {
        return error.errorCase() == GoogleSignInError::Case::sampleMode;
    } catch (...) {
        return false;
    }
}

int httpStatusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TaskSyncError &error) {
        return error.httpStatus();
    } catch (...) {
        return 0;
    }
}

bool isReorderSibling(const TaskRecord &candidate, const TaskRecord &task)
{
    return candidate.taskListID() == task.taskListID() &&
           candidate.parentTaskID() == task.parentTaskID() && !candidate.localDeletedAt() &&
           candidate.status() != TaskRecord::statusCompleted &&
           candidate.remoteID() != task.remoteID();
}

} // namespace

TaskQueueFailureRules::TaskQueueFailureRules(Settings &settings) : m_settings(settings)
{}

std::optional<TaskQueueFailureRules::Outcome>
TaskQueueFailureRules::apply(const std::exception_ptr &failure,
                             const std::shared_ptr<PendingTaskMutation> &rowPointer,
                             ModelContext &context) const
{
    if (isSampleModeError(failure))
        return applySampleMode(rowPointer, context);
    PendingTaskMutation &row = *rowPointer;
    const QString kind = row.kind();
    const QString description = describeFailure(failure);
    const std::optional<TaskSyncError::Case> errorCase = taskSyncCaseOf(failure);
    const auto task = recordWithKey<TaskRecord>(context, row.taskID());
    Outcome outcome;

    if (kind == PendingTaskKind::patch && errorCase == TaskSyncError::Case::parentHasOpenChildren) {
        // Only the completion is dropped; the row's other fields still go out.
        row.setStatus(std::nullopt);
        if (!row.title() && !row.notes() && !row.dueDateKey() && !row.clearDueDate())
            context.remove(rowPointer);
        if (task) {
            task->setStatus(TaskRecord::statusNeedsAction);
            task->setPendingError(description);
            outcome.tasksToReconsider.append(task);
        }
        outcome.errorMessage = description;
        return outcome;
    }
    if (kind == PendingTaskKind::remove && (errorCase == TaskSyncError::Case::parentHasChildren ||
                                            errorCase == TaskSyncError::Case::assignedTask)) {
        context.remove(rowPointer);
        if (task) {
            task->setLocalDeletedAt(std::nullopt);
            task->setDeleted(false);
            task->setPendingError(description);
            if (errorCase == TaskSyncError::Case::assignedTask) {
                task->setAssigned(true);
                task->setOrganizationMetadataSynced(false);
            }
            removeDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
            outcome.tasksToReconsider.append(task);
        }
        outcome.errorMessage = description;
        return outcome;
    }
    if (isHierarchyKind(kind) && errorCase == TaskSyncError::Case::moveUnavailable) {
        if (task && isDeleteQueued(*task, context))
            return dropMootOnceDeleted(rowPointer, context);
        row.setStopReason(PendingTaskStop::hierarchyUnavailable);
        row.setLastError(description);
        if (task)
            task->setPendingError(description);
        outcome.errorMessage = description;
        return outcome;
    }
    const bool permanent = TaskQueueLookups::isPermanentTaskSyncError(failure);
    if (kind == PendingTaskKind::create && permanent && task && isDeleteQueued(*task, context))
        return dropDeletedTaskNeverMade(task, context);
    // A create names no task yet, only its list: Google answers 404 when the
    // list is gone. A subtask's create finds that out from its parent.
    const bool listGone = (!row.parentTaskID() && errorCase == TaskSyncError::Case::http &&
                           httpStatusOf(failure) == 404) ||
                          errorCase == TaskSyncError::Case::listDeleted;
    if (kind == PendingTaskKind::create && listGone)
        return stopCreateIntoDeletedList(rowPointer, task, context);
    if (kind == PendingTaskKind::create && row.parentTaskID() && permanent) {
        // The subtask stays queued with what the user typed, waiting for them.
        row.setStopReason(PendingTaskStop::parentRefused);
        row.setLastError(description);
        if (task)
            task->setPendingError(subtaskCreateRefused);
        outcome.errorMessage = subtaskCreateRefused;
        return outcome;
    }
    if (isHierarchyKind(kind) && permanent) {
        context.remove(rowPointer);
        if (task) {
            task->setPendingError(kind == PendingTaskKind::reorder    ? reorderRefused
                                  : kind == PendingTaskKind::reparent ? reparentRefused
                                                                      : moveRefused);
        }
        return outcome;
    }
    // An edit of a task Google no longer has, its list deleted there, meets
    // the same 404 however often it is sent, and would hold back the queue.
    const bool taskGone = kind == PendingTaskKind::patch &&
                          errorCase == TaskSyncError::Case::http && httpStatusOf(failure) == 404;
    // So does a create that Google refuses (403 without a rate limit, 409,
    // 410): retried, it would go first on every pass, and no other task's
    // change would ever leave.
    const bool createRefused = kind == PendingTaskKind::create && permanent;
    if (taskGone || createRefused ||
        classifyWriteFailure(failure) == WriteFailureClass::refusedForGood)
        return settleRefusedForGood(rowPointer, task, description, context);
    return std::nullopt;
}

bool TaskQueueFailureRules::isDeleteQueued(const TaskRecord &task, const ModelContext &context)
{
    const auto rows =
        fetchOrEmpty(context, TaskQueueLookups::pendingForTaskPredicate(task.remoteID()));
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const auto &row) { return row->kind() == PendingTaskKind::remove; });
}

// A refused create made nothing, and a copy that an earlier attempt made
// would have been found before this one went out (on a 404, it went with its
// list or parent). When the user deletes the task, before the refusal or
// after it, there is nothing to send and nothing to keep; left queued, the
// stopped create would ask about a task the window no longer shows.
TaskQueueFailureRules::Outcome
TaskQueueFailureRules::dropDeletedTaskNeverMade(const std::shared_ptr<TaskRecord> &task,
                                                ModelContext &context) const
{
    for (const auto &row :
         fetchOrEmpty(context, TaskQueueLookups::pendingForTaskPredicate(task->remoteID())))
        context.remove(row);
    removeDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
    context.remove(task);
    Outcome outcome;
    outcome.errorMessage = std::optional<QString>();
    return outcome;
}

// The user deleted the task after this change was queued: stopped, it would
// wait for an answer about a task the window no longer shows, and hold the
// delete behind it for ever. It is dropped; the delete reaches the task
// under the same identifier.
TaskQueueFailureRules::Outcome
TaskQueueFailureRules::dropMootOnceDeleted(const std::shared_ptr<PendingTaskMutation> &row,
                                           ModelContext &context)
{
    context.remove(row);
    Outcome outcome;
    outcome.errorMessage = std::optional<QString>();
    return outcome;
}

bool TaskQueueFailureRules::isCreateIntoDeletedList(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create &&
           row.stopReason() == PendingTaskStop::listDeleted;
}

TaskQueueFailureRules::Outcome TaskQueueFailureRules::stopCreateIntoDeletedList(
    const std::shared_ptr<PendingTaskMutation> &rowPointer, const std::shared_ptr<TaskRecord> &task,
    ModelContext &context)
{
    PendingTaskMutation &row = *rowPointer;
    row.setStopReason(PendingTaskStop::listDeleted);
    row.setLastError(listDeletedReason);
    const QString message = *stopMessage(row, context);
    if (task)
        task->setPendingError(message);
    Outcome outcome;
    outcome.errorMessage = message;
    return outcome;
}

TaskQueueFailureRules::Outcome
TaskQueueFailureRules::stopSendOfUnknownOutcome(const std::shared_ptr<PendingTaskMutation> &row,
                                                ModelContext &context)
{
    const auto task = recordWithKey<TaskRecord>(context, row->taskID());
    row->setStopReason(PendingTaskStop::outcomeUnknown);
    // The last failure said only that the read could not tell.
    if (row->kind() != PendingTaskKind::move)
        row->setLastError(createOutcomeUnknownReason);
    const QString message = *stopMessage(*row, context);
    if (task)
        task->setPendingError(message);
    Outcome outcome;
    outcome.errorMessage = message;
    return outcome;
}

// Sent again, the same request meets the same refusal: retrying it would
// only hold the queue's message for ever. A delete is given up and the task
// comes back; a create or an edit stops, named, until the user discards it
// or asks for a retry, and the rows of other tasks go on.
TaskQueueFailureRules::Outcome
TaskQueueFailureRules::settleRefusedForGood(const std::shared_ptr<PendingTaskMutation> &rowPointer,
                                            const std::shared_ptr<TaskRecord> &task,
                                            const QString &description, ModelContext &context) const
{
    PendingTaskMutation &row = *rowPointer;
    const QString title = task ? task->title() : row.title().value_or(QString());
    Outcome outcome;
    if (row.kind() == PendingTaskKind::remove) {
        context.remove(rowPointer);
        const QString message =
            withDetail(deleteRefusedForGood.arg(ShownText::quotedTitle(title)), description);
        if (task) {
            task->setLocalDeletedAt(std::nullopt);
            task->setDeleted(false);
            task->setPendingError(message);
            removeDeletedGoogleTaskKey(m_settings, task->remoteID(), task->taskListID());
            outcome.tasksToReconsider.append(task);
        }
        outcome.errorMessage = message;
        return outcome;
    }
    if (task && isDeleteQueued(*task, context))
        return dropMootOnceDeleted(rowPointer, context);
    row.setStopReason(PendingTaskStop::refused);
    row.setLastError(description);
    const QString message = *stopMessage(row, context);
    if (task)
        task->setPendingError(message);
    outcome.errorMessage = message;
    return outcome;
}

std::optional<QString> TaskQueueFailureRules::stopMessage(const PendingTaskMutation &row,
                                                          const ModelContext &context)
{
    const std::optional<QString> reason = row.stopReason();
    const auto task = recordWithKey<TaskRecord>(context, row.taskID());
    const QString title =
        ShownText::quotedTitle(task ? task->title() : row.title().value_or(QString()));
    // Google's status and words are for a report: they wait behind the detail.
    const QString detail = row.lastError().value_or(QString());
    if (reason == PendingTaskStop::listDeleted) {
        const auto list = recordWithKey<TaskListRecord>(context, row.taskListID());
        const QString listTitle = ShownText::quotedTitle(list ? list->title() : row.taskListID());
        return withDetail(createListDeleted.arg(listTitle, title), detail);
    }
    if (reason == PendingTaskStop::refused)
        return withDetail(writeRefusedForGood.arg(title), detail);
    if (reason == PendingTaskStop::outcomeUnknown)
        return (row.kind() == PendingTaskKind::move ? moveOutcomeUnknown : createOutcomeUnknown)
            .arg(title);
    return std::nullopt;
}

TaskQueueFailureRules::Outcome
TaskQueueFailureRules::applySampleMode(const std::shared_ptr<PendingTaskMutation> &rowPointer,
                                       ModelContext &context)
{
    const PendingTaskMutation &row = *rowPointer;
    const auto task = recordWithKey<TaskRecord>(context, row.taskID());
    if (task && row.kind() == PendingTaskKind::move && row.destinationTaskListID())
        task->setTaskListID(*row.destinationTaskListID());
    if (task && row.kind() == PendingTaskKind::reorder)
        reorderLocally(*task, row, task, context);
    if (task && row.kind() == PendingTaskKind::reparent)
        task->setParentTaskID(row.parentTaskID());
    // A create, patch or delete is already in the cache.
    context.remove(rowPointer);
    return Outcome{std::optional<std::optional<QString>>(std::nullopt), {}};
}

// Puts the task after its previous sibling and numbers the siblings anew, as
// Google's positions would.
void TaskQueueFailureRules::reorderLocally(TaskRecord &task, const PendingTaskMutation &row,
                                           const std::shared_ptr<TaskRecord> &taskPointer,
                                           ModelContext &context)
{
    QList<std::shared_ptr<TaskRecord>> siblings = fetchOrEmpty<TaskRecord>(context);
    siblings.removeIf([&](const auto &other) { return !isReorderSibling(*other, task); });
    std::stable_sort(siblings.begin(), siblings.end(), [](const auto &a, const auto &b) {
        return TaskRecord::orderedBefore(*a, *b);
    });
    const auto previous =
        std::find_if(siblings.cbegin(), siblings.cend(), [&](const auto &sibling) {
            return row.previousSiblingTaskID() == sibling->remoteID();
        });
    const qsizetype index = previous == siblings.cend() ? 0 : previous - siblings.cbegin() + 1;
    siblings.insert(index, taskPointer);
    for (qsizetype i = 0; i < siblings.size(); ++i)
        siblings[i]->setRemotePosition(u"%1"_s.arg(i, 20, 10, QChar(u'0')));
}
