/*
 * Drives a CalendarMutationController against a fake Google Calendar and checks three things after
 * each step: the requests that went out, the rows still queued and what the local record shows.
 * Most tests seed or create an event, inject a fault on one route, make edits through the
 * controller, let the queue run idle and then move a test clock past the waits. The waits that
 * matter are 5 seconds before a retry, 8 seconds during which a delete can be undone, and 60
 * seconds after a request was cut off by a stop. A fault has to be injected before the call that
 * queues the request, because that call also starts the queue. Real time still passes for transfer
 * timeouts and held requests, so these are awaited by polling and not with the test clock.
 */
#include "CalendarQueueFixture.h"

#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/EventAccessError.h"
#include "model/EventEditedFields.h"
#include "model/EventOptionsError.h"
#include "platform/HttpTransport.h"
#include "platform/HttpTransportError.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/events/CalendarQueueSteps.h"

#include <QJsonDocument>
#include <QTimer>

// Two data tables have columns of these types, and Qt Test stores and fetches column values
// through the meta-type system.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fault injection and request counting both look a route up by these names, so a fault and the
// count that checks it must use the same one.
const QString insertRoute = u"calendar.events.insert"_s;
const QString getRoute = u"calendar.events.get"_s;
const QString patchRoute = u"calendar.events.patch"_s;
const QString deleteRoute = u"calendar.events.delete"_s;
// A fixed UTC instant keeps the expected request bodies and stored times the same on every run.
// The events made by the create helper run from 10:00 to 11:00.
const QDateTime eventStart(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);

// The series ends by count, so a draft used with eventStart covers three days: 5, 6 and 7 March.
CalendarSeriesDraft dailyDraft()
{
    CalendarSeriesDraft draft;
    draft.frequency = CalendarSeriesDraft::Frequency::daily;
    draft.interval = 1;
    draft.count = 3;
    draft.timeZoneID = u"UTC"_s;
    draft.ending = CalendarSeriesDraft::Ending::count;
    return draft;
}

} // namespace

// Qt Test runs the private slots one after another on a single object, so anything that must not
// leak from one test to the next belongs in the fixture and not in a further member.
class tst_CalendarMutationQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The all-day resize test builds its midnights with the system time zone, so the zone is
    // pinned before the first test runs.
    void initTestCase() { qputenv("TZ", "UTC"); }
    // Qt Test calls this before each test function and again before each row of its data table, so
    // every row starts with a new queue, store and clock.
    void init() { f = std::make_unique<CalendarQueueFixture>(); }
    // This runs even when a check has made the test function return early, so a failed test does
    // not leave its controller or held requests to the next one.
    void cleanup() { f.reset(); }

    // A slot whose name ends in _data is not a test itself: Qt Test runs it first to fill the
    // table, then calls the slot of the same name once for each row.
    void createLandsOnce_data();
    void createLandsOnce();
    void foreignEventUnderCreationIDIsLeftAlone();
    void singleCreateCarriesItsZonesAndMarker();
    void foldedCreateSendsOneReadAndOnePost();
    void editDuringHeldCreateIsPatchedToGooglesID();
    void occurrenceUpdateCarriesItsEtag();
    void accessChangeOnAPlainEventCarriesItsEtag();
    void restoreSendsConfirmedOnce();
    void occurrenceDeleteOfASeriesDeletedElsewhereEnds();
    void concurrentRemoteEditIsSurfacedNotOverwritten();
    void transientFailureRetriesAfterFiveSeconds_data();
    void transientFailureRetriesAfterFiveSeconds();
    void stopDuringHeldRequestLeavesTheRow();
    void editCutOffWhileHeldIsNotAppliedOverANewerOne();
    void deleteDueBehindACutOffEditGoesAfterIt();
    void rowSpecificFailureDoesNotStallOtherEvents_data();
    void rowSpecificFailureDoesNotStallOtherEvents();
    void heldKindsAreNeverSent_data();
    void heldKindsAreNeverSent();
    void timeZoneChangeHoldsBackOnlyItsEvent();
    void refusedAccessChangeIsHeldForReview();
    void accessRefusalHoldsOnlyAnAccessUpdate_data();
    void accessRefusalHoldsOnlyAnAccessUpdate();
    void accessChangeOnAReadOnlyCalendarIsRefusedUnsent();
    void deleteWaitsEightSecondsForUndo();
    void waitingDeleteOutlivesAPassThatCannotReadTheQueue();
    void restoreWaitsForTheDeleteBeforeIt();
    void deleteAfterARestoreGoesOutLast();
    void editAfterARestoreGoesOutLast();
    void editAfterALostCreateAnswerReachesGoogle();
    void lostCreateFoundShowsAnotherDevicesEdit_data();
    void lostCreateFoundShowsAnotherDevicesEdit();
    void editAfterACreateCutOffUnansweredReachesGoogle_data();
    void editAfterACreateCutOffUnansweredReachesGoogle();
    void undoLeavesAnotherRowsBackoff();
    void undoWhileTheDeleteIsSentChangesNothing();
    void failedCreateSaveSendsNothing();
    void onlyAnUnsentCreateIsWithdrawn_data();
    void onlyAnUnsentCreateIsWithdrawn();
    void createFoundCancelledMarksTheRecordDeleted();
    void unsyncedRecurrenceIsReadBeforeSending();
    void deleteOfAnEventGoogleNoLongerHasSendsNothing();
    void updateOfAnEventGoogleDoesNotShowIsRetried();
    void discardAccessReviewLeavesOtherOperations();
    void rowSpecificFailures_data();
    void rowSpecificFailures();
    void updateWritesOnlyWhatItChanged_data();
    void updateWritesOnlyWhatItChanged();
    void renameShowsAnotherDevicesEarlierEdit_data();
    void renameShowsAnotherDevicesEarlierEdit();
    void changingOnlyTheEndIsStoredAndSent_data();
    void changingOnlyTheEndIsStoredAndSent();
    void updateQueuedByAnEarlierVersionSendsAllItCarries();
    void remindersOfAnUnsentEventSurviveADrag();

private:
    // Valid only between init and cleanup. The helpers below dereference it without a check.
    std::unique_ptr<CalendarQueueFixture> f;

    // Queues a one-hour event and starts sending it, so callers need no startProcessing. The
    // record comes back before any answer from Google and still has its provisional remote ID,
    // from which tests work out the creation ID. Passing a draft makes the event a series.
    std::shared_ptr<CalendarEventRecord>
    create(const QString &title, const std::optional<CalendarSeriesDraft> &draft = {})
    {
        return f->controller->createEvent(title, eventStart, eventStart.addSecs(3600), false,
                                          f->account, std::nullopt, *f->signIn, *f->context, {}, {},
                                          {}, {}, draft);
    }
    void update(const std::shared_ptr<CalendarEventRecord> &record, const QString &title,
                const std::optional<QString> &access = {})
    {
        // The edit starts where the record starts now and ends an hour later. For a seeded event,
        // which lasts an hour, this leaves the times unchanged, so only the title and any access
        // settings count as edited. The result of updateEvent is dropped; tests that need it call
        // the controller directly.
        const QDateTime from = record->startAt().value_or(eventStart);
        f->controller->updateEvent(record, title, from, from.addSecs(3600), false, *f->signIn,
                                   *f->context, {}, {}, {}, {}, access);
    }
    // The members of each PATCH sent, in order.
    QList<QStringList> patchedMembers() const
    {
        // QJsonObject returns its keys sorted, so the expected lists have to be alphabetical too,
        // with "end" before "start". The outer list keeps the order of sending.
        QList<QStringList> members;
        for (const auto &request : f->fake->requests(patchRoute))
            members.append(QJsonDocument::fromJson(request.body()).object().keys());
        return members;
    }
    bool waitForHeld(int count = 1)
    {
        // The event loop runs while this polls, for at most 10 seconds of real time. The match is
        // exact, so more held requests than asked for also end in false.
        return QTest::qWaitFor([&] { return f->fake->heldCount() == count; }, 10'000);
    }
    // An edit of `record` held by Google when the queue stops: cut off, its
    // outcome unknown.
    bool cutOffEdit(const std::shared_ptr<CalendarEventRecord> &record, const QString &title)
    {
        // The hold comes before the edit, since update starts the queue and the PATCH could
        // otherwise pass the route before the fault is in place.
        f->fake->injectFault(patchRoute, FakeFault::hold());
        update(record, title);
        // QVERIFY contains a plain return and cannot be used in a function returning bool, so a
        // failure is handed back for the caller to verify.
        if (!waitForHeld())
            return false;
        // Stopping while the request is held is what makes the outcome unknown: the fake can still
        // apply the edit once it is released, though the controller no longer listens.
        f->controller->stop();
        return f->waitUntilIdle();
    }
};

void tst_CalendarMutationQueue::createLandsOnce_data()
{
    // The test compares this string with "drop", "late" and "stop" to choose its fault. A value
    // matching none of them would inject no fault at all.
    QTest::addColumn<QString>("loss");
    QTest::addColumn<bool>("recurring");
    QTest::newRow("drop after apply") << u"drop"_s << false;
    QTest::newRow("answer after the timeout") << u"late"_s << false;
    QTest::newRow("stop while held, restart") << u"stop"_s << false;
    QTest::newRow("recurring, drop after apply") << u"drop"_s << true;
}

