#pragma once

#include "fakegoogle/FakeFault.h"

#include <QList>
#include <QString>

#include <optional>

// The faults a test has installed, each for one route and a range of that
// route's hits counted from the moment the fault was installed.
class FakeFaultPlan
{
public:
    // `route` is a route name such as "tasks.tasks.insert", or "*" for every route.
    // The fault applies to hits firstHit .. firstHit + hitCount - 1 (1-based);
    // hitCount 0 means every hit from firstHit on.
    void add(const QString &route, const FakeFault &fault, int firstHit, int hitCount);
    void clear();

    // Counts one hit of `route` on every matching rule and returns the fault of
    // the first rule whose range covers it.
    std::optional<FakeFault> take(const QString &route);

private:
    struct Rule
    {
        QString route;
        FakeFault fault;
        int firstHit;
        int hitCount;
        int seen = 0;
    };
    QList<Rule> m_rules;
};
