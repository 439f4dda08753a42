/*
 * Runs the application's side of a campaign run against the fake Google on a clock moved by hand.
 * A launch builds settings, store, sign-in and controllers in that order and a crash takes them
 * down in reverse, so the calls that reach a controller need a launch first. Each step starts
 * work, then pumps the event loop through waitFor until the controllers are quiet; driveUntilIdle
 * goes further and removes what they wait on: held requests, a token pause, a sign-out. Time
 * passes only through moveClockTo, which also settles requests held too long.
 */
#include "fault-campaign/CampaignWorld.h"

#include "fault-campaign/CampaignClockFile.h"
#include "fault-campaign/CampaignFaultPlan.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/ModelContext.h"
#include "platform/ApiRoot.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/HttpTransport.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "storefaults/StoreWriteFaults.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/events/CalendarEventMoveController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include "sync/series/CalendarSeriesEngine.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace {

// Real time only bounds a wait for a controller that never ends; no outcome
// depends on it.
constexpr qint64 stuckAfterMilliseconds = 120'000;
// Caps the stops of one advance, so that a sleeper which keeps asking for a time already reached
// cannot loop forever. Past the cap the clock goes to the target in one move.
constexpr int maximumClockWakes = 20'000;
// Google settles a request within the app's transfer timeout: it never
// applies one long after the app has given up waiting for it.
constexpr qint64 heldAtMostSeconds = 60;

// True for whichever account is signed in; signInAs compares the whole state, email included.
bool isSignedIn(const GoogleSignInService &signIn)
{
    return signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

} // namespace

CampaignWorld::CampaignWorld() : m_ownServer(std::make_unique<CampaignServer>())
{
    m_server = m_ownServer.get();
    m_clock = &m_server->clock();
    m_endpoint = Endpoint{m_server->folder(), m_server->fake().baseUrl(), m_server->firstListID(),
                          m_server->secondListID()};
    m_client = std::make_unique<CampaignSignInClient>(account);
}

// The server is borrowed and has to outlive this world. Its clock is shared, so m_ownClock stays
// empty and no clock file is written from here.
CampaignWorld::CampaignWorld(CampaignServer &server)
    : m_server(&server),
      m_clock(&server.clock()), m_endpoint{server.folder(), server.fake().baseUrl(),
                                           server.firstListID(), server.secondListID()},
      m_client(std::make_unique<CampaignSignInClient>(account))
{}

// m_server stays null here, so fake() must not be called, heldCount() is 0 and endHeld() without a
// plan does nothing. The clock goes on from the time kept in the folder, or from `start` when none
// can be read.
CampaignWorld::CampaignWorld(const Endpoint &endpoint)
    : m_ownClock(
          std::make_unique<ManualClock>(CampaignClockFile::read(endpoint.folder).value_or(start))),
      m_clock(m_ownClock.get()), m_endpoint(endpoint),
      m_client(std::make_unique<CampaignSignInClient>(account))
{}

CampaignWorld::~CampaignWorld()
{
    crash();
}

