#pragma once

#include "model/FetchDescriptor.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

class PendingTaskMutation;
class TaskRecord;

// The read-only questions the task queue asks of its pending rows and of the
// cached tasks before an edit: which row to change instead of adding one,
// which queued change blocks an edit, and whether a task has live subtasks.
//
// `inFlight` is the id of the row the sender is working on; no value when idle.
// Absent optional identifiers equal only absent ones.
namespace TaskQueueLookups {

inline const QString repeatPrefix = QStringLiteral("local-repeat-");

// A repeat occurrence's create that was attempted and now waits for its next
// attempt: editing the task must wait until its outcome is known.
bool isUnsettledRepeatCreate(const PendingTaskMutation &row, const TaskRecord &task,
                             const std::optional<QUuid> &inFlight);
// Any row concerning the task's list, except the task's own reorders.
bool blocksReorder(const PendingTaskMutation &row, const TaskRecord &task);
// A queued move or delete of the task or of its new parent.
bool isMoveOrDeleteOfTaskOrParent(const PendingTaskMutation &row, const TaskRecord &task,
                                  const std::optional<QString> &newParentID);
bool isQueuedReparent(const PendingTaskMutation &row, const TaskRecord &task);
// A queued reparent that puts another task under `task`.
bool isReparentUnder(const PendingTaskMutation &row, const TaskRecord &task);
bool isQueuedCreate(const PendingTaskMutation &row, const TaskRecord &task,
                    const std::optional<QUuid> &inFlight);
bool isQueuedDelete(const PendingTaskMutation &row, const TaskRecord &task,
                    const std::optional<QUuid> &inFlight);
// A delete of the task being sent, or tried before without a known answer.
bool isUnsettledDelete(const PendingTaskMutation &row, const TaskRecord &task,
                       const std::optional<QUuid> &inFlight);
// A queued create of a subtask of the task.
bool isQueuedCreateOfChild(const PendingTaskMutation &row, const TaskRecord &task);

// Live, open subtasks of `parentID` in the list.
FetchDescriptor<TaskRecord> openSubtasksPredicate(const QString &taskListID,
                                                  const std::optional<QString> &parentID);
// Live subtasks, completed ones included.
FetchDescriptor<TaskRecord> liveSubtasksPredicate(const QString &taskListID,
                                                  const std::optional<QString> &parentID);
// Every subtask of `parentID` in the list, deleted ones included.
FetchDescriptor<TaskRecord> subtasksPredicate(const QString &taskListID, const QString &parentID);
FetchDescriptor<PendingTaskMutation> pendingForTaskPredicate(const std::optional<QString> &taskID);
// Tasks with a repeat rule that were not advanced yet.
FetchDescriptor<TaskRecord> repeatCandidatePredicate();

// Earlier creation first; rows of equal time keep their order under a stable sort.
bool queuedBefore(const PendingTaskMutation &a, const PendingTaskMutation &b);
void sortQueued(QList<std::shared_ptr<PendingTaskMutation>> &rows);

// "local-repeat-", the series UUID in upper case, "-" and the day key.
QString repeatOccurrenceID(const QUuid &seriesID, const QString &dayKey);

// A refusal or status of Google Tasks that no retry will change: HTTP 400,
// 403, 404, 409, 410 or 422, moveUnavailable and moveHierarchy. A 403 whose
// reason is a rate limit is not one: it passes with time.
bool isPermanentTaskSyncError(const std::exception_ptr &failure);

} // namespace TaskQueueLookups
