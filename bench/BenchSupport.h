#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

// What every benchmark needs around the code it measures.

// Stops the benchmark, naming `what` went wrong, unless `condition` holds: a
// figure measured over a setup that failed would be meaningless.
inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
        std::exit(1);
    }
}

// Runs the event loop until `task` has finished, and gives its value.
template<typename T> T finish(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    [](QCoro::Task<T> inner, std::optional<T> *out, bool *doneFlag) -> QCoro::Task<> {
        *out = co_await inner;
        *doneFlag = true;
    }(std::move(task), &result, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

inline void finish(QCoro::Task<> task)
{
    finish([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// One "name: value unit" line.
inline void print(const char *name, double value, const char *unit, int decimals = 3)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
}