// The previous application's side must be gone by now: assigning new settings or a new context
// over live ones would destroy them under the controllers that were given them.
void CampaignWorld::launch()
{
    const QDir folder(m_endpoint.folder);
    m_settings = std::make_unique<Settings>(folder.filePath(u"settings.ini"_s));
    // Before the store opens, so that a step can make its writes fail.
    StoreWriteFaults::install();
    m_context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    m_signIn = std::make_unique<GoogleSignInService>(
        *m_client, GoogleClientConfiguration{QJsonValue(u"campaign.apps.googleusercontent.com"_s),
                                             u"secret"_s});
    m_signIn->restorePreviousSignIn();
    // Waited for before the stateChanged handler below is connected, so that no state passed
    // through while restoring runs handleSignedOut().
    waitFor([&] { return isSignedIn(*m_signIn); });
    const ApiRoot root = *ApiRoot::loopback(m_endpoint.baseUrl);
    m_taskSync = std::make_unique<TaskSyncController>(*m_settings, *m_clock, root);
    m_calendarSync = std::make_unique<CalendarSyncController>(*m_settings, *m_clock, root);
    m_tasks = std::make_unique<TaskMutationController>(*m_settings, *m_clock, root);
    m_events = std::make_unique<CalendarMutationController>(*m_settings, *m_clock, root);
    m_mover = std::make_unique<CalendarEventMoveController>(*m_settings, *m_clock, false, root);
    m_zoneChanger = std::make_unique<CalendarTimeZoneChangeController>(*m_clock, false, root);
    m_seriesTransport = std::make_unique<HttpTransport>();
    m_seriesClient = std::make_unique<CalendarSyncEngine>(*m_seriesTransport, *m_clock, root);
    m_seriesEngine = std::make_unique<CalendarSeriesEngine>(*m_seriesClient);
    // As the window: any state but signed in stops everything (a 401 signs out).
    QObject::connect(m_signIn.get(), &GoogleSignInService::stateChanged, m_signIn.get(), [this] {
        if (!isSignedIn(*m_signIn))
            m_guard.handleSignedOut();
    });
    // Queued changes go first, held requests are ended next, and only then do the syncs pull.
    afterSignIn();
    driveUntilIdle();
    syncBoth();
}

// Users go before what they were given: the series engine before its client, the client before its
// transport, the controllers before the sign-in, the context and the settings. Nothing is drained
// first. Resetting an empty pointer does nothing, so the destructor may call this after an
// explicit crash.
void CampaignWorld::crash()
{
    m_seriesEngine.reset();
    m_seriesClient.reset();
    m_seriesTransport.reset();
    m_zoneChanger.reset();
    m_mover.reset();
    m_events.reset();
    m_tasks.reset();
    m_calendarSync.reset();
    m_taskSync.reset();
    m_signIn.reset();
    m_context.reset();
    m_settings.reset();
}

bool CampaignWorld::isBusy() const
{
    return busyCount() > 0;
}

// From 0 to 4, one for each busy controller, to be weighed against held requests and paused
// passes. The mover, the zone changer and the series engine are not counted; runAction follows
// such work by its own flag.
int CampaignWorld::busyCount() const
{
    // m_tasks stands for the whole application's side, since crash() resets all of it together.
    if (!m_tasks)
        return 0;
    return int(m_tasks->isProcessing()) + int(m_events->isProcessing()) +
           int(m_taskSync->isSynchronizing()) + int(m_calendarSync->isSynchronizing());
}

bool CampaignWorld::waitFor(const std::function<bool()> &done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // A condition counts once it held across two turns of the loop, so that
    // work posted for the next turn (a queue's start) is seen first.
    int turnsHeld = 0;
    while (turnsHeld < 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A single false starts the count again: true, false, true, true counts 1, 0, 1, 2 and
        // ends on the fourth turn.
        turnsHeld = done() ? turnsHeld + 1 : 0;
        if (elapsed.elapsed() > stuckAfterMilliseconds)
            return false;
    }
    return true;
}

// With two controllers busy, one held request and one paused pass make 1 + 1 >= 2, which is quiet.
// If that held request is disowned the sum is 1, and the wait goes on.
bool CampaignWorld::driveUntilQuiet()
{
    // Each busy controller waits on one request at most.
    // A sync that waits out the pause after a refused token waits on the
    // clock, which only moves when the run moves it.
    return waitFor(
        [&] { return !isBusy() || ownedHeldCount() + m_signIn->pausedPasses() >= busyCount(); });
}

// Each round removes one obstacle and starts over, because ending a request, moving the clock or
// signing in can each set off new requests. Gives up after 1000 rounds.
bool CampaignWorld::driveUntilIdle()
{
    for (int round = 0; round < 1000; ++round) {
        if (!driveUntilQuiet())
            return false;
        if (heldCount() > 0) {
            endHeld();
            continue;
        }
        if (m_signIn->pausedPasses() > 0) {
            advanceClock(GoogleSignInService::refusedTokenPause);
            continue;
        }
        if (!ensureSignedIn())
            return false;
        // Asked again here because signing in may have resumed the queues.
        if (!isBusy())
            return true;
    }
    return false;
}

