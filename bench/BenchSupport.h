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

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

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

// Under `valgrind --tool=callgrind --collect-atstart=no` only the timed work
// is counted, so that instruction counts can stand in for times on a busy
// machine; outside valgrind the toggles cost a few instructions.
inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    CALLGRIND_TOGGLE_COLLECT;
    timer.start();
    work();
    const qint64 elapsed = timer.nsecsElapsed();
    CALLGRIND_TOGGLE_COLLECT;
    return double(elapsed) / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// One "name: value unit" line. Under callgrind it also dumps what was counted
// since the previous figure, under the figure's name.
inline void print(const char *name, double value, const char *unit, int decimals = 3)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    std::fflush(stdout);
    CALLGRIND_DUMP_STATS_AT(name);
}
