/*
 * Tests moving one calendar event to another calendar, from the request through lost answers to
 * the final change of the cache. The tests start from one timed event cached under the source
 * account, call the controller, and compare the outcome, the message, the recorded mutation row
 * and what the fake server received or holds. When an earlier call left a move row for the event,
 * the next call settles that row and sends no second POST. Faults are queued on a route ahead of
 * the call they should hit, so set-up order matters. verifyMovedInCache and verifyCacheUnchanged
 * describe the two cache states a call may end in.
 */
#include "EventOperationFixture.h"

#include "model/DistantPast.h"
#include "platform/HttpTransport.h"
#include "platform/JsonReader.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/events/CalendarEventMoveController.h"
#include "sync/events/CalendarMoveOperationError.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Route names by which the fake server queues faults and counts requests, so a test can fail one
// request of a move while the others answer normally.
const QString moveRoute = u"calendar.events.move"_s;
const QString getRoute = u"calendar.events.get"_s;
const QString listRoute = u"calendar.events.list"_s;
const QString calendarListRoute = u"calendar.calendarList.list"_s;

// Expected sentences come from the error types, so rewording one needs no change here, while
// reporting the wrong case still fails.
const QString unsupportedText =
    CalendarEventMoveError::sentence(CalendarEventMoveError::Case::unsupported);
const QString unknownText =
    CalendarEventMoveError::sentence(CalendarEventMoveError::Case::outcomeUnknown);
// t1 is expected in two places: where a guard stops a move before any request, and where a check
// ends because the move did not take place or the event is gone.
const QString t1 = CalendarMoveOperationError::stateChanged;
const QString t2 = CalendarMoveOperationError::noWriteAccess;
const QString t3 = CalendarMoveOperationError::updatedOnGoogle;
const QString t4 = CalendarMoveOperationError::identifierInDestination;
const QString t5 = CalendarMoveOperationError::unsentChanges;

// Wraps events as a single page of a list answer. It has no nextPageToken, so a reader that
// follows page tokens stops after it.
QJsonObject pageOf(const QList<QJsonObject> &items)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    return {{u"kind"_s, u"calendar#events"_s}, {u"items"_s, array}};
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so rows share no fixture, controller or
// event. A slot whose name ends in _data supplies the rows for the slot of the same name.
class tst_CalendarEventMoveController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first init(), so the zone is already fixed when the first fixture is built
    // and local times do not depend on the machine.
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init();
    void cleanup();

    void lostAnswerIsConfirmedWithoutResending_data();
    void lostAnswerIsConfirmedWithoutResending();
    void moveAnswers_data();
    void moveAnswers();
    void checkVerdicts_data();
    void checkVerdicts();
    void moveThatNeverHappenedIsSettled();
    void lostMoveOfAnEventDeletedElsewhereEnds_data();
    void lostMoveOfAnEventDeletedElsewhereEnds();
    void guards_data();
    void guards();
    void applyIsOneSave_data();
    void applyIsOneSave();
    void accountChangeDuringTheRequestKeepsTheRowSent();
    void callWhileBusyChangesNothing();
    void sampleModeMovesInTheCacheOnly();

