#pragma once

#include "sync/tasks/RemoteTask.h"

#include <QList>

class ModelContext;
class PendingTaskMutation;

// Keeps on the row of a move whose answer was lost the copy that a read of
// its destination told apart by the task's values. Another device may edit
// the copy before the move's own lookup reads it, and then no read can tell
// it again: what a read proved once, even in a pull that failed later on,
// stays proved.
class MovedCopyProof
{
public:
    // Notes the copy of each such move into the list `listed` was read from.
    // A store that cannot be written keeps the note for its next save.
    static void keepFoundIn(const QList<RemoteTask> &listed, ModelContext &context);

    // A failed attempt counts on its row, and a send cut off in flight waits
    // out its time instead: either may have reached Google. A move with
    // neither never went out, so Google has the task where it was and a like
    // task in the destination is another's. A move in flight has neither yet:
    // its answer, or the retry that finds its copy, takes the place of a copy
    // cached meanwhile.
    static bool mayHaveLeftACopy(const PendingTaskMutation &move);
};
