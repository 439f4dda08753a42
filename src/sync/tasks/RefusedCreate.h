#pragma once

class PendingTaskMutation;

// Whether `row` is a create that Google refused for good and that now waits
// for the user: Google made nothing of it, for a copy that an earlier send
// left would have been found before the refused one went out. A repeat
// occurrence stopped by its guard is no such create: its earlier send may
// have made it.
bool isRefusedCreate(const PendingTaskMutation &row);
