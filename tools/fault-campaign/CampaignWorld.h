#pragma once

#include "fault-campaign/CampaignAccountGuard.h"
#include "fault-campaign/CampaignServer.h"
#include "fault-campaign/CampaignSignInClient.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CalendarEventMoveController;
class CalendarMutationController;
class CalendarSeriesEngine;
class CalendarSyncEngine;
class CalendarSyncController;
class CalendarTimeZoneChangeController;
class CampaignFaultPlan;
class FakeGoogle;
class GoogleSignInService;
class HttpTransport;
class ManualClock;
class ModelContext;
class Settings;
class TaskMutationController;
class TaskSyncController;

// Everything one run stands on: Google's side (a CampaignServer: the manual
// clock, FakeGoogle, the folder), a real SQLite file and settings file in the
// folder, and the application's side as the window builds it: the sign-in
// service, both sync controllers and both mutation controllers, all on the
// one context.
//
// The application's side may also run in a process of its own, reaching
// Google's side only over loopback HTTP: then it has a clock of its own, kept
// in the folder so that the next process to open the folder goes on from it.
//
// A crash destroys the application's side without stopping anything; a
// launch reopens the store from its file and starts as the window does. The
// sign-in state is handled as the window handles it (CampaignAccountGuard).
//
// Only one side works at a time between steps: every call lets the event
// loop run until the controllers are quiet (idle, or waiting only on held
// requests), so that a seed replays the same way.
class CampaignWorld
{
public:
    static inline const QString &account = CampaignServer::account;
    static inline const QDateTime &start = CampaignServer::start;

    // Where Google's side of another process is, and the folder it keeps.
    struct Endpoint
    {
        QString folder;
        QUrl baseUrl;
        QString firstListID;
        QString secondListID;
    };

    // Both sides in this process, Google's side owned.
    CampaignWorld();
    // The application's side over a server of this process, on its clock.
    explicit CampaignWorld(CampaignServer &server);
    // The application's side alone, over a server of another process.
    explicit CampaignWorld(const Endpoint &endpoint);
    ~CampaignWorld();

    ManualClock &clock() { return *m_clock; }
    // Only while Google's side is in this process.
    FakeGoogle &fake() { return m_server->fake(); }
    const QString &folder() const { return m_endpoint.folder; }
    ModelContext &context() { return *m_context; }
    Settings &settings() { return *m_settings; }
    GoogleSignInService &signIn() { return *m_signIn; }
    TaskMutationController &tasks() { return *m_tasks; }
    CalendarMutationController &events() { return *m_events; }
    TaskSyncController &taskSync() { return *m_taskSync; }
    CalendarSyncController &calendarSync() { return *m_calendarSync; }
    CalendarEventMoveController &mover() { return *m_mover; }
    CalendarTimeZoneChangeController &zoneChanger() { return *m_zoneChanger; }
    // What the series sheets stand on, made anew at each launch.
    CalendarSeriesEngine &seriesEngine() { return *m_seriesEngine; }
    // A sheet's token source: the signed-in account's token, fresh.
    std::function<QCoro::Task<QString>()> tokenProvider();

    const QString &firstListID() const { return m_endpoint.firstListID; }
    const QString &secondListID() const { return m_endpoint.secondListID; }
    // Another client deleted the second list on Google.
    bool isSecondListDeleted() const { return m_secondListDeleted; }
    void markSecondListDeleted() { m_secondListDeleted = true; }
    QString calendarID() const { return account; }
    static inline const QString &workCalendarID = CampaignServer::workCalendarID;

    // Held requests are ended by the plan's dice when a step resolves them.
    void setFaultPlan(CampaignFaultPlan *plan) { m_plan = plan; }
    const CampaignFaultPlan *faultPlan() const { return m_plan; }
    // Whether a step may hold a request: only with Google's side in this process.
    bool canHoldRequests() const { return m_server && m_plan; }
    // Holds the next API request (see CampaignFaultPlan); false takes it back.
    void holdNextRequest(bool hold = true);
    int heldCount() const;
    // Ends the held requests as the plan's dice say.
    void endHeld();
    // The controllers stopped: no controller waits on the requests held now,
    // so that a controller busy with a new request is not taken as quiet.
    void disownHeldRequests();

    CampaignAccountGuard &accountGuard() { return m_guard; }
    // The user picks `email` in the browser's sign-in; then the window's
    // guard runs, and the queues resume where the window resumes them.
    // Nothing when the sign-in or the queues never settled.
    std::optional<CampaignAccountGuard::Outcome> signInAs(const QString &email);
    // The window's resumption of its queues after a sign-in: the task queue
    // at once, the calendar queue without its delayed retry. Held requests
    // stay held. False when the controllers never settled.
    bool resumeQueues();

    // Opens the store and starts the application's side as the window does
    // at launch: restored sign-in, queues resumed, one sync of each kind.
    void launch();
    // Destroys the application's side as a kill would end it.
    void crash();

    // Lets the event loop run until every controller is idle or waits on a
    // held request. False when they never got there (a stuck controller).
    bool driveUntilQuiet();
    // Ends held requests, signs in again after a sign-out, and runs until
    // every controller is idle.
    bool driveUntilIdle();
    // Wakes the queues as the window does when it becomes active.
    bool runQueues(bool rearmStoppedRows = false);
    // Moves the clock on, letting each woken sleeper run before the next.
    bool advanceClock(std::chrono::seconds duration);
    // One task sync (then the repeat occurrences it makes due) and one calendar sync.
    bool syncBoth();
    // Runs a sheet's action to its end, ending held requests as the plan
    // says. False when it never ended.
    bool runAction(const std::function<QCoro::Task<>()> &action);
    // Forgets the sync positions, so that the next syncs pull everything.
    void forgetSyncPositions();

private:
    bool isBusy() const;
    int busyCount() const;
    bool waitFor(const std::function<bool()> &done);
    int ownedHeldCount();
    bool ensureSignedIn();
    std::optional<CampaignAccountGuard::Outcome> afterSignIn();
    bool runSync(const std::function<void(std::shared_ptr<bool>)> &begin);
    // Moves the clock on; a request held since `heldAtMostSeconds` before
    // `target` is settled first.
    bool moveClockTo(const QDateTime &target);
    // Every move of the clock is kept in the run's folder at once: a process
    // killed right after it must not hand its successor an earlier time.
    void advanceClock(std::chrono::milliseconds by);

    std::unique_ptr<CampaignServer> m_ownServer;
    CampaignServer *m_server = nullptr;
    std::unique_ptr<ManualClock> m_ownClock;
    ManualClock *m_clock = nullptr;
    Endpoint m_endpoint;
    std::unique_ptr<CampaignSignInClient> m_client;
    CampaignFaultPlan *m_plan = nullptr;
    CampaignAccountGuard m_guard{*this};
    int m_disownedHeld = 0;
    bool m_secondListDeleted = false;
    std::optional<QDateTime> m_heldSince;

    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<GoogleSignInService> m_signIn;
    std::unique_ptr<TaskSyncController> m_taskSync;
    std::unique_ptr<CalendarSyncController> m_calendarSync;
    std::unique_ptr<TaskMutationController> m_tasks;
    std::unique_ptr<CalendarMutationController> m_events;
    std::unique_ptr<CalendarEventMoveController> m_mover;
    std::unique_ptr<CalendarTimeZoneChangeController> m_zoneChanger;
    std::unique_ptr<HttpTransport> m_seriesTransport;
    std::unique_ptr<CalendarSyncEngine> m_seriesClient;
    std::unique_ptr<CalendarSeriesEngine> m_seriesEngine;
};
