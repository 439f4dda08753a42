/*
 * Sums the results of the campaign's runs and turns the sums into printable lines. Each run goes
 * through add once, and a run with real kills also through addKills, which switches the kill
 * figures on. Counts split by kind are kept in maps and merged key by key. Nothing here resets a
 * sum, and lines changes none, so it gives the figures of the runs added so far.
 */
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

// A kind not yet in the sums starts at 0, since operator[] inserts a zero: {a=1} plus {a=2, b=1}
// gives {a=3, b=1}.
void addAll(QMap<QString, int> &sums, const QMap<QString, int> &byKind)
{
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        sums[it.key()] += it.value();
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
    m_seriesRecordLost += verdict.seriesRecordLost;
    m_remoteFieldsOverwritten += verdict.remoteFieldsOverwritten;
    m_staleShown += verdict.staleShown;
    m_refusedInputQueued += verdict.refusedInputQueued;
    addAll(m_resets, result.resets);
    addAll(m_accountSwitches, result.accountSwitches);
    addAll(m_leftAttention, verdict.leftAttention);
    addAll(m_leftUncertain, verdict.leftUncertain);
    addAll(m_leftAfterAnswers, verdict.leftAfterAnswers);
    m_discards += result.discards;
    // The seed is kept once per run however many discards it had, so the list's size is the number
    // of runs that "user_discards" prints.
    if (result.discards > 0)
        m_discardingSeeds.append(result.seed);
    if (!verdict.passed())
        m_failures.append({result.seed, verdict.firstBroken});
}

void CampaignTally::addKills(const QStringList &moments)
{
    // Set even when no kill came, so that a campaign whose runs all finished first still prints
    // its killed and not_killed lines.
    m_killMode = true;
    // Counts kills, not runs: a run killed twice at the same moment adds 2 to that moment.
    for (const QString &moment : moments)
        ++m_killed[moment];
    if (moments.isEmpty())
        ++m_notKilled;
}

QString CampaignTally::seedList(const QList<quint64> &seeds)
{
    QStringList words;
    for (const quint64 seed : seeds)
        words.append(QString::number(seed));
    return words.isEmpty() ? u"-"_s : words.join(u' ');
}

// The total comes first, then the kinds in key order, as QMap iterates: {b=2, a=1} prints "3 a=1
// b=2", and an empty map prints "0".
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
        u"resets: %1"_s.arg(breakdown(m_resets)),
        u"account_switches: %1"_s.arg(breakdown(m_accountSwitches)),
        u"duplicates: %1"_s.arg(m_duplicates),
        u"lost: %1"_s.arg(m_lost),
        u"cache_mismatches: %1"_s.arg(m_cacheMismatches),
        u"series_broken: %1"_s.arg(m_seriesBroken),
        u"series_record_lost: %1"_s.arg(m_seriesRecordLost),
        u"remote_fields_overwritten: %1"_s.arg(m_remoteFieldsOverwritten),
        u"stale_shown: %1"_s.arg(m_staleShown),
        u"refused_input_queued: %1"_s.arg(m_refusedInputQueued),
        u"left_attention: %1"_s.arg(breakdown(m_leftAttention)),
        u"left_uncertain: %1"_s.arg(breakdown(m_leftUncertain)),
        u"left_after_answers: %1"_s.arg(breakdown(m_leftAfterAnswers)),
        u"user_discards: %1 in %2 runs"_s.arg(m_discards).arg(m_discardingSeeds.size()),
        u"discarding_seeds: %1"_s.arg(seedList(m_discardingSeeds)),
    };
    if (m_killMode) {
        printed.append(u"killed: %1"_s.arg(breakdown(m_killed)));
        printed.append(u"not_killed: %1"_s.arg(m_notKilled));
    }
    printed.append(u"seconds: %1"_s.arg(m_seconds, 0, 'f', 1));
    // One line per failing run, in the order the runs were added, after the fixed figures.
    for (const auto &[seed, firstBroken] : m_failures)
        printed.append(u"seed %1: %2"_s.arg(seed).arg(firstBroken));
    return printed;
}
