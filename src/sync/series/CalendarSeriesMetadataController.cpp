/*
 * Loads the texts of a recurring series for editing, sends the changed ones to Google as one edit
 * of the master, and settles edits whose outcome stayed open. load() keeps a preview and the
 * original texts; save() needs that preview and compares its arguments with the originals. Before
 * anything is sent, save() records a row that holds the plan. confirmResult() and
 * discardRecordedOperation() work from that row, so they need no earlier load(). In sample mode
 * load() and save() leave the engine out and use cached texts and a locally built plan.
 */
#include "sync/series/CalendarSeriesMetadataController.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/series/CalendarSeriesCacheApply.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesGuard.h"
#include "sync/series/CalendarSeriesMetadataWriteError.h"
#include "sync/series/SeriesChecks.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

using DeleteError = CalendarSeriesDeleteError;

// Thrown inside the try blocks of load() and save(), so a failed check ends on the same path as a
// failed request.
[[noreturn]] void fail(DeleteError::Case errorCase)
{
    throw DeleteError(errorCase);
}

// The stored plan of an edit row, when it reads back and names the row's series.
std::optional<CalendarSeriesMetadataPlan> storedPlan(const PendingCalendarMutation &row)
{
    auto plan = decodeStoredObject(row.seriesOperationJSON(), CalendarSeriesMetadataPlan::fromJson);
    // A plan that names another calendar or series counts as unreadable, so confirming or
    // discarding can't act on a series other than the row's.
    if (!plan || plan->preview.calendarID != row.calendarID() ||
        plan->preview.seriesID != row.eventID())
        return std::nullopt;
    return plan;
}

// An unchanged text gives nullopt and is left alone. Clearing "Room 1" gives a present but empty
// string, which is a change in its own right.
std::optional<QString> requested(const QString &text, const QString &loaded)
{
    return text != loaded ? std::optional(text) : std::nullopt;
}

} // namespace

// The text quotes the label of the confirm action, so renaming that label means changing it here
// too.
QString CalendarSeriesMetadataController::uncertainText()
{
    return u"編集結果を確認できません。自動再送せず、このシリーズの変更を保護しています。「結果を確認」でGoogle上の状態を再取得してください。"_s;
}

bool CalendarSeriesMetadataController::isRefusal(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the stored exception's type is found. The pointer must not be null,
        // since rethrowing a null one is undefined; save() tests it before calling.
        std::rethrow_exception(failure);
    } catch (const CalendarSeriesMetadataWriteError &) {
        return true;
    } catch (...) {
        // A client error of a single read leaves the outcome open, as any
        // other failure does.
        return isRefusedBeforeWriting(failure);
    }
}

void CalendarSeriesMetadataController::setPreview(
    const std::optional<CalendarSeriesDeletePreview> &value)
{
    if (m_preview == value)
        return;
    // Stored before the signal, so a slot that reads the preview gets the new value.
    m_preview = value;
    Q_EMIT previewChanged();
}