private:
    // Declared ahead of the controller: members are destroyed in reverse order, so the controller
    // goes before the fixture whose settings and clock it was built from.
    std::unique_ptr<EventOperationFixture> f;
    std::unique_ptr<CalendarEventMoveController> controller;
    // The event as inserted into the fake store. Its etag and iCalUID are what the later request
    // assertions compare against.
    QJsonObject original;
    QString eventID;
    // Both keys use the same event ID and differ in the calendar, because a move keeps the ID.
    QString oldKey;
    QString newKey;
    std::shared_ptr<CalendarEventRecord> event;

    // Inserts an event into the fake store and caches it. A second call, as in the plus-sign row
    // of checkVerdicts, first removes the cached record of the earlier event, then replaces
    // original, eventID, both keys and event together.
    void seed(const QJsonObject &extra = {})
    {
        if (event) {
            f->context->remove(event);
            f->context->save();
        }
        original = f->insertTimed(f->account, u"打ち合わせ"_s, extra);
        eventID = original.value(u"id"_s).toString();
        oldKey = CalendarEventRecord::remoteKeyFor(f->account, eventID);
        newKey = CalendarEventRecord::remoteKeyFor(EventOperationFixture::work, eventID);
        event = f->cache(f->account, original);
    }
    // Runs a move to its end and reduces the result to a bool. A second call in the same test is
    // not a plain retry: if a row was recorded, the call checks or finishes that move.
    bool move(const QString &destination = EventOperationFixture::work)
    {
        return outcome(controller->move(event, destination, *f->context, f->tokenProvider(),
                                        f->accountCheck()));
    }
    // An absent message reads as an empty string, so the tables can write QString() for success.
    // The busy test compares errorMessage() itself, because there absence is the point.
    QString message() const { return controller->errorMessage().value_or(QString()); }
    // Returns the first row of kind move, or null. It does not compare event keys, so in the
    // otherMove guard it finds the row of the other event.
    std::shared_ptr<PendingCalendarMutation> moveRow() const
    {
        for (const auto &row : f->rows()) {
            if (row->kind() == PendingCalendarKind::move)
                return row;
        }
        return nullptr;
    }
    // A move whose answer was lost after Google made it.
    void loseTheAnswer()
    {
        // The fault moves the event in the store and then drops the connection, so Google has it
        // in the destination while the cache still shows the source.
        f->fake->injectFault(moveRoute, FakeFault::applyThenDrop());
        QVERIFY(!move());
        QCOMPARE(message(), unknownText);
        // Has to precede the next line, which dereferences the row. A failed check returns from
        // this helper only; the calling test goes on.
        QVERIFY(moveRow());
        QCOMPARE(moveRow()->moveState(), std::optional(MoveState::sent));
    }
    // Returns a list because the tests must prove how many records share a key. Records marked
    // deleted are included, as the placeholder under oldKey shows.
    QList<std::shared_ptr<CalendarEventRecord>> recordsUnder(const QString &key) const
    {
        FetchDescriptor<CalendarEventRecord> underKey;
        underKey.predicate = [&](const CalendarEventRecord &r) { return r.remoteKey() == key; };
        return f->context->fetch(underKey);
    }
    // Checks the end state of an applied move: the record is re-keyed in place with the
    // destination's color and Google's updated value, the old key holds one deleted placeholder,
    // the row is gone and nothing is left unsaved.
    void verifyMovedInCache(const std::shared_ptr<CalendarEventRecord> &sameRecord)
    {
        QCOMPARE(event, sameRecord);
        QCOMPARE(event->remoteKey(), newKey);
        QCOMPARE(event->calendarID(), EventOperationFixture::work);
        QCOMPARE(event->colorHex(), std::optional(EventOperationFixture::workColor));
        const QJsonObject google = f->store().event(EventOperationFixture::work, eventID);
        QCOMPARE(event->updatedAtRaw(), std::optional(google.value(u"updated"_s).toString()));
        QCOMPARE(recordsUnder(newKey).size(), 1);
        // The moved record gave up oldKey, so the one record found there is the placeholder. Its
        // distant-past deletion time differs from an ordinary deletion, which bears the clock's
        // time.
        const auto placeholders = recordsUnder(oldKey);
        QCOMPARE(placeholders.size(), 1);
        QVERIFY(placeholders.first()->isDeleted());
        QCOMPARE(placeholders.first()->localDeletedAt(), std::optional(distantPast()));
        QCOMPARE(moveRow(), nullptr);
        // The destination starts hidden, as verifyCacheUnchanged asserts, so being visible here is
        // the work of the apply.
        QVERIFY(f->cachedCalendar(EventOperationFixture::work)->isVisible());
        QVERIFY(!f->context->hasChanges());
    }
    // Counterpart for moves that were refused or are still unknown. It says nothing of rows,
    // because an unknown outcome keeps one and a refusal keeps none; callers check moveRow()
    // themselves.
    void verifyCacheUnchanged()
    {
        QCOMPARE(event->remoteKey(), oldKey);
        QCOMPARE(event->calendarID(), f->account);
        QVERIFY(!event->isDeleted());
        QCOMPARE(recordsUnder(newKey).size(), 0);
        QVERIFY(!f->cachedCalendar(EventOperationFixture::work)->isVisible());
    }
    // A recorded move whose answer is already stored, as left by an apply that failed.
    void recordStoredAnswer()
    {
        // Moves the event directly in the store, without the controller, and keeps the moved event
        // to serve as the stored answer.
        const QJsonObject moved =
            f->store().moveEvent(f->account, eventID, EventOperationFixture::work);
        // The row names the source calendar and the old key. startAt and endAt are dereferenced,
        // which holds because seed() inserts a timed event; an all-day record has no startAt.
        auto row = std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::move, f->account, oldKey, eventID, event->title(),
            *event->startAt(), *event->endAt(), false, std::nullopt, f->clock->now());
        row->setMoveDestinationID(EventOperationFixture::work);
        row->setMoveUID(moved.value(u"iCalUID"_s).toString());
        // The response state together with the stored JSON lets the next call apply the move
        // without a request. In the sent state it would have to read from Google first.
        row->setMoveState(MoveState::response);
        row->setMoveResponseJSON(toJsonText(moved));
        f->context->insert(row);
        f->context->save();
    }
};