// Whatever becomes of the answer, the next attempt finds the first copy.
void tst_CalendarMutationQueue::createLandsOnce()
{
    QFETCH(QString, loss);
    QFETCH(bool, recurring);
    if (loss == u"drop"_s)
        f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    if (loss == u"late"_s) {
        // The client gives up after 500 ms while the server takes 2000 ms, so the request fails
        // locally about a second and a half before the insert is answered.
        f->controller->transport().setTransferTimeout(500ms);
        f->fake->injectFault(insertRoute, FakeFault::delayed(2000ms));
    }
    if (loss == u"stop"_s)
        f->fake->injectFault(insertRoute, FakeFault::hold());

    const auto local = create(u"会議"_s, recurring ? std::optional(dailyDraft()) : std::nullopt);
    // Worked out while the record still has its provisional ID, because settling the create
    // replaces that ID with this one.
    const QString creationID = CalendarSyncEngine::creationID(local->remoteID());
    if (loss == u"stop"_s) {
        QVERIFY(waitForHeld());
        f->controller->stop();
        f->fake->releaseHeld();
        QVERIFY(f->waitUntilIdle());
        // A stop is not a failure, so the row keeps an attempt count of 0. The dropped and late
        // answers below count as 1.
        QCOMPARE(f->queue().first()->attemptCount(), 0);
        f->startProcessing();
        QVERIFY(f->waitUntilIdle());
        // Restarting alone is not enough. A cut-off request makes its row wait 60 seconds, as
        // stopDuringHeldRequestLeavesTheRow checks for an edit, so the clock has to pass that
        // point before the create is tried again.
        QVERIFY(f->advance(60s));
    } else {
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->queue().first()->attemptCount(), 1);
        // A slow server finishes its work after the client gave up.
        QVERIFY(QTest::qWaitFor([&] { return f->liveEvents().size() == 1; }, 10'000));
        // Five seconds is the wait after a first failure. The event must have landed before this,
        // since the retry can only find a copy that is already there and would otherwise post
        // again.
        QVERIFY(f->advance(5s));
    }

    // One insert over two attempts: the retry looked up the creation ID, found the event and
    // posted nothing.
    QCOMPARE(f->count(insertRoute), 1);
    const QList<QJsonObject> live = f->liveEvents();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.first().value(u"id"_s).toString(), creationID);
    // The creation ID is also stored inside the event as a private property, so the copy on Google
    // shows which create it came from.
    QCOMPARE(
        live.first()[u"extendedProperties"_s][u"private"_s][u"dorvikSeriesCreateID"_s].toString(),
        creationID);
    QVERIFY(f->record(creationID));
    // Comparing pointers shows that settling the create changed the existing record in place, so
    // anything holding it stays current. The count of 1 below rules out a second record beside it.
    QCOMPARE(f->record(creationID).get(), local.get());
    QCOMPARE(f->context->fetch<CalendarEventRecord>().size(), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
}

void tst_CalendarMutationQueue::foreignEventUnderCreationIDIsLeftAlone()
{
    const auto local = create(u"会議"_s);
    const QString creationID = CalendarSyncEngine::creationID(local->remoteID());
    QJsonObject foreign = CalendarQueueFixture::timedBody(u"他人の予定"_s, eventStart);
    foreign.insert(u"id"_s, creationID);
    // No event loop has run since create, so the foreign event is in the store before the queue's
    // first look-up of that ID.
    f->store().insertEvent(f->account, foreign);
    const QString etag = f->store().event(f->account, creationID).value(u"etag"_s).toString();

    QVERIFY(f->waitUntilIdle());

    // Holding the right ID does not make an event ours. The create ends in a conflict instead of
    // adopting or overwriting what it found, and the unchanged etag below shows that nothing
    // touched the event.
    QCOMPARE(
        f->controller->errorMessage(),
        CalendarSeriesCreationError(CalendarSeriesCreationError::Case::conflict).description());
    QCOMPARE(f->writes(), 0);
    QCOMPARE(f->store().event(f->account, creationID).value(u"etag"_s).toString(), etag);
    // The create stays queued with one attempt counted, so the user's event is not dropped because
    // of the conflict.
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::create});
    QCOMPARE(f->queue().first()->attemptCount(), 1);
}

void tst_CalendarMutationQueue::singleCreateCarriesItsZonesAndMarker()
{
    // The start and end zones differ on purpose: had one been used for both ends, equal zones
    // would hide it.
    const EventCreationTimeZones zones{u"Europe/Paris"_s, u"America/New_York"_s};
    const auto local = f->controller->createEvent(
        u"出張"_s, eventStart, eventStart.addSecs(7200), false, f->account, std::nullopt,
        *f->signIn, *f->context, {}, {}, {}, {}, {}, u"{\"visibility\":\"private\"}"_s, {}, zones);
    const QString creationID = CalendarSyncEngine::creationID(local->remoteID());
    QVERIFY(f->waitUntilIdle());

    const QList<FakeRecordedRequest> posts = f->fake->requests(insertRoute);
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().body()).object();
    QCOMPARE(body.value(u"id"_s).toString(), creationID);
    QCOMPARE(body[u"extendedProperties"_s][u"private"_s][u"dorvikSeriesCreateID"_s].toString(),
             creationID);
    QCOMPARE(body[u"start"_s][u"timeZone"_s].toString(), u"Europe/Paris"_s);
    QCOMPARE(body[u"end"_s][u"timeZone"_s].toString(), u"America/New_York"_s);
    QCOMPARE(body.value(u"visibility"_s).toString(), u"private"_s);
    // A single event carries the same private marker as a series but no recurrence member.
    QVERIFY(!body.contains(u"recurrence"_s));
    QCOMPARE(local->remoteID(), creationID);
    QCOMPARE(local->startTimeZoneID(), u"Europe/Paris"_s);
    QCOMPARE(local->endTimeZoneID(), u"America/New_York"_s);
    // The create named only the visibility. The settled record also holds "opaque", Google's
    // default transparency, so its settings are now complete and no longer just what was asked
    // for.
    QCOMPARE(local->accessSettingsJSON(),
             u"{\"transparency\":\"opaque\",\"visibility\":\"private\"}"_s);
}