void CalendarSeriesMetadataController::setOriginals(const QString &title, const QString &notes,
                                                    const QString &location)
{
    // Each text is stored and signalled separately, so a slot called directly for the title still
    // sees the earlier notes and location.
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

QCoro::Task<> CalendarSeriesMetadataController::load(EventRow event, ModelContext &context,
                                                     TokenProvider tokenProvider,
                                                     IsCurrent isCurrent)
{
    // Leaves before touching any state, so the running action keeps its preview and message.
    if (isBusy())
        co_return;
    // Held in the coroutine frame, this keeps the controller alive if its owner lets go during a
    // co_await.
    const auto self = shared_from_this();
    beginAction();
    // Dropped before the checks, so that after a failed load save() finds no preview and refuses.
    setPreview(std::nullopt);
    try {
        // The event needs synced recurrence data and either a series ID, as an occurrence has, or
        // a rule of its own, as a master has. An ID such as "local-1" is turned away before any
        // request.
        if (event->localDeletedAt() || !event->recurrenceSynced() ||
            (!event->recurringEventID() && !event->recurrenceJSON()) ||
            event->remoteID().startsWith(u"local-"_s))
            fail(DeleteError::Case::unsafe);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        const QString seriesID = CalendarSeriesGuard::seriesID(*event);
        // Stays in use in sample mode; otherwise the preview read from Google replaces it below.
        CalendarSeriesDeletePreview candidate{event->calendarID(), seriesID,    event->remoteID(),
                                              event->title(),      u"sample"_s, {}};
        QString title = event->title();
        QString notes = event->notes().value_or(QString());
        QString location = event->location().value_or(QString());
        if (!sampleMode()) {
            const QString token = co_await tokenProvider();
            const CalendarSeriesDeletePreview read = co_await engine().seriesPreview(
                event->calendarID(), seriesID, event->remoteID(), token);
            candidate = read;
            // The texts come from the master, because the selected occurrence may carry its own
            // title, notes or location while the edit goes to the master.
            const RemoteCalendarEvent master =
                co_await engine().client().fetchEvent(candidate.calendarID, seriesID, token);
            SeriesChecks::validateSeriesMaster(master, seriesID);
            // Preview and master are two separate reads. Equal etags show that the texts belong to
            // the version on which the later PATCH is conditional.
            if (master.etag != candidate.etag)
                fail(DeleteError::Case::changed);
            // An absent text becomes an empty string, so a field left empty compares equal in
            // save() and isn't sent.
            title = master.summary.value_or(QString());
            notes = master.description.value_or(QString());
            location = master.location.value_or(QString());
        }
        // Set before the preview, so a slot for previewChanged finds matching originals. If
        // isCurrent() then says no, the preview stays empty and save() can't use them.
        setOriginals(title, notes, location);
        if (!isCurrent())
            fail(DeleteError::Case::changed);
        setPreview(candidate);
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    // Reached after success and failure alike, because the catch above doesn't rethrow.
    setBusy(false);
}

QCoro::Task<CalendarSeriesMetadataPlan> CalendarSeriesMetadataController::plannedEdit(
    CalendarSeriesDeletePreview preview, std::optional<QString> title, std::optional<QString> notes,
    std::optional<QString> location, QString token)
{
    if (!sampleMode()) {
        CalendarSeriesMetadataPlan plan =
            co_await engine().seriesMetadataPreview(preview, title, notes, location, token);
        co_return plan;
    }
    // A new title "Review" with the other two absent gives one entry, summary. With all three
    // absent the map stays empty, and save() finishes without recording a row.
    QMap<QString, QString> changes;
    if (title)
        changes.insert(u"summary"_s, *title);
    if (notes)
        changes.insert(u"description"_s, *notes);
    if (location)
        changes.insert(u"location"_s, *location);
    CalendarSeriesMetadataPlan plan{std::move(preview),
                                    QUuid::createUuid().toString(QUuid::WithoutBraces),
                                    std::move(changes),
                                    {}};
    co_return plan;
}

std::shared_ptr<PendingCalendarMutation>
CalendarSeriesMetadataController::newRow(const CalendarEventRecord &event,
                                         const CalendarSeriesMetadataPlan &plan) const
{
    const CalendarSeriesDeletePreview &preview = plan.preview;
    const QDateTime recordedAt = now();
    // The row names the master, not the selected occurrence, so pendingSeriesUpdate() finds it
    // from any member of the series.
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesUpdate, preview.calendarID,
        CalendarEventRecord::remoteKeyFor(preview.calendarID, preview.seriesID), preview.seriesID,
        preview.title, recordedAt, recordedAt, event.isAllDay(), std::nullopt, recordedAt);
    // The whole plan is stored, since a later confirm or discard reads the changes and the etag
    // back from here.
    row->setSeriesOperationJSON(plan.toJsonText());
    row->setSeriesOperationState(SeriesOperationState::sending);
    return row;
}

QCoro::Task<bool> CalendarSeriesMetadataController::save(EventRow event, QString title,
                                                         QString notes, QString location,
                                                         ModelContext &context,
                                                         TokenProvider tokenProvider,
                                                         IsCurrent isCurrent)
{
    // Without a loaded preview this returns false and sets no message.
    if (isBusy() || !m_preview)
        co_return false;
    const auto self = shared_from_this();
    beginAction();
    const CalendarSeriesDeletePreview preview = *m_preview;
    // Taken before the first suspension, to look the event up again once the requests are done.
    const QString eventKey = event->remoteKey();
    std::shared_ptr<PendingCalendarMutation> row;
    bool written = false;
    std::exception_ptr failure;
    try {
        // The event must be the very one that was previewed: another occurrence of the same series
        // fails on selectedID. A blank title is refused here too, before any request.
        if (!isCurrent() || event->calendarID() != preview.calendarID ||
            CalendarSeriesGuard::seriesID(*event) != preview.seriesID ||
            event->remoteID() != preview.selectedID || isBlank(title))
            fail(DeleteError::Case::changed);
        // Spares the requests when the series is already blocked; the same guard runs again after
        // them.
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*event, context);
        QString token = u"sample"_s;
        if (!sampleMode()) {
            const QString fresh = co_await tokenProvider();
            token = fresh;
        }
        const CalendarSeriesMetadataPlan plan = co_await plannedEdit(
            preview, requested(title, m_originalTitle), requested(notes, m_originalNotes),
            requested(location, m_originalLocation), token);
        // The cache may have changed during the awaits, so the event is looked up anew and the
        // guard repeated on the record found.
        const auto current = findEvent(context, eventKey);
        if (!isCurrent() || !current)
            fail(DeleteError::Case::changed);
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*current, context);
        if (plan.changes.isEmpty()) {
            // This return skips the settling at the end, so the busy flag has to be cleared here.
            // The preview is kept, and no row has been recorded yet.
            setBusy(false);
            co_return true;
        }

        // From here on the guard, the insert and the save run without a pause.
        const auto recorded = newRow(*current, plan);
        recordRow(recorded, context);
        // Assigned after recordRow() returns; if recording throws, row stays null and
        // settleWrite() is given no row.
        row = recorded;
        bool shown = true;
        if (!sampleMode()) {
            co_await engine().updateSeriesMetadata(plan, token, proceedCheck(isCurrent));
            written = true;
            const bool found = co_await engine().confirmSeriesMetadata(plan, token);
            shown = found;
        }
        // Applying needs the edit visible on Google, a caller that is still current and a row
        // still in the cache. In sample mode nothing is read back, so shown stays true.
        if (!shown || !isCurrent() || !findRow(context, row->id()))
            fail(DeleteError::Case::uncertain);
        applyConfirmedEdit(row, plan, context);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever fails once Google took the PATCH leaves the outcome open.
    const bool refused = !written && failure && isRefusal(failure);
    const WriteOutcome outcome = settleWrite(row, context, failure, refused, uncertainText());
    // With the preview gone, another save() needs a new load() first.
    if (outcome.planSpent)
        setPreview(std::nullopt);
    setErrorMessage(outcome.message);
    setBusy(false);
    co_return !failure;
}

