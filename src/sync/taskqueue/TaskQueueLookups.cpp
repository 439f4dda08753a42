/*
 * Answers yes-or-no questions about one pending row against a task, builds fetch descriptors for
 * rows and tasks, and sorts failures into lasting and passing ones. Nothing here changes a row or
 * a task, and no state is kept between calls: whatever is being sent comes in as `inFlight`. The
 * row tests share the small helpers at the top, so what counts as a task's own row or a live
 * subtask is decided once. The failure rules fetch a task's rows through one of these descriptors
 * and ask here whether a refusal is permanent before they stop or drop a row.
 */
#include "sync/taskqueue/TaskQueueLookups.h"

#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/UuidText.h"
#include "sync/tasks/TaskSyncError.h"

#include <algorithm>

namespace TaskQueueLookups {

namespace {

bool isRowOf(const PendingTaskMutation &row, const TaskRecord &task)
{
    return row.taskID() == task.remoteID();
}

// With no value in `inFlight` this is false, so while the sender is idle the tests that exclude
// the row being sent exclude nothing.
bool isInFlight(const PendingTaskMutation &row, const std::optional<QUuid> &inFlight)
{
    return inFlight && *inFlight == row.id();
}

// Either deletion mark rules a candidate out. An absent `parentID` matches tasks without a parent,
// that is, the list's top level.
bool isLiveSubtask(const TaskRecord &candidate, const QString &taskListID,
                   const std::optional<QString> &parentID)
{
    return candidate.taskListID() == taskListID && candidate.parentTaskID() == parentID &&
           !candidate.isDeleted() && !candidate.localDeletedAt();
}

} // namespace

bool isUnsettledRepeatCreate(const PendingTaskMutation &row, const TaskRecord &task,
                             const std::optional<QUuid> &inFlight)
{
    return isRowOf(row, task) && row.kind() == PendingTaskKind::create &&
           row.repeatCreateAttempted() && !isInFlight(row, inFlight);
}

bool blocksReorder(const PendingTaskMutation &row, const TaskRecord &task)
{
    // A row with list A and destination B blocks reorders in both lists, since it changes the
    // siblings of each.
    const bool concernsList =
        row.taskListID() == task.taskListID() || row.destinationTaskListID() == task.taskListID();
    return concernsList && !(row.kind() == PendingTaskKind::reorder && isRowOf(row, task));
}

bool isMoveOrDeleteOfTaskOrParent(const PendingTaskMutation &row, const TaskRecord &task,
                                  const std::optional<QString> &newParentID)
{
    const bool concerns = isRowOf(row, task) || row.taskID() == newParentID;
    return concerns &&
           (row.kind() == PendingTaskKind::move || row.kind() == PendingTaskKind::remove);
}

bool isQueuedReparent(const PendingTaskMutation &row, const TaskRecord &task)
{
    return isRowOf(row, task) && row.kind() == PendingTaskKind::reparent;
}

// A reparent that takes a task out to the top level carries no parent and does not match.
bool isReparentUnder(const PendingTaskMutation &row, const TaskRecord &task)
{
    return row.kind() == PendingTaskKind::reparent && row.parentTaskID() == task.remoteID();
}

bool isQueuedCreate(const PendingTaskMutation &row, const TaskRecord &task,
                    const std::optional<QUuid> &inFlight)
{
    return isRowOf(row, task) && row.kind() == PendingTaskKind::create &&
           !isInFlight(row, inFlight);
}

bool isQueuedDelete(const PendingTaskMutation &row, const TaskRecord &task,
                    const std::optional<QUuid> &inFlight)
{
    return isRowOf(row, task) && row.kind() == PendingTaskKind::remove &&
           !isInFlight(row, inFlight);
}

// Overlaps with isQueuedDelete: a delete tried once and now waiting satisfies both, one never
// tried only that one, and one being sent only this one.
bool isUnsettledDelete(const PendingTaskMutation &row, const TaskRecord &task,
                       const std::optional<QUuid> &inFlight)
{
    return isRowOf(row, task) && row.kind() == PendingTaskKind::remove &&
           (isInFlight(row, inFlight) || row.attemptCount() > 0);
}

bool isQueuedCreateOfChild(const PendingTaskMutation &row, const TaskRecord &task)
{
    return row.kind() == PendingTaskKind::create && row.parentTaskID() == task.remoteID();
}

FetchDescriptor<TaskRecord> openSubtasksPredicate(const QString &taskListID,
                                                  const std::optional<QString> &parentID)
{
    FetchDescriptor<TaskRecord> descriptor;
    // Captured by value, because the predicate runs after this function and its reference
    // parameters are gone.
    descriptor.predicate = [taskListID, parentID](const TaskRecord &candidate) {
        return isLiveSubtask(candidate, taskListID, parentID) &&
               candidate.status() != TaskRecord::statusCompleted;
    };
    // One match is enough to tell that a subtask exists; the result is neither a count nor the
    // full set.
    descriptor.limit = 1;
    return descriptor;
}

FetchDescriptor<TaskRecord> liveSubtasksPredicate(const QString &taskListID,
                                                  const std::optional<QString> &parentID)
{
    FetchDescriptor<TaskRecord> descriptor;
    descriptor.predicate = [taskListID, parentID](const TaskRecord &candidate) {
        return isLiveSubtask(candidate, taskListID, parentID);
    };
    descriptor.limit = 1;
    return descriptor;
}

FetchDescriptor<TaskRecord> subtasksPredicate(const QString &taskListID, const QString &parentID)
{
    FetchDescriptor<TaskRecord> descriptor;
    descriptor.predicate = [taskListID, parentID](const TaskRecord &candidate) {
        return candidate.taskListID() == taskListID && candidate.parentTaskID() == parentID;
    };
    return descriptor;
}

// Has no limit: the failure rules look through the task's rows for a delete, and remove them all
// when the task was never made.
FetchDescriptor<PendingTaskMutation> pendingForTaskPredicate(const std::optional<QString> &taskID)
{
    FetchDescriptor<PendingTaskMutation> descriptor;
    descriptor.predicate = [taskID](const PendingTaskMutation &row) {
        return row.taskID() == taskID;
    };
    return descriptor;
}

FetchDescriptor<TaskRecord> repeatCandidatePredicate()
{
    FetchDescriptor<TaskRecord> descriptor;
    descriptor.predicate = [](const TaskRecord &task) {
        return task.repeatRuleJSON() && !task.repeatAdvancedTo();
    };
    return descriptor;
}

// Must stay a strict comparison: with <=, equal times would break the ordering std::stable_sort
// requires.
bool queuedBefore(const PendingTaskMutation &a, const PendingTaskMutation &b)
{
    return a.createdAt() < b.createdAt();
}

void sortQueued(QList<std::shared_ptr<PendingTaskMutation>> &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return queuedBefore(*a, *b); });
}

// The same series and day key give the same text, so an occurrence's identifier can be worked out
// again without being stored.
QString repeatOccurrenceID(const QUuid &seriesID, const QString &dayKey)
{
    return repeatPrefix + uuidText(seriesID) + u'-' + dayKey;
}

bool isPermanentTaskSyncError(const std::exception_ptr &failure)
{
    // Rethrowing is how the type held by the pointer is reached; `failure` must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const TaskSyncError &error) {
        switch (error.errorCase()) {
        case TaskSyncError::Case::http: {
            // A rate limit passes with time, whatever status carries it.
            if (error.isRateLimited())
                return false;
            // A 403 without a rate limit gives true, a rate-limited 403 has already returned
            // false, and a 500 is not listed and gives false.
            static constexpr int permanent[] = {400, 403, 404, 409, 410, 422};
            return std::find(std::begin(permanent), std::end(permanent), error.httpStatus()) !=
                   std::end(permanent);
        }
        case TaskSyncError::Case::moveUnavailable:
        case TaskSyncError::Case::moveHierarchy:
        case TaskSyncError::Case::listDeleted:
            return true;
        // Refusals over open children, children or assigned tasks land here as not permanent; the
        // failure rules match those cases by themselves.
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

} // namespace TaskQueueLookups
