/*
 * Runs a calendar move as a chain of coroutines. move() guards against a second call and turns
 * failures into errorMessage; performMove() either settles a row left by an earlier move or
 * checks, records, sends and applies a new one. On success both paths end in applyConfirmedMove().
 * Run is copied into the steps and carries the generation number that stop() and the destructor
 * raise; after a wait, a step compares it before it uses the controller again.
 */
#include "sync/events/CalendarEventMoveController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/EventAccessSettings.h"
#include "model/EventReminders.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/events/CalendarMoveOperationError.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using MoveError = CalendarEventMoveError;
using Refusal = CalendarMoveOperationError;

// Fills the token parameter in sample mode, where the steps that take it return or throw before
// they would make a request.
const QString sampleToken = u"sample"_s;

// Raised inside a move that was stopped; never reported.
struct RunStopped
{
};

MoveError unsupported()
{
    return MoveError(MoveError::Case::unsupported);
}

MoveError outcomeUnknown()
{
    return MoveError(MoveError::Case::outcomeUnknown);
}

// Matches by kind and event key, whatever the row's move state, so a move cut off before its
// answer is found as well as one with a stored answer. Null when the event has no such row.
std::shared_ptr<PendingCalendarMutation> recordedMove(const QString &eventKey,
                                                      const ModelContext &context)
{
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->kind() == PendingCalendarKind::move && row->eventRemoteKey() == eventKey)
            return row;
    }
    return nullptr;
}

// --- Sample mode: the cache in Google's place ---

QList<RemoteCalendar> cachedCalendarList(const ModelContext &context)
{
    QList<RemoteCalendar> calendars;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        calendars.append({calendar->remoteID(), calendar->title(), calendar->colorHex(),
                          calendar->isPrimary(), calendar->accessRole()});
    }
    return calendars;
}

RemoteEventTime cachedTime(const std::optional<QString> &dayKey,
                           const std::optional<QDateTime> &instant)
{
    RemoteEventTime time;
    time.date = dayKey;
    // Written in UTC: 09:00 at +09:00 on 1 May 2024 becomes "2024-05-01T00:00:00Z". The day key
    // above is kept beside it if the record holds both.
    if (instant)
        time.dateTime = instant->toUTC().toString(Qt::ISODate);
    return time;
}

// Builds from the cached record an event that can pass performMove()'s checks in sample mode.
// "updated" is the record's own value, so the comparison with Google's copy finds no difference.
RemoteCalendarEvent cachedEventCopy(const CalendarEventRecord &record)
{
    RemoteCalendarEvent event;
    event.id = record.remoteID();
    event.summary = record.title();
    event.start = cachedTime(record.startDateKey(), record.startAt());
    event.end = cachedTime(record.endDateKey(), record.endAt());
    event.status = RemoteCalendarEvent::confirmedStatus;
    event.updated = record.updatedAtRaw();
    event.colorId = record.eventColorID();
    event.description = record.notes();
    event.location = record.location();
    event.reminders = EventReminders::decode(record.remindersJSON());
    if (const auto access = EventAccessSettings::decode(record.accessSettingsJSON())) {
        event.visibility = access->visibility;
        event.transparency = access->transparency;
    }
    // performMove() refuses an event without an iCalUID, so one is made from the id: "abc" gives
    // "sample-abc".
    event.iCalUID = u"sample-"_s + record.remoteID();
    event.etag = u"sample"_s;
    event.eventType = u"default"_s;
    // Filled by position: email, isSelf, displayName.
    event.organizer = RemoteEventOrganizer{record.calendarID(), true, std::nullopt};
    return event;
}

// --- Result check ---

