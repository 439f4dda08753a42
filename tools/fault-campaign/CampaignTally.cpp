#include "fault-campaign/CampaignTally.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int total(const QMap<QString, int> &byKind)
{
    int sum = 0;
    for (const int count : byKind)
        sum += count;
    return sum;
}

} // namespace

void CampaignTally::add(const CampaignRun::Result &result)
{
    ++m_runs;
    m_steps += result.steps;
    m_requests += result.requests;
    m_faults += result.faults;
    m_crashes += result.crashes;
    const CampaignVerdict &verdict = result.verdict;
    m_duplicates += verdict.duplicates;
    m_lost += verdict.lost;
    m_cacheMismatches += verdict.cacheMismatches;
    m_seriesBroken += verdict.seriesBroken;
    for (auto it = verdict.leftAttention.cbegin(); it != verdict.leftAttention.cend(); ++it)
        m_leftAttention[it.key()] += it.value();
    for (auto it = verdict.leftUncertain.cbegin(); it != verdict.leftUncertain.cend(); ++it)
        m_leftUncertain[it.key()] += it.value();
    if (!verdict.passed())
        m_failures.append({result.seed, verdict.firstBroken});
}

void CampaignTally::addKill(const std::optional<QString> &moment)
{
    m_killMode = true;
    if (moment)
        ++m_killed[*moment];
    else
        ++m_notKilled;
}

QString CampaignTally::breakdown(const QMap<QString, int> &byKind)
{
    QString line = QString::number(total(byKind));
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        line += u" %1=%2"_s.arg(it.key()).arg(it.value());
    return line;
}

QStringList CampaignTally::lines() const
{
    QStringList printed = {
        u"runs: %1"_s.arg(m_runs),
        u"steps: %1"_s.arg(m_steps),
        u"requests: %1"_s.arg(m_requests),
        u"faults: %1"_s.arg(m_faults),
        u"crashes: %1"_s.arg(m_crashes),
        u"duplicates: %1"_s.arg(m_duplicates),
        u"lost: %1"_s.arg(m_lost),
        u"cache_mismatches: %1"_s.arg(m_cacheMismatches),
        u"series_broken: %1"_s.arg(m_seriesBroken),
        u"left_attention: %1"_s.arg(breakdown(m_leftAttention)),
        u"left_uncertain: %1"_s.arg(breakdown(m_leftUncertain)),
    };
    if (m_killMode) {
        printed.append(u"killed: %1"_s.arg(breakdown(m_killed)));
        printed.append(u"not_killed: %1"_s.arg(m_notKilled));
    }
    printed.append(u"seconds: %1"_s.arg(m_seconds, 0, 'f', 1));
    for (const auto &[seed, firstBroken] : m_failures)
        printed.append(u"seed %1: %2"_s.arg(seed).arg(firstBroken));
    return printed;
}
