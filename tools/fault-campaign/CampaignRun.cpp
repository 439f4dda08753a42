/*
 * Plays a seeded sequence of steps against an application world and a fake Google, then judges the
 * outcome with an oracle that was told of the changes along the way. run() does all of it in one
 * process; runStepsAlone() plays just the steps that need no Google in process and keeps its
 * progress in a file, and resume() brings such a store to its end and checks it. World, oracle and
 * fault plan are shared by the step classes. A false `settled` stops the remaining work, and
 * finish() reports the run as stuck.
 */
#include "fault-campaign/CampaignRun.h"

#include "fault-campaign/CampaignDice.h"
#include "fault-campaign/CampaignOracleFile.h"
#include "fault-campaign/CampaignShownCheck.h"
#include "fault-campaign/CampaignStepGenerator.h"
#include "fault-campaign/CampaignUserAnswers.h"

#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "storefaults/StoreWriteFaults.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

// The fault plan is built on the fake Google inside m_world and is owned here; m_plan merely
// points to it, as it does to a caller's plan in the third constructor.
CampaignRun::CampaignRun(quint64 seed, double faultRate, Log log)
    : m_seed(seed), m_log(std::move(log)), m_world(std::make_unique<CampaignWorld>()),
      m_ownPlan(std::make_unique<CampaignFaultPlan>(m_world->fake(), CampaignWorld::account, seed,
                                                    faultRate)),
      m_plan(m_ownPlan.get()), m_taskSteps(*m_world, m_oracle, m_log),
      m_eventSteps(*m_world, m_oracle, m_log), m_seriesSteps(*m_world, m_oracle, m_log),
      m_operationSteps(*m_world, m_oracle, m_log), m_remoteEdits(*m_world, m_oracle, m_log),
      m_accountSteps(*m_world, m_oracle, m_log)
{
    followFaultPlan();
}

// Google lives in another process here and no fault plan is given. runStepsAlone() suits this: it
// leaves out crash steps, whose handling goes through m_plan, and checkShown() returns at once.
CampaignRun::CampaignRun(quint64 seed, const CampaignWorld::Endpoint &endpoint, Log log)
    : m_seed(seed), m_log(std::move(log)), m_world(std::make_unique<CampaignWorld>(endpoint)),
      m_taskSteps(*m_world, m_oracle, m_log), m_eventSteps(*m_world, m_oracle, m_log),
      m_seriesSteps(*m_world, m_oracle, m_log), m_operationSteps(*m_world, m_oracle, m_log),
      m_remoteEdits(*m_world, m_oracle, m_log), m_accountSteps(*m_world, m_oracle, m_log),
      m_googleInProcess(false)
{}

// The server and the plan remain the caller's, and the plan must outlive this run. The oracle is
// taken over with what it already knows, which resume() builds on.
CampaignRun::CampaignRun(quint64 seed, CampaignServer &server, CampaignFaultPlan &plan,
                         CampaignOracle oracle, Log log)
    : m_seed(seed), m_log(std::move(log)), m_world(std::make_unique<CampaignWorld>(server)),
      m_oracle(std::move(oracle)), m_plan(&plan), m_taskSteps(*m_world, m_oracle, m_log),
      m_eventSteps(*m_world, m_oracle, m_log), m_seriesSteps(*m_world, m_oracle, m_log),
      m_operationSteps(*m_world, m_oracle, m_log), m_remoteEdits(*m_world, m_oracle, m_log),
      m_accountSteps(*m_world, m_oracle, m_log)
{
    followFaultPlan();
}

// The plan can itself change things on Google while it serves requests, as another client or
// through a move served late. These callbacks tell the oracle at that moment; without them it
// would hold such changes against the application.
void CampaignRun::followFaultPlan()
{
    m_world->setFaultPlan(m_plan);
    m_plan->onLog(m_log);
    m_plan->onRemoteEventEdit([this](const QString &, const QString &eventID) {
        m_oracle.markEventRemoteByID(eventID, m_world->context());
        this->log(u"    another client edited %1 first"_s.arg(eventID));
    });
    m_plan->onRemoteDescription([this](int number, const QString &description) {
        m_oracle.markEventDescriptionRemote(number, description);
    });
    m_plan->onUntellableCopy([this](int number, const QString &copyID) {
        m_oracle.noteUnprovableMovedCopy(number, copyID);
        this->log(
            u"    a move served late made %1 of task %2 with values it never carried"_s.arg(copyID)
                .arg(number));
    });
    m_plan->onMovedCopy([this](int number, const QString &movedID, const QString &copyID) {
        m_oracle.noteMovedCopy(number, movedID, copyID);
    });
}