void tst_CalendarEventMoveController::init()
{
    f = std::make_unique<EventOperationFixture>();
    // The third argument is false here and true in sampleModeMovesInTheCacheOnly, where no request
    // may be made.
    controller =
        std::make_unique<CalendarEventMoveController>(*f->settings, *f->clock, false, f->root());
    seed();
}

// Lets go of the controller and the record before the fixture they came from. Clearing event also
// matters for the next init(): seed() takes a non-null event as one to remove, and would hand a
// record of the old fixture to the new context.
void tst_CalendarEventMoveController::cleanup()
{
    controller.reset();
    event.reset();
    f.reset();
}

void tst_CalendarEventMoveController::lostAnswerIsConfirmedWithoutResending_data()
{
    // Both rows must reach the same verdict: a source that answers 404 and one that still returns
    // a cancelled copy both count as gone.
    QTest::addColumn<bool>("sourceAnswers404");
    QTest::newRow("source read 404") << true;
    QTest::newRow("source kept as a cancelled copy") << false;
}

// Google made the move but its answer was lost: no second POST; the check
// finds the copy in the destination and the source gone, and applies it.
void tst_CalendarEventMoveController::lostAnswerIsConfirmedWithoutResending()
{
    QFETCH(bool, sourceAnswers404);
    const auto sameRecord = event;
    loseTheAnswer();
    verifyCacheUnchanged();

    if (sourceAnswers404)
        f->fake->injectFault(getRoute, FakeFault::googleError(404, u"notFound"_s, u"Not Found"_s));
    QVERIFY(move());

    // The one POST is that of loseTheAnswer(); the second call only reads.
    QCOMPARE(f->count(moveRoute), 1);
    // Counts by iCalUID and not by ID, because a duplicate would have an ID of its own but share
    // the iCalUID.
    FakeEventFilter sameUID;
    sameUID.iCalUID = original.value(u"iCalUID"_s).toString();
    QCOMPARE(f->store().listEvents(EventOperationFixture::work, sameUID).size(), 1);
    QCOMPARE(f->store().listEvents(f->account, sameUID).size(), 0);
    // The check searches the destination by iCalUID. showDeleted=false keeps cancelled events from
    // becoming candidates, and singleEvents=false keeps a series from being expanded into its
    // occurrences.
    QCOMPARE(f->fake->requests(listRoute).last().query(),
             (FakeQueryList{{u"iCalUID"_s, original.value(u"iCalUID"_s).toString()},
                            {u"showDeleted"_s, u"false"_s},
                            {u"singleEvents"_s, u"false"_s}}));
    verifyMovedInCache(sameRecord);
}