// A copy in the destination that can be the moved event.
bool canBeMovedCopy(const RemoteCalendarEvent &candidate, const QString &iCalUID)
{
    // The same iCalUID is not enough: a cancelled copy, one organized by someone else or part of a
    // series is not the plain event that was sent. An organizer without a "self" value fails the
    // test, as an unset optional does not equal true.
    return candidate.iCalUID == iCalUID &&
           candidate.status == RemoteCalendarEvent::confirmedStatus &&
           candidate.eventType == u"default"_s && candidate.organizer &&
           candidate.organizer->isSelf == true && !candidate.recurringEventId &&
           !candidate.hasRecurrenceLines();
}

QList<RemoteCalendarEvent> movedCopies(const QList<RemoteCalendarEvent> &candidates,
                                       const QString &iCalUID)
{
    QList<RemoteCalendarEvent> kept;
    for (const RemoteCalendarEvent &candidate : candidates) {
        if (canBeMovedCopy(candidate, iCalUID))
            kept.append(candidate);
    }
    return kept;
}

} // namespace

// The engine takes a reference to the transport, so m_transport must stay declared before m_engine
// in the class. The transport is a QObject child and is deleted by the base destructor, after the
// engine is gone.
CalendarEventMoveController::CalendarEventMoveController(const Settings &settings,
                                                         const Clock &clock, bool sampleMode,
                                                         ApiRoot root, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_sampleMode(sampleMode),
      m_transport(new HttpTransport(this)), m_engine(*m_transport, clock, std::move(root))
{}

// QPointer still points here while this body runs, as it is cleared later in ~QObject. The raised
// generation is therefore what stops a move that resumes now.
CalendarEventMoveController::~CalendarEventMoveController()
{
    // A move waiting for Google resumes inside abort(), sees a stale
    // generation and ends without touching anything.
    ++m_generation;
    m_transport->abort();
}

void CalendarEventMoveController::stop()
{
    // Raised before abort(), which can resume the waiting move at once; that move must already
    // find its generation stale. It then leaves the busy flag alone, so the flag is cleared here.
    ++m_generation;
    m_transport->abort();
    setBusy(false);
}

// Static, so that a coroutine can call it after the controller is destroyed. The pointer is tested
// first, and m_generation is read just when the controller still exists.
void CalendarEventMoveController::ensureCurrent(
    const QPointer<CalendarEventMoveController> &controller, qint64 generation)
{
    if (!controller || controller->m_generation != generation)
        throw RunStopped();
}

// --- Move -----------------------------------------------------------------------------

QCoro::Task<bool> CalendarEventMoveController::move(std::shared_ptr<CalendarEventRecord> event,
                                                    QString destinationID, ModelContext &context,
                                                    AccessTokenProvider tokenProvider,
                                                    SameAccountCheck isSameAccount)
{
    // Nothing suspends between this test and setBusy(true), so two calls cannot both get through.
    if (m_isBusy)
        co_return false;
    setBusy(true);
    setErrorMessage(std::nullopt);
    const Run run{this, m_generation, &context, std::move(tokenProvider), std::move(isSameAccount)};
    std::exception_ptr failure;
    try {
        co_await performMove(run, event, destinationID);
    } catch (const RunStopped &) {
        // Leaves the busy flag as it is: stop() has cleared it, and by now it may belong to a
        // newer move.
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    // An aborted request can surface as an ordinary error instead of RunStopped. The second look
    // at the generation keeps such an error from being shown, and keeps a destroyed controller
    // from being touched.
    if (!run.controller || run.controller->m_generation != run.generation)
        co_return false;
    if (failure)
        setErrorMessage(describeFailure(failure));
    // Cleared after the message is set, so whoever reacts to isBusyChanged reads the final
    // errorMessage.
    setBusy(false);
    co_return !failure;
}

QCoro::Task<> CalendarEventMoveController::performMove(Run run,
                                                       std::shared_ptr<CalendarEventRecord> event,
                                                       QString destinationID)
{
    ModelContext &context = *run.context;
    const QString eventKey = event->remoteKey();
    // Comes before the other checks, because a recorded move may already have reached Google and
    // must not be sent again. destinationID is not used on this path: the row's own destination
    // counts, even if the user has now picked another.
    if (const auto row = recordedMove(eventKey, context)) {
        co_await checkRecordedMove(run, row, event);
        co_return;
    }

    if (event->isDeleted() || event->localDeletedAt() ||
        LocalIdentifier::isLocal(event->remoteID()) || event->calendarID() == destinationID)
        throw Refusal(Refusal::stateChanged);
    if (event->recurringEventID() || event->recurrenceJSON())
        throw unsupported();

    const GoogleView google = co_await gatherGoogleView(run, event);
    // The event and the account can change while the coroutine waits for Google, so what was
    // tested before the wait is not relied on after it.
    if (!run.isSameAccount() || event->remoteKey() != eventKey || event->isDeleted())
        throw Refusal(Refusal::stateChanged);
    if (!RemoteCalendar::isWritableIn(google.calendars, event->calendarID()) ||
        !RemoteCalendar::isWritableIn(google.calendars, destinationID))
        throw Refusal(Refusal::noWriteAccess);
    CalendarSyncEngine::validateMovableEvent(google.event, event->calendarID(), destinationID);
    // The iCalUID is how confirmResult() finds the event in the destination if the answer is lost.
    // Without one, the outcome of a lost move could not be settled.
    if (!google.event.iCalUID || google.event.iCalUID->isEmpty())
        throw unsupported();
    // A different "updated" value means the cache is behind Google's copy, and the user would be
    // moving an event other than the one shown.
    if (google.event.updated != event->updatedAtRaw())
        throw Refusal(Refusal::updatedOnGoogle);
    co_await refuseDuplicate(run, destinationID, *google.event.iCalUID, google.accessToken);
    if (!run.isSameAccount() || event->remoteKey() != eventKey || event->localDeletedAt())
        throw Refusal(Refusal::stateChanged);

    // No suspension from here to the saved row: once one move passed this
    // test, no other move touching either calendar can pass it.
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (CalendarRecordOperations::pendingMutationTouchesCalendars(*row, *event, destinationID))
            throw Refusal(Refusal::unsentChanges);
    }
    // The row is saved before the request leaves. If the program ends in between, the next move()
    // finds the row and checks Google instead of sending.
    const std::shared_ptr<PendingCalendarMutation> row =
        record(*event, destinationID, *google.event.iCalUID, context);

    const RemoteCalendarEvent answer = co_await send(run, row, google.event, google.accessToken);
    // The row stays as sent when this throws, so a later move() can still settle it.
    if (!run.isSameAccount())
        throw Refusal(Refusal::stateChanged);
    storeAnswerAndApply(row, event, answer, context);
}

QCoro::Task<>
CalendarEventMoveController::checkRecordedMove(Run run,
                                               std::shared_ptr<PendingCalendarMutation> row,
                                               std::shared_ptr<CalendarEventRecord> event)
{
    QString accessToken = sampleToken;
    if (!m_sampleMode) {
        QString fresh = co_await run.tokenProvider();
        ensureCurrent(run.controller, run.generation);
        accessToken = std::move(fresh);
    }
    // Asked again after the token arrives: under another account the source could look gone and
    // the destination empty, and confirmResult() would then drop the row.
    if (!run.isSameAccount())
        throw Refusal(Refusal::stateChanged);
    co_await confirmResult(row, event, accessToken, *run.context, run.isSameAccount);
}

QCoro::Task<CalendarEventMoveController::GoogleView>
CalendarEventMoveController::gatherGoogleView(Run run, std::shared_ptr<CalendarEventRecord> event)
{
    GoogleView view;
    if (m_sampleMode) {
        view.accessToken = sampleToken;
        view.calendars = cachedCalendarList(*run.context);
        view.event = cachedEventCopy(*event);
        co_return view;
    }
    // The generation is checked after each wait because m_engine is a member and must not be
    // reached through a destroyed controller. The view is filled at the end, from complete
    // answers.
    QString accessToken = co_await run.tokenProvider();
    ensureCurrent(run.controller, run.generation);
    QList<RemoteCalendar> calendars = co_await m_engine.fetchCalendars(accessToken);
    ensureCurrent(run.controller, run.generation);
    RemoteCalendarEvent copy =
        co_await m_engine.fetchEvent(event->calendarID(), event->remoteID(), accessToken);
    ensureCurrent(run.controller, run.generation);
    view.accessToken = std::move(accessToken);
    view.calendars = std::move(calendars);
    view.event = std::move(copy);
    co_return view;
}

// An event with this iCalUID already in the destination could later be taken for the moved one,
// since confirmResult() counts copies there. Whatever the search returns is enough to refuse;
// canBeMovedCopy() is not applied.
QCoro::Task<> CalendarEventMoveController::refuseDuplicate(Run run, QString destinationID,
                                                           QString iCalUID, QString accessToken)
{
    if (m_sampleMode)
        co_return;
    const QList<RemoteCalendarEvent> existing =
        co_await m_engine.findEventsByICalUID(destinationID, iCalUID, accessToken);
    ensureCurrent(run.controller, run.generation);
    if (!existing.isEmpty())
        throw Refusal(Refusal::identifierInDestination);
}

std::shared_ptr<PendingCalendarMutation>
CalendarEventMoveController::record(const CalendarEventRecord &event, const QString &destinationID,
                                    const QString &iCalUID, ModelContext &context) const
{
    const QDateTime now = m_clock.now();
    // An event without a start or end instant gets the present time in its place. The row has no
    // notBefore time.
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::move, event.calendarID(), event.remoteKey(), event.remoteID(),
        event.title(), event.startAt().value_or(now), event.endAt().value_or(now), event.isAllDay(),
        std::nullopt, now);
    row->setMoveDestinationID(destinationID);
    row->setMoveUID(iCalUID);
    // Set before the request is made: once the row is saved, a lost answer cannot be told from a
    // request that never left.
    row->setMoveState(MoveState::sent);
    context.insert(row);
    try {
        context.save();
    } catch (...) {
        // Without the saved row the move must not go out. The row is taken back and the error
        // passed on, which ends performMove() before send().
        context.remove(row);
        throw;
    }
    return row;
}

