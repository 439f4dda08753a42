/*
 * Changes an event's start and end time zones by saving a row, reading Google's copy, writing if
 * needed and storing the result, and later checks or discards a row that was left behind.
 * applyChange and confirmResult share one frame: beginRun captures the current generation, a
 * coroutine does the work, and endRun publishes the outcome. stop() and the destructor raise the
 * generation, so code that resumes after a wait must compare it before touching the context, the
 * event or a member. Both operations finish in settle, which takes over Google's values and
 * removes the row in one save.
 */
#include "sync/events/CalendarTimeZoneChangeController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarTimeZoneChange.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Error = CalendarTimeZoneChangeError;

// Raised inside a run that was stopped; never reported.
struct RunStopped
{
};

Error changed()
{
    return Error(Error::Case::changed);
}

// Used in both directions: performChange raises it when the event already has a row, performCheck
// when there is no recorded change to check.
Error pending()
{
    return Error(Error::Case::pending);
}

// A refusal found by the reads says itself why; any other failure before
// the write also says that nothing was changed, so that no one looks for
// an outcome to check.
std::exception_ptr notSent(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is found out; an Error goes back as
        // the same pointer, so its own case and text survive.
        std::rethrow_exception(failure);
    } catch (const Error &) {
        return failure;
    } catch (...) {
        return std::make_exception_ptr(Error::notSentBecause(describeFailure(failure)));
    }
}

bool hasRowOfEvent(const CalendarEventRecord &event, const ModelContext &context)
{
    // A row of any kind counts, not just a time zone change, because a waiting edit of the same
    // event would conflict with this one.
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->eventRemoteKey() == event.remoteKey())
            return true;
    }
    return false;
}

} // namespace

CalendarTimeZoneChangeController::CalendarTimeZoneChangeController(const Clock &clock,
                                                                   bool sampleMode, ApiRoot root,
                                                                   QObject *parent)
    : QObject(parent), m_clock(clock), m_sampleMode(sampleMode),
      m_transport(new HttpTransport(this)), m_engine(*m_transport, clock, std::move(root))
{}

CalendarTimeZoneChangeController::~CalendarTimeZoneChangeController()
{
    // A run waiting for Google resumes inside abort(), sees a stale
    // generation and ends without touching anything.
    ++m_generation;
    // The QPointer held by a run is cleared only later, in QObject's own destructor, so during
    // this abort it still looks valid and the raised generation is what stops the run.
    m_transport->abort();
}

void CalendarTimeZoneChangeController::stop()
{
    // Raised before abort() for the same reason as in the destructor: a run that resumes inside
    // abort() must already find itself stale.
    ++m_generation;
    m_transport->abort();
    // A stopped run returns without calling endRun, so the busy flag has to be dropped here.
    setBusy(false);
}

// --- Run frame ------------------------------------------------------------------------

CalendarTimeZoneChangeController::Run
CalendarTimeZoneChangeController::beginRun(ModelContext &context, AccessTokenProvider tokenProvider,
                                           SameAccountCheck isSameAccount)
{
    setBusy(true);
    setErrorMessage(std::nullopt);
    // The generation is captured, not raised: a run stays current until stop() or the destructor
    // raises it. The context is kept as a plain pointer and must outlive the run.
    return Run{this, m_generation, &context, std::move(tokenProvider), std::move(isSameAccount)};
}

bool CalendarTimeZoneChangeController::endRun(const Run &run, const std::exception_ptr &failure)
{
    if (!failure) {
        setBusy(false);
        return true;
    }
    // The sheet of another account has nothing to show.
    if (run.isSameAccount())
        setErrorMessage(describeFailure(failure));
    // Dropped after the message is set, so a listener to isBusyChanged already finds the failure
    // text in place.
    setBusy(false);
    return false;
}

void CalendarTimeZoneChangeController::ensureCurrent(const Run &run)
{
    // The pointer is tested first because the generation can be read only while the controller
    // exists.
    if (!run.controller || run.controller->m_generation != run.generation)
        throw RunStopped();
}