// The answers fall into three groups. 200 applies the move. 412, 409 and 404 count as refusals, so
// the row goes and Google's text is shown. After 408, 503 or a timeout the move may have been
// made, so the row stays as sent.
void tst_CalendarEventMoveController::moveAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("rowStays");
    QTest::addColumn<QString>("message");
    // The detail "refused" must equal the message that moveAnswers() puts into the injected error,
    // since the expected text is built from it.
    const auto googleText = [](int status) {
        return withDetail(u"Google Calendar API エラー (HTTP %1)"_s.arg(status), u"refused"_s);
    };
    QTest::newRow("200") << u"200"_s << true << false << QString();
    QTest::newRow("412") << u"412"_s << false << false << googleText(412);
    QTest::newRow("409") << u"409"_s << false << false << googleText(409);
    QTest::newRow("404") << u"404"_s << false << false << googleText(404);
    QTest::newRow("408") << u"408"_s << false << true << unknownText;
    QTest::newRow("503") << u"503"_s << false << true << unknownText;
    QTest::newRow("timeout") << u"timeout"_s << false << true << unknownText;
}

void tst_CalendarEventMoveController::moveAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, moved);
    QFETCH(bool, rowStays);
    QFETCH(QString, message);
    const auto sameRecord = event;
    // The answer is held back for 2000 ms against a transfer timeout of 500 ms, so the request
    // gives up long before it arrives.
    if (answer == u"timeout"_s) {
        controller->transport().setTransferTimeout(500ms);
        f->fake->injectFault(moveRoute, FakeFault::delayed(2000ms));
    } else if (answer != u"200"_s) {
        // The reason is left empty, so the status alone has to decide which group the answer
        // belongs to.
        f->fake->injectFault(moveRoute, FakeFault::googleError(answer.toInt(), {}, u"refused"_s));
    }

    QCOMPARE(move(), moved);

    // this-> is needed because QFETCH declares a local variable that hides the method message().
    QCOMPARE(this->message(), message);
    QCOMPARE(f->count(moveRoute), 1);
    QCOMPARE(controller->isBusy(), false);
    const auto row = moveRow();
    QCOMPARE(row != nullptr, rowStays);
    if (row)
        QCOMPARE(row->moveState(), std::optional(MoveState::sent));
    // What a restart finds: a move of unknown outcome stays recorded as sent.
    const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s))
                            ->fetch<PendingCalendarMutation>();
    // The second context reads the file, so a row held only in the memory of f->context would not
    // be counted.
    QCOMPARE(stored.size(), rowStays ? 1 : 0);
    if (rowStays)
        QCOMPARE(stored.first()->moveState(), std::optional(MoveState::sent));
    if (moved) {
        verifyMovedInCache(sameRecord);
        const auto request = f->fake->requests(moveRoute).first();
        // sendUpdates=none keeps Google from mailing guests about the move.
        QCOMPARE(request.query(), (FakeQueryList{{u"destination"_s, EventOperationFixture::work},
                                                 {u"sendUpdates"_s, u"none"_s}}));
        // If-Match carries the etag of the event as seeded, so Google answers 412 instead of
        // moving an event that has changed since.
        QCOMPARE(request.header("If-Match"), original.value(u"etag"_s).toString().toUtf8());
    } else {
        verifyCacheUnchanged();
    }
}

// A lost move is confirmed when the source is gone and exactly one acceptable candidate is in the
// destination. A source still present, two candidates, or a candidate with another organizer or a
// series ID leave the outcome unknown and the row in place.
void tst_CalendarEventMoveController::checkVerdicts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("message");
    QTest::newRow("source gone, one candidate") << u"gone"_s << true << QString();
    QTest::newRow("source present, a candidate") << u"present"_s << false << unknownText;
    QTest::newRow("source gone, two candidates") << u"twoCandidates"_s << false << unknownText;
    QTest::newRow("only candidate organised by another")
        << u"foreignCandidate"_s << false << unknownText;
    QTest::newRow("only candidate part of a series")
        << u"seriesCandidate"_s << false << unknownText;
    QTest::newRow("stored answer, no request") << u"stored"_s << true << QString();
    QTest::newRow("account changed after the reads") << u"accountChanged"_s << false << t1;
    QTest::newRow("iCalUID with a plus sign") << u"plus"_s << true << QString();
}