// When already signed in, neither the account guard nor the queues run again.
bool CampaignWorld::ensureSignedIn()
{
    if (isSignedIn(*m_signIn))
        return true;
    m_client->signInAgain();
    m_signIn->restorePreviousSignIn();
    if (!waitFor([&] { return isSignedIn(*m_signIn); }))
        return false;
    return afterSignIn().has_value();
}

std::optional<CampaignAccountGuard::Outcome> CampaignWorld::signInAs(const QString &email)
{
    m_client->signInAs(email);
    m_signIn->restorePreviousSignIn();
    // Waits for this very email: with another account still signed in, a plain signed-in test
    // would hold at once.
    if (!waitFor([&] { return m_signIn->state() == GoogleSignInService::State::signedIn(email); }))
        return std::nullopt;
    return afterSignIn();
}

// The guard decides before any queue may send. An outcome that does not resume the queues is still
// returned; nothing means they were resumed and never settled.
std::optional<CampaignAccountGuard::Outcome> CampaignWorld::afterSignIn()
{
    const CampaignAccountGuard::Outcome outcome = m_guard.handleSignIn();
    if (CampaignAccountGuard::resumes(outcome) && !resumeQueues())
        return std::nullopt;
    return outcome;
}

// One queue after the other, each driven until quiet, so that their requests do not interleave
// differently from one replay to the next.
bool CampaignWorld::resumeQueues()
{
    m_tasks->retryNow(*m_signIn, *m_context, false);
    if (!driveUntilQuiet())
        return false;
    m_events->cancelRetryTask();
    m_events->startProcessing(*m_signIn, *m_context);
    return driveUntilQuiet();
}

// `rearmStoppedRows` reaches the task queue only.
bool CampaignWorld::runQueues(bool rearmStoppedRows)
{
    if (!driveUntilIdle())
        return false;
    m_tasks->retryNow(*m_signIn, *m_context, rearmStoppedRows);
    if (!driveUntilQuiet())
        return false;
    m_events->startProcessing(*m_signIn, *m_context);
    return driveUntilIdle();
}

// With deadlines at 10 s and 40 s, an advance of 60 s stops at 10, 40 and 60. The next deadline is
// read anew at each stop, so a sleeper woken at 10 that asks for 5 s more is woken at 15. A
// deadline exactly at the target is still a stop of its own.
bool CampaignWorld::advanceClock(std::chrono::seconds duration)
{
    const QDateTime target = m_clock->now().addSecs(duration.count());
    for (int wake = 0; wake < maximumClockWakes; ++wake) {
        const std::optional<QDateTime> next = m_clock->nextDeadline();
        if (!next || *next > target)
            break;
        if (!moveClockTo(*next) || !driveUntilQuiet())
            return false;
    }
    return moveClockTo(target) && driveUntilQuiet();
}

bool CampaignWorld::moveClockTo(const QDateTime &target)
{
    // The clock stands still between moves, so a hold first seen now began now.
    if (heldCount() == 0)
        m_heldSince.reset();
    else if (!m_heldSince)
        m_heldSince = m_clock->now();
    // A hold first seen at 12:00:00 survives a move to 12:00:59; a move to 12:01:00 or later ends
    // it while the clock still shows the old time.
    if (m_heldSince && m_heldSince->addSecs(heldAtMostSeconds) <= target) {
        endHeld();
        m_heldSince.reset();
        if (!driveUntilQuiet())
            return false;
    }
    // A target already behind the clock gives 0, so time never runs backwards.
    advanceClock(std::chrono::milliseconds(std::max<qint64>(0, m_clock->now().msecsTo(target))));
    return true;
}

void CampaignWorld::advanceClock(std::chrono::milliseconds by)
{
    m_clock->advance(by);
    // Woken sleepers send their requests only once the loop runs, so Google's
    // side reads the new time before it stamps anything they send.
    if (m_ownClock)
        CampaignClockFile::write(m_endpoint.folder, m_clock->now());
}

void CampaignWorld::holdNextRequest(bool hold)
{
    if (m_plan)
        m_plan->holdNextRequest(hold);
}