QCoro::Task<bool> CalendarTimeZoneChangeController::applyChange(
    std::shared_ptr<CalendarEventRecord> event, QString startZone, QString endZone,
    ModelContext &context, AccessTokenProvider tokenProvider, SameAccountCheck isSameAccount)
{
    // Nothing suspends between this test and setBusy(true) in beginRun, so a second call on the
    // same thread cannot slip in between.
    if (m_isBusy)
        co_return false;
    const Run run = beginRun(context, std::move(tokenProvider), std::move(isSameAccount));
    std::exception_ptr failure;
    try {
        co_await performChange(run, event, startZone, endZone);
    } catch (const RunStopped &) {
        // No member may be touched here: the controller may be gone, and if it was stopped, stop()
        // has already reset the busy flag.
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    // An aborted request can also surface as an ordinary failure, caught above before any
    // ensureCurrent ran. Without this second test such a run would report an error or reach into a
    // destroyed controller.
    if (!run.controller || run.controller->m_generation != run.generation)
        co_return false;
    const bool succeeded = endRun(run, failure);
    co_return succeeded;
}

QCoro::Task<bool> CalendarTimeZoneChangeController::confirmResult(
    std::shared_ptr<CalendarEventRecord> event, ModelContext &context,
    AccessTokenProvider tokenProvider, SameAccountCheck isSameAccount)
{
    if (m_isBusy)
        co_return false;
    // Same frame as applyChange, with the same two exits for a stopped run; only the work inside
    // differs.
    const Run run = beginRun(context, std::move(tokenProvider), std::move(isSameAccount));
    std::exception_ptr failure;
    try {
        co_await performCheck(run, event);
    } catch (const RunStopped &) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!run.controller || run.controller->m_generation != run.generation)
        co_return false;
    const bool succeeded = endRun(run, failure);
    co_return succeeded;
}

// --- Apply ----------------------------------------------------------------------------

void CalendarTimeZoneChangeController::checkEligible(const Run &run,
                                                     const CalendarEventRecord &event) const
{
    // A missing recurrence proves a single event only when recurrenceSynced is set, hence both
    // tests. The start and end tests are also a precondition: performChange and record dereference
    // both values without asking again.
    const bool eligible =
        run.isSameAccount() && !event.isAllDay() && !event.isDeleted() && !event.localDeletedAt() &&
        event.timeZonesSynced() && event.recurrenceSynced() && !event.recurrenceJSON() &&
        !event.recurringEventID() && !LocalIdentifier::isLocal(event.remoteID()) &&
        event.startAt() && event.endAt();
    if (!eligible)
        throw changed();
}

QCoro::Task<>
CalendarTimeZoneChangeController::performChange(Run run, std::shared_ptr<CalendarEventRecord> event,
                                                QString startZone, QString endZone)
{
    ModelContext &context = *run.context;
    checkEligible(run, *event);
    std::optional<QString> updated = event->updatedAtRaw();
    if (!updated && m_sampleMode)
        updated = u"sample"_s;
    if (!updated)
        throw changed();
    // Must run before record(), whose own row would otherwise be found here and refuse the change.
    if (hasRowOfEvent(*event, context) ||
        CalendarRecordOperations::hasPendingMutation(*event, context))
        throw pending();

    // The fields are filled by position, and several are strings, so a swapped pair would still
    // compile. The event's current zones come first, the requested ones last.
    const CalendarTimeZoneChange change{event->remoteID(),
                                        *updated,
                                        *event->startAt(),
                                        *event->endAt(),
                                        event->startTimeZoneID(),
                                        event->endTimeZoneID(),
                                        startZone,
                                        endZone};
    if (!change.isValid())
        throw changed();
    // From here on the event has a saved row, and each way out must decide about it:
    // readBeforeWrite withdraws it, a failed write leaves it for the check or a discard, and
    // success removes it.
    const std::shared_ptr<PendingCalendarMutation> row = record(*event, change, context);
    if (m_sampleMode) {
        applySampleChange(*event, change, row, context);
        co_return;
    }

    const Target target = co_await readBeforeWrite(run, event, change, row);
    RemoteCalendarEvent proof = target.current;
    // If Google's copy already has the requested zones, nothing is written and the copy just read
    // serves as the proof.
    if (!change.isAppliedTo(target.current)) {
        proof = co_await m_engine.writeTimeZoneChange(event->calendarID(), change,
                                                      target.current.etag.value_or(QString()),
                                                      target.accessToken);
    }
    // The write may have succeeded by now, so stopping here or finding another account leaves the
    // row in place; confirmResult can still settle it.
    ensureCurrent(run);
    if (!run.isSameAccount())
        throw changed();
    settle(*event, proof, row, context);
}