QCoro::Task<RemoteCalendarEvent>
CalendarEventMoveController::send(Run run, std::shared_ptr<PendingCalendarMutation> row,
                                  RemoteCalendarEvent event, QString accessToken)
{
    // The unchanged event serves as Google's answer, and the caller stores and applies it like a
    // real one.
    if (m_sampleMode)
        co_return event;
    std::optional<RemoteCalendarEvent> answer;
    try {
        RemoteCalendarEvent moved = co_await m_engine.moveEvent(
            row->calendarID(), *row->moveDestinationID(), event, accessToken);
        answer = std::move(moved);
    } catch (const CalendarSyncError &error) {
        // Comes before forget(), so that a stopped move leaves its row in place. A 403 then drops
        // the row, while a 503 keeps it, because Google may have made the move all the same.
        ensureCurrent(run.controller, run.generation);
        // Google refused the move: nothing is left to check.
        if (error.errorCase() == CalendarSyncError::Case::api && error.status() >= 400 &&
            error.status() <= 499)
            forget(row, *run.context);
        throw;
    }
    ensureCurrent(run.controller, run.generation);
    co_return *answer;
}

void CalendarEventMoveController::forget(const std::shared_ptr<PendingCalendarMutation> &row,
                                         ModelContext &context) const
{
    // If the save fails, the removal is undone and the row goes on standing for the move.
    context.saveOrUndo([&] { context.remove(row); });
}

