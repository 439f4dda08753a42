#pragma once

#include "model/CalendarSeriesDraft.h"
#include "model/EventCreationTimeZones.h"
#include "model/EventEditedFields.h"
#include "platform/ApiRoot.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/events/CalendarEditRefusal.h"
#include "sync/events/CalendarEventRemovals.h"
#include "sync/events/CalendarMutationSender.h"
#include "sync/events/CalendarQueueSteps.h"
#include "sync/retry/MutationQueueRunner.h"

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
// queue (MutationQueueRunner with CalendarQueueSteps) then sends the rows one
// at a time, oldest first, with back-off, and settles Google's answers. A write of unknown outcome
// is safe to repeat: a create finds its event under its fixed ID, a delete counts "gone" as done,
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
    static constexpr qint64 deleteUndoSeconds = CalendarEventRemovals::deleteUndoSeconds;

    CalendarMutationController(Settings &settings, Clock &clock,
                               ApiRoot root = ApiRoot::googleCalendar(), QObject *parent = nullptr);
    ~CalendarMutationController() override;

    CalendarSyncEngine &engine() { return m_engine; }
    // The controller's own transport, e.g. for a shorter transfer timeout.
    HttpTransport &transport() { return *m_transport; }
    bool isProcessing() const { return m_runner.isProcessing(); }
    bool hasRetryTask() const { return m_runner.hasRetryTimer(); }
    const std::optional<QUuid> &processingMutationID() const
    {
        return m_runner.processingMutationID();
    }
    qint64 generation() const { return m_runner.generation(); }
    const std::optional<QString> &errorMessage() const { return m_runner.errorMessage(); }
    void setErrorMessage(const std::optional<QString> &value) { m_runner.setErrorMessage(value); }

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

    static inline const QString &transientFailureMessage =
        CalendarQueueSteps::transientFailureMessage;
    static inline const QString createSaveFailedMessage =
        QStringLiteral("作成内容を保存できませんでした。Googleには送信していません。");
    static inline const QString updateSaveFailedMessage =
        QStringLiteral("予定の変更を端末に保存できませんでした。Googleには送信していません。");
    static inline const QString &undoDeleteSaveFailedMessage =
        CalendarEventRemovals::undoDeleteSaveFailedMessage;
    static inline const QString &storeUnwritableMessage =
        CalendarQueueSteps::storeUnwritableMessage;
    static inline const QString &pendingOperationMessage =
        CalendarEditRefusal::pendingOperationMessage;
    static inline const QString &deleteSaveFailedPrefix =
        CalendarEventRemovals::deleteSaveFailedPrefix;
    static inline const QString discardFailedMessage =
        QStringLiteral("停止中の編集を取り消せませんでした。入力内容は保持しています。");
    static inline const QString &createOutcomeUnknownMessage =
        CalendarQueueSteps::createOutcomeUnknownMessage;
    static inline const QString &refusedWriteStoppedMessage =
        CalendarQueueSteps::refusedWriteStoppedMessage;
    static inline const QString &deleteRefusedMessage = CalendarQueueSteps::deleteRefusedMessage;
    static inline const QString &refusedWriteWaitsMessage =
        CalendarEditRefusal::refusedWriteWaitsMessage;

Q_SIGNALS:
    void isProcessingChanged();
    void hasRetryTaskChanged();
    void processingMutationIDChanged();
    void generationChanged();
    void errorMessageChanged();
    // Google answered one of this controller's requests with success.
    void googleReached();

private:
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

    Settings &m_settings;
    Clock &m_clock;
    HttpTransport *m_transport;
    CalendarSyncEngine m_engine;
    CalendarMutationSender m_sender;
    CalendarQueueSteps m_steps;
    MutationQueueRunner m_runner;
    CalendarEventRemovals m_removals;
};