QCoro::Task<CalendarTimeZoneChangeController::Target>
CalendarTimeZoneChangeController::readBeforeWrite(Run run,
                                                  std::shared_ptr<CalendarEventRecord> event,
                                                  CalendarTimeZoneChange change,
                                                  std::shared_ptr<PendingCalendarMutation> row)
{
    std::exception_ptr failure;
    try {
        Target target = co_await readTarget(run, event, std::move(change));
        co_return target;
    } catch (...) {
        // This also catches RunStopped from readTarget; the ensureCurrent below raises it afresh,
        // so it never reaches notSent.
        failure = std::current_exception();
    }
    // A stopped run touches nothing, not even its own record.
    ensureCurrent(run);
    withdraw(row, *run.context);
    std::rethrow_exception(notSent(failure));
}

QCoro::Task<CalendarTimeZoneChangeController::Target>
CalendarTimeZoneChangeController::readTarget(Run run, std::shared_ptr<CalendarEventRecord> event,
                                             CalendarTimeZoneChange change)
{
    Target target;
    target.accessToken = co_await run.tokenProvider();
    ensureCurrent(run);
    // Asked after the token arrives and before it is used, since the account may have changed
    // during the wait.
    if (!run.isSameAccount())
        throw changed();
    target.current = co_await m_engine.readTimeZoneChangeTarget(
        event->calendarID(), change, target.accessToken, run.isSameAccount);
    ensureCurrent(run);
    co_return target;
}

std::shared_ptr<PendingCalendarMutation>
CalendarTimeZoneChangeController::record(const CalendarEventRecord &event,
                                         const CalendarTimeZoneChange &change,
                                         ModelContext &context) const
{
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::timeZoneChange, event.calendarID(), event.remoteKey(),
        event.remoteID(), event.title(), *event.startAt(), *event.endAt(), false, std::nullopt,
        m_clock.now());
    row->setTimeZoneChangeJSON(change.toJsonText());
    context.insert(row);
    // A failed save ends performChange before any request is made, as the exception passes
    // straight through to applyChange.
    try {
        context.save();
    } catch (...) {
        // Left in the context, the row would reach the store with the next
        // save of anything else, and block the event for a change never sent.
        context.remove(row);
        throw;
    }
    return row;
}

void CalendarTimeZoneChangeController::withdraw(const std::shared_ptr<PendingCalendarMutation> &row,
                                                ModelContext &context) const
{
    // When this save fails, the record stays with its hold on the event and
    // the check can still end it.
    context.saveOrUndo([&] { context.remove(row); });
}

void CalendarTimeZoneChangeController::applySampleChange(
    CalendarEventRecord &event, const CalendarTimeZoneChange &change,
    const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context) const
{
    // The new zones and the removal of the row share one save, so the cache cannot hold the zones
    // while the row still blocks the event.
    context.saveOrUndo([&] {
        event.setStartTimeZoneID(change.startZone);
        event.setEndTimeZoneID(change.endZone);
        event.setLastLocalChangeAt(m_clock.now());
        context.remove(row);
    });
}