void CalendarEventMoveController::storeAnswerAndApply(
    const std::shared_ptr<PendingCalendarMutation> &row,
    const std::shared_ptr<CalendarEventRecord> &event, const RemoteCalendarEvent &answer,
    ModelContext &context) const
{
    // Saved before the cache changes: should the apply fail, the next check
    // finds the answer and needs no request.
    const QString answerText = toJsonText(answer.toJson());
    context.saveOrUndo([&] {
        row->setMoveResponseJSON(answerText);
        row->setMoveState(MoveState::response);
    });
    CalendarRecordOperations::applyConfirmedMove(row, event, answer, context, m_settings,
                                                 m_clock.now());
}

// --- Result check ---------------------------------------------------------------------

QCoro::Task<> CalendarEventMoveController::confirmResult(
    std::shared_ptr<PendingCalendarMutation> row, std::shared_ptr<CalendarEventRecord> record,
    QString accessToken, ModelContext &context, SameAccountCheck isSameAccount)
{
    // The answer was saved but perhaps not applied to the cache. Applying it again from the row
    // needs no request, and it works in sample mode too.
    if (const std::optional<QString> &stored = row->moveResponseJSON()) {
        const RemoteCalendarEvent answer = RemoteCalendarEvent::decode(stored->toUtf8());
        CalendarRecordOperations::applyConfirmedMove(row, record, answer, context, m_settings,
                                                     m_clock.now());
        co_return;
    }
    // Without a destination and an iCalUID there is nothing to search for, and sample mode has no
    // Google to ask. The row stays.
    if (m_sampleMode || !row->moveDestinationID() || !row->moveUID())
        throw outcomeUnknown();
    const QString iCalUID = *row->moveUID();

    // Taken before the first wait, since this method can also be called without a Run. Afterwards
    // they show whether the controller was stopped or destroyed.
    const QPointer<CalendarEventMoveController> self(this);
    const qint64 generation = m_generation;
    const QList<RemoteCalendarEvent> candidates =
        co_await m_engine.findEventsByICalUID(*row->moveDestinationID(), iCalUID, accessToken);
    ensureCurrent(self, generation);
    std::optional<RemoteCalendarEvent> source;
    try {
        RemoteCalendarEvent read =
            co_await m_engine.fetchEvent(row->calendarID(), row->eventID(), accessToken);
        source = std::move(read);
    } catch (const CalendarSyncError &error) {
        // 404 and 410 say that the source is gone, which is expected after a successful move;
        // source then stays unset. Another error proves nothing about the move, so it is passed on
        // and the row stays.
        if (!error.isApi(404) && !error.isApi(410))
            throw;
    }
    ensureCurrent(self, generation);
    // Must precede the decisions below, two of which delete the row: answers read under another
    // account say nothing about this move.
    if (!isSameAccount())
        throw Refusal(Refusal::stateChanged);

    const bool sourceGone = !source || source->isCancelled();
    // Still in its calendar and nowhere in the destination: Google never
    // made the move. A move it makes later arrives with the next sync.
    if (!sourceGone && candidates.isEmpty() &&
        source->status == RemoteCalendarEvent::confirmedStatus && source->iCalUID == iCalUID) {
        forget(row, context);
        throw Refusal(Refusal::stateChanged);
    }
    // Gone from its calendar and from the destination: another device
    // deleted it, before the move or after it, and no check could ever find
    // it. Nothing is left to move; the next sync shows it gone.
    if (sourceGone && candidates.isEmpty()) {
        forget(row, context);
        throw Refusal(Refusal::stateChanged);
    }
    const QList<RemoteCalendarEvent> kept = movedCopies(candidates, iCalUID);
    // Source gone and one fitting copy proves the move. A source that is still there beside a
    // copy, or two fitting copies, leaves it open, so the row is kept for a later check.
    if (!sourceGone || kept.size() != 1)
        throw outcomeUnknown();
    storeAnswerAndApply(row, record, kept.first(), context);
}

// --- Observed state -------------------------------------------------------------------

void CalendarEventMoveController::setBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    Q_EMIT isBusyChanged();
}

void CalendarEventMoveController::setErrorMessage(const std::optional<QString> &value)
{
    // move() clears the message when it starts, so the same failure twice in a row still signals
    // twice.
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
