#include "sync/tasks/RefusedCreate.h"

#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"

bool isRefusedCreate(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create && row.requiresAttention() &&
           !row.repeatCreateAttempted() && row.lastError() != createOutcomeUnknownReason;
}

bool isStoppedCreateOfUnknownOutcome(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create && row.requiresAttention() &&
           (row.repeatCreateAttempted() || row.lastError() == createOutcomeUnknownReason);
}
