/*
 * Splits a recurring series at a chosen occurrence: a new series with the edited texts is created
 * first, and only then is the old one trimmed. A save plans afresh, records a pending row and runs
 * createFuture, which hands on to trimSource; the row's stage is stored before each write goes
 * out. After an interruption, confirmResult reads what Google shows, continueSplit resumes from
 * there, and discardRecordedOperation drops the row. The actions share the busy flag, the loaded
 * plan and the pending and continue flags, so load has to come before save, and confirmResult
 * before continueSplit.
 */
#include "sync/series/CalendarSeriesSplitController.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/FailureDescription.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarSeriesCacheApply.h"
#include "sync/series/CalendarSeriesGuard.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/CalendarSeriesSplitPlanBuilder.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"
#include "sync/series/EventObjectJson.h"
#include "sync/series/SeriesRecurrence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

using SplitError = CalendarSeriesSplitError;
using WriteError = CalendarSeriesSplitWriteError;
using Status = CalendarSeriesSplitStatus;

// Key of the private extended property that neitherWriteVisible compares with the plan's
// operationID to tell whether the trim reached the old master.
const QString trimMarker = u"dorvikSeriesTrimOperation"_s;
// 7 × 86,400 seconds. The sample master starts this much before the chosen occurrence, in step
// with its weekly rule.
constexpr qint64 weekSeconds = 604'800;

[[noreturn]] void fail(SplitError::Case errorCase)
{
    throw SplitError(errorCase);
}

// For outcomes that cannot be told: callers keep the recorded row, so that a later check can
// settle it.
[[noreturn]] void uncertain()
{
    throw WriteError(WriteError::Case::uncertain);
}

QString uncertainText()
{
    return WriteError::sentence(WriteError::Case::uncertain);
}

// The future body as a JSON object: a text that is no JSON raises, any other
// value than an object gives none.
std::optional<QJsonObject> futureBody(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::Case::invalidJSON, error.errorString());
    // A top-level array is valid JSON and gets this far. When planning, load treats the missing
    // object as a changed series; for a recorded split it shows empty texts instead.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Whether the failure proves that nothing was written, so that the row may go. A refusal counts
// only in the creatingFuture stage: the same error during trimmingSource comes when the new series
// already exists, and dropping the row then would lose track of a half-done split.
bool isRejectedCreation(const std::exception_ptr &failure, const PendingCalendarMutation &row)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WriteError &error) {
        return error.errorCase() == WriteError::Case::rejected &&
               row.seriesOperationState() == SeriesOperationState::creatingFuture;
    } catch (...) {
        return false;
    }
}

// Google answers 404 for an event it does not know and 410 for one that was deleted; both prove
// absence, unlike other failures.
bool isGone(const CalendarSyncError &error)
{
    return error.isApi(404) || error.isApi(410);
}

// Whole seconds in UTC with a trailing Z: 0 gives 1970-01-01T00:00:00Z.
QString internetDateTime(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc()).toString(Qt::ISODate);
}

// The day is read in UTC, where each day has 86,400,000 ms, so adding or taking away whole days
// cannot slip at a daylight-saving change.
QString gmtDay(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc()).toString(u"yyyy-MM-dd"_s);
}

} // namespace

QString CalendarSeriesSplitController::continuationText()
{
    return u"分割は未完了です。内容を確認して「保存を続ける」で残りの処理を実行してください。"_s;
}

// --- Observed state ------------------------------------------------------------------------

void CalendarSeriesSplitController::setPlan(const std::optional<CalendarSeriesSplitPlan> &value)
{
    // An equal plan is not announced, so observers see planChanged only for a real difference.
    if (m_plan == value)
        return;
    m_plan = value;
    Q_EMIT planChanged();
}