void tst_CalendarMutationQueue::foldedCreateSendsOneReadAndOnePost()
{
    const auto local = create(u"一"_s);
    // Nothing has been sent yet, as no event loop has run since create, so both edits are folded
    // into the waiting row. It goes from 一 to 二 to 三 and stays a single create.
    update(local, u"二"_s);
    update(local, u"三"_s);
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::create});
    QCOMPARE(f->queue().first()->title(), u"三"_s);

    QVERIFY(f->waitUntilIdle());

    // The one read is the look-up of the creation ID that comes before a post. It happens on a
    // first attempt too, since the queue cannot rule out an earlier copy.
    QCOMPARE(f->count(getRoute), 1);
    QCOMPARE(f->count(insertRoute), 1);
    QCOMPARE(f->count(patchRoute), 0);
    QCOMPARE(f->liveEvents().first().value(u"summary"_s).toString(), u"三"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::editDuringHeldCreateIsPatchedToGooglesID()
{
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const auto local = create(u"一"_s);
    const QString creationID = CalendarSyncEngine::creationID(local->remoteID());
    QVERIFY(waitForHeld());

    // With the create on the wire its body can no longer change, so this edit gets a row of its
    // own, unlike the folded edits in the test above.
    update(local, u"二"_s);
    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingCalendarKind::create, PendingCalendarKind::update}));
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());

    const QList<FakeRecordedRequest> patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    // The update was queued while the create was unsettled, yet its path has to end in the
    // creation ID, the only one Google knows the event by.
    QVERIFY(patches.first().rawPath().endsWith(QByteArray("/events/" + creationID.toUtf8())));
    QCOMPARE(f->store().event(f->account, creationID).value(u"summary"_s).toString(), u"二"_s);
    QCOMPARE(f->count(insertRoute), 1);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::occurrenceUpdateCarriesItsEtag()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    // Read before the edit, because a successful PATCH gives the event a new etag.
    const QString etag =
        f->store().event(f->account, occurrence->remoteID()).value(u"etag"_s).toString();
    const auto single = f->seedSingle(u"単発"_s);
    update(occurrence, u"朝会（変更）"_s);
    update(single, u"単発（変更）"_s);
    QVERIFY(f->waitUntilIdle());

    const QList<FakeRecordedRequest> patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 2);
    // Rows go out in queue order, so index 0 is the occurrence. Its PATCH depends on the etag last
    // seen, while the title edit of the plain event goes without a condition.
    QCOMPARE(patches.at(0).header("If-Match"), etag.toUtf8());
    QCOMPARE(patches.at(1).header("If-Match"), QByteArray());
    QCOMPARE(f->store().event(f->account, occurrence->remoteID()).value(u"summary"_s).toString(),
             u"朝会（変更）"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::accessChangeOnAPlainEventCarriesItsEtag()
{
    const auto single = f->seedSingle(u"単発"_s);
    const QString etag =
        f->store().event(f->account, single->remoteID()).value(u"etag"_s).toString();
    // The title and times are handed back as the record holds them. The access settings are what
    // make this PATCH conditional; a plain title edit of the same event would carry no If-Match.
    f->controller->updateEvent(single, u"単発"_s, *single->startAt(), *single->endAt(), false,
                               *f->signIn, *f->context, {}, {}, u""_s, {},
                               u"{\"transparency\":\"transparent\"}"_s);
    QVERIFY(f->waitUntilIdle());

    const QList<FakeRecordedRequest> patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches.first().header("If-Match"), etag.toUtf8());
    const QJsonObject body = QJsonDocument::fromJson(patches.first().body()).object();
    QCOMPARE(body.value(u"transparency"_s).toString(), u"transparent"_s);
    // In a PATCH, a null clears a field and a missing member leaves it alone. The colour has to be
    // an explicit null, and the visibility has to be absent, since the settings named only the
    // transparency.
    QVERIFY(body.contains(u"colorId"_s) && body.value(u"colorId"_s).isNull());
    QVERIFY(!body.contains(u"visibility"_s));
    QCOMPARE(f->store().event(f->account, single->remoteID()).value(u"transparency"_s).toString(),
             u"transparent"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::restoreSendsConfirmedOnce()
{
    const QString seriesID = f->seedSeries(u"朝会"_s);
    const QString cancelledID = CalendarQueueFixture::occurrenceID(seriesID, 4);
    const QString confirmedID = CalendarQueueFixture::occurrenceID(seriesID, 5);
    // Two different starting points: this occurrence is cancelled on Google and in the cache,
    // while the other is marked deleted only locally and still confirmed on Google.
    f->store().deleteEvent(f->account, cancelledID);
    const auto cancelled = f->cache(f->store().event(f->account, cancelledID));
    const auto confirmed = f->cache(f->store().event(f->account, confirmedID));
    confirmed->setDeleted(true);
    f->context->save();
    QVERIFY(cancelled->isDeleted());

    // Both restores are accepted and clear the local mark, but only the first needs a request. The
    // single PATCH checked below shows that an occurrence Google already has as confirmed settles
    // without a write.
    QVERIFY(f->controller->restoreInstance(cancelled, *f->signIn, *f->context));
    QVERIFY(!cancelled->isDeleted());
    QVERIFY(f->controller->restoreInstance(confirmed, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());

    const QList<FakeRecordedRequest> patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(patches.first().body()).object();
    QCOMPARE(body.value(u"status"_s).toString(), u"confirmed"_s);
    QCOMPARE(f->store().event(f->account, cancelledID).value(u"status"_s).toString(),
             u"confirmed"_s);
    QVERIFY(f->queue().isEmpty());
}

// The user deletes one occurrence while another client deletes the whole
// series: the occurrence is gone either way, and nothing is left waiting.
void tst_CalendarMutationQueue::occurrenceDeleteOfASeriesDeletedElsewhereEnds()
{
    const QString seriesID = f->seedSeries(u"朝会"_s);
    const auto occurrence =
        f->cache(f->store().event(f->account, CalendarQueueFixture::occurrenceID(seriesID, 4)));
    f->controller->deleteEvent(occurrence, *f->signIn, *f->context);
    // The local delete is still inside its 8-second undo time, so the series disappears before the
    // occurrence's delete is sent.
    f->store().deleteEvent(f->account, seriesID);
    QVERIFY(f->advance(10s));
    QVERIFY(f->waitUntilIdle());
    // A further minute takes the clock past any retry or cut-off wait, so an empty queue
    // afterwards means the row has settled.
    QVERIFY(f->advance(60s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(occurrence->isDeleted());
}

void tst_CalendarMutationQueue::concurrentRemoteEditIsSurfacedNotOverwritten()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    update(occurrence, u"ローカル"_s);
    QVERIFY(waitForHeld());
    // The held PATCH left with the old etag. Changing the event now gives it a new one, so on
    // release the condition no longer holds and Google answers 412.
    f->store().patchEvent(f->account, occurrence->remoteID(), {{u"summary"_s, u"リモート"_s}});
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->count(patchRoute), 1);
    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->attemptCount(), 1);
    // The row keeps the exact error, while the controller shows only the general message that a
    // change will be retried.
    QVERIFY(rows.first()->lastError()->startsWith(u"Google Calendar API エラー (HTTP 412)"_s));
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::transientFailureMessage);
    QCOMPARE(f->store().event(f->account, occurrence->remoteID()).value(u"summary"_s).toString(),
             u"リモート"_s);
    // The refused edit is not rolled back locally, so the user's text stays visible while Google
    // keeps the remote title.
    QCOMPARE(occurrence->title(), u"ローカル"_s);
}

void tst_CalendarMutationQueue::transientFailureRetriesAfterFiveSeconds_data()
{
    QTest::addColumn<bool>("timeout");
    QTest::newRow("503") << false;
    QTest::newRow("timeout") << true;
}

void tst_CalendarMutationQueue::transientFailureRetriesAfterFiveSeconds()
{
    QFETCH(bool, timeout);
    if (timeout) {
        // As in createLandsOnce, the server's delay is well beyond the client's limit, so the
        // attempt fails in the transport with no HTTP status.
        f->controller->transport().setTransferTimeout(500ms);
        f->fake->injectFault(patchRoute, FakeFault::delayed(2000ms));
    } else {
        f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    }
    const auto single = f->seedSingle(u"単発"_s);
    update(single, u"変更"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queue().first()->attemptCount(), 1);
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::transientFailureMessage);
    QVERIFY(f->controller->hasRetryTask());

    // Stopping one millisecond short of five seconds and then adding it pins the wait from both
    // sides: a shorter wait shows up as an early second PATCH, a longer one as a missing PATCH.
    QVERIFY(f->advance(4999ms));
    QCOMPARE(f->count(patchRoute), 1);
    QVERIFY(f->advance(1ms));
    QCOMPARE(f->count(patchRoute), 2);
    QVERIFY(f->queue().isEmpty());
    // The message about the waiting retry goes once the row has landed, with nothing else needed
    // to clear it.
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    QCOMPARE(f->store().event(f->account, single->remoteID()).value(u"summary"_s).toString(),
             u"変更"_s);
}

void tst_CalendarMutationQueue::stopDuringHeldRequestLeavesTheRow()
{
    const auto single = f->seedSingle(u"単発"_s);
    QVERIFY(cutOffEdit(single, u"変更"_s));
    // The connection breaks only after the stop. The 50 ms of real time let any late error reach
    // the controller, which must not book it as a failed attempt.
    f->fake->dropHeld();
    QTest::qWait(50);

    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->attemptCount(), 0);
    QCOMPARE(rows.first()->lastError(), std::nullopt);
    // The row may not be sent for 60 seconds, since the cut-off request could still be applied in
    // that time. No retry task is set, because a stopped queue does not wake itself.
    QCOMPARE(rows.first()->notBefore(), f->clock->now().addSecs(60));
    QVERIFY(!f->controller->hasRetryTask());
    QCOMPARE(f->controller->processingMutationID(), std::nullopt);
}

// An edit cut off by a stop can still land on Google after the next pass.
// Had that pass sent a newer edit at once, the older one would overwrite it.
void tst_CalendarMutationQueue::editCutOffWhileHeldIsNotAppliedOverANewerOne()
{
    const auto single = f->seedSingle(u"単発"_s);
    QVERIFY(cutOffEdit(single, u"変更"_s));

    update(single, u"再変更"_s);
    QVERIFY(f->advance(10s));
    // Only 10 of the 60 seconds have passed, so the one PATCH counted is still the held one,
    // although update has started the queue again.
    QCOMPARE(f->count(patchRoute), 1);
    // The older edit lands now, before the newer one is sent, so the later write is the one that
    // stays.
    f->fake->releaseHeld();
    QVERIFY(f->advance(60s));

    QCOMPARE(f->store().event(f->account, single->remoteID()).value(u"summary"_s).toString(),
             u"再変更"_s);
    QVERIFY(f->queue().isEmpty());
}

// The delete's undo wait ends while the cut-off edit before it still waits
// out its answer: the queue must sleep until the edit is due, not wake at
// once for a row that cannot go, and then send both in order.
void tst_CalendarMutationQueue::deleteDueBehindACutOffEditGoesAfterIt()
{
    const auto single = f->seedSingle(u"単発"_s);
    QVERIFY(cutOffEdit(single, u"変更"_s));
    f->fake->releaseHeld();

    f->controller->deleteEvent(single, *f->signIn, *f->context);
    // Ten seconds put the delete past its 8-second undo time but leave the edit before it waiting
    // until 60. The delete is due and still may not overtake.
    QVERIFY(f->advance(10s));
    QCOMPARE(f->count(deleteRoute), 0);
    // The clock now stands 70 seconds after the stop, past both waits, so one pass can send the
    // edit and then the delete.
    QVERIFY(f->advance(60s));

    QCOMPARE(f->count(deleteRoute), 1);
    QCOMPARE(f->store().event(f->account, single->remoteID()).value(u"status"_s).toString(),
             u"cancelled"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::rowSpecificFailureDoesNotStallOtherEvents_data()
{
    QTest::addColumn<QString>("failure");
    // A 404, a 412 or a wrong scope concerns one event, so the pass goes on to the next. A 503, a
    // 429 or a timeout would meet the next request as well, so the pass ends there.
    QTest::addColumn<bool>("otherEventLands");
    QTest::newRow("404") << u"404"_s << true;
    QTest::newRow("412") << u"412"_s << true;
    QTest::newRow("invalidScope") << u"scope"_s << true;
    QTest::newRow("503") << u"503"_s << false;
    QTest::newRow("429") << u"429"_s << false;
    QTest::newRow("timeout") << u"timeout"_s << false;
}

void tst_CalendarMutationQueue::rowSpecificFailureDoesNotStallOtherEvents()
{
    QFETCH(QString, failure);
    QFETCH(bool, otherEventLands);
    const auto a = failure == u"scope"_s ? f->seedOccurrence(u"A"_s) : f->seedSingle(u"A"_s, 10);
    const auto b = f->seedSingle(u"B"_s, 12);
    if (failure == u"scope"_s) {
        // Google no longer shows it as an occurrence of this series.
        a->setRecurringEventID(u"another-series"_s);
        f->context->save();
    } else if (failure == u"timeout"_s) {
        f->controller->transport().setTransferTimeout(500ms);
        f->fake->injectFault(patchRoute, FakeFault::delayed(2000ms));
    } else {
        // The row's name doubles as the status code. The fault hits A, whose update is queued
        // first and so is the first PATCH.
        f->fake->injectFault(patchRoute, FakeFault::googleError(failure.toInt()));
    }

    update(a, u"A2"_s);
    update(b, u"B2"_s);
    // This queues a second row for A, which shows that a failed edit holds back later rows of its
    // own event even when other events may pass.
    f->controller->deleteEvent(a, *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingCalendarKind::update, PendingCalendarKind::update,
                          PendingCalendarKind::remove}));
    QVERIFY(f->waitUntilIdle());

    const QString bSummary =
        f->store().event(f->account, b->remoteID()).value(u"summary"_s).toString();
    QCOMPARE(bSummary == u"B2"_s, otherEventLands);
    // After a 404 B has landed, leaving A's update and A's delete. After a 503 B was not sent, so
    // its update still stands between the two.
    QStringList expected{PendingCalendarKind::update};
    if (!otherEventLands)
        expected.append(PendingCalendarKind::update);
    expected.append(PendingCalendarKind::remove);
    QCOMPARE(f->queuedKinds(), expected);
    QCOMPARE(f->queue().first()->eventRemoteKey(), a->remoteKey());
    QCOMPARE(f->queue().first()->attemptCount(), 1);
    QCOMPARE(f->count(deleteRoute), 0);
    // B's success does not hide that A waits for its retry.
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::transientFailureMessage);
    QVERIFY(f->controller->hasRetryTask());
}

