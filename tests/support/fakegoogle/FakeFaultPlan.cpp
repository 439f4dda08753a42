/*
 * Keeps the installed fault rules and picks, for each hit of a route, the one to apply.
 */
#include "fakegoogle/FakeFaultPlan.h"

using namespace Qt::Literals::StringLiterals;

void FakeFaultPlan::add(const QString &route, const FakeFault &fault, int firstHit, int hitCount)
{
    m_rules.append(Rule{route, fault, qMax(1, firstHit), qMax(0, hitCount)});
}

void FakeFaultPlan::clear()
{
    m_rules.clear();
}

std::optional<FakeFault> FakeFaultPlan::take(const QString &route)
{
    std::optional<FakeFault> chosen;
    for (Rule &rule : m_rules) {
        if (rule.route != route && rule.route != "*"_L1)
            continue;
        // Counts even when an earlier rule was chosen. With firstHit 2 and hitCount 2, hits 2 and
        // 3 are covered.
        const int hit = ++rule.seen;
        const bool covered =
            hit >= rule.firstHit && (rule.hitCount == 0 || hit < rule.firstHit + rule.hitCount);
        if (covered && !chosen)
            chosen = rule.fault;
    }
    return chosen;
}
