/*
 * Finds the text to show for queue rows stopped for the user, and tells whether a message on show
 * belongs to a given task.
 */
#include "sync/taskqueue/TaskStopMessages.h"

#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"

std::optional<QString>
TaskStopMessages::stoppedRowMessage(const QList<std::shared_ptr<PendingTaskMutation>> &rows,
                                    ModelContext &context)
{
    // The first stopped row decides, even if it yields no text; later ones are not consulted.
    for (const auto &row : rows) {
        if (!row->requiresAttention())
            continue;
        if (auto message = TaskQueueFailureRules::stopMessage(*row, context))
            return message;
        // Without a stop message, the task's own error goes before the row's last one, which also
        // serves when the task is gone.
        const auto task = recordWithKey<TaskRecord>(context, row->taskID());
        return task && task->pendingError() ? task->pendingError() : row->lastError();
    }
    return std::nullopt;
}

std::optional<QString> TaskStopMessages::stopMessageOf(const TaskRecord &task,
                                                       const ModelContext &context)
{
    for (const auto &row :
         fetchOrEmpty(context, TaskQueueLookups::pendingForTaskPredicate(task.remoteID()))) {
        if (auto message = TaskQueueFailureRules::stopMessage(*row, context))
            return message;
    }
    return std::nullopt;
}

bool TaskStopMessages::isMessageOf(const std::optional<QString> &message, const TaskRecord &task,
                                   const ModelContext &context)
{
    // An absent message belongs to no task, even one without an error.
    return message && (message == task.pendingError() || message == stopMessageOf(task, context));
}

std::optional<QString> TaskStopMessages::afterStoppedRowLeft(ModelContext &context)
{
    // Reads the queue anew, so the leaving row must be removed first or its message could return.
    // No stopped row gives no message.
    return stoppedRowMessage(fetchOrEmpty<PendingTaskMutation>(context), context);
}
