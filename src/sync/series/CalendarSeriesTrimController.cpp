/*
 * Ends a series before the selected occurrence by rewriting its recurrence on Google. `load` makes
 * the plan, and `commit` accepts only that plan, saves it in a pending row, sends the write, reads
 * the result back and then updates the cache. When the outcome stays open, `confirmResult` and
 * `discardRecordedOperation` work from the plan stored in the row, not from the one on show. Each
 * wait can outlast the sheet or the event, so `isCurrent` and the cached rows are checked again
 * afterwards. Sample mode takes the same path through `load` and `commit` without asking Google.
 */
#include "sync/series/CalendarSeriesTrimController.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/series/CalendarSeriesCacheApply.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesGuard.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"
#include "sync/series/SeriesRecurrence.h"

#include <QTimeZone>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

using TrimError = CalendarSeriesTrimError;
using DeleteError = CalendarSeriesDeleteError;

QString uncertainText()
{
    return TrimError::sentence(TrimError::Case::uncertain);
}

// The stored plan of a trim row, when it reads back and names the row's series.
std::optional<CalendarSeriesTrimPlan> storedPlan(const PendingCalendarMutation &row)
{
    auto plan = decodeStoredObject(row.seriesOperationJSON(), CalendarSeriesTrimPlan::fromJson);
    if (!plan || plan->preview.calendarID != row.calendarID() ||
        plan->preview.seriesID != row.eventID())
        return std::nullopt;
    return plan;
}

} // namespace

// Decides whether a failure proves that nothing was written. `commit` consults it only while the
// PATCH has not returned successfully.
bool CalendarSeriesTrimController::isRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TrimError &error) {
        // Google's refusal of the PATCH, or a plan that no longer fits the series.
        return error.errorCase() != TrimError::Case::uncertain;
    } catch (...) {
        // A client error of a single read leaves the outcome open, as any
        // other failure does.
        return isRefusedBeforeWriting(failure);
    }
}

void CalendarSeriesTrimController::setPlan(const std::optional<CalendarSeriesTrimPlan> &value)
{
    m_plan = value;
    Q_EMIT planChanged();
}

// Builds a plan from the cached occurrence alone, with fixed sample rules and etags. The cutoff is
// the occurrence's original start, and an event without a readable one is refused.
CalendarSeriesTrimPlan CalendarSeriesTrimController::samplePlan(const CalendarEventRecord &event)
{
    const auto original =
        decodeStoredObject(event.originalStartJSON(), [](const JsonReader &reader) {
            return std::pair(reader.optionalString(u"date"_s),
                             reader.optionalString(u"dateTime"_s));
        });
    if (!original)
        throw TrimError(TrimError::Case::unsupported);
    const auto &[date, dateTime] = *original;
    // An all-day date is tried first. If it is missing or cannot be parsed, the date and time are
    // used, and the all-day key stays empty so the plan counts as timed.
    std::optional<qint64> cutoff =
        date ? SeriesRecurrence::parseAllDayDateKey(*date) : std::nullopt;
    std::optional<QString> allDayKey = cutoff ? date : std::nullopt;
    if (!cutoff && dateTime)
        cutoff = SeriesRecurrence::parseSeriesDateTime(*dateTime);
    if (!cutoff)
        throw TrimError(TrimError::Case::unsupported);
    return {{event.calendarID(),
             event.recurringEventID().value_or(QString()),
             event.remoteID(),
             event.title(),
             u"sample"_s,
             {}},
            QUuid::createUuid().toString(QUuid::WithoutBraces),
            u"sample"_s,
            *cutoff,
            allDayKey,
            {u"RRULE:FREQ=WEEKLY"_s},
            {u"RRULE:FREQ=WEEKLY;COUNT=1"_s},
            {}};
}

