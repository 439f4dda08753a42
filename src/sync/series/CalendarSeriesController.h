#pragma once

#include "sync/series/CalendarSeriesEngine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class Clock;
class ModelContext;
class PendingCalendarMutation;

// What the four series controllers share: the engine, the sample-mode flag,
// the clock, the observed `isBusy` and `errorMessage`, and the handling of the
// recorded row that each operation writes before its first request.
//
// Controllers are owned through std::shared_ptr: a running action holds its
// controller, so the sheet may let go of it at any time. After every
// `co_await` an action finds its records again by key, since the context may
// have changed meanwhile. The engine, the clock and the context must outlive
// the actions.
class CalendarSeriesController : public QObject,
                                 public std::enable_shared_from_this<CalendarSeriesController>
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    using EventRow = std::shared_ptr<CalendarEventRecord>;
    using PendingRow = std::shared_ptr<PendingCalendarMutation>;
    // A fresh access token of the account the sheet acts for.
    using TokenProvider = std::function<QCoro::Task<QString>()>;
    // True while the account the sheet captured is still the signed-in one.
    using IsCurrent = std::function<bool()>;

    CalendarSeriesController(CalendarSeriesEngine &engine, bool sampleMode, const Clock &clock,
                             QObject *parent = nullptr);

    CalendarSeriesEngine &engine() const { return m_engine; }
    bool sampleMode() const { return m_sampleMode; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

Q_SIGNALS:
    void isBusyChanged();
    void errorMessageChanged();

protected:
    void setBusy(bool value);
    void setErrorMessage(const std::optional<QString> &value);
    // Starts an action: false (and nothing changes) while another one runs.
    bool beginAction();

    QDateTime now() const;
    // Whether nothing but white space and line breaks is left of `text`.
    static bool isBlank(const QString &text);
    // The pre-write check the engine awaits right before a write.
    static CalendarSeriesEngine::ProceedCheck proceedCheck(IsCurrent isCurrent);
    // The cached record under `remoteKey`, or null.
    static std::shared_ptr<CalendarEventRecord> findEvent(const ModelContext &context,
                                                          const QString &remoteKey);
    static std::shared_ptr<PendingCalendarMutation> findRow(const ModelContext &context,
                                                            const QUuid &id);

    // Inserts the new row and saves it. When the save fails the row is taken
    // out of the context again, so that no later save stores a row for a
    // request never sent, and the save's error is raised.
    static void recordRow(const std::shared_ptr<PendingCalendarMutation> &row,
                          ModelContext &context);
    // The refusals that every one-request write shares: the series errors
    // `unsafe`, `changed` and `pending`, and a failed listing while Google's
    // state is read again before the write. Each controller adds Google's
    // refusals of its own request; nothing else proves that a write did not
    // and will not take effect.
    static bool isRefusedBeforeWriting(const std::exception_ptr &failure);
    // After a failure of a recorded trim, edit or delete: a refusal removes
    // the row, anything else marks it "unknown" with the failure's text. A
    // failing save is ignored.
    static void settleRecordedFailure(const std::shared_ptr<PendingCalendarMutation> &row,
                                      ModelContext &context, const std::exception_ptr &failure,
                                      bool refused);

    // How a write action ended: whether the plan it carried out is spent
    // (the write went through, or Google refused it) and the message to show.
    struct WriteOutcome
    {
        bool planSpent;
        std::optional<QString> message;
    };
    // The outcome of a trim, edit or delete that ended with `failure` (null
    // when it went through). A failure after `row` was recorded settles the
    // row first, as a refusal when `refused`; one of unknown outcome shows
    // `uncertainText`.
    static WriteOutcome settleWrite(const PendingRow &row, ModelContext &context,
                                    const std::exception_ptr &failure, bool refused,
                                    const QString &uncertainText);

    // Removes a recorded row whose operation Google was shown not to hold,
    // and resets its calendar's sync state, in one save; takes exactly that
    // back and raises when the save fails.
    static void discardRow(const std::shared_ptr<PendingCalendarMutation> &row,
                           ModelContext &context);
    // Ends a discard whose proof came back: removes the row while the account
    // is still current, else leaves it and shows `uncertainText`.
    bool finishDiscard(const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context,
                       const IsCurrent &isCurrent, const QString &uncertainText);

    // A read of Google with a fresh access token; true when Google shows what
    // the read looks for.
    using GoogleCheck = std::function<QCoro::Task<bool>(QString accessToken)>;
    // Whether the recorded write, conditional on `etag`, never took effect
    // and never will: Google's master still carries `etag`, or it moved on
    // (so the write's If-Match refuses it for good) and `shown`, the write's
    // read-back, does not find it there. Any read failure proves nothing.
    QCoro::Task<bool> masterUntouched(QString calendarID, QString seriesID, QString etag,
                                      GoogleCheck shown, QString accessToken);
    // The event's recorded row of one kind, or null.
    using PendingRowLookup =
        std::function<PendingRow(const CalendarEventRecord &, const ModelContext &)>;
    // What a discard needs to know of one kind of recorded operation.
    struct DiscardSteps
    {
        PendingRowLookup pendingRow;
        // This kind's error for a recorded row that is not there.
        std::exception_ptr missingRow;
        // The read proving that Google never applied the row's operation;
        // none when the row's payload does not read back, and then the
        // user's confirmation suffices.
        std::function<GoogleCheck(const PendingRow &)> untouchedCheck;
        QString uncertainText;
        // Runs once the row is gone; may be empty.
        std::function<void()> afterDiscard;
    };
    // Drops the event's recorded row once Google is shown untouched (at once
    // in sample mode), leaving it and showing `uncertainText` otherwise.
    // Nothing is written to Google. True when the row was removed.
    QCoro::Task<bool> discardRecorded(EventRow event, ModelContext &context,
                                      TokenProvider tokenProvider, IsCurrent isCurrent,
                                      DiscardSteps steps);
    // The discard of a write that is one conditional request on the series
    // master: Google is untouched while the master still carries the entity
    // tag that `storedETag` reads from the row's payload (none when the
    // payload does not read back), or once it moved on without the write
    // that `shownCheck` reads back, when given. A missing row raises `pending`.
    DiscardSteps masterWriteDiscard(
        PendingRowLookup pendingRow,
        std::function<std::optional<QString>(const PendingCalendarMutation &)> storedETag,
        QString uncertainText, std::function<GoogleCheck(const PendingRow &)> shownCheck = {});

    // A recorded write as its result check sees it: the read-back that shows
    // it on Google, and how the cache takes it once shown.
    struct RecordedWrite
    {
        GoogleCheck shown;
        std::function<void(const PendingRow &, ModelContext &)> apply;
    };
    // Read-only check of the event's recorded write; applies it once Google
    // shows it. Any other outcome, a failure included, shows `uncertainText`.
    QCoro::Task<bool>
    confirmRecordedWrite(EventRow event, ModelContext &context, TokenProvider tokenProvider,
                         IsCurrent isCurrent, PendingRowLookup pendingRow,
                         std::function<std::optional<RecordedWrite>(const PendingRow &)> recorded,
                         QString uncertainText);

private:
    CalendarSeriesEngine &m_engine;
    bool m_sampleMode;
    const Clock &m_clock;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
};
