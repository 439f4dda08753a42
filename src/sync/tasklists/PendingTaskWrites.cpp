/*
 * Reads the whole queue and throws at the first row whose source or destination is the list; an
 * empty queue passes, and nothing is changed.
 */
#include "sync/tasklists/PendingTaskWrites.h"

#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "sync/tasks/TaskListManagementError.h"

void ensureNoPendingTaskWrites(const QString &listID, const ModelContext &context)
{
    const QList<std::shared_ptr<PendingTaskMutation>> rows = context.fetch<PendingTaskMutation>();
    for (const auto &row : rows) {
        if (row->taskListID() == listID || row->destinationTaskListID() == listID)
            throw TaskListManagementError(TaskListManagementError::Case::pendingWrites);
    }
}