// Used by save() and confirmResult() alike, so an edit confirmed later changes the cache in the
// same way as one confirmed at once.
void CalendarSeriesMetadataController::applyConfirmedEdit(
    const std::shared_ptr<PendingCalendarMutation> &row, const CalendarSeriesMetadataPlan &plan,
    ModelContext &context) const
{
    CalendarSeriesCacheApply::applyConfirmedEdit(row, plan, context, sampleMode());
}

QCoro::Task<bool> CalendarSeriesMetadataController::confirmResult(EventRow event,
                                                                  ModelContext &context,
                                                                  TokenProvider tokenProvider,
                                                                  IsCurrent isCurrent)
{
    // Turns a recorded row into the read that checks Google and the step that updates the cache.
    // Both closures hold their own copy of the plan, as the local one is gone when they run.
    const auto recorded = [this](const PendingRow &row) -> std::optional<RecordedWrite> {
        const std::optional<CalendarSeriesMetadataPlan> plan = storedPlan(*row);
        if (!plan)
            return std::nullopt;
        return RecordedWrite{
            [this, plan = *plan](QString token) {
                return engine().confirmSeriesMetadata(plan, token);
            },
            [this, plan = *plan](const PendingRow &confirmed, ModelContext &cache) {
                applyConfirmedEdit(confirmed, plan, cache);
            }};
    };
    return confirmRecordedWrite(std::move(event), context, std::move(tokenProvider),
                                std::move(isCurrent), CalendarSeriesGuard::pendingSeriesUpdate,
                                recorded, uncertainText());
}

QCoro::Task<bool> CalendarSeriesMetadataController::discardRecordedOperation(
    EventRow event, ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent)
{
    // This etag comes from the preview on which the PATCH was conditional, so it marks the
    // master's version before the edit.
    const auto storedETag = [](const PendingCalendarMutation &row) -> std::optional<QString> {
        const std::optional<CalendarSeriesMetadataPlan> plan = storedPlan(row);
        return plan ? std::optional(plan->preview.etag) : std::nullopt;
    };
    // Only called with a row whose plan reads back.
    const auto shownCheck = [this](const PendingRow &row) -> GoogleCheck {
        return [this, plan = *storedPlan(*row)](QString token) {
            return engine().confirmSeriesMetadata(plan, token);
        };
    };
    // The discard gets both the etag from before the edit and a read that tells whether the edit
    // shows on Google.
    return discardRecorded(std::move(event), context, std::move(tokenProvider),
                           std::move(isCurrent),
                           masterWriteDiscard(CalendarSeriesGuard::pendingSeriesUpdate, storedETag,
                                              uncertainText(), shownCheck));
}
