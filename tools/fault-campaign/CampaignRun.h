#pragma once

#include "fault-campaign/CampaignAccountSteps.h"
#include "fault-campaign/CampaignEventSteps.h"
#include "fault-campaign/CampaignFaultPlan.h"
#include "fault-campaign/CampaignOperationSteps.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignRemoteEdits.h"
#include "fault-campaign/CampaignSeriesSteps.h"
#include "fault-campaign/CampaignServer.h"
#include "fault-campaign/CampaignStep.h"
#include "fault-campaign/CampaignTaskSteps.h"
#include "fault-campaign/CampaignVerdict.h"
#include "fault-campaign/CampaignWorld.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One seed: the world, the faults drawn from the seed, the steps drawn from
// the seed, then the ending and the oracle's checks.
//
// After every step in which a side's sync time moved, what the window shows
// is checked against Google (CampaignShownCheck). The ending is what a
// patient user would end with: the faults stop, held requests end, and the
// user answers everything the window asks (CampaignUserAnswers); a full pull
// of both sides runs last.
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
        // Sign-outs followed by a sign-in of the same account, by whether a
        // request was held; account switches, by the question's answer.
        QMap<QString, int> resets;
        QMap<QString, int> accountSwitches;
        // Stopped changes the user discarded in the ending.
        int discards = 0;
        CampaignVerdict verdict;
    };

    // Both sides in this process, the faults drawn from the seed.
    CampaignRun(quint64 seed, double faultRate, Log log = {});
    // The application's side alone, over Google's side in another process.
    CampaignRun(quint64 seed, const CampaignWorld::Endpoint &endpoint, Log log = {});
    // Takes over a folder whose application side was killed: a fresh
    // application side over Google's side in this process, with its faults,
    // and the model the killed side left.
    CampaignRun(quint64 seed, CampaignServer &server, CampaignFaultPlan &plan,
                CampaignOracle oracle, Log log = {});
    ~CampaignRun();

    // The whole run of the seed.
    Result run();

    // Steps that reach into Google's side directly, and the crash step: a
    // side in another process leaves them out (its kill is the crash).
    static bool needsServerInProcess(CampaignStep::Kind kind);
    // The application's side of another process: the seed's steps that need
    // no Google's side in process, the model left in the folder after each.
    // `takeOver`: a killed process left the folder; its model and what its
    // store holds are taken, and the steps go on after the last one it did.
    // False when the controllers never settled.
    bool runStepsAlone(bool takeOver);
    // After a kill: the cache is taken as meant, then a fresh launch, the
    // quiescence and the checks. `steps` is the number the killed side did.
    Result resume(int steps);

    // The parts of a run, for tests that choose their own steps.
    bool start();
    // False when the controllers never settled afterwards.
    bool execute(const CampaignStep &step, int stepIndex);
    bool quiesce();
    CampaignVerdict check();

    CampaignWorld &world() { return *m_world; }
    CampaignOracle &oracle() { return m_oracle; }
    CampaignFaultPlan &faultPlan() { return *m_plan; }
    int crashes() const { return m_crashes; }

private:
    // Takes every numbered item of the folder's store as meant.
    void takeStoredCache();
    bool crash();
    Result finish(Result result, bool settled);
    // The checks of what is shown after a step, with the sync times before it.
    void checkShown(const std::optional<QDateTime> &taskSyncBefore,
                    const std::optional<QDateTime> &calendarSyncBefore);
    void log(const QString &line) const;
    // Writes what the step's operation meant before the queues run on it.
    void keepOracleForTakeOver();
    void followFaultPlan();
    // Every write to the store fails while set, as on a full disk.
    void failStoreWrites(bool failing);

    quint64 m_seed;
    Log m_log;
    std::unique_ptr<CampaignWorld> m_world;
    CampaignOracle m_oracle;
    std::unique_ptr<CampaignFaultPlan> m_ownPlan;
    CampaignFaultPlan *m_plan = nullptr;
    CampaignTaskSteps m_taskSteps;
    CampaignEventSteps m_eventSteps;
    CampaignSeriesSteps m_seriesSteps;
    CampaignOperationSteps m_operationSteps;
    CampaignRemoteEdits m_remoteEdits;
    CampaignAccountSteps m_accountSteps;
    int m_crashes = 0;
    // The step from which a full disk has room again.
    int m_storeFailsUntilStep = 0;
    // Whether Google's side is in this process, for the checks to read.
    bool m_googleInProcess = true;
    int m_discards = 0;
    // In a process that a kill may end: the steps counted in its oracle file.
    std::optional<int> m_oracleFileSteps;
    // When the ending's last pull began and ended.
    std::optional<QDateTime> m_lastPullBegan;
    std::optional<QDateTime> m_lastPullEnded;
};
