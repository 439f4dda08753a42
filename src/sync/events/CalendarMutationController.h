#pragma once

#include "model/CalendarSeriesDraft.h"
#include "model/EventCreationTimeZones.h"
#include "model/EventEditedFields.h"
#include "platform/ApiRoot.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/events/CalendarMutationSender.h"
#include "sync/retry/InMemoryQueueMessages.h"
#include "sync/retry/QueueRetry.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class CalendarEventRecord;
class Clock;
class GoogleSignInService;
class HttpTransport;
class ModelContext;
class PendingCalendarMutation;
class Settings;

// The one way in which the application changes single calendar events. Each
// entry operation changes the cached event at once and records what Google
// still has to be told as a pending calendar mutation in the same save; the
// queue then sends the rows one at a time, oldest first, with back-off, and
// settles Google's answers. A write of unknown outcome is safe to repeat: a
// create finds its event under its fixed ID, a delete counts "gone" as done,
// a PATCH repeats the same values.
//
// Entry operations never suspend and never throw: refusals and failures set
// errorMessage. An edit the store cannot save is taken back whole: it neither
// shows nor reaches Google. The queue sends only from a stored state: while
// the store cannot save what the context holds, it waits. The queue and its
// timers run as tasks on the GUI thread that end once the controller is gone
// or stop() raised the generation. The controller owns its transport, so
// stop() aborts only its own request.
//
// The settings and the clock must outlive the controller; the sign-in service
// and the context must outlive the passes they are handed to.
class CalendarMutationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool hasRetryTask READ hasRetryTask NOTIFY hasRetryTaskChanged)
    Q_PROPERTY(qint64 generation READ generation NOTIFY generationChanged)

