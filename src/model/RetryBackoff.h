#pragma once

#include <QtGlobal>

#include <chrono>

// The wait before the next attempt of a queued write that failed transiently:
// min(300, 5 × 2^(attempts − 1)) seconds, so 5, 10, 20, 40, 80, 160, then 300
// for ever. Any attempt count is accepted: below 1 counts as 1, and no count
// is large enough to overflow.
std::chrono::seconds retryBackoffDelay(qint64 attemptCount);
