#include "platform/ManualClock.h"

#include <algorithm>
#include <tuple>

struct ManualClock::SleepAwaiter
{
    ManualClock *clock;
    QDateTime deadline;

    bool await_ready() const noexcept { return deadline <= clock->m_now; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        clock->m_sleepers.push_back({deadline, clock->m_nextOrder++, handle});
    }
    void await_resume() const noexcept {}
};

ManualClock::ManualClock(const QDateTime &start) : m_now(start.toUTC())
{}

ManualClock::~ManualClock()
{
    while (!m_sleepers.empty()) {
        const auto handle = m_sleepers.front().handle;
        m_sleepers.erase(m_sleepers.begin());
        handle.resume();
    }
}

QDateTime ManualClock::now() const
{
    return m_now;
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration)
{
    co_await SleepAwaiter{this, m_now.addMSecs(duration.count())};
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    setNow(m_now.addMSecs(duration.count()));
}

void ManualClock::setNow(const QDateTime &instant)
{
    const QDateTime target = instant.toUTC();
    while (wakeNextDueBy(target)) {
    }
    m_now = target;
}

std::optional<QDateTime> ManualClock::nextDeadline() const
{
    if (m_sleepers.empty())
        return std::nullopt;
    const auto earliest = std::min_element(
        m_sleepers.begin(), m_sleepers.end(),
        [](const Sleeper &a, const Sleeper &b) { return a.deadline < b.deadline; });
    return earliest->deadline;
}

// Time moves to the sleeper's own deadline before it wakes, so that a chain of
// sleeps inside one advance() sees the times it would see in real life.
bool ManualClock::wakeNextDueBy(const QDateTime &limit)
{
    auto earliest = std::min_element(
        m_sleepers.begin(), m_sleepers.end(), [](const Sleeper &a, const Sleeper &b) {
            return std::tie(a.deadline, a.order) < std::tie(b.deadline, b.order);
        });
    if (earliest == m_sleepers.end() || earliest->deadline > limit)
        return false;
    const Sleeper due = *earliest;
    m_sleepers.erase(earliest);
    m_now = std::max(m_now, due.deadline);
    due.handle.resume();
    return true;
}