void tst_CalendarEventMoveController::checkVerdicts()
{
    QFETCH(QString, scenario);
    QFETCH(bool, confirmed);
    QFETCH(QString, message);
    // Comes before sameRecord is taken, because seed() replaces event; the other order would keep
    // a pointer to the removed record.
    if (scenario == u"plus"_s)
        seed({{u"iCalUID"_s, u"a+b@example.com"_s}});
    const auto sameRecord = event;

    if (scenario == u"stored"_s) {
        recordStoredAnswer();
        f->fake->clearRequests();
    } else {
        loseTheAnswer();
    }
    // The copy exists in all scenarios: loseTheAnswer() had the move applied, and
    // recordStoredAnswer() made it in the store.
    const QJsonObject movedCopy = f->store().event(EventOperationFixture::work, eventID);
    // The source read returns the event as it was before the move, so both calendars seem to hold
    // it and the check must not decide.
    if (scenario == u"present"_s)
        f->fake->injectFault(getRoute, FakeFault::jsonBody(200, original));
    // Without its id the copy goes in as a separate event with the same iCalUID, so the list
    // returns two candidates.
    if (scenario == u"twoCandidates"_s) {
        QJsonObject second = movedCopy;
        second.remove(u"id"_s);
        f->store().insertEvent(EventOperationFixture::work, second);
    }
    // The candidate differs from the real moved copy in one field, so that field alone must
    // disqualify it.
    if (scenario == u"foreignCandidate"_s || scenario == u"seriesCandidate"_s) {
        QJsonObject candidate = movedCopy;
        if (scenario == u"foreignCandidate"_s)
            candidate.insert(u"organizer"_s, QJsonObject{{u"email"_s, u"bob@example.com"_s}});
        else
            candidate.insert(u"recurringEventId"_s, u"series1"_s);
        f->fake->injectFault(listRoute, FakeFault::jsonBody(200, pageOf({candidate})));
    }
    // The reads would confirm the move, as in the gone scenario, but the account switches on the
    // source read, so the result is dropped and the row stays sent.
    if (scenario == u"accountChanged"_s)
        f->changeAccountOn(getRoute);
    // The lost-answer scenarios already have one POST behind them and the stored one has a cleared
    // log, so the check is held to adding none and not to a fixed count.
    const int movesBefore = f->count(moveRoute);

    QCOMPARE(move(), confirmed);

    QCOMPARE(this->message(), message);
    QCOMPARE(f->count(moveRoute), movesBefore);
    if (scenario == u"stored"_s)
        QCOMPARE(f->fake->requests().size(), 0);
    if (scenario == u"plus"_s)
        QVERIFY(f->fake->requests(listRoute).last().rawQuery().contains("a%2Bb%40example.com"));
    if (confirmed) {
        verifyMovedInCache(sameRecord);
    } else {
        verifyCacheUnchanged();
        QVERIFY(moveRow());
        QCOMPARE(moveRow()->moveState(), std::optional(MoveState::sent));
    }
}

// Google never made the move: the check says so, removes the row and
// nothing else, and the event can be moved again.
void tst_CalendarEventMoveController::moveThatNeverHappenedIsSettled()
{
    // The store keeps the event in the source, yet the caller sees the same as after
    // applyThenDrop: the unknown text and a recorded row.
    f->fake->injectFault(moveRoute, FakeFault::dropBeforeApply());
    QVERIFY(!move());
    QCOMPARE(message(), unknownText);
    QVERIFY(moveRow());

    // This call is the check. It finds the source present and no candidate in the destination, and
    // still returns false because nothing was moved.
    QVERIFY(!move());
    QCOMPARE(message(), t1);
    QCOMPARE(moveRow(), nullptr);
    QVERIFY(f->rows().isEmpty());
    verifyCacheUnchanged();
    QCOMPARE(f->count(moveRoute), 1);

    const auto sameRecord = event;
    QVERIFY(move());
    verifyMovedInCache(sameRecord);
    // The three calls bring the POST count to 1, 1 and 2: with the row gone, the last one is a new
    // move.
    QCOMPARE(f->count(moveRoute), 2);
}

