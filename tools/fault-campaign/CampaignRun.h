#pragma once

#include "fault-campaign/CampaignEventSteps.h"
#include "fault-campaign/CampaignFaultPlan.h"
#include "fault-campaign/CampaignOperationSteps.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignRemoteEdits.h"
#include "fault-campaign/CampaignSeriesSteps.h"
#include "fault-campaign/CampaignStep.h"
#include "fault-campaign/CampaignTaskSteps.h"
#include "fault-campaign/CampaignVerdict.h"
#include "fault-campaign/CampaignWorld.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One seed: the world, the faults drawn from the seed, the steps drawn from
// the seed, then the quiescence and the oracle's checks.
//
// The quiescence is what a patient user would end with: the faults stop,
// held requests end, the queues drain over several clock steps past every
// back-off, rows stopped for a result check are re-armed as the user's
// "結果を確認" would, recorded moves, time-zone changes and series operations get
// their result check (and a split its continuation where offered), and a full sync of both sides
// runs last.
class CampaignRun
{
public:
    using Log = std::function<void(const QString &line)>;

    struct Result
    {
        quint64 seed = 0;
        int steps = 0;
        int requests = 0;
        int faults = 0;
        int crashes = 0;
        CampaignVerdict verdict;
    };

    CampaignRun(quint64 seed, double faultRate, Log log = {});
    ~CampaignRun();

    // The whole run of the seed.
    Result run();

    // The parts of a run, for tests that choose their own steps.
    bool start();
    // False when the controllers never settled afterwards.
    bool execute(const CampaignStep &step, int stepIndex);
    bool quiesce();
    CampaignVerdict check();

    CampaignWorld &world() { return m_world; }
    CampaignOracle &oracle() { return m_oracle; }
    CampaignFaultPlan &faultPlan() { return *m_plan; }
    int crashes() const { return m_crashes; }

private:
    bool crash();
    bool hasSendableRows();
    void log(const QString &line) const;

    quint64 m_seed;
    Log m_log;
    CampaignWorld m_world;
    CampaignOracle m_oracle;
    std::unique_ptr<CampaignFaultPlan> m_plan;
    CampaignTaskSteps m_taskSteps;
    CampaignEventSteps m_eventSteps;
    CampaignSeriesSteps m_seriesSteps;
    CampaignOperationSteps m_operationSteps;
    CampaignRemoteEdits m_remoteEdits;
    int m_crashes = 0;
};
