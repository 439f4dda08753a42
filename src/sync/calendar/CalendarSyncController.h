#pragma once

#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/retry/SyncPassSpacing.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class CalendarRecord;
class Clock;
class GoogleSignInService;
class HttpTransport;
class ModelContext;
class Settings;

// Keeps the cached calendars and events in step with Google Calendar. One pass
// at a time takes one access token, fetches the event colours while none are
// known, the calendar list, and then the events of every listed calendar that
// is visible or the default write target, by sync token; a calendar reloads in
// full when its token expired, its last full sync is missing or older than six
// hours, or its cached events still lack details. The pass saves once, at the
// end, and only when something changed; a failing calendar ends it unsaved.
// A pass whose token Google refuses (401) runs once more with a refreshed
// one and, after a pause, a last time; a third refusal signs out and says
// why. Passes come from a polling loop with back-off and on request; one
// asked for while the loop backs off restarts the loop's wait from it.
// On a store opened read-only no pass runs: nothing is fetched or applied.
//
// `stop` raises the generation and cancels the transfers in flight: a loop,
// a waiting request or a pass of an older generation then ends at its next
// check without touching the cache, the settings or these properties (the
// colours included: a pass stopped while it waits for its token sends nothing).
//
// The sign-in service and the context are only held while a loop or a pass
// runs, and both must outlive the controller's use of them.
class CalendarSyncController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isStarted READ isStarted NOTIFY isStartedChanged)
    Q_PROPERTY(bool isSynchronizing READ isSynchronizing NOTIFY isSynchronizingChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(int consecutiveFailureCount READ consecutiveFailureCount NOTIFY
                   consecutiveFailureCountChanged)

public:
    using EventColors = QMap<QString, QString>;
    static constexpr int maxFailureCount = SyncPassSpacing::maxFailureCount;
    // A full reload at least this old makes the next fetch of the calendar full again.
    static constexpr qint64 fullSyncMaxAgeSeconds = 21600;

    // `root` is Google's Calendar API unless a test or the local emulator says
    // otherwise. The settings and the clock must outlive the controller: its
    // loop may still be asleep on the clock when it goes.
    CalendarSyncController(Settings &settings, Clock &clock,
                           ApiRoot root = ApiRoot::googleCalendar(), QObject *parent = nullptr);
    ~CalendarSyncController() override;

    bool isStarted() const { return m_isStarted; }
    bool isSynchronizing() const { return m_isSynchronizing; }
    int generation() const { return m_generation; }
    int consecutiveFailureCount() const { return m_consecutiveFailureCount; }
    // Google event colour ID to colour text; empty until a pass fetched some.
    const EventColors &eventColors() const { return m_eventColors; }
    // End of the last successful pass that applied all of Google's changes; a
    // pass that held a calendar back behind a queued change leaves it.
    const std::optional<QDateTime> &lastSyncedAt() const { return m_lastSyncedAt; }
    // While the polling loop waits longer than its usual interval because
    // Google answered with errors: when its next pass starts. None otherwise.
    const std::optional<QDateTime> &backOffUntil() const { return m_backOffUntil; }
    // "Google Calendarの同期に失敗しました: " and the reason, after a failed pass.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Whether the last pass failed because Google could not be reached.
    bool lastPassFoundNoNetwork() const { return m_googleUnreachable; }

    // Starts polling: a pass at once, then one after each back-off delay.
    // Does nothing when already started.
    void start(GoogleSignInService *signIn, ModelContext *context);
    void stop();
    // The cache was emptied for another account: no pass dates what it shows
    // until the next one succeeds.
    void forgetLastSync();
    // Runs one pass once no other pass is running, unless the controller was
    // stopped meanwhile or a pass succeeded less than 2 s ago (by a clock not
    // put back since). Never throws.
    QCoro::Task<> syncNow(GoogleSignInService *signIn, ModelContext *context);

    // Writes one calendar's fetched events into the cache without saving: what
    // changed and whether a pending operation held the calendar back. Raises
    // StoreError, having written nothing, when the cache cannot be read.
    CalendarSnapshotApplier::Outcome
    applySnapshot(const CalendarSyncEngine::EventSnapshot &snapshot, const EventColors &eventColors,
                  ModelContext &context) const;
    // The wait after a pass: min(300, 60 × 2^failures) seconds.
    static std::chrono::milliseconds pollingDelay(int consecutiveFailureCount);
    // The wait after the last pass: as above, except that a pass that could
    // not reach Google (no answer, or no token to be had) is followed at the
    // usual 60 s.
    std::chrono::milliseconds nextPollingDelay() const;

Q_SIGNALS:
    void isStartedChanged();
    void isSynchronizingChanged();
    void generationChanged();
    void consecutiveFailureCountChanged();
    void eventColorsChanged();
    void lastSyncedAtChanged();
    void backOffUntilChanged();
    void errorMessageChanged();
    // Google answered one of this controller's requests with success.
    void googleReached();

private:
    static QCoro::Task<> pollingLoop(QPointer<CalendarSyncController> controller, int generation,
                                     QPointer<GoogleSignInService> signIn,
                                     QPointer<ModelContext> context, int loopRun, bool passFirst);
    // Starts the wait before the next poll afresh from now; the loop asleep
    // on the old wait ends when it wakes.
    void restartPollingWait(GoogleSignInService *signIn, ModelContext *context);
    void setBackOffUntil(const std::optional<QDateTime> &value);
    QCoro::Task<> synchronize(QPointer<GoogleSignInService> signIn, QPointer<ModelContext> context,
                              int generation);
    // One attempt of a pass with `accessToken`; static, since it may start
    // after the controller is gone.
    static QCoro::Task<> runPass(QPointer<CalendarSyncController> self,
                                 QPointer<ModelContext> context, int generation,
                                 QString accessToken);
    QCoro::Task<> fetchColorsIfUnknown(QString accessToken, int generation);
    static bool isCurrent(const QPointer<CalendarSyncController> &controller, int generation);
    bool needsFullReload(const CalendarRecord &calendar, const ModelContext &context) const;
    void handleFailure(std::exception_ptr failure, GoogleSignInService *signIn, int generation);

    void setStarted(bool value);
    void setSynchronizing(bool value);
    void setGeneration(int value);
    void setConsecutiveFailureCount(int value);
    void setEventColors(const EventColors &value);
    void setLastSyncedAt(const std::optional<QDateTime> &value);
    void setErrorMessage(const std::optional<QString> &value);

    Settings &m_settings;
    Clock &m_clock;
    HttpTransport *m_transport;
    CalendarSyncEngine m_engine;
    bool m_isStarted = false;
    bool m_isSynchronizing = false;
    int m_generation = 0;
    int m_consecutiveFailureCount = 0;
    // The last pass failed because Google could not be reached.
    bool m_googleUnreachable = false;
    EventColors m_eventColors;
    std::optional<QDateTime> m_lastSyncedAt;
    // End of the last successful pass, whatever it held back.
    std::optional<QDateTime> m_lastPassEndedAt;
    std::optional<QDateTime> m_backOffUntil;
    // Counts the polling loops started; only the latest one polls.
    int m_loopRun = 0;
    std::optional<QString> m_errorMessage;
};
