/*
 * Runs the shared steps around a recorded series write: starting an action, storing its row,
 * settling a failure, and later confirming or discarding the row. A write whose outcome is unclear
 * leaves its row marked unknown. From there confirmRecordedWrite applies it to the cache once
 * Google shows it, and discardRecorded drops it once Google is shown not to hold it. Both take the
 * busy flag first, read Google, look the row up again by id after waiting, and check that the
 * account is still current before they touch the cache. In sample mode they skip the reads and act
 * at once.
 */
#include "sync/series/CalendarSeriesController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/TextTrimming.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesDeleteError.h"

CalendarSeriesController::CalendarSeriesController(CalendarSeriesEngine &engine, bool sampleMode,
                                                   const Clock &clock, QObject *parent)
    : QObject(parent), m_engine(engine), m_sampleMode(sampleMode), m_clock(clock)
{}

void CalendarSeriesController::setBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    Q_EMIT isBusyChanged();
}

// No message and an empty message count as different values here, although errorMessageText gives
// an empty string for both.
void CalendarSeriesController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

// Nothing is awaited between the test and the flag, so a second action on the same thread cannot
// slip in. The message of the previous action is cleared. Whoever gets true must call
// setBusy(false) on every way out.
bool CalendarSeriesController::beginAction()
{
    if (m_isBusy)
        return false;
    setBusy(true);
    setErrorMessage(std::nullopt);
    return true;
}

QDateTime CalendarSeriesController::now() const
{
    return m_clock.now();
}

bool CalendarSeriesController::isBlank(const QString &text)
{
    return trimmedWhere(
               text, [](QChar character) { return character.isSpace() || isLineBreak(character); })
        .isEmpty();
}

// The account is looked at when the check is called, not when it is built, so a change of account
// in between still stops the write.
CalendarSeriesEngine::ProceedCheck CalendarSeriesController::proceedCheck(IsCurrent isCurrent)
{
    return [isCurrent]() -> QCoro::Task<bool> {
        const bool current = isCurrent();
        co_return current;
    };
}

std::shared_ptr<CalendarEventRecord>
CalendarSeriesController::findEvent(const ModelContext &context, const QString &remoteKey)
{
    return context.fetchByKey<CalendarEventRecord>(remoteKey);
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesController::findRow(const ModelContext &context, const QUuid &id)
{
    return context.fetchByKey<PendingCalendarMutation>(id);
}

void CalendarSeriesController::recordRow(const std::shared_ptr<PendingCalendarMutation> &row,
                                         ModelContext &context)
{
    context.insert(row);
    try {
        context.save();
    } catch (...) {
        context.remove(row);
        throw;
    }
}

// `failure` must not be null, because it is rethrown to learn its type. Among the delete errors
// only `uncertain` is not a refusal; among the sync errors only `http` is one. Any other type
// gives false, which keeps the row, because the write may have reached Google.
bool CalendarSeriesController::isRefusedBeforeWriting(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CalendarSeriesDeleteError &error) {
        return error.errorCase() != CalendarSeriesDeleteError::Case::uncertain;
    } catch (const CalendarSyncError &error) {
        return error.errorCase() == CalendarSyncError::Case::http;
    } catch (...) {
        return false;
    }
}

void CalendarSeriesController::settleRecordedFailure(
    const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context,
    const std::exception_ptr &failure, bool refused)
{
    if (refused) {
        context.remove(row);
    } else {
        // The row stays in the store, where a later confirm or discard can find it and settle the
        // question.
        row->setSeriesOperationState(SeriesOperationState::unknown);
        row->setLastError(describeFailure(failure));
    }
    try {
        context.save();
    } catch (const std::exception &) {
        // The row keeps its change for the next save; it never allows a resend.
    }
}

// Without a failure the plan is spent and there is no message. A failure before the row was
// recorded keeps the plan usable and shows its own text. A refusal also shows its own text but
// spends the plan. An unclear outcome keeps the plan unspent and shows `uncertainText`.
CalendarSeriesController::WriteOutcome
CalendarSeriesController::settleWrite(const PendingRow &row, ModelContext &context,
                                      const std::exception_ptr &failure, bool refused,
                                      const QString &uncertainText)
{
    if (!failure)
        return {true, std::nullopt};
    if (!row)
        return {false, describeFailure(failure)};
    settleRecordedFailure(row, context, failure, refused);
    if (refused)
        return {true, describeFailure(failure)};
    return {false, uncertainText};
}

// The sync token is cleared along with the time of the last full sync, so the calendar is loaded
// in full again and the cache follows what Google holds.
void CalendarSeriesController::discardRow(const std::shared_ptr<PendingCalendarMutation> &row,
                                          ModelContext &context)
{
    context.saveOrUndo([&] {
        for (const auto &calendar : context.fetch<CalendarRecord>()) {
            if (calendar->remoteID() != row->calendarID())
                continue;
            calendar->setLastFullSyncAt(std::nullopt);
            calendar->setSyncToken(std::nullopt);
        }
        context.remove(row);
    });
}

bool CalendarSeriesController::finishDiscard(const std::shared_ptr<PendingCalendarMutation> &row,
                                             ModelContext &context, const IsCurrent &isCurrent,
                                             const QString &uncertainText)
{
    // The account may have changed while Google was being read, so it is checked here, directly
    // before the removal. An error from discardRow passes through to the caller.
    if (!isCurrent()) {
        setErrorMessage(uncertainText);
        return false;
    }
    discardRow(row, context);
    return true;
}