CampaignRun::~CampaignRun()
{
    m_world->crash();
    // The next run of this process starts with room on the disk.
    StoreWriteFaults::setFailing(false);
}

// These steps reach into the fake stores or the fault plan directly, which only works when both
// live in this process. runStepsAlone() leaves them out.
bool CampaignRun::needsServerInProcess(CampaignStep::Kind kind)
{
    // An account switch holds Google to what reached it of the changes it deletes.
    return CampaignRemoteEdits::handles(kind) || CampaignSeriesSteps::handles(kind) ||
           kind == CampaignStep::Kind::switchAccount || kind == CampaignStep::Kind::crash;
}

bool CampaignRun::runStepsAlone(bool takeOver)
{
    // The same seed gives the same steps, so a process that takes over can find its place from a
    // count alone.
    CampaignDice dice(m_seed);
    const QList<CampaignStep> steps = CampaignStepGenerator().steps(dice);
    int done = 0;
    // With no state file the count stays 0 and every step is played, but the stored cache is still
    // recorded.
    if (takeOver) {
        if (const auto state = CampaignOracleFile::read(m_world->folder())) {
            m_oracle = state->oracle;
            done = state->steps;
        }
        takeStoredCache();
    }
    if (!start())
        return false;
    m_oracle.observe(m_world->context());
    // Written before the first step, so that a kill during it finds a state to go on from.
    CampaignOracleFile::write(m_world->folder(), m_oracle, done);
    int alone = 0;
    for (int index = 0; index < steps.size(); ++index) {
        // The order of the two tests matters: `alone` grows only for steps this process may play.
        // With done at 2 and the kinds task, crash, event, clock, the task and the event are
        // skipped as done, the crash is passed over uncounted, and the clock step runs as the
        // third.
        if (needsServerInProcess(steps.at(index).kind) || alone++ < done)
            continue;
        // Counted as it starts: a process that takes over after a kill goes
        // on with the next step, and the store tells what this one saved.
        CampaignOracleFile::write(m_world->folder(), m_oracle, ++done);
        // From now on keepOracleForTakeOver() also writes the file in the middle of a step. run()
        // never sets this, so there it writes nothing.
        m_oracleFileSteps = done;
        const bool settled = execute(steps.at(index), index);
        // Written again under the same count, now with what the oracle learned during the step.
        CampaignOracleFile::write(m_world->folder(), m_oracle, done);
        if (!settled)
            return false;
    }
    return true;
}

void CampaignRun::takeStoredCache()
{
    // What the killed side saved, before anything runs on it again.
    const auto store = ModelContext::openFile(QDir(m_world->folder()).filePath(u"store.sqlite"_s));
    m_oracle.recordCache(*store);
}

// No step is played here; `steps` is just carried into the result. The oracle is the one given to
// the constructor.
CampaignRun::Result CampaignRun::resume(int steps)
{
    Result result;
    result.seed = m_seed;
    result.steps = steps;
    takeStoredCache();
    bool settled = start();
    if (settled) {
        m_oracle.observe(m_world->context());
        settled = quiesce();
    }
    // Read whether or not the run settled, so that a stuck one still reports its requests and
    // faults.
    result.requests = m_plan->requestCount();
    result.faults = m_plan->faultCount();
    result.discards = m_discards;
    return finish(result, settled);
}

CampaignRun::Result CampaignRun::run()
{
    Result result;
    result.seed = m_seed;
    CampaignDice dice(m_seed);
    const QList<CampaignStep> steps = CampaignStepGenerator().steps(dice);
    if (m_plan->crossListMoveGivesNewId())
        log(u"cross-list moves give new IDs"_s);
    bool settled = start();
    for (int index = 0; settled && index < steps.size(); ++index) {
        // A sign-out comes while the first request of the step before it is on its way.
        const bool holdFirstRequest = index + 1 < steps.size() &&
                                      CampaignAccountSteps::signsOutWhileHeld(steps.at(index + 1));
        m_world->holdNextRequest(holdFirstRequest);
        settled = execute(steps.at(index), index);
        // Lifted even if the step sent no request; otherwise the hold would catch one from a later
        // step.
        m_world->holdNextRequest(false);
        // A step that did not settle is counted too: if the one at index 4 gets stuck, the message
        // says after step 5.
        ++result.steps;
    }
    if (settled)
        settled = quiesce();
    result.requests = m_plan->requestCount();
    result.faults = m_plan->faultCount();
    result.crashes = m_crashes;
    result.discards = m_discards;
    result.resets = m_accountSteps.resets();
    result.accountSwitches = m_accountSteps.switches();
    return finish(result, settled);
}

