/*
 * Matches moves that may have left a copy, and have none noted yet, against the tasks of one list
 * by way of MovedTaskFinder, and notes the ID found on the move's row. The context is saved once,
 * after all the moves, and only when something was noted.
 */
#include "sync/tasks/MovedCopyProof.h"

#include "model/FetchOrEmpty.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/tasks/MovedTaskFinder.h"

void MovedCopyProof::keepFoundIn(const QList<RemoteTask> &listed, ModelContext &context)
{
    if (listed.isEmpty())
        return;
    // The first task names the list for the whole listing, so the caller must not mix tasks of
    // several lists.
    const QString listID = listed.first().taskListID;
    // Kept whole beside the filtered moves, because the finder also looks through the task's other
    // rows.
    const auto queue = fetchOrEmpty<PendingTaskMutation>(context);
    QList<std::shared_ptr<PendingTaskMutation>> moves = queue;
    moves.removeIf([&](const auto &row) {
        return row->foundCopyRemoteID() || row->destinationTaskListID() != listID ||
               !mayHaveLeftACopy(*row);
    });
    if (moves.isEmpty())
        return;
    bool found = false;
    for (const auto &move : std::as_const(moves)) {
        const auto task = recordWithKey<TaskRecord>(context, move->taskID());
        const auto copy =
            task ? MovedTaskFinder(*task, *move, queue, context).findIn(listed) : std::nullopt;
        if (copy) {
            move->setFoundCopyRemoteID(copy->id);
            found = true;
        }
    }
    if (!found)
        return;
    try {
        context.save();
    } catch (const StoreError &) {
        // The note stays in the context, and the next save keeps it.
    }
}

bool MovedCopyProof::mayHaveLeftACopy(const PendingTaskMutation &move)
{
    return move.kind() == PendingTaskKind::move && (move.attemptCount() > 0 || move.notBefore());
}
