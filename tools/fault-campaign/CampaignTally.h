#pragma once

#include "fault-campaign/CampaignRun.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The sums over a campaign's runs and their printed figures, one line each.
class CampaignTally
{
public:
    void add(const CampaignRun::Result &result);
    void setSeconds(double seconds) { m_seconds = seconds; }
    // A run with real kills: where each kill came; none when the
    // application side finished first.
    void addKills(const QStringList &moments);

    int failingRuns() const { return int(m_failures.size()); }
    // True when no run broke a check.
    bool passed() const { return m_failures.isEmpty(); }
    QStringList lines() const;

private:
    static QString breakdown(const QMap<QString, int> &byKind);
    static QString seedList(const QList<quint64> &seeds);

    int m_runs = 0;
    qint64 m_steps = 0;
    qint64 m_requests = 0;
    qint64 m_faults = 0;
    qint64 m_crashes = 0;
    qint64 m_duplicates = 0;
    qint64 m_lost = 0;
    qint64 m_cacheMismatches = 0;
    qint64 m_seriesBroken = 0;
    qint64 m_seriesRecordLost = 0;
    qint64 m_remoteFieldsOverwritten = 0;
    qint64 m_staleShown = 0;
    qint64 m_refusedInputQueued = 0;
    QMap<QString, int> m_resets;
    QMap<QString, int> m_accountSwitches;
    QMap<QString, int> m_leftAttention;
    QMap<QString, int> m_leftUncertain;
    QMap<QString, int> m_leftAfterAnswers;
    qint64 m_discards = 0;
    // Runs whose user discarded something: the only excuse, so named.
    QList<quint64> m_discardingSeeds;
    double m_seconds = 0;
    bool m_killMode = false;
    int m_notKilled = 0;
    QMap<QString, int> m_killed;
    QList<std::pair<quint64, QString>> m_failures;
};