void tst_CalendarMutationQueue::heldKindsAreNeverSent_data()
{
    QTest::addColumn<QString>("kind");
    // The message is optional, because one held kind shows the user none.
    QTest::addColumn<std::optional<QString>>("message");
    namespace Kind = PendingCalendarKind;
    QTest::newRow("move")
        << Kind::move
        << std::optional(
               u"移動結果の確認が必要な予定があります。予定の編集画面から確認してください。"_s);
    QTest::newRow("seriesDelete")
        << Kind::seriesDelete
        << std::optional(
               u"シリーズ全体の削除結果を確認してください。対象予定の削除メニューから全体操作の画面を開けます。自動再送はしません。"_s);
    QTest::newRow("seriesUpdate")
        << Kind::seriesUpdate
        << std::optional(
               u"シリーズ全体の編集結果を確認してください。画面上部の結果確認から再取得できます。自動再送はしません。"_s);
    QTest::newRow("seriesTrim")
        << Kind::seriesTrim
        << std::optional(
               u"今回以降の削除結果を確認してください。画面上部から結果確認を開けます。自動再送はしません。"_s);
    QTest::newRow("seriesSplit")
        << Kind::seriesSplit
        << std::optional(
               u"今回以降の編集が途中の可能性があります。画面上部から結果を確認してください。自動再送はしません。"_s);
    // An archived split is held like the other kinds but waits silently, so the error message must
    // stay unset.
    QTest::newRow("archivedSeriesSplit") << Kind::archivedSeriesSplit << std::optional<QString>();
    QTest::newRow("accessReview")
        << Kind::accessReview
        << std::optional(
               u"公開範囲・空き時間の変更を停止しました。予定の編集画面で変更を取り消してから再確認してください。自動再送はしません。"_s);
    QTest::newRow("timeZoneChange")
        << Kind::timeZoneChange
        << std::optional(
               u"保存タイムゾーンの結果確認待ちがあります。予定の編集画面から確認してください。自動再送はしません。"_s);
}

void tst_CalendarMutationQueue::heldKindsAreNeverSent()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, message);
    const auto single = f->seedSingle(u"単発"_s);
    f->addRow(kind, *single);
    // Emptying the log here makes the count of zero below speak only for the pass started next.
    f->fake->clearRequests();
    f->startProcessing();
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->fake->requests().size(), 0);
    QCOMPARE(f->controller->errorMessage(), message);
    QCOMPARE(f->queuedKinds(), QStringList{kind});
    // These rows wait for the user and not for time to pass, so no wake-up may be set.
    QVERIFY(!f->controller->hasRetryTask());
}

void tst_CalendarMutationQueue::timeZoneChangeHoldsBackOnlyItsEvent()
{
    const auto a = f->seedSingle(u"A"_s, 10);
    const auto b = f->seedSingle(u"B"_s, 12);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    update(a, u"A2"_s);
    QVERIFY(waitForHeld());
    // Recorded while A's first write was on the wire; A's next edit waits behind it.
    update(a, u"A3"_s);
    f->addRow(PendingCalendarKind::timeZoneChange, *a);
    update(b, u"B2"_s);
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->store().event(f->account, b->remoteID()).value(u"summary"_s).toString(), u"B2"_s);
    QCOMPARE(f->store().event(f->account, a->remoteID()).value(u"summary"_s).toString(), u"A2"_s);
    // A3 stays although it was queued before the time zone change: a held row blocks every row of
    // its event, not just those behind it. Google therefore shows A2, which was already on the
    // wire, while B goes through.
    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingCalendarKind::update, PendingCalendarKind::timeZoneChange}));
    QVERIFY(f->controller->errorMessage()->startsWith(u"保存タイムゾーンの結果確認待ち"_s));
}

void tst_CalendarMutationQueue::refusedAccessChangeIsHeldForReview()
{
    QJsonObject withGuest = CalendarQueueFixture::timedBody(u"A"_s, eventStart);
    // The guest is what makes Google's event unfit for the access change here, so the queue
    // refuses it itself. The one PATCH counted below is B's.
    withGuest.insert(u"attendees"_s, QJsonArray{QJsonObject{{u"email"_s, u"bob@example.com"_s}}});
    const auto a = f->cache(f->store().insertEvent(f->account, withGuest));
    const auto b = f->seedSingle(u"B"_s, 12);
    update(a, u"A"_s, u"{\"visibility\":\"private\"}"_s);
    update(b, u"B2"_s);
    QVERIFY(f->waitUntilIdle());

    // The refused update is turned into a review row, which is never sent, instead of being
    // retried over and over with the same result.
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::accessReview});
    QCOMPARE(f->queue().first()->lastError(),
             EventAccessError(EventAccessError::Case::unsupported).description());
    QCOMPARE(f->store().event(f->account, b->remoteID()).value(u"summary"_s).toString(), u"B2"_s);
    QVERIFY(f->controller->errorMessage()->startsWith(u"公開範囲・空き時間の変更を停止しました"_s));
    QCOMPARE(f->count(patchRoute), 1);

    // An edit of A waits behind the review; discarding removes both.
    f->controller->updateEvent(a, u"A2"_s, *a->startAt(), *a->endAt(), false, *f->signIn,
                               *f->context);
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::pendingOperationMessage);
    QVERIFY(f->controller->discardStoppedEdits(a, *f->context));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(a->accessSettingsJSON(), std::nullopt);
    const auto calendar = f->context->fetchByKey<CalendarRecord>(f->account);
    // Discarding leaves the cached access settings unknown. Without the sync token and the time of
    // the last full sync, the next pull cannot be incremental, so it reads the event again even if
    // it has not changed on Google.
    QCOMPARE(calendar->syncToken(), std::nullopt);
    QCOMPARE(calendar->lastFullSyncAt(), std::nullopt);
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
}

void tst_CalendarMutationQueue::accessRefusalHoldsOnlyAnAccessUpdate_data()
{
    QTest::addColumn<QString>("row");
    // This is the kind the row should have after the refusal. Only the update that still carries
    // an access change becomes a review; the other two keep their kind and are retried.
    QTest::addColumn<QString>("kind");

    QTest::newRow("update carrying an access change")
        << u"access"_s << PendingCalendarKind::accessReview;
    QTest::newRow("update without access settings")
        << u"withdrawn"_s << PendingCalendarKind::update;
    QTest::newRow("restore carrying access settings")
        << u"restore"_s << PendingCalendarKind::restoreInstance;
}

void tst_CalendarMutationQueue::accessRefusalHoldsOnlyAnAccessUpdate()
{
    QFETCH(QString, row);
    QFETCH(QString, kind);
    const QString access = u"{\"visibility\":\"private\"}"_s;
    if (row == u"restore"_s) {
        // Visibility is never sent with a restore: refused before any request.
        const auto occurrence = f->seedOccurrence(u"朝会"_s);
        // The row is added directly and given its series and access settings by hand, so the
        // refusal is met in the queue and not in restoreInstance.
        const auto restore = f->addRow(PendingCalendarKind::restoreInstance, *occurrence);
        restore->setRecurringEventID(occurrence->recurringEventID());
        restore->setAccessSettingsJSON(access);
        f->context->save();
        f->startProcessing();
    } else {
        QJsonObject withGuest = CalendarQueueFixture::timedBody(u"A"_s, eventStart);
        withGuest.insert(u"attendees"_s,
                         QJsonArray{QJsonObject{{u"email"_s, u"bob@example.com"_s}}});
        const auto a = f->cache(f->store().insertEvent(f->account, withGuest));
        if (row == u"withdrawn"_s) {
            // The row's access change is gone by the time Google's refusal arrives.
            f->fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::hold());
            // The calendar list is requested while the access change is being checked, before any
            // PATCH. Holding it gives this handler a moment in which to take the change off the
            // row, so the refusal that follows meets a row that no longer asks for access.
            connect(f->fake.get(), &FakeGoogle::requestHeld, this, [this] {
                const auto sent = f->queue().first();
                sent->setAccessSettingsJSON(std::nullopt);
                sent->setPreviousAccessSettingsJSON(std::nullopt);
                f->context->save();
                // The release is put off to the next turn of the event loop, so the fake finishes
                // emitting its signal first. Tying the timer to the fake drops it if the fake is
                // destroyed.
                QTimer::singleShot(0, f->fake.get(), [this] { f->fake->releaseHeld(); });
            });
        }
        update(a, u"A2"_s, access);
    }
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queuedKinds(), QStringList{kind});
    const auto kept = f->queue().first();
    QCOMPARE(kept->lastError(),
             EventAccessError(EventAccessError::Case::unsupported).description());
    QCOMPARE(f->count(patchRoute), 0);
    if (kind == PendingCalendarKind::accessReview) {
        // A review is not a failed attempt, so its count stays 0 and no retry is planned. The
        // other rows count 1 and wait five seconds.
        QCOMPARE(kept->attemptCount(), 0);
        QVERIFY(!f->controller->hasRetryTask());
        QVERIFY(
            f->controller->errorMessage()->startsWith(u"公開範囲・空き時間の変更を停止しました"_s));
        return;
    }
    QCOMPARE(kept->attemptCount(), 1);
    QVERIFY(f->controller->hasRetryTask());
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::transientFailureMessage);
    if (row == u"withdrawn"_s) {
        // Retried as the plain edit it now is.
        QVERIFY(f->advance(5s));
        QCOMPARE(f->count(patchRoute), 1);
        QVERIFY(f->queue().isEmpty());
        QVERIFY(!f->fake->requests(patchRoute).first().body().contains("visibility"));
    }
}