public:
    static constexpr qint64 deleteUndoSeconds = 8;

    CalendarMutationController(Settings &settings, Clock &clock,
                               ApiRoot root = ApiRoot::googleCalendar(), QObject *parent = nullptr);
    ~CalendarMutationController() override;

    CalendarSyncEngine &engine() { return m_engine; }
    // The controller's own transport, e.g. for a shorter transfer timeout.
    HttpTransport &transport() { return *m_transport; }
    bool isProcessing() const { return m_isProcessing; }
    bool hasRetryTask() const { return m_retryTask.has_value(); }
    const std::optional<QUuid> &processingMutationID() const { return m_processingMutationID; }
    qint64 generation() const { return m_generation; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &value);

    // --- Entry operations -----------------------------------------------------------
    // Always returns the new record, also when the save failed (then nothing
    // of it stays in the context and nothing is sent).
    std::shared_ptr<CalendarEventRecord>
    createEvent(const QString &title, const QDateTime &start, const QDateTime &end, bool isAllDay,
                const QString &calendarID, const std::optional<QString> &colorHex,
                GoogleSignInService &signIn, ModelContext &context,
                const std::optional<QString> &notes = {},
                const std::optional<QString> &location = {},
                const std::optional<QString> &eventColorID = {},
                const std::optional<QString> &remindersJSON = {},
                const std::optional<CalendarSeriesDraft> &seriesDraft = {},
                const std::optional<QString> &accessSettingsJSON = {},
                const std::optional<QString> &timeZoneID = {},
                const std::optional<EventCreationTimeZones> &creationTimeZones = {});
    // An absent optional leaves that field unchanged. False when the edit
    // was refused or the store could not save it (errorMessage says why) and
    // nothing changed; true when the cached event has it and its write is
    // stored in the queue.
    bool updateEvent(const std::shared_ptr<CalendarEventRecord> &record, const QString &title,
                     const QDateTime &start, const QDateTime &end, bool isAllDay,
                     GoogleSignInService &signIn, ModelContext &context,
                     const std::optional<QString> &notes = {},
                     const std::optional<QString> &location = {},
                     const std::optional<QString> &eventColorID = {},
                     const std::optional<QString> &remindersJSON = {},
                     const std::optional<QString> &accessSettingsJSON = {});
    void deleteEvent(const std::shared_ptr<CalendarEventRecord> &record,
                     GoogleSignInService &signIn, ModelContext &context);
    // True when a restore row of the event exists afterwards.
    bool restoreInstance(const std::shared_ptr<CalendarEventRecord> &record,
                         GoogleSignInService &signIn, ModelContext &context);
    // Takes back a new event whose create this run queued and has not yet
    // handed to the sender: the event and its rows leave the cache, and
    // Google never hears of it. False, with nothing changed, when the create
    // may be on its way or on Google (being sent, sent without an answer,
    // queued by an earlier run), when another row of the event waits, or
    // when the cache cannot store the withdrawal.
    bool withdrawUnsentCreate(const std::shared_ptr<CalendarEventRecord> &record,
                              ModelContext &context);
    // Takes back a delete that has not been sent; false when there is none.
    // When the store cannot save the withdrawal, the delete stays queued and
    // errorMessage says so; the result is still true, for the event must not
    // come back another way.
    bool undoDelete(const std::shared_ptr<CalendarEventRecord> &record, ModelContext &context);
    // Whether the event's delete is being sent or was sent without a known
    // answer: Google may have it, so it can neither be withdrawn nor undone
    // by a new event without risking a second copy.
    bool hasUnsettledDelete(const CalendarEventRecord &record, ModelContext &context) const;
    // Drops a stopped access change or refused write with the event's queued
    // updates and has the next sync reload the calendar, so that Google's
    // copy comes back; an event Google never had goes. False when nothing
    // was done.
    bool discardStoppedEdits(const std::shared_ptr<CalendarEventRecord> &record,
                             ModelContext &context);

    bool isQueuedWrite(const PendingCalendarMutation &row, const CalendarEventRecord &record) const;
    bool isQueuedDelete(const PendingCalendarMutation &row,
                        const CalendarEventRecord &record) const;

    // --- Queue life -------------------------------------------------------------------
    // Starts a pass from the event loop unless one runs, so that the rest of
    // an edit made in the same turn still folds into the rows it queued.
    void startProcessing(GoogleSignInService &signIn, ModelContext &context);
    // Ends every pass and timer; rows and records stay as they are.
    void stop();
    // Forgets the delayed retry, so that a restart sends at once; its wait
    // then ends without effect.
    void cancelRetryTask();
    // Call when another request to Google has just succeeded. A queue that
    // waits out a back-off because Google could not be reached sends at once;
    // one that waits after Google's own answer (a rate limit, a server error)
    // or for a row's own time keeps waiting, and held rows stay held.
    void endNetworkWait(GoogleSignInService &signIn, ModelContext &context);

    // Sends one row; a normal return means Google holds the change.
    QCoro::Task<> sendMutation(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                               ModelContext &context);

    // Held kinds are never sent by the queue; the blocking ones also hold
    // back every other row of their event.
    static bool isHeldKind(const QString &kind);
    static bool isBlockingKind(const QString &kind);
    static bool isSendable(const PendingCalendarMutation &row, const QSet<QString> &blockedKeys);
    // Failures that concern this row alone: the pass goes on with other events.
    static bool isRowSpecificFailure(const std::exception_ptr &failure);

    static inline const QString transientFailureMessage =
        QStringLiteral("予定の送信に失敗しました。ローカル保存済みで、自動再試行します。");
    static inline const QString createSaveFailedMessage =
        QStringLiteral("作成内容を保存できませんでした。Googleには送信していません。");
    static inline const QString updateSaveFailedMessage =
        QStringLiteral("予定の変更を端末に保存できませんでした。Googleには送信していません。");
    static inline const QString undoDeleteSaveFailedMessage =
        QStringLiteral("削除の取り消しを端末に保存できませんでした。予定は削除されたままです。");
    static inline const QString storeUnwritableMessage =
        QStringLiteral("端末に保存できないため、予定の送信を止めています。"
                       "保存できるようになると自動で再開します。");
    static inline const QString pendingOperationMessage =
        QStringLiteral("予定の移動結果を先に確認してください。");
    static inline const QString deleteSaveFailedPrefix =
        QStringLiteral("予定の削除情報を端末へ保存できませんでした: ");
    static inline const QString discardFailedMessage =
        QStringLiteral("停止中の編集を取り消せませんでした。入力内容は保持しています。");
    static inline const QString createOutcomeUnknownMessage = QStringLiteral(
        "予定の作成結果を確認できませんでした。ローカル保存済みです。二重に作成しないよう、"
        "Google側を確認してから送り直します。");
    // What the queue says while a row waits for its retry.
    static inline const QueueRetry::Words retryWords{
        storeUnwritableMessage, transientFailureMessage, createOutcomeUnknownMessage,
        InMemoryQueueMessages::eventRetry, InMemoryQueueMessages::eventCreateOutcomeUnknown};
    // %1: the event's title. Google's own words follow behind the detail marker.
    static inline const QString refusedWriteStoppedMessage =
        QStringLiteral("予定「%1」の送信内容をGoogleが受け付けませんでした。自動再送はしません。"
                       "予定を開き、停止中の編集を取り消してください。");
    static inline const QString deleteRefusedMessage =
        QStringLiteral("予定「%1」の削除をGoogleが受け付けませんでした。予定を元に戻しました。");
    static inline const QString refusedWriteWaitsMessage = QStringLiteral(
        "Googleが受け付けなかった編集があります。予定を開き、停止中の編集を取り消して"
        "ください。");