// An unsettled run is not checked, because Google and the store may still differ for work that is
// under way. Its verdict carries the stuck message alone.
CampaignRun::Result CampaignRun::finish(Result result, bool settled)
{
    if (!settled) {
        result.verdict.firstBroken =
            u"stuck: the controllers never settled after step %1"_s.arg(result.steps);
        return result;
    }
    result.verdict = check();
    for (const QString &row : result.verdict.leftRows)
        log(u"left: "_s + row);
    for (const QString &finding : result.verdict.findings)
        log(u"broken: "_s + finding);
    return result;
}

bool CampaignRun::start()
{
    m_world->launch();
    return m_world->driveUntilIdle();
}

bool CampaignRun::execute(const CampaignStep &step, int stepIndex)
{
    using Kind = CampaignStep::Kind;
    log(u"step %1: %2"_s.arg(stepIndex).arg(CampaignStep::kindName(step.kind)));
    // Ends a spell of failing writes before the step is played. In other steps the call changes
    // nothing.
    if (stepIndex >= m_storeFailsUntilStep)
        failStoreWrites(false);
    // Taken before the step, so that checkShown() can tell from a changed time whether a pull was
    // completed during it.
    const std::optional<QDateTime> taskSyncBefore = m_world->taskSync().lastSyncedAt();
    const std::optional<QDateTime> calendarSyncBefore = m_world->calendarSync().lastSyncedAt();
    bool settled = true;
    if (CampaignTaskSteps::handles(step.kind)) {
        // The result is not used: a step that found nothing to act on is no failure, and the
        // queues are driven all the same.
        m_taskSteps.run(step, stepIndex);
        keepOracleForTakeOver();
        settled = m_world->driveUntilQuiet();
    } else if (CampaignEventSteps::handles(step.kind)) {
        m_eventSteps.run(step, stepIndex);
        keepOracleForTakeOver();
        settled = m_world->driveUntilQuiet();
    } else if (CampaignOperationSteps::handles(step.kind)) {
        settled = m_operationSteps.run(step) && m_world->driveUntilQuiet();
    } else if (CampaignSeriesSteps::handles(step.kind)) {
        settled = m_seriesSteps.run(step, stepIndex) && m_world->driveUntilQuiet();
    } else if (CampaignAccountSteps::handles(step.kind)) {
        settled = m_accountSteps.run(step);
    } else if (CampaignRemoteEdits::handles(step.kind)) {
        // The result is dropped because false can mean that there was nothing to edit. Nothing is
        // driven afterwards either, so the application meets the edit when it next talks to
        // Google.
        m_remoteEdits.run(step, stepIndex);
    } else if (step.kind == Kind::advanceClock) {
        log(u"    %1 s"_s.arg(step.amount));
        settled = m_world->advanceClock(std::chrono::seconds(step.amount));
    } else if (step.kind == Kind::runQueues) {
        settled = m_world->runQueues();
    } else if (step.kind == Kind::syncPasses) {
        settled = m_world->syncBoth();
    } else if (step.kind == Kind::crash) {
        settled = crash();
    } else if (step.kind == Kind::storeWritesFail) {
        // At step 10 an amount of 6 gives 10 + 1 + 2 = 13: steps 11 and 12 run with failing
        // writes, and 13 starts with them working. A remainder of 0 ends the spell as the very
        // next step begins.
        m_storeFailsUntilStep = stepIndex + 1 + step.amount % 4;
        log(u"    until step %1"_s.arg(m_storeFailsUntilStep));
        failStoreWrites(true);
    }
    m_oracle.observe(m_world->context());
    // The comparison is made only at rest; with work still under way the shown state may rightly
    // differ from Google's.
    if (settled)
        checkShown(taskSyncBefore, calendarSyncBefore);
    return settled;
}