void tst_CalendarMutationQueue::accessChangeOnAReadOnlyCalendarIsRefusedUnsent()
{
    FakeCalendar shared;
    shared.id = u"team@group.calendar.google.com"_s;
    shared.summary = u"チーム"_s;
    shared.accessRole = u"reader"_s;
    f->store().addCalendar(shared);
    const QJsonObject remote =
        f->store().insertEvent(shared.id, CalendarQueueFixture::timedBody(u"共有"_s, eventStart));
    // The event exists on Google but is unknown to the cache, so a matching record is built by
    // hand under the shared calendar's ID.
    auto record = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(shared.id, remote.value(u"id"_s).toString()), shared.id,
        remote.value(u"id"_s).toString(), u"共有"_s, eventStart, eventStart.addSecs(3600),
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    // An event whose recurrence is not known is read from Google before anything is sent. Marking
    // it as known keeps that extra step out of this test.
    record->setRecurrenceSynced(true);
    f->context->insert(record);
    f->context->save();

    update(record, u"共有"_s, u"{\"transparency\":\"transparent\"}"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->count(patchRoute), 0);
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::accessReview});
    // A missing member reads as an empty string, so this shows that no transparency was ever
    // written to the shared event.
    QCOMPARE(f->store().event(shared.id, record->remoteID()).value(u"transparency"_s).toString(),
             QString());
}

void tst_CalendarMutationQueue::deleteWaitsEightSecondsForUndo()
{
    const auto undone = f->seedSingle(u"取り消す"_s, 10);
    const auto kept = f->seedSingle(u"消す"_s, 12);
    f->controller->deleteEvent(undone, *f->signIn, *f->context);
    QVERIFY(undone->isDeleted());
    QVERIFY(f->waitUntilIdle());
    // 100 ms before the end of the undo time, taking the delete back still works. It removes the
    // row and the local mark, and the 10 seconds that follow show that no wake-up left behind
    // sends the delete anyway.
    QVERIFY(f->advance(7900ms));
    QVERIFY(f->controller->undoDelete(undone, *f->context));
    QVERIFY(!undone->isDeleted());
    QCOMPARE(undone->localDeletedAt(), std::nullopt);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->advance(10s));
    QCOMPARE(f->count(deleteRoute), 0);

    f->controller->deleteEvent(kept, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // As with the retry, the limit is checked from both sides: nothing at 7999 ms, one DELETE at
    // 8000 ms.
    QVERIFY(f->advance(7999ms));
    QCOMPARE(f->count(deleteRoute), 0);
    QVERIFY(f->advance(1ms));
    QCOMPARE(f->count(deleteRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, kept->remoteID()).value(u"status"_s).toString(),
             u"cancelled"_s);
    // Once the delete has gone out and its row is gone, there is nothing left to take back, and
    // the call says so by returning false.
    QVERIFY(!f->controller->undoDelete(kept, *f->context));
}

// The delete's wake-up fires while another event's edit is sent, and counts
// on the running pass, which then cannot read the queue. Something must still
// wake the delete, or it waits for the next edit.
void tst_CalendarMutationQueue::waitingDeleteOutlivesAPassThatCannotReadTheQueue()
{
    const auto deleted = f->seedSingle(u"消す"_s, 10);
    const auto edited = f->seedSingle(u"送る"_s, 12);
    f->controller->deleteEvent(deleted, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->hasRetryTask());
    f->fake->injectFault(patchRoute, FakeFault::hold());
    update(edited, u"送った"_s);
    QVERIFY(waitForHeld());
    // Only the clock moves here, since the held PATCH keeps the queue from going idle. The
    // delete's wake-up fires and finds a pass already running.
    f->clock->advance(8s);
    QCoreApplication::processEvents();
    QVERIFY(!f->controller->hasRetryTask());

    // The failure is limited to reads of the queue's own rows, so the edit on the wire can still
    // finish and reach Google.
    f->context->setFetchFailureForTesting(u"読み込めません"_s, ModelKind::pendingCalendar);
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    f->context->setFetchFailureForTesting(std::nullopt);
    QCOMPARE(f->store().event(f->account, edited->remoteID()).value(u"summary"_s).toString(),
             u"送った"_s);
    // The pass sent its edit but could not see the waiting delete, so it has to leave a wake-up
    // behind. Five seconds later that wake-up sends the delete, which is long past its undo time.
    QVERIFY(f->controller->hasRetryTask());

    QVERIFY(f->advance(5s));
    QCOMPARE(f->count(deleteRoute), 1);
    QVERIFY(f->queue().isEmpty());
}

// An occurrence deleted and then restored before the delete went out ends
// restored: the restore waits out the delete's undo time behind it.
void tst_CalendarMutationQueue::restoreWaitsForTheDeleteBeforeIt()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    f->controller->deleteEvent(occurrence, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // The record is restored locally at once, but the row has to stay behind the delete. Sent
    // first, the restore would be undone by the delete that follows.
    QVERIFY(f->controller->restoreInstance(occurrence, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->count(patchRoute), 0);

    QVERIFY(f->advance(8s));
    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, occurrence->remoteID()).value(u"status"_s).toString(),
             u"confirmed"_s);
    QVERIFY(!occurrence->isDeleted());
}

// Deleted, restored and deleted again before anything went out: the
// occurrence ends deleted, not restored by the row queued in between.
void tst_CalendarMutationQueue::deleteAfterARestoreGoesOutLast()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    f->controller->deleteEvent(occurrence, *f->signIn, *f->context);
    QVERIFY(f->controller->restoreInstance(occurrence, *f->signIn, *f->context));
    f->controller->deleteEvent(occurrence, *f->signIn, *f->context);
    // The second delete gets its own row. Merged into the first, it would leave the restore last,
    // and the occurrence would come back.
    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingCalendarKind::remove, PendingCalendarKind::restoreInstance,
                          PendingCalendarKind::remove}));
    QVERIFY(f->waitUntilIdle());

    QVERIFY(f->advance(8s));
    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, occurrence->remoteID()).value(u"status"_s).toString(),
             u"cancelled"_s);
    QVERIFY(occurrence->isDeleted());
}

// An edit made after a delete and a restore goes out after them: folded into
// the edit queued before the delete, the restore would write the older title
// back over it.
void tst_CalendarMutationQueue::editAfterARestoreGoesOutLast()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    update(occurrence, u"朝会（一）"_s);
    f->controller->deleteEvent(occurrence, *f->signIn, *f->context);
    QVERIFY(f->controller->restoreInstance(occurrence, *f->signIn, *f->context));
    update(occurrence, u"朝会（二）"_s);
    // The second title may not be merged into the first update row: the restore stands between
    // them and the last row has to win, so the queue keeps four rows in the order the user acted.
    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingCalendarKind::update, PendingCalendarKind::remove,
                          PendingCalendarKind::restoreInstance, PendingCalendarKind::update}));
    QVERIFY(f->waitUntilIdle());

    QVERIFY(f->advance(8s));
    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    const QJsonObject onGoogle = f->store().event(f->account, occurrence->remoteID());
    QCOMPARE(onGoogle.value(u"status"_s).toString(), u"confirmed"_s);
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), u"朝会（二）"_s);
    QCOMPARE(occurrence->title(), u"朝会（二）"_s);
}

// The create's answer was lost, so its retry finds the event and sends no
// values; an edit made meanwhile still reaches Google.
void tst_CalendarMutationQueue::editAfterALostCreateAnswerReachesGoogle()
{
    f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::applyThenDrop());
    const auto record = create(u"打ち合わせ"_s);
    QVERIFY(f->waitUntilIdle());
    // The create has been tried once, so it may already be on Google. The edit therefore has to
    // wait as an update of its own instead of being folded into a create whose retry sends no
    // values.
    update(record, u"打ち合わせ（変更）"_s);
    QVERIFY(f->advance(5s));
    QVERIFY(f->advance(10s));

    QVERIFY(f->queue().isEmpty());
    // By now the record's remote ID is the creation ID, so the look-up finds the event that the
    // first, unanswered insert made.
    QCOMPARE(f->store().event(f->account, record->remoteID()).value(u"summary"_s).toString(),
             u"打ち合わせ（変更）"_s);
}