void CalendarTimeZoneChangeController::settle(CalendarEventRecord &event,
                                              const RemoteCalendarEvent &proof,
                                              const std::shared_ptr<PendingCalendarMutation> &row,
                                              ModelContext &context) const
{
    // On failure the row stays in the store; the check can settle it again later.
    context.saveOrUndo([&] {
        // The values come from Google's copy, not from the requested change, so the cache matches
        // what Google actually holds.
        CalendarRecordOperations::applyRemoteZonesAndRecurrence(event, proof);
        // The next change is built from this value, so it must move on to the version that was
        // just proved.
        event.setUpdatedAtRaw(proof.updated);
        event.setLastLocalChangeAt(m_clock.now());
        context.remove(row);
    });
}

// --- Check ----------------------------------------------------------------------------

QCoro::Task<>
CalendarTimeZoneChangeController::performCheck(Run run, std::shared_ptr<CalendarEventRecord> event)
{
    ModelContext &context = *run.context;
    const std::shared_ptr<PendingCalendarMutation> row =
        CalendarRecordOperations::pendingTimeZoneChange(*event, context);
    // Decided before a token is requested, so a check with nothing to settle makes no request.
    if (!row || !row->timeZoneChangeJSON())
        throw pending();
    const CalendarTimeZoneChange change =
        CalendarTimeZoneChange::decode(*row->timeZoneChangeJSON());

    const QString accessToken = co_await run.tokenProvider();
    ensureCurrent(run);
    if (!run.isSameAccount())
        throw changed();
    // The event ID comes from the recorded change, so the check reads the event that the change
    // was made for.
    const RemoteCalendarEvent current =
        co_await m_engine.fetchEvent(event->calendarID(), change.eventID, accessToken);
    ensureCurrent(run);
    if (!run.isSameAccount())
        throw changed();
    change.validateRemoteEvent(current);
    // A successful write changes `updated`; only the zones tell.
    if (!change.isAppliedTo(current))
        throw Error(Error::Case::uncertain);
    settle(*event, current, row, context);
}

// --- Discard --------------------------------------------------------------------------

bool CalendarTimeZoneChangeController::discardPendingChange(
    const std::shared_ptr<CalendarEventRecord> &event, ModelContext &context)
{
    // A running operation holds the same row and would go on to settle or withdraw it, so it must
    // not be removed underneath.
    if (m_isBusy)
        return false;
    try {
        const std::shared_ptr<PendingCalendarMutation> row =
            CalendarRecordOperations::pendingTimeZoneChange(*event, context);
        if (!row)
            return false;
        context.saveOrUndo([&] {
            context.remove(row);
            // With these flags cleared, checkEligible refuses a new zone change until a sync has
            // set the time zone and recurrence flags again.
            event->setTimeZonesSynced(false);
            event->setRecurrenceSynced(false);
            event->setDetailsSynced(false);
            event->setOptionsSynced(false);
            event->setAccessSettingsJSON(std::nullopt);
            event->setLastLocalChangeAt(std::nullopt);
            // Without its token and full-sync time the calendar is reloaded in
            // full, which refills the fields cleared above from Google.
            for (const auto &calendar : context.fetch<CalendarRecord>()) {
                if (calendar->remoteID() == event->calendarID()) {
                    calendar->setSyncToken(std::nullopt);
                    calendar->setLastFullSyncAt(std::nullopt);
                }
            }
        });
        return true;
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
        return false;
    }
}

// --- Observed state -------------------------------------------------------------------

void CalendarTimeZoneChangeController::setBusy(bool value)
{
    if (m_isBusy == value)
        return;
    // Stored before the signal, so a slot that reads isBusy() sees the new value.
    m_isBusy = value;
    Q_EMIT isBusyChanged();
}

void CalendarTimeZoneChangeController::setErrorMessage(const std::optional<QString> &value)
{
    // The same failure twice in a row is still announced each time, because beginRun resets the
    // message to no value in between.
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