int CampaignWorld::heldCount() const
{
    return m_server ? m_server->fake().heldCount() : 0;
}

// Without a plan there are no dice, and the held requests are simply released.
void CampaignWorld::endHeld()
{
    if (m_plan)
        m_plan->resolveHeld();
    else if (m_server)
        m_server->fake().releaseHeld();
}

void CampaignWorld::disownHeldRequests()
{
    m_disownedHeld = heldCount();
}

// With two requests disowned and a third held since, 3 - 2 = 1 counts. Once all are ended, 0 < 2
// clears the mark, and the next held request counts in full.
int CampaignWorld::ownedHeldCount()
{
    // Held requests end all together: once fewer are held, none is disowned.
    const int held = heldCount();
    if (held < m_disownedHeld)
        m_disownedHeld = 0;
    return held - m_disownedHeld;
}

// `begin` must start the work and return; the work sets the flag at its end. The flag is shared
// because the work may still be suspended, and set it later, when this gives up and returns false.
bool CampaignWorld::runSync(const std::function<void(std::shared_ptr<bool>)> &begin)
{
    if (!driveUntilIdle())
        return false;
    const auto done = std::make_shared<bool>(false);
    begin(done);
    for (int round = 0; round < 1000; ++round) {
        // Nobody else ends a hold or moves the clock during the work, so either one has to end the
        // wait as well, or it would last until the time limit.
        if (!waitFor([&] { return *done || heldCount() > 0 || m_signIn->pausedPasses() > 0; }))
            return false;
        if (*done)
            return driveUntilIdle();
        if (heldCount() > 0)
            endHeld();
        else
            advanceClock(GoogleSignInService::refusedTokenPause);
    }
    return false;
}

bool CampaignWorld::syncBoth()
{
    // A pass is skipped within 2 s of a successful one.
    if (!advanceClock(std::chrono::seconds(3)))
        return false;
    const bool tasksSynced = runSync([this](std::shared_ptr<bool> done) {
        // The pointers and the flag are parameters, not captures: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](TaskSyncController *sync, GoogleSignInService *signIn, ModelContext *context,
           std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await sync->requestSync(signIn, context);
            *flag = true;
        }(m_taskSync.get(), m_signIn.get(), m_context.get(), std::move(done));
    });
    if (!tasksSynced)
        return false;
    // The window asks for due repeat occurrences after each task sync.
    if (m_tasks->advanceRepeatingTasks(*m_context))
        m_tasks->scheduleProcessing(*m_signIn, *m_context);
    if (!driveUntilQuiet())
        return false;
    return runSync([this](std::shared_ptr<bool> done) {
        [](CalendarSyncController *sync, GoogleSignInService *signIn, ModelContext *context,
           std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await sync->syncNow(signIn, context);
            *flag = true;
        }(m_calendarSync.get(), m_signIn.get(), m_context.get(), std::move(done));
    });
}

// Task positions are forgotten in the settings, calendar ones by expiring the tokens on Google's
// side. With that side in another process, only the task half happens.
void CampaignWorld::forgetSyncPositions()
{
    m_settings->remove(SettingsKeys::tasksUpdatedSinceByList);
    if (m_server)
        m_server->fake().calendar(account).expireSyncTokens();
}

// The provider holds a bare pointer to the sign-in service, so it must not be called after the
// next crash(). It asks for a token at each call and keeps none.
std::function<QCoro::Task<QString>()> CampaignWorld::tokenProvider()
{
    return [signIn = m_signIn.get()]() -> QCoro::Task<QString> {
        const QString token = co_await signIn->validAccessToken();
        co_return token;
    };
}

// True means that the action ended, not that it succeeded. An exception is swallowed so that the
// flag is still set; otherwise runSync would wait for it in vain.
bool CampaignWorld::runAction(const std::function<QCoro::Task<>()> &action)
{
    return runSync([&action](std::shared_ptr<bool> done) {
        [](QCoro::Task<> running, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            try {
                co_await running;
            } catch (...) {
                // The sheet shows its own message; the outcome is read from the store.
            }
            *flag = true;
        }(action(), std::move(done));
    });
}