void tst_CalendarMutationQueue::lostCreateFoundShowsAnotherDevicesEdit_data()
{
    // Each row changes one member of Google's event that has a matching field in the local record:
    // title, notes or location.
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    QTest::newRow("title") << u"summary"_s << u"打ち合わせ（先方）"_s;
    QTest::newRow("notes") << u"description"_s << u"資料を持参"_s;
    QTest::newRow("place") << u"location"_s << u"第二会議室"_s;
}

// The create's answer was lost, and another device edited the event before
// the retry found it: the window shows the event as Google has it at once,
// for a pull begun before the retry keeps what the window had.
void tst_CalendarMutationQueue::lostCreateFoundShowsAnotherDevicesEdit()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    const auto record = create(u"打ち合わせ"_s);
    QVERIFY(f->waitUntilIdle());
    const QString creationID = CalendarSyncEngine::creationID(record->remoteID());
    // The lost insert did make the event, so another device can change it under the creation ID
    // while the local create still waits for its retry.
    f->store().patchEvent(f->account, creationID, {{member, value}});
    QVERIFY(f->advance(5s));
    QVERIFY(f->advance(10s));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->count(insertRoute), 1);
    const QJsonObject onGoogle = f->store().event(f->account, creationID);
    QCOMPARE(onGoogle.value(member).toString(), value);
    const auto shown = f->record(creationID);
    QVERIFY(shown);
    // All three fields are compared in every row, so taking over the changed one must not disturb
    // the others. A field the record lacks and a member Google lacks both read as an empty string.
    QCOMPARE(shown->title(), onGoogle.value(u"summary"_s).toString());
    QCOMPARE(shown->notes().value_or(QString()), onGoogle.value(u"description"_s).toString());
    QCOMPARE(shown->location().value_or(QString()), onGoogle.value(u"location"_s).toString());
    // What the queue wrote into the record has also been saved, with nothing left pending in the
    // context.
    QVERIFY(!f->context->hasChanges());
}

void tst_CalendarMutationQueue::editAfterACreateCutOffUnansweredReachesGoogle_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("stopped while held") << false;
    QTest::newRow("run ended while held") << true;
}

// A create whose request was cut off counts no attempt, yet Google may have
// made the event; the edit after it must still go out on its own.
void tst_CalendarMutationQueue::editAfterACreateCutOffUnansweredReachesGoogle()
{
    QFETCH(bool, restart);
    f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::hold());
    const auto record = create(u"打ち合わせ"_s);
    QVERIFY(waitForHeld());
    f->controller->stop();
    f->fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return f->liveEvents().size() == 1; }, 10'000));
    // The attempt count cannot tell this row from a create that was never sent, so the choice
    // between folding an edit in and queuing it separately has to rest on something else.
    QCOMPARE(f->queue().first()->attemptCount(), 0);
    // A new controller over the same settings, clock and context has no memory of the request sent
    // by the old one. What it needs to keep the edit separate must come from the stored row.
    if (restart)
        f->controller =
            std::make_unique<CalendarMutationController>(*f->settings, *f->clock, f->root());

    update(record, u"打ち合わせ（変更）"_s);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(60s));

    QVERIFY(f->queue().isEmpty());
    // One live event with the new title means both halves worked: the create found its copy
    // instead of posting again, and the edit followed it.
    QCOMPARE(f->liveEvents().size(), 1);
    QCOMPARE(f->liveEvents().first().value(u"summary"_s).toString(), u"打ち合わせ（変更）"_s);
}

void tst_CalendarMutationQueue::undoLeavesAnotherRowsBackoff()
{
    const auto a = f->seedSingle(u"A"_s, 10);
    const auto b = f->seedSingle(u"B"_s, 12);
    // The first two PATCHes fail: the one from the edit and the one from the delete's pass. The
    // third gets through.
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 2);
    update(b, u"B2"_s);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->hasRetryTask());

    // A pass for the delete tries B again before its back-off has run out.
    f->controller->deleteEvent(a, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->count(patchRoute), 2);
    // The delete is taken back one second into both waits. Removing its row must not cancel the
    // wake-up that B still needs.
    QVERIFY(f->advance(1s));
    QVERIFY(f->controller->undoDelete(a, *f->context));
    QVERIFY(f->controller->hasRetryTask());

    // One second before the undo and four after it make up B's five-second wait, so the third
    // PATCH is due now.
    QVERIFY(f->advance(4s));
    QCOMPARE(f->count(patchRoute), 3);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, b->remoteID()).value(u"summary"_s).toString(), u"B2"_s);
    QCOMPARE(f->count(deleteRoute), 0);
}

void tst_CalendarMutationQueue::undoWhileTheDeleteIsSentChangesNothing()
{
    const auto single = f->seedSingle(u"単発"_s);
    // The fault is placed on the DELETE, so the request stays on the wire while the user tries to
    // undo it.
    f->fake->injectFault(deleteRoute, FakeFault::hold());
    f->controller->deleteEvent(single, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // The queue is idle until the undo time ends. Moving just the clock lets the DELETE go out and
    // be caught, which waitForHeld then confirms.
    f->clock->advance(8s);
    QVERIFY(waitForHeld());

    // A request on the wire can no longer be called back. Clearing the local mark would show an
    // event that Google is about to delete, so the undo is refused and the row stays.
    QVERIFY(!f->controller->undoDelete(single, *f->context));
    QVERIFY(single->isDeleted());
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::remove});
    // Deleting again adds nothing while the first delete is on the wire.
    f->controller->deleteEvent(single, *f->signIn, *f->context);
    QCOMPARE(f->queue().size(), 1);

    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->count(deleteRoute), 1);
}

void tst_CalendarMutationQueue::failedCreateSaveSendsNothing()
{
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    const auto lost = create(u"失われる"_s);
    // The caller still gets a record object, but neither it nor its row was stored, so there is
    // nothing to send and nothing to find by its key.
    QVERIFY(lost);
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::createSaveFailedMessage);
    QVERIFY(!f->controller->isProcessing());
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->context->fetchByKey<CalendarEventRecord>(lost->remoteKey()));

    // The failure covers one save only. The next create goes through by itself, and the lost event
    // does not come along with it.
    create(u"届く"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->count(insertRoute), 1);
    const QList<QJsonObject> live = f->liveEvents();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.first().value(u"summary"_s).toString(), u"届く"_s);
}

void tst_CalendarMutationQueue::onlyAnUnsentCreateIsWithdrawn_data()
{
    QTest::addColumn<QString>("situation");
    // Withdrawing works only for the first two rows, where this controller queued the create and
    // knows that no request has left.
    QTest::addColumn<bool>("withdrawn");
    QTest::newRow("queued, not yet sent") << u"unsent"_s << true;
    QTest::newRow("stopped before sending") << u"stopped"_s << true;
    QTest::newRow("being sent") << u"held"_s << false;
    QTest::newRow("sent, answer lost") << u"lost"_s << false;
    QTest::newRow("queued by an earlier run") << u"earlier run"_s << false;
    QTest::newRow("another row of the event waits") << u"other row"_s << false;
    QTest::newRow("the cache cannot store it") << u"save fails"_s << false;
}

// A create still in this run's hands has not left the machine: taking it
// back sends nothing. Any other may be on Google and stays for its delete.
void tst_CalendarMutationQueue::onlyAnUnsentCreateIsWithdrawn()
{
    QFETCH(QString, situation);
    QFETCH(bool, withdrawn);
    if (situation == u"held")
        f->fake->injectFault(insertRoute, FakeFault::hold());
    if (situation == u"lost")
        f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    const auto local = create(u"取り消す予定"_s);
    if (situation == u"held")
        QVERIFY(waitForHeld());
    if (situation == u"lost")
        QVERIFY(f->waitUntilIdle());
    // Stopped before the event loop has run, so the request never left. The same controller still
    // knows this, and the create can be withdrawn.
    if (situation == u"stopped")
        f->controller->stop();
    // A new controller cannot tell whether the earlier one sent the create, so it has to assume
    // that it did.
    if (situation == u"earlier run") {
        f->controller->stop();
        f->controller =
            std::make_unique<CalendarMutationController>(*f->settings, *f->clock, f->root());
    }
    if (situation == u"other row")
        f->addRow(PendingCalendarKind::accessReview, *local);
    if (situation == u"save fails")
        f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    // One row in most situations, two where a review row was added. Comparing with this number
    // shows that a refusal removes neither.
    const int rowsBefore = f->queue().size();

    QCOMPARE(f->controller->withdrawUnsentCreate(local, *f->context), withdrawn);

    if (withdrawn) {
        QVERIFY(!f->context->fetchByKey<CalendarEventRecord>(local->remoteKey()));
        QVERIFY(f->queue().isEmpty());
        f->startProcessing();
        // Five minutes exceed every wait the queue uses, so a row or wake-up left behind would
        // have shown itself. Not even the look-up before a post may go out.
        QVERIFY(f->advance(std::chrono::minutes(5)));
        QCOMPARE(f->writes(), 0);
        QCOMPARE(f->count(getRoute), 0);
        QVERIFY(f->liveEvents().isEmpty());
    } else {
        // After a refusal, including the one caused by a failed save, the same record object is
        // still stored under its key.
        QCOMPARE(f->context->fetchByKey<CalendarEventRecord>(local->remoteKey()), local);
        QCOMPARE(f->queue().size(), rowsBefore);
    }
    // Only the "being sent" row has a request waiting here; it is let go before the fixture is
    // destroyed.
    f->fake->releaseHeld();
}