Q_SIGNALS:
    void isProcessingChanged();
    void hasRetryTaskChanged();
    void processingMutationIDChanged();
    void generationChanged();
    void errorMessageChanged();
    // Google answered one of this controller's requests with success.
    void googleReached();

private:
    // Tells of a change of the user's that the store refused to keep.
    void refuse(const QString &message);
    // What the queue says while the store takes no writes: the standing line,
    // behind a refusal the user was just told of, which it must not put out
    // of sight at the next retry.
    QString storeUnwritableLine() const;
    enum class PassStep { nextRow, skipEvent, end };

    static QCoro::Task<> processPendingMutations(CalendarMutationController *controller,
                                                 qint64 generation, GoogleSignInService *signIn,
                                                 ModelContext *context);
    static QCoro::Task<PassStep> sendChosen(CalendarMutationController *controller,
                                            qint64 generation,
                                            std::shared_ptr<PendingCalendarMutation> row,
                                            GoogleSignInService *signIn, ModelContext *context);
    static QCoro::Task<> delayedRetryTask(CalendarMutationController *controller, qint64 generation,
                                          quint64 taskID, qint64 delayMilliseconds,
                                          GoogleSignInService *signIn, ModelContext *context);
    PassStep handleFailure(const std::exception_ptr &failure,
                           const std::shared_ptr<PendingCalendarMutation> &row, qint64 generation,
                           GoogleSignInService &signIn, ModelContext &context);
    void settleRefusedForGood(const std::shared_ptr<PendingCalendarMutation> &row,
                              const QString &description, ModelContext &context);
    static QString refusedWriteMessage(const QString &title, const QString &description);
    void showRefusedWrite(const QList<std::shared_ptr<PendingCalendarMutation>> &queue);
    static bool hasRefusedWrite(const CalendarEventRecord &record, const ModelContext &context);
    void setHeldKindMessage(const QList<std::shared_ptr<PendingCalendarMutation>> &queue);
    void armWakeUp(const QList<std::shared_ptr<PendingCalendarMutation>> &sendable,
                   qint64 generation, GoogleSignInService &signIn, ModelContext &context);
    void waitOutCutOffWrite(PendingCalendarMutation &row);
    void retryUnreadQueue(qint64 generation, GoogleSignInService &signIn, ModelContext &context);
    void armRetryTask(std::chrono::milliseconds delay, qint64 generation,
                      GoogleSignInService &signIn, ModelContext &context);
    void endPass(qint64 generation, ModelContext *context);

    bool refusesEdit(const CalendarEventRecord &record, const ModelContext &context);
    void applyEdit(CalendarEventRecord &record, const QString &title, const QDateTime &start,
                   const QDateTime &end, bool isAllDay, const std::optional<QString> &notes,
                   const std::optional<QString> &location,
                   const std::optional<QString> &eventColorID,
                   const std::optional<QString> &remindersJSON,
                   const std::optional<QString> &accessSettingsJSON, const ModelContext &context);
    static EventEditedFields editedFields(const CalendarEventRecord &record, const QString &title,
                                          const QDateTime &start, const QDateTime &end,
                                          bool isAllDay, const std::optional<QString> &notes,
                                          const std::optional<QString> &location,
                                          const std::optional<QString> &eventColorID,
                                          const std::optional<QString> &remindersJSON,
                                          const std::optional<QString> &accessSettingsJSON);
    std::optional<QString> colorHexFor(const QString &colorID, const QString &calendarID,
                                       const ModelContext &context) const;
    std::shared_ptr<PendingCalendarMutation> removalRow(const QString &kind,
                                                        const CalendarEventRecord &record) const;
    void setProcessing(bool value);
    void setProcessingMutationID(const std::optional<QUuid> &value);

    Settings &m_settings;
    Clock &m_clock;
    HttpTransport *m_transport;
    CalendarSyncEngine m_engine;
    CalendarMutationSender m_sender;
    bool m_isProcessing = false;
    // The armed task's number; a task that wakes under another number was cancelled.
    std::optional<quint64> m_retryTask;
    quint64 m_lastRetryTaskID = 0;
    std::optional<QUuid> m_processingMutationID;
    // The last pass ended because Google could not be reached.
    bool m_waitsForNetwork = false;
    bool m_isEnding = false;
    qint64 m_generation = 0;
    // The last message of a change of the user's that the store refused.
    std::optional<QString> m_refusal;
    std::optional<QString> m_errorMessage;
    // The message of a refused delete given up: no row is left to show it.
    // Kept until a pass ends that can show it, alone or beside another
    // write's failure, which must not hide it.
    std::optional<QString> m_refusedDeleteMessage;
    // Creates queued by this run and not yet handed to the sender: only these
    // may take a later edit. Any other may already be on Google, stopped or
    // cut off by an ended run before its answer, and counted no attempt.
    QSet<QUuid> m_unsentCreates;
};