// The strings are taken by value because the coroutine can outlive the caller's arguments. With a
// stored tag of "a", a master still at "a" gives true. A master at "b" gives false without a
// read-back; with one, it gives the opposite of what the read-back finds.
QCoro::Task<bool> CalendarSeriesController::masterUntouched(QString calendarID, QString seriesID,
                                                            QString etag, GoogleCheck shown,
                                                            QString accessToken)
{
    try {
        // The master is read before the read-back runs. Once its tag is seen to differ, the
        // conditional write can no longer land, so a read-back that then finds nothing stays true.
        const RemoteCalendarEvent master =
            co_await m_engine.client().fetchEvent(calendarID, seriesID, accessToken);
        if (master.id != seriesID)
            co_return false;
        if (master.etag == etag || !shown)
            co_return master.etag == etag;
        // Another write moved the master on: ours either shows now or never will.
        const bool found = co_await shown(accessToken);
        co_return !found;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> CalendarSeriesController::discardRecorded(EventRow event, ModelContext &context,
                                                            TokenProvider tokenProvider,
                                                            IsCurrent isCurrent, DiscardSteps steps)
{
    if (isBusy())
        co_return false;
    // Keeps the controller alive across the awaits, even if its owner lets go of it meanwhile.
    const auto self = shared_from_this();
    beginAction();
    bool discarded = false;
    try {
        PendingRow row = steps.pendingRow(*event, context);
        if (!row)
            std::rethrow_exception(steps.missingRow);
        // The id is copied now because the row is looked up by it after the awaits.
        const QUuid rowID = row->id();
        const GoogleCheck untouchedCheck = steps.untouchedCheck(row);
        // An empty check means there is nothing to compare with Google, and the discard goes ahead
        // as in sample mode.
        bool untouched = sampleMode() || !untouchedCheck;
        if (!untouched) {
            const QString token = co_await tokenProvider();
            const bool still = co_await untouchedCheck(token);
            untouched = still;
        }
        // The row may have been removed while the reads were running. It is then reported as
        // missing, even if Google was shown untouched.
        row = findRow(context, rowID);
        if (!row)
            std::rethrow_exception(steps.missingRow);
        if (untouched) {
            discarded = finishDiscard(row, context, isCurrent, steps.uncertainText);
            if (discarded && steps.afterDiscard)
                steps.afterDiscard();
        } else {
            setErrorMessage(steps.uncertainText);
        }
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    // Reached after success, doubt and error alike, since the catch above lets no exception leave.
    // The message is set before the busy flag drops.
    setBusy(false);
    co_return discarded;
}

CalendarSeriesController::DiscardSteps CalendarSeriesController::masterWriteDiscard(
    PendingRowLookup pendingRow,
    std::function<std::optional<QString>(const PendingCalendarMutation &)> storedETag,
    QString uncertainText, std::function<GoogleCheck(const PendingRow &)> shownCheck)
{
    // Captures the controller as a plain pointer. That holds because discardRecorded keeps the
    // controller alive while the check runs.
    const auto untouchedCheck = [this, storedETag,
                                 shownCheck](const PendingRow &row) -> GoogleCheck {
        const std::optional<QString> etag = storedETag(*row);
        // The empty check tells discardRecorded that no proof can be had, so it removes the row
        // without reading Google.
        if (!etag)
            return {};
        // The row's calendar and series are read when the check runs.
        return [this, row, etag = *etag,
                shown = shownCheck ? shownCheck(row) : GoogleCheck()](QString accessToken) {
            return masterUntouched(row->calendarID(), row->eventID(), etag, shown, accessToken);
        };
    };
    // The values follow the field order of DiscardSteps. The last one is empty, so nothing further
    // runs after the row is gone.
    return {std::move(pendingRow),
            std::make_exception_ptr(
                CalendarSeriesDeleteError(CalendarSeriesDeleteError::Case::pending)),
            untouchedCheck,
            std::move(uncertainText),
            {}};
}

QCoro::Task<bool> CalendarSeriesController::confirmRecordedWrite(
    EventRow event, ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent,
    PendingRowLookup pendingRow,
    std::function<std::optional<RecordedWrite>(const PendingRow &)> recorded, QString uncertainText)
{
    if (isBusy())
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    bool applied = false;
    try {
        PendingRow row = pendingRow(*event, context);
        // A missing row and a payload that does not read back both give no write. The action then
        // asks Google nothing and ends with `uncertainText`.
        const std::optional<RecordedWrite> write = row ? recorded(row) : std::nullopt;
        if (write) {
            const QUuid rowID = row->id();
            // Starts as true so that sample mode, which has no Google to ask, applies the write
            // directly.
            bool shown = true;
            if (!sampleMode()) {
                const QString token = co_await tokenProvider();
                const bool found = co_await write->shown(token);
                shown = found;
            }
            row = findRow(context, rowID);
            // All three must hold after the awaits: Google shows the write, the row is still
            // there, and the account is unchanged. Otherwise the cache and the row stay as they
            // are, so the check can be repeated.
            if (shown && row && isCurrent()) {
                write->apply(row, context);
                applied = true;
            }
        }
    } catch (...) {
        // A failed read and a failed apply end the same way. The error's own text is dropped in
        // favour of `uncertainText`.
        applied = false;
    }
    if (!applied)
        setErrorMessage(uncertainText);
    setBusy(false);
    co_return applied;
}