// Google keeps a deleted event's ID: a create that finds its own event
// cancelled there settles with the user's event gone.
void tst_CalendarMutationQueue::createFoundCancelledMarksTheRecordDeleted()
{
    const auto local = create(u"会議"_s);
    const QString creationID = CalendarSyncEngine::creationID(local->remoteID());
    QJsonObject ours = CalendarQueueFixture::timedBody(u"会議"_s, eventStart);
    ours.insert(u"id"_s, creationID);
    // Inserted and deleted before the event loop runs, so the create's first look-up already finds
    // the cancelled event.
    f->store().insertEvent(f->account, ours);
    f->store().deleteEvent(f->account, creationID);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->count(insertRoute), 0);
    QVERIFY(f->queue().isEmpty());
    // The record is not removed: it settles under the creation ID and is marked deleted at the
    // clock's present time, as if the user had deleted it here.
    QCOMPARE(f->record(creationID).get(), local.get());
    QVERIFY(local->isDeleted());
    QCOMPARE(local->localDeletedAt(), f->clock->now());
}

void tst_CalendarMutationQueue::unsyncedRecurrenceIsReadBeforeSending()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    const QString seriesID = *occurrence->recurringEventID();
    const QString etag =
        f->store().event(f->account, occurrence->remoteID()).value(u"etag"_s).toString();
    // Taking away the series link and the original start, and marking the recurrence as unknown,
    // leaves a record that looks like a plain event.
    occurrence->setRecurringEventID(std::nullopt);
    occurrence->setOriginalStartJSON(std::nullopt);
    occurrence->setRecurrenceSynced(false);
    f->context->save();
    // Written before the recurrence was known, as an older cache would hold it.
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::update, f->account, occurrence->remoteKey(), occurrence->remoteID(),
        u"変更"_s, *occurrence->startAt(), *occurrence->endAt(), false, std::nullopt,
        f->clock->now());
    f->context->insert(row);
    f->context->save();
    f->startProcessing();
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->fake->requests(patchRoute).size(), 1);
    // Only an occurrence's title edit carries an etag, so this header shows that the queue learned
    // what the event is before it sent the edit. The read also fills in the series link on the
    // record.
    QCOMPARE(f->fake->requests(patchRoute).first().header("If-Match"), etag.toUtf8());
    QCOMPARE(occurrence->recurringEventID(), seriesID);
    QVERIFY(occurrence->recurrenceSynced());
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::deleteOfAnEventGoogleNoLongerHasSendsNothing()
{
    const auto single = f->seedSingle(u"単発"_s);
    single->setRecurrenceSynced(false);
    f->context->save();
    f->fake->injectFault(getRoute, FakeFault::googleError(404));
    // Refused here: the recurrence of the event is not known yet.
    f->controller->deleteEvent(single, *f->signIn, *f->context);
    QCOMPARE(f->controller->errorMessage(),
             CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description());
    QVERIFY(f->queue().isEmpty());

    // With the controller refusing the delete, the row is inserted by hand to test how the queue
    // handles one that is already stored.
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::remove, f->account, single->remoteKey(), single->remoteID(),
        single->title(), *single->startAt(), *single->endAt(), false, std::nullopt,
        f->clock->now());
    f->context->insert(row);
    f->context->save();
    // Clears the message left by the refusal above, so the pass starts without it.
    f->controller->setErrorMessage(std::nullopt);
    f->startProcessing();
    QVERIFY(f->waitUntilIdle());
    // For a delete, a 404 on the read means the goal is already reached: the row settles and no
    // DELETE goes out. The next test shows the opposite choice for an edit.
    QCOMPARE(f->count(getRoute), 1);
    QCOMPARE(f->count(deleteRoute), 0);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationQueue::updateOfAnEventGoogleDoesNotShowIsRetried()
{
    const auto single = f->seedSingle(u"単発"_s);
    single->setRecurrenceSynced(false);
    f->context->save();
    // Written before the recurrence was known, as an older cache would hold it.
    auto row = std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::update, f->account, single->remoteKey(), single->remoteID(), u"変更"_s,
        *single->startAt(), *single->endAt(), false, std::nullopt, f->clock->now());
    f->context->insert(row);
    f->context->save();
    // The fault covers one read, so the retry five seconds later finds the event and can send the
    // edit.
    f->fake->injectFault(getRoute, FakeFault::googleError(404));
    f->startProcessing();
    QVERIFY(f->waitUntilIdle());

    // Not found is no proof that an edit is done: the row waits for its retry.
    QCOMPARE(f->count(getRoute), 1);
    QCOMPARE(f->count(patchRoute), 0);
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::update});
    QCOMPARE(f->queue().first()->attemptCount(), 1);
    QVERIFY(f->queue().first()->lastError()->contains(u"404"_s));
    QVERIFY(f->controller->hasRetryTask());

    QVERIFY(f->advance(5s));
    QCOMPARE(f->count(patchRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, single->remoteID()).value(u"summary"_s).toString(),
             u"変更"_s);
}

void tst_CalendarMutationQueue::discardAccessReviewLeavesOtherOperations()
{
    const auto single = f->seedSingle(u"単発"_s);
    f->addRow(PendingCalendarKind::accessReview, *single);
    f->addRow(PendingCalendarKind::timeZoneChange, *single);
    // The review could be discarded, but the time zone change on the same event still needs its
    // result confirmed. The call therefore does nothing: both rows and the cached access settings
    // stay.
    QVERIFY(!f->controller->discardStoppedEdits(single, *f->context));
    QCOMPARE(f->queue().size(), 2);
    QVERIFY(single->accessSettingsJSON());

    const auto other = f->seedSingle(u"他"_s, 12);
    // An event without any stopped edit gives false too, so false does not always mean that
    // something failed.
    QVERIFY(!f->controller->discardStoppedEdits(other, *f->context));

    // The last row is the time zone change, added second. With it gone only the review is left,
    // and the coming refusal can be due to the failed save alone.
    f->context->remove(f->queue().last());
    f->context->save();
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(!f->controller->discardStoppedEdits(single, *f->context));
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::discardFailedMessage);
    // After the failed save the row and the access settings are back as they were, so the user can
    // try to discard again.
    QCOMPARE(f->queue().size(), 1);
    QVERIFY(single->accessSettingsJSON());
}

void tst_CalendarMutationQueue::rowSpecificFailures_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<bool>("rowSpecific");
    // The classifier takes an exception_ptr, so each failure is wrapped without being thrown.
    const auto api = [](int status) {
        return std::make_exception_ptr(CalendarSyncError::api(status, u"x"_s));
    };
    QTest::newRow("400") << api(400) << true;
    QTest::newRow("401") << api(401) << false;
    // Failures of sign-in or permission, like the timeouts, rate limits and server errors below,
    // would meet other events as well, so they are not put down to the row.
    QTest::newRow("403") << api(403) << false;
    QTest::newRow("404") << api(404) << true;
    QTest::newRow("408") << api(408) << false;
    QTest::newRow("409") << api(409) << true;
    QTest::newRow("410") << api(410) << true;
    QTest::newRow("412") << api(412) << true;
    QTest::newRow("429") << api(429) << false;
    QTest::newRow("500") << api(500) << false;
    QTest::newRow("invalid URL") << std::make_exception_ptr(
                                        CalendarSyncError(CalendarSyncError::Case::invalidURL))
                                 << true;
    QTest::newRow("invalid scope") << std::make_exception_ptr(CalendarRecurrenceError(
                                          CalendarRecurrenceError::Case::invalidScope))
                                   << true;
    QTest::newRow("creation conflict") << std::make_exception_ptr(CalendarSeriesCreationError(
                                              CalendarSeriesCreationError::Case::conflict))
                                       << true;
    QTest::newRow("event options")
        << std::make_exception_ptr(EventOptionsError(EventOptionsError::Case::invalid)) << true;
    QTest::newRow("unreadable text") << std::make_exception_ptr(JsonDecodeError(u"x"_s)) << true;
    // A refused access change does not count as row-specific, yet it does not stall other events:
    // refusedAccessChangeIsHeldForReview shows the row set aside for review and B still sent.
    QTest::newRow("access refused")
        << std::make_exception_ptr(EventAccessError(EventAccessError::Case::unsupported)) << false;
    QTest::newRow("transport") << std::make_exception_ptr(
                                      HttpTransportError(HttpTransportError::Case::timedOut))
                               << false;
}

void tst_CalendarMutationQueue::rowSpecificFailures()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(bool, rowSpecific);
    // This asks the classifier directly, without a queue. What the queue does with the answer is
    // checked in rowSpecificFailureDoesNotStallOtherEvents.
    QCOMPARE(CalendarQueueSteps::isRowSpecificFailure(failure), rowSpecific);
}

void tst_CalendarMutationQueue::updateWritesOnlyWhatItChanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<std::optional<QString>>("location");
    QTest::addColumn<QStringList>("members");
    // An optional without a value tells updateEvent to leave the field alone, which differs from
    // passing a text.
    const std::optional<QString> same;
    QTest::newRow("title") << u"朝会（延長）"_s << 0 << same << same << QStringList{u"summary"_s};
    // The start moves by 30 minutes and the end moves with it, so both members are sent, listed in
    // the sorted order that patchedMembers returns.
    QTest::newRow("times") << u"朝会"_s << 30 << same << same << QStringList{u"end"_s, u"start"_s};
    QTest::newRow("notes") << u"朝会"_s << 0 << std::optional(u"議事録"_s) << same
                           << QStringList{u"description"_s};
    // Texts handed back as the event holds them are no change.
    QTest::newRow("location; the rest as cached")
        << u"朝会"_s << 0 << std::optional(QString()) << std::optional(u"会議室"_s)
        << QStringList{u"location"_s};
}