void tst_CalendarEventMoveController::lostMoveOfAnEventDeletedElsewhereEnds_data()
{
    QTest::addColumn<bool>("moveMade");
    QTest::newRow("moved copy deleted") << true;
    QTest::newRow("deleted before the move reached Google") << false;
}

// The move's answer is lost and another device then deletes the event:
// Google holds it nowhere, so no check can ever find it. The check says
// the state changed and ends, where it waited for ever.
void tst_CalendarEventMoveController::lostMoveOfAnEventDeletedElsewhereEnds()
{
    QFETCH(bool, moveMade);
    f->fake->injectFault(moveRoute,
                         moveMade ? FakeFault::applyThenDrop() : FakeFault::dropBeforeApply());
    QVERIFY(!move());
    QCOMPARE(message(), unknownText);
    // Deletes the event where it is at that moment: in the destination if the move was made,
    // otherwise in the source.
    f->store().deleteEvent(moveMade ? EventOperationFixture::work : EventOperationFixture::account,
                           eventID);

    // Source gone with no candidate ends the move and removes the row, while source gone with two
    // candidates in checkVerdicts keeps it.
    QVERIFY(!move());
    QCOMPARE(message(), t1);
    QCOMPARE(moveRow(), nullptr);
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->count(moveRoute), 1);
}

// requestsGoogle tells how far a guard gets. The first five rows are decided from the cached
// record and the destination, so nothing may be sent; the others have asked Google something
// first. The archived row is the one that goes through.
void tst_CalendarEventMoveController::guards_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("requestsGoogle");
    QTest::newRow("local ID") << u"local"_s << t1 << false;
    QTest::newRow("deleted") << u"deleted"_s << t1 << false;
    QTest::newRow("same calendar") << u"sameCalendar"_s << t1 << false;
    QTest::newRow("occurrence") << u"occurrence"_s << unsupportedText << false;
    QTest::newRow("master") << u"master"_s << unsupportedText << false;
    QTest::newRow("guests") << u"guests"_s << unsupportedText << true;
    QTest::newRow("locked") << u"locked"_s << unsupportedText << true;
    QTest::newRow("another event type") << u"focusTime"_s << unsupportedText << true;
    QTest::newRow("destination reader") << u"reader"_s << t2 << true;
    QTest::newRow("destination without a role") << u"noRole"_s << t2 << true;
    QTest::newRow("destination not listed") << u"unlisted"_s << t2 << true;
    QTest::newRow("updated differs") << u"updated"_s << t3 << true;
    QTest::newRow("iCalUID in the destination") << u"duplicate"_s << t4 << true;
    QTest::newRow("update of another event on the destination") << u"otherUpdate"_s << t5 << true;
    QTest::newRow("move of another event into the source") << u"otherMove"_s << t5 << true;
    QTest::newRow("archived split on the source") << u"archived"_s << QString() << true;
}

