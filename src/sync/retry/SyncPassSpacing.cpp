/*
 * Stateless arithmetic on the caller's failure count and times: countedFailure() yields the count
 * that delay() takes, and backOffUntil() turns such a delay into a time.
 */
#include "sync/retry/SyncPassSpacing.h"

#include <algorithm>

namespace {

constexpr std::chrono::seconds longestDelay(300);
constexpr qint64 recentPassSeconds = 2;

} // namespace

std::chrono::milliseconds SyncPassSpacing::delay(std::chrono::seconds usual,
                                                 int consecutiveFailureCount)
{
    // Keeps the shift within 0 to 5; shifting by a negative count would be undefined.
    const int doublings = std::clamp(consecutiveFailureCount, 0, maxFailureCount);
    // With a usual 60 s, two failures give 240 s and three give 300 s, not 480 s.
    return std::min(longestDelay, usual * (1 << doublings));
}

std::optional<QDateTime> SyncPassSpacing::backOffUntil(std::chrono::milliseconds delay,
                                                       std::chrono::seconds usual,
                                                       const QDateTime &now)
{
    if (delay <= usual)
        return std::nullopt;
    return now.addMSecs(delay.count());
}

int SyncPassSpacing::countedFailure(int consecutiveFailureCount)
{
    return std::min(consecutiveFailureCount + 1, maxFailureCount);
}

bool SyncPassSpacing::endedJustNow(const QDateTime &passEnd, const QDateTime &now)
{
    // A pass that ended exactly 2 s ago no longer counts.
    return passEnd > now.addSecs(-recentPassSeconds) && passEnd <= now;
}