// Google keeps whatever another client wrote in every field the edit leaves alone.
void tst_CalendarMutationQueue::updateWritesOnlyWhatItChanged()
{
    QFETCH(QString, title);
    QFETCH(int, minutesLater);
    QFETCH(std::optional<QString>, notes);
    QFETCH(std::optional<QString>, location);
    QFETCH(QStringList, members);
    const auto record = f->seedSingle(u"朝会"_s);
    const QString id = record->remoteID();
    const QJsonObject elsewhere{{u"description"_s, u"別端末のメモ"_s},
                                {u"location"_s, u"別端末の場所"_s}};
    // The change goes straight into the fake's store, so the cached record knows nothing of it. A
    // PATCH that sent the cached fields would wipe it out.
    f->store().patchEvent(f->account, id, elsewhere);
    const QDateTime from = record->startAt()->addSecs(minutesLater * 60);

    QVERIFY(f->controller->updateEvent(record, title, from, from.addSecs(3600), false, *f->signIn,
                                       *f->context, notes, location));
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(patchedMembers(), QList<QStringList>{members});
    const QJsonObject onGoogle = f->store().event(f->account, id);
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), title);
    // Only the fields left alone are compared with the other device's values; a field that was
    // edited is meant to differ.
    if (!members.contains(u"description"_s))
        QCOMPARE(onGoogle.value(u"description"_s), elsewhere.value(u"description"_s));
    if (!members.contains(u"location"_s))
        QCOMPARE(onGoogle.value(u"location"_s), elsewhere.value(u"location"_s));
}

void tst_CalendarMutationQueue::renameShowsAnotherDevicesEarlierEdit_data()
{
    QTest::addColumn<QJsonObject>("elsewhere");
    // The other device moves the event to 15:00 on 3 March and shortens it to 30 minutes. Both the
    // start and the length differ from the cached hour, so neither can match by chance.
    const QDateTime moved(QDate(2025, 3, 3), QTime(15, 0), Qt::UTC);
    QTest::newRow("notes") << QJsonObject{{u"description"_s, u"別端末のメモ"_s}};
    QTest::newRow("place") << QJsonObject{{u"location"_s, u"別端末の場所"_s}};
    QTest::newRow("times") << QJsonObject{
        {u"start"_s, QJsonObject{{u"dateTime"_s, moved.toString(Qt::ISODate)}}},
        {u"end"_s, QJsonObject{{u"dateTime"_s, moved.addSecs(1800).toString(Qt::ISODate)}}}};
}

// Another device changed the event since the last pull, and the user renames
// it. The patch leaves that change alone on Google, and its answer carries the
// whole event: the window shows the event as Google now has it, not the
// cached fields, even while the pulls fail.
void tst_CalendarMutationQueue::renameShowsAnotherDevicesEarlierEdit()
{
    QFETCH(QJsonObject, elsewhere);
    const auto record = f->seedSingle(u"朝会"_s);
    const QString id = record->remoteID();
    f->store().patchEvent(f->account, id, elsewhere);
    // These are the cached times, which in the "times" row no longer match Google's. As they equal
    // what the record holds they are no edit, and the PATCH must not move the event back.
    const QDateTime from = *record->startAt();

    QVERIFY(f->controller->updateEvent(record, u"朝会（改題）"_s, from, from.addSecs(3600), false,
                                       *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(patchedMembers(), QList<QStringList>{QStringList{u"summary"_s}});
    const QJsonObject onGoogle = f->store().event(f->account, id);
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), u"朝会（改題）"_s);
    QCOMPARE(record->title(), u"朝会（改題）"_s);
    QCOMPARE(record->notes().value_or(QString()), onGoogle.value(u"description"_s).toString());
    QCOMPARE(record->location().value_or(QString()), onGoogle.value(u"location"_s).toString());
    const QDateTime googleStart = QDateTime::fromString(
        onGoogle.value(u"start"_s).toObject().value(u"dateTime"_s).toString(), Qt::ISODate);
    const QDateTime googleEnd = QDateTime::fromString(
        onGoogle.value(u"end"_s).toObject().value(u"dateTime"_s).toString(), Qt::ISODate);
    // The record takes its times from the answer, so in the "times" row it ends at 15:00 to 15:30
    // on 3 March although the user passed in the old times.
    QCOMPARE(record->startAt(), std::optional(googleStart));
    QCOMPARE(record->endAt(), std::optional(googleEnd));
    QVERIFY(!f->context->hasChanges());
}

void tst_CalendarMutationQueue::changingOnlyTheEndIsStoredAndSent_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::newRow("a timed event made half an hour longer") << false;
    QTest::newRow("an all-day event made a day longer") << true;
}

// A resize keeps the start: the new end alone is a change, kept and sent.
void tst_CalendarMutationQueue::changingOnlyTheEndIsStoredAndSent()
{
    QFETCH(bool, allDay);
    std::shared_ptr<CalendarEventRecord> record;
    QDateTime start;
    QDateTime end;
    if (allDay) {
        // Google's end date for an all-day event is exclusive, so 3 to 4 March is a single day.
        // The new end, 5 March, makes it two.
        const QJsonObject body{{u"summary"_s, u"休暇"_s},
                               {u"start"_s, QJsonObject{{u"date"_s, u"2025-03-03"_s}}},
                               {u"end"_s, QJsonObject{{u"date"_s, u"2025-03-04"_s}}}};
        record = f->cache(f->store().insertEvent(f->account, body));
        start = QDateTime(QDate(2025, 3, 3), QTime(0, 0), QTimeZone::systemTimeZone());
        end = QDateTime(QDate(2025, 3, 5), QTime(0, 0), QTimeZone::systemTimeZone());
    } else {
        record = f->seedSingle(u"朝会"_s);
        start = *record->startAt();
        end = record->endAt()->addSecs(30 * 60);
    }

    QVERIFY(f->controller->updateEvent(record, record->title(), start, end, allDay, *f->signIn,
                                       *f->context));
    // The new end has to be in the record before anything is sent. An all-day event is checked by
    // its date key, which does not depend on a time zone.
    if (allDay)
        QCOMPARE(record->endDateKey(), u"2025-03-05"_s);
    else
        QCOMPARE(record->endAt(), end);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(patchedMembers().size(), 1);
    // The test asks only that the end is among the members sent, so the PATCH may carry the start
    // as well.
    QVERIFY(patchedMembers().first().contains(u"end"_s));
    const QJsonObject onGoogle =
        f->store().event(f->account, record->remoteID()).value(u"end"_s).toObject();
    if (allDay)
        QCOMPARE(onGoogle.value(u"date"_s).toString(), u"2025-03-05"_s);
    else
        QCOMPARE(QDateTime::fromString(onGoogle.value(u"dateTime"_s).toString(), Qt::ISODate), end);
}

// A row stored before updates named their fields goes as it was queued.
void tst_CalendarMutationQueue::updateQueuedByAnEarlierVersionSendsAllItCarries()
{
    const auto record = f->seedSingle(u"朝会"_s);
    auto row = f->addRow(PendingCalendarKind::update, *record);
    row->setTitle(u"朝会（旧版）"_s);
    row->setNotes(u"旧版のメモ"_s);
    f->context->save();
    // Without a list of edited fields the queue cannot tell what the user changed, so it has to
    // send whatever the row holds.
    QCOMPARE(row->editedFieldsJSON(), std::nullopt);

    f->startProcessing();
    QVERIFY(f->waitUntilIdle());

    // The row holds a title, two times and the notes set above, which gives these four members in
    // sorted order.
    const QStringList everything{u"description"_s, u"end"_s, u"start"_s, u"summary"_s};
    QCOMPARE(patchedMembers(), QList<QStringList>{everything});
    QCOMPARE(f->store().event(f->account, record->remoteID()).value(u"description"_s).toString(),
             u"旧版のメモ"_s);
}

// A drag of a new event not yet sent folds into its create, which still
// carries the reminders chosen with it.
void tst_CalendarMutationQueue::remindersOfAnUnsentEventSurviveADrag()
{
    // The reminders differ from the calendar's defaults, so losing them on the way would show in
    // the event on Google.
    const QString reminders = u"{\"overrides\":[{\"method\":\"popup\",\"minutes\":30}],"
                              u"\"useDefault\":false}"_s;
    const auto local = f->controller->createEvent(u"歯医者"_s, eventStart, eventStart.addSecs(3600),
                                                  false, f->account, std::nullopt, *f->signIn,
                                                  *f->context, {}, {}, {}, reminders);
    // What a drag hands over: the event's own title, new times, nothing else.
    const QDateTime later = eventStart.addSecs(2 * 3600);
    // No reminders are passed here. This has to mean "leave them as they are", or folding the new
    // times into the create would erase the reminders stored with it.
    QVERIFY(f->controller->updateEvent(local, local->title(), later, later.addSecs(3600), false,
                                       *f->signIn, *f->context));
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::create});
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->count(insertRoute), 1);
    const QJsonObject onGoogle = f->liveEvents().first();
    QCOMPARE(
        QDateTime::fromString(onGoogle.value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                              Qt::ISODate),
        later);
    const QJsonObject sent = onGoogle.value(u"reminders"_s).toObject();
    // The fallback is true, so a missing member fails the check instead of passing for the
    // expected false.
    QCOMPARE(sent.value(u"useDefault"_s).toBool(true), false);
    QCOMPARE(sent.value(u"overrides"_s).toArray().first().toObject().value(u"minutes"_s).toInt(),
             30);
}

// Creates a QCoreApplication without any GUI, which is enough for the timers and network events
// these tests wait on. The .moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CalendarMutationQueue)
#include "tst_CalendarMutationQueue.moc"
