/*
 * Sorts stopped creates into two groups that never overlap: the refused test yields to the
 * unknown-outcome test, so a row matching both counts as unknown.
 */
#include "sync/tasks/RefusedCreate.h"

#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"

bool isRefusedCreate(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create && row.requiresAttention() &&
           !isStoppedCreateOfUnknownOutcome(row);
}

bool isStoppedCreateOfUnknownOutcome(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create &&
           PendingTaskStop::isOutcomeUntold(row.stopReason());
}
