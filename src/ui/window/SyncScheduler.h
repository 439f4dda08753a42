#pragma once

#include "platform/ApiRoot.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CalendarMutationController;
class CalendarSyncController;
class Clock;
class GoogleSignInService;
class ModelContext;
class SessionMonitor;
class Settings;
class TaskMutationController;
class TaskSyncController;
class WindowPresentations;

// Owns the window's task and calendar sync controllers and decides when
// they and the two mutation queues run: polling only while signed in, active
// and with nothing open that holds it back; a catch-up after activation and
// wake; a pass at once when Google answers again after a failure.
class SyncScheduler : public QObject
{
    Q_OBJECT

public:
    // Said once, in place of the syncs' and queues' own messages, while the
    // store was opened read-only: nothing starts them until Dorvik opens again.
    static inline const QString waitsForWritableStoreText = QStringLiteral(
        "Googleとの同期は、書き込めるローカルデータでDorvikを開き直すまで止まっています。");

    struct Services
    {
        GoogleSignInService &signIn;
        ModelContext &context;
        TaskMutationController &taskMutations;
        CalendarMutationController &calendarMutations;
        Settings &settings;
        Clock &clock;
        SessionMonitor &session;
        const WindowPresentations &presentations;
        // While it answers true the user decides something nothing may
        // start behind.
        std::function<bool()> isAskingUser;
    };

    // `sampleMode`: nothing runs on its own.
    SyncScheduler(Services services, const ApiRoot &tasksRoot, const ApiRoot &calendarRoot,
                  bool sampleMode, QObject *parent = nullptr);
    ~SyncScheduler() override;

    TaskSyncController &taskSync() { return *m_taskSync; }
    CalendarSyncController &calendarSync() { return *m_calendarSync; }

    // Starts polling and the queues where they may run, and stops it where not.
    void updateAutomaticSync();
    // updateAutomaticSync() once later in this turn, however often asked: a presentation
    // closed by the sign-in state handling must not start anything before
    // the guard has run.
    void scheduleUpdate();
    // Resumes both queues and runs one sync of each kind, when signed in,
    // active and no editor is open. Activation, wake and "再試行" call it.
    void catchUpAfterActivation();
    // Runs one task sync, which reads every task, and then one calendar
    // sync, and returns when both have ended; never throws. A press while
    // one runs starts nothing more.
    QCoro::Task<> runManualSync();
    bool isManualSyncing() const { return m_isManualSyncing; }
    // Restarts the calendar queue at once, without its back-off wait.
    void retryCalendarMutations();
    // One pass each, not awaited: the controller absorbs repeated requests.
    void requestTaskSync();
    void requestCalendarSync();
    // Stops polling and both queues.
    void stopAll();
    // After the cache was emptied for another account.
    void forgetSyncTimes();
    // Why no sync runs, when the store was opened read-only; none otherwise.
    std::optional<QString> heldMessage() const;

Q_SIGNALS:
    void manualSyncingChanged();

private:
    enum class GoogleService { tasks, calendar };

    void connectSignals();
    bool isSignedIn() const;
    bool mayPoll() const;
    void setManualSyncing(bool syncing);
    void advanceRepeatingTasksAfterSync();
    // After a queue told of a change the store refused while it holds what
    // it could not write: the queues look at the store, say behind that
    // refusal that they stop sending, and look again until it has room.
    void queuesWatchUnsavedStore();
    // Google answered a client of `service`: the network is back, and that
    // service works again.
    void googleAnswered(GoogleService service);
    void resumeCalendarQueue();

    Services m_s;
    const bool m_sampleMode;
    std::unique_ptr<TaskSyncController> m_taskSync;
    std::unique_ptr<CalendarSyncController> m_calendarSync;
    bool m_isManualSyncing = false;
    bool m_updateQueued = false;
};
