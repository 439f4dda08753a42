#pragma once

#include "platform/Clock.h"

#include <coroutine>
#include <optional>
#include <vector>

// A clock for tests: time stands still until the test sets or advances it.
// Sleepers wake, in deadline order, when time passes their deadline.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start);
    // Wakes every remaining sleeper so that no coroutine is left suspended;
    // their owners must already be stopped or gone.
    ~ManualClock() override;

    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    // Moves time forward, waking each sleeper at its own deadline on the way.
    void advance(std::chrono::milliseconds duration);
    void setNow(const QDateTime &instant);

    int sleeperCount() const { return int(m_sleepers.size()); }
    std::optional<QDateTime> nextDeadline() const;

private:
    struct Sleeper
    {
        QDateTime deadline;
        quint64 order;
        std::coroutine_handle<> handle;
    };
    struct SleepAwaiter;

    bool wakeNextDueBy(const QDateTime &limit);

    QDateTime m_now;
    std::vector<Sleeper> m_sleepers;
    quint64 m_nextOrder = 0;
};
