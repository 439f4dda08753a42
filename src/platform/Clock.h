#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>

// The one source of the current time and of waiting. Everything that reads the
// time or waits takes a Clock, so that tests can drive time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current wall-clock instant, in UTC.
    virtual QDateTime now() const = 0;

    // Resumes the caller once `duration` has passed. Callers re-check their
    // owner and generation after it returns, since anything may have happened.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
};