// An absent text becomes an empty one. These values are also what save compares the sheet with to
// find out which texts were edited.
void CalendarSeriesSplitController::setOriginals(const QJsonObject &body)
{
    const QString title = EventObjectJson::text(body, u"summary"_s).value_or(QString());
    const QString notes = EventObjectJson::text(body, u"description"_s).value_or(QString());
    const QString location = EventObjectJson::text(body, u"location"_s).value_or(QString());
    if (m_originalTitle != title) {
        m_originalTitle = title;
        Q_EMIT originalTitleChanged();
    }
    if (m_originalNotes != notes) {
        m_originalNotes = notes;
        Q_EMIT originalNotesChanged();
    }
    if (m_originalLocation != location) {
        m_originalLocation = location;
        Q_EMIT originalLocationChanged();
    }
}

void CalendarSeriesSplitController::setHasPending(bool value)
{
    if (m_hasPending == value)
        return;
    m_hasPending = value;
    Q_EMIT hasPendingChanged();
}

void CalendarSeriesSplitController::setCanContinue(bool value)
{
    if (m_canContinue == value)
        return;
    m_canContinue = value;
    Q_EMIT canContinueChanged();
}

// --- Planning --------------------------------------------------------------------------------

CalendarSeriesSplitPlan CalendarSeriesSplitController::sampleSplitPlan(
    const CalendarEventRecord &event, const std::optional<QString> &title,
    const std::optional<QString> &notes, const std::optional<QString> &location)
{
    // The sample plan needs no request: a weekly master and the chosen occurrence are made up as
    // JSON from the cached event, then run through the trim rewrite and the plan builder.
    const std::optional<QString> seriesID = event.recurringEventID();
    if (!seriesID)
        fail(SplitError::Case::unsupported);
    // Every value is passed through JsonReader::toString, so the rebuilt object holds texts only.
    const auto originalStart =
        decodeStoredObject(event.originalStartJSON(), [](const JsonReader &reader) {
            QJsonObject texts;
            for (const QString &key : reader.object().keys())
                texts.insert(key, JsonReader::toString(reader.object().value(key), key));
            return texts;
        });
    if (!originalStart)
        fail(SplitError::Case::unsupported);
    const std::optional<QString> date = EventObjectJson::text(*originalStart, u"date"_s);
    const std::optional<QString> dateTime = EventObjectJson::text(*originalStart, u"dateTime"_s);
    // A readable date wins; dateTime is tried when the date is absent or cannot be parsed. Without
    // either there is no point to split at.
    std::optional<qint64> start = date ? SeriesRecurrence::parseAllDayDateKey(*date) : std::nullopt;
    if (!start && dateTime)
        start = SeriesRecurrence::parseSeriesDateTime(*dateTime);
    if (!start)
        fail(SplitError::Case::unsupported);

    QJsonObject occurrenceStart;
    QJsonObject occurrenceEnd;
    QJsonObject masterStart;
    if (event.isAllDay()) {
        // A start parsed from dateTime is not enough here, since the all-day bodies below need the
        // date text itself.
        if (!date)
            fail(SplitError::Case::unsupported);
        occurrenceStart = {{u"date"_s, *date}};
        // Google's all-day end is exclusive, so a missing end becomes the following day: with a
        // start at midnight UTC on the 10th, the end is the 11th and the master starts on the 3rd.
        occurrenceEnd = {{u"date"_s, event.endDateKey().value_or(gmtDay(*start + 86'400'000))}};
        masterStart = {{u"date"_s, gmtDay(*start - weekSeconds * 1000)}};
    } else {
        // The stored start may carry no zone; the system's zone then stands in, because the times
        // below are written in UTC and carry the zone separately.
        const QString zone = EventObjectJson::text(*originalStart, u"timeZone"_s)
                                 .value_or(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        // Without a stored end the occurrence lasts one hour, 3,600,000 ms.
        const qint64 end = event.endAt() ? event.endAt()->toMSecsSinceEpoch() : *start + 3'600'000;
        occurrenceStart = {{u"dateTime"_s, internetDateTime(*start)}, {u"timeZone"_s, zone}};
        occurrenceEnd = {{u"dateTime"_s, internetDateTime(end)}, {u"timeZone"_s, zone}};
        masterStart = {{u"dateTime"_s, internetDateTime(*start - weekSeconds * 1000)},
                       {u"timeZone"_s, zone}};
    }

    // With the master starting a week earlier, COUNT=12 makes the chosen occurrence the second of
    // twelve: one lies before the cut and eleven from it on.
    QJsonObject master{{u"id"_s, *seriesID},
                       {u"summary"_s, event.title()},
                       {u"description"_s, event.notes().value_or(QString())},
                       {u"location"_s, event.location().value_or(QString())},
                       {u"status"_s, u"confirmed"_s},
                       {u"eventType"_s, u"default"_s},
                       {u"etag"_s, u"sample"_s},
                       {u"organizer"_s, QJsonObject{{u"self"_s, true}}},
                       {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=12"_s}},
                       {u"start"_s, masterStart},
                       {u"end"_s, occurrenceEnd}};
    // Colour and reminders are inserted only when stored, so an absent one stays an absent key
    // instead of a null or empty value.
    if (event.eventColorID())
        master.insert(u"colorId"_s, *event.eventColorID());
    if (event.remindersJSON()) {
        const JsonReader reminders = JsonReader::parse(event.remindersJSON()->toUtf8());
        master.insert(u"reminders"_s, reminders.object());
    }
    const QJsonObject occurrence{{u"id"_s, event.remoteID()},
                                 {u"status"_s, u"confirmed"_s},
                                 {u"etag"_s, u"sample-i"_s},
                                 {u"recurringEventId"_s, *seriesID},
                                 {u"originalStartTime"_s, *originalStart},
                                 {u"start"_s, occurrenceStart},
                                 {u"end"_s, occurrenceEnd}};
    // The tag "sample" repeats the master's etag above, so the two have to be changed together.
    const CalendarSeriesDeletePreview preview{event.calendarID(), *seriesID,   event.remoteID(),
                                              event.title(),      u"sample"_s, {}};
    // The operation ID is a new lower-case UUID without braces for each sample plan, so the plan
    // shown by load and the one recorded by save differ in it.
    const CalendarSeriesTrimPlan trim = CalendarSeriesTrimRewrite::truncatedRecurrence(
        preview, RemoteCalendarEvent::fromJson(master), RemoteCalendarEvent::fromJson(occurrence),
        QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    return CalendarSeriesSplitPlanBuilder::build(trim, master, occurrence, 1, title, notes,
                                                 location, QUuid::createUuid());
}

QCoro::Task<CalendarSeriesSplitPlan> CalendarSeriesSplitController::plannedSplit(
    const CalendarEventRecord &event, QString calendarID, QString seriesID, QString selectedID,
    std::optional<QString> title, std::optional<QString> notes, std::optional<QString> location,
    QString token)
{
    // Sample mode stops here, before the engine is touched; the token is then only a placeholder.
    if (sampleMode()) {
        CalendarSeriesSplitPlan plan = sampleSplitPlan(event, title, notes, location);
        co_return plan;
    }
    CalendarSeriesSplitPlan plan = co_await engine().prepareSeriesSplit(
        calendarID, seriesID, selectedID, title, notes, location, token);
    co_return plan;
}

// Fills the sheet from a recorded split if there is one, otherwise from a new plan. The recorded
// case needs neither token nor request, and its pending flag keeps save from recording a second
// split.
QCoro::Task<> CalendarSeriesSplitController::load(EventRow event, QString account,
                                                  ModelContext &context,
                                                  TokenProvider tokenProvider, IsCurrent isCurrent)
{
    if (isBusy())
        co_return;
    // The coroutine does not own its object; this reference keeps the controller alive while it is
    // suspended.
    const auto self = shared_from_this();
    beginAction();
    setPlan(std::nullopt);
    setCanContinue(false);
    try {
        if (account.isEmpty() || !isCurrent())
            fail(SplitError::Case::changed);
        if (const auto row = CalendarSeriesGuard::pendingSplitIntent(*event, context)) {
            const CalendarBoundSplitIntent intent =
                CalendarBoundSplitIntent::fromPendingMutation(*row);
            // A split recorded under another account must not be shown or resumed with this one.
            if (intent.account != account)
                fail(SplitError::Case::changed);
            setPlan(intent.plan);
            // These are the texts planned for the new series, edits included, not those of the old
            // series.
            setOriginals(futureBody(intent.plan.futureEventJSON).value_or(QJsonObject()));
            setHasPending(true);
        } else {
            // A split needs a cached event that is not deleted locally, whose recurrence is synced
            // and which belongs to a series.
            if (event->localDeletedAt() || !event->recurrenceSynced() || !event->recurringEventID())
                fail(SplitError::Case::unsupported);
            CalendarSeriesGuard::guardSeriesNotPending(*event, context);
            QString token = u"sample"_s;
            if (!sampleMode()) {
                const QString fresh = co_await tokenProvider();
                token = fresh;
            }
            // No new texts are given, so the texts in the planned body can serve as the originals
            // that the sheet starts from.
            const CalendarSeriesSplitPlan planned = co_await plannedSplit(
                *event, event->calendarID(), *event->recurringEventID(), event->remoteID(),
                std::nullopt, std::nullopt, std::nullopt, token);
            // The sheet may have moved on to something else during the awaits; a late plan must
            // not be put into it.
            if (!isCurrent())
                fail(SplitError::Case::changed);
            const std::optional<QJsonObject> body = futureBody(planned.futureEventJSON);
            if (!body)
                fail(SplitError::Case::changed);
            setOriginals(*body);
            setPlan(planned);
            setHasPending(false);
        }
    } catch (...) {
        // Failures end here as a message rather than leaving the coroutine, so the busy flag below
        // is cleared for them too.
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
}

// --- Recording and writing -------------------------------------------------------------

CalendarSeriesSplitController::PendingRow
CalendarSeriesSplitController::newRow(const CalendarEventRecord &event, const QString &account,
                                      const CalendarSeriesSplitPlan &plan) const
{
    // The row is keyed by the series' master, not by the chosen occurrence, and uses the cutoff as
    // both start and end. Account and plan are stored whole as JSON, so later steps can work from
    // the row alone. The prepared stage means that no write has been sent yet.
    const CalendarSeriesTrimPlan &trim = plan.sourceTrim;
    const QString seriesID = trim.preview.seriesID;
    const QDateTime cutoff = QDateTime::fromMSecsSinceEpoch(trim.cutoff, QTimeZone::utc());
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesSplit, event.calendarID(),
        CalendarEventRecord::remoteKeyFor(event.calendarID(), seriesID), seriesID,
        trim.preview.title, cutoff, cutoff, trim.allDayKey.has_value(), std::nullopt, now());
    row->setSeriesOperationJSON(CalendarBoundSplitIntent{account, plan}.toJsonText());
    row->setSeriesOperationState(SeriesOperationState::prepared);
    return row;
}

// True only when the whole split was carried out and applied to the cache. Failures before the row
// is recorded leave nothing behind; later ones keep the row, except a refused creation.
QCoro::Task<bool> CalendarSeriesSplitController::save(EventRow event, QString title, QString notes,
                                                      QString location, QString account,
                                                      ModelContext &context,
                                                      TokenProvider tokenProvider,
                                                      IsCurrent isCurrent)
{
    if (isBusy() || m_hasPending || !m_plan)
        co_return false;
    const auto self = shared_from_this();
    // A copy, because m_plan is replaced further down while this version is still needed as the
    // one the user saw.
    const CalendarSeriesSplitPlan confirmed = *m_plan;
    beginAction();
    const QString eventKey = event->remoteKey();
    PendingRow row;
    std::exception_ptr failure;
    try {
        // A blank title is refused, and so is a sheet whose three texts all equal the originals,
        // since a split without an edit has no purpose.
        if (account.isEmpty() || !isCurrent() || isBlank(title) ||
            (title == m_originalTitle && notes == m_originalNotes &&
             location == m_originalLocation))
            fail(SplitError::Case::changed);
        CalendarSeriesGuard::guardSeriesNotPending(*event, context);
        QString token = u"sample"_s;
        if (!sampleMode()) {
            const QString fresh = co_await tokenProvider();
            token = fresh;
        }
        const CalendarSeriesDeletePreview &preview = confirmed.sourceTrim.preview;
        // Unedited notes and location are passed as no value rather than as text; if only the
        // title changed, both are nullopt. Sample mode passes them in any case.
        const std::optional<QString> changedNotes =
            notes != m_originalNotes || sampleMode() ? std::optional(notes) : std::nullopt;
        const std::optional<QString> changedLocation =
            location != m_originalLocation || sampleMode() ? std::optional(location) : std::nullopt;
        const CalendarSeriesSplitPlan planned =
            co_await plannedSplit(*event, preview.calendarID, preview.seriesID, preview.selectedID,
                                  title, changedNotes, changedLocation, token);
        // The event is looked up again by its key, because it may have been replaced or removed
        // while the coroutine was suspended.
        const auto current = findEvent(context, eventKey);
        if (!isCurrent() || !current)
            fail(SplitError::Case::changed);
        const CalendarSeriesTrimPlan &fresh = planned.sourceTrim;
        // The new plan must concern the same occurrence, preview and entity tag as the confirmed
        // one. A series or occurrence changed on Google since load stops here, before anything is
        // recorded.
        if (current->remoteID() != fresh.preview.selectedID ||
            current->calendarID() != fresh.preview.calendarID || fresh.preview != preview ||
            fresh.selectedETag != confirmed.sourceTrim.selectedETag)
            fail(SplitError::Case::changed);
        // Repeated because another operation may have recorded a row for this series during the
        // awaits.
        CalendarSeriesGuard::guardSeriesNotPending(*current, context);

        // From here on the guard, the insert and the save run without a pause.
        const PendingRow recorded = newRow(*current, account, planned);
        recordRow(recorded, context);
        // Set only after recording has succeeded, so the failure handling below never touches a
        // row that was not recorded.
        row = recorded;
        setHasPending(true);
        setPlan(planned);
        co_await createFuture(row, account, context, token, isCurrent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && row) {
        // After a refused creation nothing exists on Google and the row can go. Any other failure
        // leaves a split that may be partly written, so the row stays with its error.
        if (isRejectedCreation(failure, *row)) {
            context.remove(row);
            setHasPending(false);
        } else {
            row->setLastError(describeFailure(failure));
        }
        try {
            context.save();
        } catch (const std::exception &) {
            // The row stays as it is; a later check settles it.
        }
    }
    // The pending flag was false on entry, so it is true here only if a recorded row was kept. The
    // outcome is then open and the general text is shown; otherwise the failure itself is.
    if (failure)
        setErrorMessage(m_hasPending ? uncertainText() : describeFailure(failure));
    setBusy(false);
    co_return !failure;
}

// Stores the stage at once. If the program stopped after a creation request while the stored stage
// was still prepared, continueSplit could take the split as never sent and create the series
// again.
void CalendarSeriesSplitController::advance(const PendingRow &pending, const QString &state,
                                            ModelContext &context)
{
    const std::optional<QString> previous = pending->seriesOperationState();
    pending->setSeriesOperationState(state);
    try {
        context.save();
    } catch (...) {
        // With the save failed, the old stage is put back so that the row in memory does not claim
        // a step that was never begun.
        pending->setSeriesOperationState(previous);
        throw;
    }
}

// First write of the split. It starts only from the prepared stage and leaves that stage before
// the request, so one row does not send its creation twice.
QCoro::Task<> CalendarSeriesSplitController::createFuture(PendingRow pending, QString account,
                                                          ModelContext &context,
                                                          QString accessToken, IsCurrent isCurrent)
{
    const auto self = shared_from_this();
    const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*pending);
    if (intent.account != account ||
        pending->seriesOperationState() != SeriesOperationState::prepared)
        fail(SplitError::Case::changed);
    // Nothing has been sent at this point; the row stays prepared, and a later check can still
    // offer to continue it.
    if (!isCurrent())
        uncertain();
    advance(pending, SeriesOperationState::creatingFuture, context);
    if (!sampleMode()) {
        co_await engine().createFutureSeries(intent.plan, accessToken, proceedCheck(isCurrent));
        // An answered request is not taken as proof: the split goes on only if a read-back shows
        // the new series in place and the old one not yet trimmed.
        const Status status = co_await engine().seriesSplitStatus(intent.plan, accessToken);
        if (status != Status::futureOnly)
            uncertain();
    }
    // The awaits may have outlived the sheet or the row, and a row that is no longer in the
    // context must not be advanced.
    if (!isCurrent() || !findRow(context, pending->id()))
        uncertain();
    // Stored before the trim, so that an interruption between the two writes leaves a record that
    // the new series was seen.
    advance(pending, SeriesOperationState::futureConfirmed, context);
    co_await trimSource(pending, account, context, accessToken, isCurrent);
}

// Second write of the split, reached from createFuture or from continueSplit. It does not demand a
// particular stage, as it checks Google's state itself before trimming.
QCoro::Task<> CalendarSeriesSplitController::trimSource(PendingRow pending, QString account,
                                                        ModelContext &context, QString accessToken,
                                                        IsCurrent isCurrent)
{
    const auto self = shared_from_this();
    const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*pending);
    if (intent.account != account || !isCurrent())
        fail(SplitError::Case::changed);
    advance(pending, SeriesOperationState::trimmingSource, context);
    if (!sampleMode()) {
        // The new series must still be there and the old one untrimmed. Trimming without the new
        // series would take the later occurrences away with nothing in their place.
        const Status before = co_await engine().seriesSplitStatus(intent.plan, accessToken);
        if (before != Status::futureOnly)
            fail(SplitError::Case::changed);
        co_await engine().trimSeries(
            intent.plan.sourceTrim, accessToken,
            engine().splitTrimCheck(proceedCheck(isCurrent), intent.plan, accessToken));
        // The cache may change only once both writes are seen; otherwise the row stays in
        // trimmingSource for a later check.
        const Status after = co_await engine().seriesSplitStatus(intent.plan, accessToken);
        if (after != Status::bothWritten)
            uncertain();
    }
    if (!isCurrent() || !findRow(context, pending->id()))
        uncertain();
    // The flags follow the cache: if applying raises, the split still counts as pending.
    applyCompletedSplit(pending, context);
    setHasPending(false);
    setCanContinue(false);
}

// Runs only after Google has shown both writes, or in sample mode, where no write is sent.
void CalendarSeriesSplitController::applyCompletedSplit(const PendingRow &pending,
                                                        ModelContext &context) const
{
    CalendarSeriesCacheApply::applyCompletedSplit(pending, context, now(), sampleMode());
}

// --- Result check, continuation, discard ----------------------------------------------

CalendarSeriesSplitController::PendingRow
CalendarSeriesSplitController::recordedSplit(const CalendarEventRecord &event,
                                             const QString &account, const ModelContext &context,
                                             const IsCurrent &isCurrent) const
{
    // Without a row there is nothing to check against, so the outcome counts as uncertain; another
    // account or an outdated sheet counts as changed.
    const PendingRow row = CalendarSeriesGuard::pendingSplitIntent(event, context);
    if (!row)
        uncertain();
    const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
    if (intent.account != account || !isCurrent())
        fail(SplitError::Case::changed);
    return row;
}

// Sends no write to Google. Both writes seen completes the split in the cache; only the new series
// seen allows continuing; nothing seen allows it only for a row still in prepared. Anything else
// leaves the result uncertain.
QCoro::Task<bool> CalendarSeriesSplitController::confirmResult(EventRow event, QString account,
                                                               ModelContext &context,
                                                               TokenProvider tokenProvider,
                                                               IsCurrent isCurrent)
{
    if (isBusy())
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    // Permission from an earlier check must not survive if this one fails.
    setCanContinue(false);
    bool completed = false;
    try {
        PendingRow row = recordedSplit(*event, account, context, isCurrent);
        // The ID outlives the awaits below, after which the row is fetched again in case it was
        // removed meanwhile.
        const QUuid rowID = row->id();
        const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
        std::optional<Status> status;
        if (!sampleMode()) {
            const QString token = co_await tokenProvider();
            const Status read = co_await engine().seriesSplitStatus(intent.plan, token);
            status = read;
            row = findRow(context, rowID);
            if (!row)
                uncertain();
        }
        if (!isCurrent())
            fail(SplitError::Case::changed);
        const std::optional<QString> state = row->seriesOperationState();
        if (sampleMode()) {
            // There is no Google state to read here, so the stored stage decides: futureConfirmed
            // offers to continue, any other stage counts as finished.
            if (state == SeriesOperationState::futureConfirmed)
                setCanContinue(true);
            else
                completed = true;
        } else if (*status == Status::bothWritten) {
            completed = true;
        } else if (*status == Status::futureOnly) {
            setCanContinue(true);
        } else if (*status == Status::nothingWritten) {
            // Past the prepared stage a creation may have been sent and not show yet. Offering to
            // continue then could lead to a second series.
            setCanContinue(state == SeriesOperationState::prepared);
        }
        if (completed) {
            applyCompletedSplit(row, context);
            setHasPending(false);
        } else {
            setErrorMessage(m_canContinue ? continuationText() : uncertainText());
        }
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
    co_return completed;
}

// Resumes a recorded split at the first write that Google does not show. The status is read anew,
// since it may have changed after confirmResult allowed this.
QCoro::Task<bool> CalendarSeriesSplitController::continueSplit(EventRow event, QString account,
                                                               ModelContext &context,
                                                               TokenProvider tokenProvider,
                                                               IsCurrent isCurrent)
{
    if (isBusy() || !m_canContinue)
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    // The permission is used up by one attempt; after a failure, confirmResult has to grant it
    // again.
    setCanContinue(false);
    PendingRow row;
    std::exception_ptr failure;
    try {
        row = recordedSplit(*event, account, context, isCurrent);
        const QUuid rowID = row->id();
        if (sampleMode()) {
            applyCompletedSplit(row, context);
            setHasPending(false);
        } else {
            const CalendarBoundSplitIntent intent =
                CalendarBoundSplitIntent::fromPendingMutation(*row);
            const QString token = co_await tokenProvider();
            const Status status = co_await engine().seriesSplitStatus(intent.plan, token);
            row = findRow(context, rowID);
            if (!row)
                uncertain();
            if (!isCurrent())
                fail(SplitError::Case::changed);
            if (status == Status::nothingWritten) {
                // The same rule as in confirmResult, checked against the new status: a creation
                // that may already have been sent is not repeated.
                if (row->seriesOperationState() != SeriesOperationState::prepared)
                    uncertain();
                co_await createFuture(row, account, context, token, isCurrent);
            } else if (status == Status::futureOnly) {
                co_await trimSource(row, account, context, token, isCurrent);
            } else if (status == Status::bothWritten) {
                // Both writes have become visible since the check, so only the cache is left to
                // update.
                applyCompletedSplit(row, context);
                setHasPending(false);
            } else {
                fail(SplitError::Case::changed);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The row can be null here, when the lookup after the awaits found none. A refused trim does
    // not match, so its row is kept for another check.
    if (failure && row && isRejectedCreation(failure, *row)) {
        context.remove(row);
        try {
            context.save();
        } catch (const std::exception &) {
            // The refused split is gone from the context; a later save stores that.
        }
        setHasPending(false);
    }
    if (failure)
        setErrorMessage(describeFailure(failure));
    setBusy(false);
    co_return !failure;
}

QCoro::Task<bool> CalendarSeriesSplitController::neitherWriteVisible(CalendarSeriesSplitPlan plan,
                                                                     QString accessToken)
{
    const QString calendarID = plan.sourceTrim.preview.calendarID;
    // Both flags start as visible and only clear proof turns them off. A network failure or an
    // unreadable answer therefore counts as visible and blocks the discard.
    bool futureVisible = true;
    bool trimVisible = true;
    try {
        const QJsonObject future =
            co_await engine().fetchEventObject(calendarID, plan.futureID, accessToken);
        // Google can still return a deleted event, with the status "cancelled"; that counts as
        // absent too.
        futureVisible = EventObjectJson::text(future, u"status"_s) != u"cancelled"_s;
    } catch (const CalendarSyncError &error) {
        futureVisible = !isGone(error);
    } catch (...) {
    }
    // One visible write is enough to refuse, so the old master need not be fetched.
    if (futureVisible)
        co_return false;
    try {
        const QJsonObject source = co_await engine().fetchEventObject(
            calendarID, plan.sourceTrim.preview.seriesID, accessToken);
        const QMap<QString, QString> markers =
            EventObjectJson::extendedProperties(source, u"private"_s);
        // A master without the marker, or with that of another operation, was not trimmed by this
        // split.
        trimVisible = markers.value(trimMarker) == plan.sourceTrim.operationID;
    } catch (const CalendarSyncError &error) {
        // If the old master itself is gone, no trim of it can be seen either.
        trimVisible = !isGone(error);
    } catch (...) {
    }
    co_return !trimVisible;
}

QCoro::Task<bool>
CalendarSeriesSplitController::nothingOfSplitOnGoogle(CalendarSeriesSplitPlan plan,
                                                      QString accessToken)
{
    // The combined status is asked first. If that fails or gives none of the three clear answers,
    // the two events are looked at one by one.
    std::optional<Status> status;
    try {
        const Status read = co_await engine().seriesSplitStatus(plan, accessToken);
        status = read;
    } catch (...) {
    }
    if (status == Status::nothingWritten)
        co_return true;
    if (status == Status::futureOnly || status == Status::bothWritten)
        co_return false;
    // Reached without a clear status, for instance when the status request raised; the optional is
    // then still empty.
    const bool neither = co_await neitherWriteVisible(plan, accessToken);
    co_return neither;
}

QCoro::Task<bool> CalendarSeriesSplitController::discardRecordedOperation(
    EventRow event, ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent)
{
    // Hands the shared discard routine what is particular to a split: how to find the row, the
    // error and text for an uncertain outcome, the check on Google and the clean-up.
    DiscardSteps steps{CalendarSeriesGuard::pendingSplitIntent,
                       std::make_exception_ptr(WriteError(WriteError::Case::uncertain)),
                       [this](const PendingRow &row) -> GoogleCheck {
                           std::optional<CalendarBoundSplitIntent> intent;
                           try {
                               intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
                           } catch (const std::exception &) {
                               // Neither checked nor continued: the user's confirmation suffices.
                               return {};
                           }
                           // The plan is captured by value, because the check is called with a
                           // token after this function has returned and its intent is gone.
                           return [this, plan = intent->plan](QString token) {
                               return nothingOfSplitOnGoogle(plan, token);
                           };
                       },
                       uncertainText(),
                       [this] {
                           // Clearing the plan also blocks save, which needs one; load has to run
                           // again before another split.
                           setHasPending(false);
                           setCanContinue(false);
                           setPlan(std::nullopt);
                       }};
    return discardRecorded(std::move(event), context, std::move(tokenProvider),
                           std::move(isCurrent), std::move(steps));
}
