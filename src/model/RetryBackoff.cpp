#include "model/RetryBackoff.h"

#include <algorithm>

namespace {

constexpr qint64 firstDelaySeconds = 5;
constexpr qint64 longestDelaySeconds = 300;
// 5 × 2^6 = 320 already passes the ceiling; the shift never grows beyond it.
constexpr qint64 lastDoubling = 6;

} // namespace

std::chrono::seconds retryBackoffDelay(qint64 attemptCount)
{
    // Compared before subtracting, so that the smallest count cannot wrap.
    const qint64 doublings = attemptCount <= 1 ? 0 : std::min(attemptCount - 1, lastDoubling);
    return std::chrono::seconds(std::min(longestDelaySeconds, firstDelaySeconds << doublings));
}
