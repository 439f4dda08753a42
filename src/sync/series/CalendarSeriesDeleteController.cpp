/*
 * Takes a recurring series from preview to delete on Google and then to the local cache. load
 * fetches a snapshot, deleteSeries accepts only that same snapshot, records a row holding it and
 * then has the engine send the DELETE. confirmResult and discardRecordedOperation work later from
 * the recorded row when the outcome stayed open. Events and rows can change while a request runs,
 * so they are looked up again by key or ID after the awaits. In sample mode load, deleteSeries and
 * confirmResult ask for no token and leave the engine alone.
 */
#include "sync/series/CalendarSeriesDeleteController.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesCacheApply.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesGuard.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using DeleteError = CalendarSeriesDeleteError;

[[noreturn]] void fail(DeleteError::Case errorCase)
{
    throw DeleteError(errorCase);
}

QString uncertainText()
{
    return DeleteError::sentence(DeleteError::Case::uncertain);
}

} // namespace

// Rethrows the stored exception to sort it by type. An API error with status 404 or 412 counts as
// a refusal, while 408, 429, 500 and -1 leave the outcome open. Other failures are judged by
// isRefusedBeforeWriting.
bool CalendarSeriesDeleteController::isRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CalendarSyncError &error) {
        if (error.errorCase() != CalendarSyncError::Case::api)
            return isRefusedBeforeWriting(failure);
        // Up to the DELETE's own answer, a client error of any request leaves
        // the series as it was; a timeout or a rate limit is not that sure.
        const int status = error.status();
        return status >= 400 && status <= 499 && status != 408 && status != 429;
    } catch (...) {
        return isRefusedBeforeWriting(failure);
    }
}

void CalendarSeriesDeleteController::setPreview(
    const std::optional<CalendarSeriesDeletePreview> &value)
{
    // Equal values return early, so clearing an already empty preview emits no signal.
    if (m_preview == value)
        return;
    m_preview = value;
    Q_EMIT previewChanged();
}

QCoro::Task<> CalendarSeriesDeleteController::load(EventRow event, ModelContext &context,
                                                   TokenProvider tokenProvider, IsCurrent isCurrent)
{
    if (isBusy())
        co_return;
    // Keeps the controller alive across the awaits, even if its last outside owner lets go while a
    // request runs.
    const auto self = shared_from_this();
    beginAction();
    // Cleared before the reads, so a failed load leaves no old snapshot that deleteSeries would
    // accept.
    setPreview(std::nullopt);
    try {
        // Refused before any request: an event with neither a parent series nor a rule of its own,
        // or one whose ID starts with "local-".
        if (!event->recurrenceSynced() ||
            (!event->recurringEventID() && !event->recurrenceJSON()) ||
            event->remoteID().startsWith(u"local-"_s))
            fail(DeleteError::Case::unsafe);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        const QString seriesID = CalendarSeriesGuard::seriesID(*event);
        // In sample mode this local snapshot, with "sample" as its entity tag, is the final one.
        // Otherwise the engine's read replaces it.
        CalendarSeriesDeletePreview snapshot{event->calendarID(), seriesID,    event->remoteID(),
                                             event->title(),      u"sample"_s, {}};
        if (!sampleMode()) {
            const QString token = co_await tokenProvider();
            const CalendarSeriesDeletePreview read = co_await engine().seriesPreview(
                event->calendarID(), seriesID, event->remoteID(), token);
            snapshot = read;
        }
        // The caller may have moved on during the requests, so a late answer is dropped instead of
        // shown.
        if (!isCurrent())
            fail(DeleteError::Case::changed);
        setPreview(snapshot);
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
}

// Compares only the calendar, series and selected IDs. Changes made on Google are left to the
// engine, which reads the series again before the DELETE.
void CalendarSeriesDeleteController::requireUnchanged(const CalendarEventRecord &event,
                                                      const CalendarSeriesDeletePreview &confirmed,
                                                      const IsCurrent &isCurrent)
{
    if (!isCurrent() || event.calendarID() != confirmed.calendarID ||
        CalendarSeriesGuard::seriesID(event) != confirmed.seriesID ||
        event.remoteID() != confirmed.selectedID)
        fail(DeleteError::Case::changed);
}

// Builds the row in memory only; deleteSeries stores it through recordRow. It starts as sending
// because it is recorded before the request leaves, and the JSON it carries is where
// discardRecordedOperation later finds the entity tag.
std::shared_ptr<PendingCalendarMutation>
CalendarSeriesDeleteController::newRow(const CalendarEventRecord &event,
                                       const CalendarSeriesDeletePreview &confirmed) const
{
    const QDateTime recordedAt = now();
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesDelete, confirmed.calendarID,
        CalendarEventRecord::remoteKeyFor(confirmed.calendarID, confirmed.seriesID),
        confirmed.seriesID, confirmed.title, recordedAt, recordedAt, event.isAllDay(), std::nullopt,
        recordedAt);
    row->setSeriesOperationJSON(confirmed.toJsonText());
    row->setSeriesOperationState(SeriesOperationState::sending);
    return row;
}

