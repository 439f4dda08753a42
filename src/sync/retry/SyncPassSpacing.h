#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// How a sync side spaces its passes, one rule for tasks and calendars: the
// usual interval after a pass that succeeded or could not reach Google,
// doubling with each failure Google answered up to five minutes; and which
// pass ended so recently that another one asked for now is skipped.
class SyncPassSpacing
{
public:
    static constexpr int maxFailureCount = 5;

    // min(300 s, `usual` × 2^failures), the failures taken as 0 to maxFailureCount.
    static std::chrono::milliseconds delay(std::chrono::seconds usual, int consecutiveFailureCount);
    // When the pass after a wait of `delay` starts, if the wait is longer
    // than `usual`: the back-off the window shows. None otherwise.
    static std::optional<QDateTime> backOffUntil(std::chrono::milliseconds delay,
                                                 std::chrono::seconds usual, const QDateTime &now);
    // The count after one failure more, at most maxFailureCount.
    static int countedFailure(int consecutiveFailureCount);
    // Whether a pass that ended at `passEnd` ended less than 2 s before
    // `now`. One that ended "later" than now did so before the clock was put
    // back, and is no reason to skip a pass.
    static bool endedJustNow(const QDateTime &passEnd, const QDateTime &now);
};