QCoro::Task<CalendarSeriesTrimPlan>
CalendarSeriesTrimController::plannedTrim(EventRow event, TokenProvider tokenProvider)
{
    const QString calendarID = event->calendarID();
    const QString seriesID = event->recurringEventID().value_or(QString());
    const QString selectedID = event->remoteID();
    // One token serves all three reads. The preview, the master and the occurrence are separate
    // requests, so the series can change between them; the rewrite gets all three.
    const QString token = co_await tokenProvider();
    const CalendarSeriesDeletePreview preview =
        co_await engine().seriesPreview(calendarID, seriesID, selectedID, token);
    const RemoteCalendarEvent master =
        co_await engine().client().fetchEvent(calendarID, seriesID, token);
    const RemoteCalendarEvent selected =
        co_await engine().client().fetchEvent(calendarID, selectedID, token);
    CalendarSeriesTrimPlan plan = CalendarSeriesTrimRewrite::truncatedRecurrence(
        preview, master, selected, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    co_return plan;
}

QCoro::Task<> CalendarSeriesTrimController::load(EventRow event, ModelContext &context,
                                                 TokenProvider tokenProvider, IsCurrent isCurrent)
{
    if (isBusy())
        co_return;
    // Keeps the controller alive until the coroutine ends, even if its owner lets go of it during
    // a wait.
    const auto self = shared_from_this();
    beginAction();
    // The old plan goes first, so a failed load leaves none that `commit` would accept.
    setPlan(std::nullopt);
    try {
        // `plannedTrim` looks the series and the occurrence up on Google by their ids, so events
        // that can't be found that way are refused here.
        if (event->localDeletedAt() || !event->recurrenceSynced() || !event->recurringEventID() ||
            event->remoteID().startsWith(u"local-"_s))
            throw TrimError(TrimError::Case::unsupported);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        std::optional<CalendarSeriesTrimPlan> planned;
        if (sampleMode()) {
            planned = samplePlan(*event);
        } else {
            const CalendarSeriesTrimPlan read = co_await plannedTrim(event, tokenProvider);
            planned = read;
        }
        // The sheet may have moved to another event during the reads; its plan must not appear
        // there.
        if (!isCurrent())
            throw DeleteError(DeleteError::Case::changed);
        setPlan(planned);
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    // Reached after success and failure alike, because the catch above lets nothing through.
    setBusy(false);
}

// The pending row for a confirmed plan, not yet saved. It is filed under the series' id, not the
// occurrence's, and the cutoff serves as both start and end.
std::shared_ptr<PendingCalendarMutation>
CalendarSeriesTrimController::newRow(const CalendarSeriesTrimPlan &confirmed) const
{
    const CalendarSeriesDeletePreview &preview = confirmed.preview;
    const QDateTime cutoff = QDateTime::fromMSecsSinceEpoch(confirmed.cutoff, QTimeZone::utc());
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesTrim, preview.calendarID,
        CalendarEventRecord::remoteKeyFor(preview.calendarID, preview.seriesID), preview.seriesID,
        preview.title, cutoff, cutoff, confirmed.allDayKey.has_value(), std::nullopt, now());
    row->setSeriesOperationJSON(confirmed.toJsonText());
    // The row says `sending` before the request leaves, so an interruption at any later point
    // leaves a record that can be checked.
    row->setSeriesOperationState(SeriesOperationState::sending);
    return row;
}

QCoro::Task<bool> CalendarSeriesTrimController::commit(EventRow event,
                                                       CalendarSeriesTrimPlan confirmed,
                                                       ModelContext &context,
                                                       TokenProvider tokenProvider,
                                                       IsCurrent isCurrent)
{
    // The operation id is random for each plan, so a confirmation of a plan that `load` has since
    // replaced does nothing and shows no error.
    if (isBusy() || !m_plan || m_plan->operationID != confirmed.operationID)
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    // Copied before the first wait, so the event can be looked up afresh afterwards and not taken
    // from the old row.
    const QString eventKey = event->remoteKey();
    // Refers into a by-value coroutine parameter, which lives as long as the coroutine and so
    // survives the waits.
    const CalendarSeriesDeletePreview &preview = confirmed.preview;
    std::shared_ptr<PendingCalendarMutation> row;
    bool written = false;
    std::exception_ptr failure;
    try {
        if (!isCurrent())
            throw DeleteError(DeleteError::Case::changed);
        // The plan must belong to the event passed in: same calendar, series and occurrence.
        if (event->calendarID() != preview.calendarID ||
            event->recurringEventID() != preview.seriesID ||
            event->remoteID() != preview.selectedID)
            throw DeleteError(DeleteError::Case::changed);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        QString token = u"sample"_s;
        if (!sampleMode()) {
            const QString fresh = co_await tokenProvider();
            token = fresh;
        }
        const auto current = findEvent(context, eventKey);
        if (!isCurrent() || !current)
            throw DeleteError(DeleteError::Case::changed);
        // Repeats the guard from before the token request, since another change to the series may
        // have been recorded during that wait.
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*current, context);

        // From here on the guard, the insert and the save run without a pause.
        const auto recorded = newRow(confirmed);
        recordRow(recorded, context);
        // Set only once recording has succeeded; if it throws, `settleWrite` gets a null row.
        row = recorded;
        bool shown = true;
        if (!sampleMode()) {
            co_await engine().trimSeries(confirmed, token, proceedCheck(isCurrent));
            // Must come before the read-back. If that read fails with a client error, the failure
            // is no longer taken for a refusal of the write.
            written = true;
            const bool confirmedOnGoogle = co_await engine().confirmSeriesTrim(confirmed, token);
            shown = confirmedOnGoogle;
        }
        // Without proof from Google, or with the sheet or the row gone, the cache stays untouched
        // and the result counts as uncertain. In sample mode `shown` stays true, so only the last
        // two checks matter.
        if (!shown || !isCurrent() || !findRow(context, row->id()))
            throw TrimError(TrimError::Case::uncertain);
        CalendarSeriesCacheApply::applyConfirmedTrim(row, confirmed, context, now());
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever fails once Google took the PATCH leaves the outcome open.
    const bool refused = !written && failure && isRefusal(failure);
    const WriteOutcome outcome = settleWrite(row, context, failure, refused, uncertainText());
    if (outcome.planSpent)
        setPlan(std::nullopt);
    setErrorMessage(outcome.message);
    setBusy(false);
    // True only when the cache was updated too; an accepted PATCH with a failed read-back gives
    // false.
    co_return !failure;
}

QCoro::Task<bool> CalendarSeriesTrimController::confirmResult(EventRow event, ModelContext &context,
                                                              TokenProvider tokenProvider,
                                                              IsCurrent isCurrent)
{
    // Turns a row into the two steps of a result check: ask Google, then update the cache as
    // `commit` does. A row whose plan does not read back gives nothing.
    const auto recorded = [this](const PendingRow &row) -> std::optional<RecordedWrite> {
        const std::optional<CalendarSeriesTrimPlan> plan = storedPlan(*row);
        if (!plan)
            return std::nullopt;
        // Each callback holds its own copy of the plan, because the local one ends with this
        // lambda while the callbacks run later.
        return RecordedWrite{
            [this, plan = *plan](QString token) { return engine().confirmSeriesTrim(plan, token); },
            [this, plan = *plan](const PendingRow &confirmed, ModelContext &cache) {
                CalendarSeriesCacheApply::applyConfirmedTrim(confirmed, plan, cache, now());
            }};
    };
    return confirmRecordedWrite(std::move(event), context, std::move(tokenProvider),
                                std::move(isCurrent), CalendarSeriesGuard::pendingSeriesTrim,
                                recorded, uncertainText());
}

QCoro::Task<bool> CalendarSeriesTrimController::discardRecordedOperation(
    EventRow event, ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent)
{
    // The master's etag from the time of planning, or nothing when the stored plan is unreadable
    // or names another series.
    const auto storedETag = [](const PendingCalendarMutation &row) -> std::optional<QString> {
        const std::optional<CalendarSeriesTrimPlan> plan = storedPlan(row);
        return plan ? std::optional(plan->preview.etag) : std::nullopt;
    };
    // Only called with a row whose plan reads back.
    const auto shownCheck = [this](const PendingRow &row) -> GoogleCheck {
        return [this, plan = *storedPlan(*row)](QString token) {
            return engine().confirmSeriesTrim(plan, token);
        };
    };
    // The discard gets both the etag and the read-back check, so it can tell an untouched master
    // from one that already carries this trim.
    return discardRecorded(std::move(event), context, std::move(tokenProvider),
                           std::move(isCurrent),
                           masterWriteDiscard(CalendarSeriesGuard::pendingSeriesTrim, storedETag,
                                              uncertainText(), shownCheck));
}