QCoro::Task<bool>
CalendarSeriesDeleteController::deleteSeries(EventRow event, CalendarSeriesDeletePreview confirmed,
                                             ModelContext &context, TokenProvider tokenProvider,
                                             IsCurrent isCurrent)
{
    // An absent preview is unequal to any snapshot, so nothing can be deleted before a load has
    // succeeded.
    if (isBusy() || m_preview != confirmed)
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    const QString eventKey = event->remoteKey();
    // Stays null until recordRow has returned, so settleWrite can tell a failure before recording
    // from one after it.
    std::shared_ptr<PendingCalendarMutation> row;
    bool written = false;
    std::exception_ptr failure;
    try {
        requireUnchanged(*event, confirmed, isCurrent);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        QString token = u"sample"_s;
        if (!sampleMode()) {
            const QString fresh = co_await tokenProvider();
            token = fresh;
        }
        if (!isCurrent())
            fail(DeleteError::Case::changed);
        // While the token was fetched the event may have gone or another series operation may have
        // been queued, so both the lookup and the guard run on the present state.
        const auto current = findEvent(context, eventKey);
        if (!current)
            fail(DeleteError::Case::changed);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*current, context);

        // From here on the guard, the insert and the save run without a pause.
        const auto recorded = newRow(*current, confirmed);
        recordRow(recorded, context);
        row = recorded;
        if (!sampleMode()) {
            // Returns normally only after a 2xx answer, so a failure in here still leaves
            // `written` false.
            co_await engine().deleteSeries(confirmed, token, proceedCheck(isCurrent));
            written = true;
        }
        // The DELETE has succeeded, but with the account switched or the row gone the cache is
        // left untouched and the result is reported as uncertain.
        if (!isCurrent() || !findRow(context, row->id()))
            fail(DeleteError::Case::uncertain);
        CalendarSeriesCacheApply::applyConfirmedSeriesDelete(row, context, now());
    } catch (...) {
        failure = std::current_exception();
    }
    // One attempt uses up the snapshot, whether it worked or not; the next one needs a new load.
    setPreview(std::nullopt);
    // Whatever fails once Google took the DELETE leaves the outcome open.
    const bool refused = !written && failure && isRefusal(failure);
    setErrorMessage(settleWrite(row, context, failure, refused, uncertainText()).message);
    setBusy(false);
    co_return !failure;
}

// Needs a recorded delete for the event and asks Google whether the series is gone. If it is still
// there, the uncertain message is set and the row is not touched.
QCoro::Task<bool> CalendarSeriesDeleteController::confirmResult(EventRow event,
                                                                ModelContext &context,
                                                                TokenProvider tokenProvider,
                                                                IsCurrent isCurrent)
{
    if (isBusy())
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    bool applied = false;
    try {
        auto row = CalendarSeriesGuard::pendingSeriesDelete(*event, context);
        if (!row)
            fail(DeleteError::Case::pending);
        const QUuid rowID = row->id();
        bool deleted = sampleMode();
        if (!sampleMode()) {
            const QString token = co_await tokenProvider();
            const bool gone =
                co_await engine().seriesDeleteStatus(row->calendarID(), row->eventID(), token);
            deleted = gone;
        }
        // Looked up again by ID, since the row may have left the context during the request.
        row = findRow(context, rowID);
        if (!row)
            fail(DeleteError::Case::pending);
        if (!deleted || !isCurrent())
            fail(DeleteError::Case::uncertain);
        CalendarSeriesCacheApply::applyConfirmedSeriesDelete(row, context, now());
        applied = true;
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
    co_return applied;
}

QCoro::Task<bool> CalendarSeriesDeleteController::discardRecordedOperation(
    EventRow event, ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent)
{
    // An unreadable payload gives nullopt rather than an empty tag, which keeps the two cases
    // apart.
    const auto storedETag = [](const PendingCalendarMutation &row) -> std::optional<QString> {
        const auto preview =
            decodeStoredObject(row.seriesOperationJSON(), CalendarSeriesDeletePreview::fromJson);
        return preview ? std::optional(preview->etag) : std::nullopt;
    };
    // The inner function copies both IDs instead of holding the row, but it still needs the
    // controller alive through `this`.
    const auto shownCheck = [this](const PendingRow &row) -> GoogleCheck {
        return [this, calendarID = row->calendarID(), seriesID = row->eventID()](QString token) {
            return engine().seriesDeleteStatus(calendarID, seriesID, token);
        };
    };
    return discardRecorded(std::move(event), context, std::move(tokenProvider),
                           std::move(isCurrent),
                           masterWriteDiscard(CalendarSeriesGuard::pendingSeriesDelete, storedETag,
                                              uncertainText(), shownCheck));
}