void tst_CalendarEventMoveController::guards()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(bool, requestsGoogle);
    QString destination = EventOperationFixture::work;
    // Serves the seeded event with one field changed. Its updated value stays the same, so the
    // stop must come from that field and not from the comparison behind t3.
    const auto crafted = [&](const QString &key, const QJsonValue &value) {
        QJsonObject copy = original;
        copy.insert(key, value);
        f->fake->injectFault(getRoute, FakeFault::jsonBody(200, copy));
    };
    if (situation == u"local"_s) {
        // createEvent() gives such an ID to an event it has just made. The key is built from the
        // ID, so both change together.
        event->setRemoteID(u"local-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        event->setRemoteKey(CalendarEventRecord::remoteKeyFor(f->account, event->remoteID()));
    } else if (situation == u"deleted"_s) {
        event->setDeleted(true);
    } else if (situation == u"sameCalendar"_s) {
        destination = f->account;
    } else if (situation == u"occurrence"_s) {
        event->setRecurringEventID(u"series1"_s);
    } else if (situation == u"master"_s) {
        event->setRecurrenceJSON(u"[\"RRULE:FREQ=DAILY\"]"_s);
    } else if (situation == u"guests"_s) {
        crafted(u"attendees"_s, QJsonArray{QJsonObject{{u"email"_s, u"bob@example.com"_s}}});
    } else if (situation == u"locked"_s) {
        crafted(u"locked"_s, true);
    } else if (situation == u"focusTime"_s) {
        crafted(u"eventType"_s, u"focusTime"_s);
    } else if (situation == u"reader"_s) {
        FakeCalendar shared;
        shared.id = u"shared@group.calendar.google.com"_s;
        shared.accessRole = u"reader"_s;
        f->store().addCalendar(shared);
        destination = shared.id;
    } else if (situation == u"noRole"_s) {
        // The second calendar is listed without an accessRole, which must count as no write access
        // and not as some default.
        const QJsonObject list{
            {u"items"_s,
             QJsonArray{QJsonObject{{u"id"_s, f->account}, {u"accessRole"_s, u"owner"_s}},
                        QJsonObject{{u"id"_s, EventOperationFixture::work}}}}};
        f->fake->injectFault(calendarListRoute, FakeFault::jsonBody(200, list));
    } else if (situation == u"unlisted"_s) {
        destination = u"nowhere@group.calendar.google.com"_s;
    } else if (situation == u"updated"_s) {
        // The patch changes the event in the store after it was cached, so Google's updated value
        // no longer equals the cached one.
        f->store().patchEvent(f->account, eventID, {{u"summary"_s, u"changed elsewhere"_s}});
    } else if (situation == u"duplicate"_s) {
        // Puts an event with the same iCalUID into the destination. After a move there would be
        // two, and a check of a lost answer could not choose between them.
        QJsonObject copy = original;
        copy.remove(u"id"_s);
        f->store().insertEvent(EventOperationFixture::work, copy);
    } else if (situation == u"otherUpdate"_s) {
        f->addRow(PendingCalendarKind::update, EventOperationFixture::work,
                  EventOperationFixture::work + u"|other"_s);
    } else if (situation == u"otherMove"_s) {
        // This row moves some other event into the source calendar. Unsent work on either calendar
        // blocks the move, even when it concerns a different event.
        const auto row = f->addRow(PendingCalendarKind::move, u"third@example.com"_s,
                                   u"third@example.com|other"_s);
        row->setMoveDestinationID(f->account);
        f->context->save();
    } else if (situation == u"archived"_s) {
        // A row of this kind on the source does not count as unsent work, so the move proceeds.
        f->addRow(PendingCalendarKind::archivedSeriesSplit, f->account, f->account + u"|other"_s);
    }
    f->context->save();
    // Counted after the set-up, since some situations add a row of their own; a refusal may
    // neither add nor remove one.
    const qsizetype rowsBefore = f->rows().size();

    const bool moved = move(destination);

    QCOMPARE(this->message(), message);
    QCOMPARE(f->fake->requests().isEmpty(), !requestsGoogle);
    if (situation == u"archived"_s) {
        QVERIFY(moved);
        QCOMPARE(f->count(moveRoute), 1);
        return;
    }
    QVERIFY(!moved);
    QCOMPARE(f->rows().size(), rowsBefore);
    QCOMPARE(moveRow() != nullptr, situation == u"otherMove"_s);
    // Guards that ask Google may read but not write.
    QCOMPARE(f->writes(), 0);
}

void tst_CalendarEventMoveController::applyIsOneSave_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("event fetch") << u"events"_s;
    QTest::newRow("calendar fetch") << u"calendars"_s;
    QTest::newRow("save") << u"save"_s;
}