// The operation saved its change before the queues run; a kill while they
// do leaves the store with it, and with no trace of a record it removed
// (a task deleted before Google ever had it): the next process must know
// the operation from here.
void CampaignRun::keepOracleForTakeOver()
{
    // m_oracleFileSteps is set only by runStepsAlone(), once it has counted the step that is
    // running.
    if (m_oracleFileSteps)
        CampaignOracleFile::write(m_world->folder(), m_oracle, *m_oracleFileSteps);
}

void CampaignRun::checkShown(const std::optional<QDateTime> &taskSyncBefore,
                             const std::optional<QDateTime> &calendarSyncBefore)
{
    // The comparison reads Google's state directly, which is not possible when it runs in another
    // process.
    if (!m_googleInProcess)
        return;
    // A launch makes the controllers anew: their times start empty.
    const std::optional<QDateTime> taskSync = m_world->taskSync().lastSyncedAt();
    const std::optional<QDateTime> calendarSync = m_world->calendarSync().lastSyncedAt();
    // A pull counts when there is a time now and it differs from the one before the step. A first
    // sync counts, from empty to set; a restart that has not synced yet does not, from set to
    // empty.
    const CampaignShownCheck::Pulled pulled{taskSync && taskSync != taskSyncBefore,
                                            calendarSync && calendarSync != calendarSyncBefore};
    QStringList messages;
    for (const auto &message :
         {m_world->tasks().errorMessage(), m_world->events().errorMessage()}) {
        if (message)
            messages.append(*message);
    }
    const QStringList findings =
        CampaignShownCheck::check(m_world->fake(), CampaignWorld::account, m_world->context(),
                                  m_plan->moveBirths(), pulled, messages);
    for (const QString &finding : m_oracle.noteBrokenNow(findings))
        log(u"broken now: "_s + finding);
}

bool CampaignRun::crash()
{
    ++m_crashes;
    // The old process must be gone before its held requests are resolved, and they are resolved
    // before the launch so that they do not mix with those of the new one.
    m_world->crash();
    // The restarted process finds room on the disk again.
    failStoreWrites(false);
    // Whatever was held when the process died is answered to nobody, or never.
    m_plan->resolveHeld();
    m_world->launch();
    return m_world->driveUntilIdle();
}

// Brings both sides to rest so that the oracle can compare them: no more faults, queues run dry,
// questions put to the user answered, then one last sync. Each stage needs the one before it to
// have settled.
bool CampaignRun::quiesce()
{
    log(u"ending"_s);
    // No new faults from here on; otherwise the last requests could keep failing and leave changes
    // unsent.
    m_plan->setRate(0);
    failStoreWrites(false);
    if (!m_world->driveUntilIdle())
        return false;
    CampaignUserAnswers answers(*m_world, m_oracle, m_operationSteps, m_seriesSteps, m_log);
    const bool answered = answers.answerAll();
    // Read before the early return, so that the discards are reported even when the answers did
    // not settle.
    m_discards = answers.discards();
    if (!answered)
        return false;
    m_world->forgetSyncPositions();
    // The two clock readings enclose the last sync. check() gives them to the oracle beside the
    // times the controllers report for their own syncs.
    m_lastPullBegan = m_world->clock().now();
    const bool synced = m_world->syncBoth();
    m_lastPullEnded = m_world->clock().now();
    m_oracle.observe(m_world->context());
    return synced;
}

// Relies on the times quiesce() has set; finish() calls it only for a settled run, which has been
// through there.
CampaignVerdict CampaignRun::check()
{
    return m_oracle.check(m_world->fake(), CampaignWorld::account, m_world->context(),
                          {m_world->taskSync().lastSyncedAt(),
                           m_world->calendarSync().lastSyncedAt(), m_lastPullBegan,
                           m_lastPullEnded});
}

// The switch holds for the whole process. Returning when nothing changes lets callers ask for the
// state they need at every step without filling the log.
void CampaignRun::failStoreWrites(bool failing)
{
    if (StoreWriteFaults::isFailing() == failing)
        return;
    log(failing ? u"    store writes fail"_s : u"    store writes work again"_s);
    StoreWriteFaults::setFailing(failing);
}

void CampaignRun::log(const QString &line) const
{
    // The log is optional; an empty one is skipped, not called.
    if (m_log)
        m_log(line);
}
