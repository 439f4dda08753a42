#pragma once

#include "sync/retry/SyncPassSpacing.h"
#include "sync/tasks/TaskSnapshotApplier.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class Clock;
class GoogleSignInService;
class HttpTransport;
class ModelContext;
class Settings;

// Keeps the cached task lists and tasks in step with Google Tasks: one pass at
// a time pulls every list and each list's tasks changed since its last pull
// (all of them for a list asked to be pulled in full, TaskFullPullRequests),
// applies them to the cache (never over unsent local edits) and records the
// new pull times. A pass whose token Google refuses (401) runs once more with
// a refreshed one and, after a pause, a last time; a third refusal signs out
// and says why. Passes come from a polling loop with back-off and on request;
// one asked for while the loop backs off restarts the loop's wait from it.
// The first pass of a run and the user's own sync read every task of every
// list instead (requestFullSync), which mends what no later change lists.
// On a store opened read-only no pass runs: nothing is fetched or applied.
//
// `stop` raises the generation and cancels the transfers in flight: a loop,
// a waiting request or a pass of an older generation then ends at its next
// check without touching the cache, the settings or these properties.
//
// The sign-in service and the context are only held while a loop or a pass
// runs, and both must outlive the controller's use of them.
class TaskSyncController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isStarted READ isStarted NOTIFY isStartedChanged)
    Q_PROPERTY(bool isSynchronizing READ isSynchronizing NOTIFY isSynchronizingChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(int consecutiveFailureCount READ consecutiveFailureCount NOTIFY
                   consecutiveFailureCountChanged)

public:
    static constexpr int maxFailureCount = SyncPassSpacing::maxFailureCount;

    // `root` is Google's Tasks API unless a test or the local emulator says
    // otherwise. The settings and the clock must outlive the controller: its
    // loop may still be asleep on the clock when it goes.
    TaskSyncController(Settings &settings, Clock &clock, ApiRoot root = ApiRoot::googleTasks(),
                       QObject *parent = nullptr);
    ~TaskSyncController() override;

    bool isStarted() const { return m_isStarted; }
    bool isSynchronizing() const { return m_isSynchronizing; }
    int generation() const { return m_generation; }
    int consecutiveFailureCount() const { return m_consecutiveFailureCount; }
    // End of the last successful pass that applied all of Google's changes; a
    // pass that held a list's tasks back behind a queued create leaves it.
    const std::optional<QDateTime> &lastSyncedAt() const { return m_lastSyncedAt; }
    // While the polling loop waits longer than its usual interval because
    // Google answered with errors: when its next pass starts. None otherwise.
    const std::optional<QDateTime> &backOffUntil() const { return m_backOffUntil; }
    // "Google Tasksの同期に失敗しました: " and the reason, after a failed pass.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Whether the last pass failed because Google could not be reached.
    bool lastPassFoundNoNetwork() const { return m_googleUnreachable; }

    // Starts polling: a pass at once, then one after each back-off delay.
    // Does nothing when already started. The first start of the controller
    // asks for a full read (see requestFullSync).
    void start(GoogleSignInService *signIn, ModelContext *context);
    void stop();
    // The cache was emptied for another account: no pass dates what it shows
    // until the next one succeeds.
    void forgetLastSync();
    // Runs one pass once no other pass is running (it looks again every 0.1 s
    // on the clock), unless the controller was stopped or destroyed meanwhile
    // or a pass succeeded less than 2 s ago (by a clock not put back since).
    // Never throws.
    QCoro::Task<> requestSync(GoogleSignInService *signIn, ModelContext *context);
    // As requestSync, but the pass reads every task of every list and makes
    // the cache Google's again task by task, where unsent changes of the
    // user's leave it to Google. A pass that ended just now without reading
    // everything does not stand in for it. Until a full read succeeds, every
    // pass is one. The periodic polling reads only what changed.
    QCoro::Task<> requestFullSync(GoogleSignInService *signIn, ModelContext *context);

    // Writes a pulled snapshot into the cache without saving, and says what it
    // did. Raises StoreError, having written nothing, when the cache cannot be read.
    static TaskSnapshotApplier::Outcome apply(const TaskSyncEngine::Snapshot &snapshot,
                                              ModelContext &context, const Settings &settings);
    // The wait after a pass: min(300, 15 × 2^failures) seconds.
    static std::chrono::milliseconds pollingDelay(int consecutiveFailureCount);
    // The wait after the last pass: as above, except that a pass that could
    // not reach Google (no answer, or no token to be had) is followed at the
    // usual 15 s.
    std::chrono::milliseconds nextPollingDelay() const;

Q_SIGNALS:
    void isStartedChanged();
    void isSynchronizingChanged();
    void generationChanged();
    void consecutiveFailureCountChanged();
    void lastSyncedAtChanged();
    void backOffUntilChanged();
    void errorMessageChanged();
    // Google answered one of this controller's requests with success.
    void googleReached();

private:
    // Whether a loop, pass or request of `generation` may still act: the
    // controller exists and has not been stopped since.
    static bool isCurrent(const QPointer<TaskSyncController> &controller, int generation);
    static QCoro::Task<> pollingLoop(QPointer<TaskSyncController> controller, int generation,
                                     QPointer<GoogleSignInService> signIn,
                                     QPointer<ModelContext> context, int loopRun, bool passFirst);
    // Starts the wait before the next poll afresh from now; the loop asleep
    // on the old wait ends when it wakes.
    void restartPollingWait(GoogleSignInService *signIn, ModelContext *context);
    void setBackOffUntil(const std::optional<QDateTime> &value);
    QCoro::Task<> performSync(QPointer<GoogleSignInService> signIn, QPointer<ModelContext> context,
                              int generation);
    // One attempt of a pass with `accessToken`; static, since it may start
    // after the controller is gone.
    static QCoro::Task<> pullAndApply(QPointer<TaskSyncController> self,
                                      QPointer<ModelContext> context, int generation,
                                      QString accessToken);
    // `fullPullRequests`: the lists asked to be pulled in full when the pass began.
    void finishPass(const TaskSyncEngine::Snapshot &snapshot, QHash<QString, QDateTime> sinceMap,
                    const QSet<QString> &fullPullRequests, ModelContext &context);
    QHash<QString, QDateTime> sinceMapForPass(ModelContext &context,
                                              const QSet<QString> &fullPullRequests) const;
    void recordPullTimes(QHash<QString, QDateTime> sinceMap,
                         const TaskSyncEngine::Snapshot &snapshot,
                         const TaskSnapshotApplier::Outcome &outcome);
    void handleFailure(std::exception_ptr failure, GoogleSignInService *signIn, int generation);
    QHash<QString, QDateTime> loadUpdatedSince() const;
    void saveUpdatedSince(const QHash<QString, QDateTime> &sinceMap);

    void setStarted(bool value);
    void setSynchronizing(bool value);
    void setGeneration(int value);
    void setConsecutiveFailureCount(int value);
    void setLastSyncedAt(const std::optional<QDateTime> &value);
    void setErrorMessage(const std::optional<QString> &value);

    Settings &m_settings;
    Clock &m_clock;
    HttpTransport *m_transport;
    TaskSyncEngine m_engine;
    bool m_isStarted = false;
    bool m_isSynchronizing = false;
    int m_generation = 0;
    int m_consecutiveFailureCount = 0;
    // The last pass failed because Google could not be reached.
    bool m_googleUnreachable = false;
    std::optional<QDateTime> m_lastSyncedAt;
    // End of the last successful pass, whatever it held back.
    std::optional<QDateTime> m_lastPassEndedAt;
    std::optional<QDateTime> m_backOffUntil;
    // Counts the polling loops started; only the latest one polls.
    int m_loopRun = 0;
    bool m_wasStarted = false;
    // The next pass reads every task of every list.
    bool m_fullReadWanted = false;
    std::optional<QString> m_errorMessage;
};