// A failure anywhere in the apply leaves the store as it was, so a later
// unrelated save cannot commit half a move, and the next check finishes it
// from the stored answer without a request.
void tst_CalendarEventMoveController::applyIsOneSave()
{
    QFETCH(QString, failure);
    const auto sameRecord = event;
    recordStoredAnswer();
    // Stands for a sync that cached the moved event first, so the apply meets another record under
    // the key it is about to assign. Once the apply succeeds, this copy must be gone.
    const auto syncedCopy = f->cache(EventOperationFixture::work,
                                     f->store().event(EventOperationFixture::work, eventID));
    f->fake->clearRequests();
    if (failure == u"events"_s)
        f->context->setFetchFailureForTesting(u"unreadable"_s, ModelKind::calendarEvent);
    else if (failure == u"calendars"_s)
        f->context->setFetchFailureForTesting(u"unreadable"_s, ModelKind::calendar);
    else
        f->context->failNextSaveForTesting(u"disk full"_s);

    QVERIFY(!move());
    QVERIFY(!message().isEmpty());
    // The fetch failure lasts until it is cleared, and recordsUnder() and the second move() fetch
    // as well. The save failure is armed for one save.
    f->context->setFetchFailureForTesting(std::nullopt);
    QVERIFY(!f->context->hasChanges());
    QCOMPARE(event->remoteKey(), oldKey);
    QCOMPARE(moveRow()->moveState(), std::optional(MoveState::response));
    QCOMPARE(moveRow()->eventRemoteKey(), oldKey);
    // Only the synced copy is under newKey: the record was not re-keyed, and the copy that the
    // apply replaces is still there.
    QCOMPARE(recordsUnder(newKey), QList{syncedCopy});

    // Whatever is saved next carries no part of the move.
    f->cachedCalendar(f->account)->setTitle(u"renamed"_s);
    f->context->save();
    {
        // The block ends this second context before the controller writes to the store again.
        const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
        QVERIFY(stored->fetchByKey<CalendarEventRecord>(oldKey));
        QCOMPARE(stored->fetch<PendingCalendarMutation>().first()->eventRemoteKey(), oldKey);
    }

    QVERIFY(move());
    QCOMPARE(f->fake->requests().size(), 0);
    verifyMovedInCache(sameRecord);
    QVERIFY(!recordsUnder(newKey).contains(syncedCopy));
}

// The account changes while the POST is served. The answer is then neither applied nor stored: the
// row stays sent without response JSON, which leaves the outcome to a later check.
void tst_CalendarEventMoveController::accountChangeDuringTheRequestKeepsTheRowSent()
{
    f->changeAccountOn(moveRoute);

    QVERIFY(!move());

    QCOMPARE(message(), t1);
    QCOMPARE(moveRow()->moveState(), std::optional(MoveState::sent));
    QCOMPARE(moveRow()->moveResponseJSON(), std::nullopt);
    verifyCacheUnchanged();
}

// Holds the first call at the calendar list, before its POST, and calls again. The second call
// must fail without a message and leave the first one busy and able to finish.
void tst_CalendarEventMoveController::callWhileBusyChangesNothing()
{
    f->fake->injectFault(calendarListRoute, FakeFault::hold());
    auto first = controller->move(event, EventOperationFixture::work, *f->context,
                                  f->tokenProvider(), f->accountCheck());
    // Runs the event loop until the request is held; otherwise the second call could start before
    // the first has sent anything. 10'000 ms is the limit, not a delay.
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 10'000));

    QVERIFY(!move());
    QCOMPARE(controller->errorMessage(), std::nullopt);
    QVERIFY(controller->isBusy());

    f->fake->releaseHeld();
    QVERIFY(outcome(std::move(first)));
    QCOMPARE(f->count(moveRoute), 1);
}

void tst_CalendarEventMoveController::sampleModeMovesInTheCacheOnly()
{
    controller =
        std::make_unique<CalendarEventMoveController>(*f->settings, *f->clock, true, f->root());
    const auto sameRecord = event;
    // Color ID 5 maps to #ffcc00 in the palette, so the event keeps its own color.
    // verifyMovedInCache expects the destination's color and an updated value from Google, so the
    // end state is checked here line by line.
    f->settings->setValue(SettingsKeys::eventColorPalette, u"{\"5\": \"#ffcc00\"}"_s);
    event->setEventColorID(u"5"_s);
    f->context->save();

    QVERIFY(move());

    QCOMPARE(event, sameRecord);
    QCOMPARE(event->remoteKey(), newKey);
    QCOMPARE(event->colorHex(), std::optional(u"#ffcc00"_s));
    QCOMPARE(recordsUnder(oldKey).size(), 1);
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->tokenRequests, 0);
    QCOMPARE(f->fake->requests().size(), 0);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CalendarEventMoveController)
#include "tst_CalendarEventMoveController.moc"
