/*
 * Exercises the change of an event's time zones from the user's request to its settled end,
 * against a fake Google and a store file on disk. A change is first saved as a pending row, then
 * the calendar list and the event are read, then one patch is sent. The row goes once the answer
 * proves the change, or once it is known that the patch never left. In between it stays, blocks a
 * second change, and is settled by confirmResult or dropped by discardPendingChange. Each test
 * starts from a fresh fixture with one timed event in Tokyo time, and checks four places: the
 * returned result, the cached event, the pending rows and the requests Google received.
 */
#include "EventOperationFixture.h"

#include "platform/JsonReader.h"

#include "platform/Rfc3339Date.h"
#include "sync/calendar/CalendarTimeZoneChange.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Route names under which the fake Google counts requests and takes injected faults. They must
// match the fake's own names, or a fault would not hit and a count would not rise.
const QString getRoute = u"calendar.events.get"_s;
const QString patchRoute = u"calendar.events.patch"_s;
const QString listRoute = u"calendar.calendarList.list"_s;
const QString newYork = u"America/New_York"_s;
const QString paris = u"Europe/Paris"_s;
const QString tokyo = u"Asia/Tokyo"_s;
// The start of the event that init() inserts; its end is one hour later, 11:00 UTC. Tests build
// Google's answers around this instant.
const QDateTime googleStart(QDate(2025, 3, 3), QTime(10, 0), Qt::UTC);

// Expected messages come from the same function the error type offers, so the tests check which
// case was reported and not its wording.
QString sentence(CalendarTimeZoneChangeError::Case errorCase)
{
    return CalendarTimeZoneChangeError::sentence(errorCase);
}

// An internet date-time `micros` microseconds off the instant, to the microsecond.
QString offsetText(const QDateTime &instant, qint64 micros)
{
    // Counted in whole microseconds because QDateTime holds only milliseconds: an offset of 900
    // would be lost if it were added to the QDateTime itself.
    const qint64 total = instant.toMSecsSinceEpoch() * 1000 + micros;
    // Rounds down, also before 1970, so that the fraction below is never negative. A total of -1
    // gives (-1 - 999'999) / 1'000'000 = -1 second and a fraction of 999'999; plain division would
    // give 0 seconds and a fraction of -1.
    const qint64 seconds = total >= 0 ? total / 1'000'000 : (total - 999'999) / 1'000'000;
    const qint64 fraction = total - seconds * 1'000'000;
    // Six digits, padded with zeros: 10:00:00 with an offset of -900 becomes 09:59:59.999100Z.
    // Without the padding a fraction of 900 would read as nine tenths of a second.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) +
           u".%1Z"_s.arg(fraction, 6, 10, QLatin1Char('0'));
}

} // namespace

class tst_CalendarTimeZoneChangeController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that no local time depends on the zone of the machine.
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init();
    void cleanup();

    void payloadRoundTrips_data();
    void payloadRoundTrips();
    void payloadMissingARequiredMemberDoesNotDecode();
    void instantsReadToTheMicrosecond_data();
    void instantsReadToTheMicrosecond();
    void provenWithinTolerance_data();
    void provenWithinTolerance();
    void requestCarriesExactlyTheNewZones();
    void zonesAlreadyInPlaceSendNoPatch();
    void calendarListedTwiceQualifiesByItsWriterRole();
    void absentPreviousZoneMatchesOnlyAnAbsentOne_data();
    void absentPreviousZoneMatchesOnlyAnAbsentOne();
    void lookupFindsTheChangeAmongTheEventsRows();
    void lostAnswerIsSettledByTheCheck();
    void failureBeforeTheWriteWithdrawsTheChange_data();
    void failureBeforeTheWriteWithdrawsTheChange();
    void checkWithoutTheZonesIsUncertainAndDiscardReloads();
    void checkWithoutARecordedChangeIsPending();
    void refusals_data();
    void refusals();
    void callWhileBusyChangesNothing();
    void failureAfterAccountChangeHasNoMessage();
    void failedFirstSaveRecordsNothing();
    void sampleModeChangesTheCacheOnly();

private:
    std::unique_ptr<EventOperationFixture> f;
    // Takes the fixture's clock and root, so it is made after f and reset before it.
    std::unique_ptr<CalendarTimeZoneChangeController> controller;
    QString eventID;
    // The cached copy of the event, as the window has it. Google's copy is read with
    // googleEvent(), and the two differ until a change is settled.
    std::shared_ptr<CalendarEventRecord> event;

    // Runs one change to its end and gives its result. The two default zones differ from each
    // other and from Tokyo, so a swap of start and end, or a zone left as it was, shows in the
    // comparisons.
    bool apply(const QString &startZone = newYork, const QString &endZone = paris)
    {
        return outcome(controller->applyChange(event, startZone, endZone, *f->context,
                                               f->tokenProvider(), f->accountCheck()));
    }
    // Runs the check of a change whose result is not known; it sends no patch, which the tests
    // prove by the patch count.
    bool confirm()
    {
        return outcome(
            controller->confirmResult(event, *f->context, f->tokenProvider(), f->accountCheck()));
    }
    // The pending zone change of this event, or null. Rows of another kind or of another event do
    // not count, as lookupFindsTheChangeAmongTheEventsRows shows.
    std::shared_ptr<PendingCalendarMutation> recordedRow() const
    {
        return CalendarRecordOperations::pendingTimeZoneChange(*event, *f->context);
    }
    // Reads the fake's store directly and not over HTTP, so it adds nothing to the request counts.
    QJsonObject googleEvent() const { return f->store().event(f->account, eventID); }
    // Opens the store file a second time and counts the rows there. The fixture's own context
    // could also show a row that was never saved, or hide one that is still on disk.
    qsizetype storedRows() const
    {
        const auto reopened = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
        return reopened->count<PendingCalendarMutation>();
    }
};

void tst_CalendarTimeZoneChangeController::init()
{
    f = std::make_unique<EventOperationFixture>();
    // The false turns sample mode off; sampleModeChangesTheCacheOnly builds its own controller
    // with true.
    controller = std::make_unique<CalendarTimeZoneChangeController>(*f->clock, false, f->root());
    const QJsonObject json = f->insertTimed(f->account, u"定例"_s);
    eventID = json.value(u"id"_s).toString();
    event = f->cache(f->account, json);
}

void tst_CalendarTimeZoneChangeController::cleanup()
{
    // The controller and the event both came from the fixture, so they are let go before it.
    controller.reset();
    event.reset();
    f.reset();
}

void tst_CalendarTimeZoneChangeController::payloadRoundTrips_data()
{
    QTest::addColumn<std::optional<QString>>("previousZone");
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("previous zones, whole seconds") << std::optional(tokyo) << 0;
    // Covers two things at once: an event that named no zone before, and a start that is not on a
    // whole second.
    QTest::newRow("no previous zones, milliseconds") << std::optional<QString>() << 123;
}

// Encodes a change, looks at the raw JSON, then decodes it. The raw look is needed because a round
// trip alone would also pass if both directions shared the same wrong unit or epoch.
void tst_CalendarTimeZoneChangeController::payloadRoundTrips()
{
    QFETCH(std::optional<QString>, previousZone);
    QFETCH(int, milliseconds);
    const QDateTime begin = googleStart.addMSecs(milliseconds);
    const CalendarTimeZoneChange change{eventID,      u"2025-03-01T09:00:00.000Z"_s,
                                        begin,        begin.addSecs(3600),
                                        previousZone, previousZone,
                                        newYork,      paris};
    const QString text = change.toJsonText();
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    // Seconds since 2001-01-01 00:00 UTC.
    const double expected = double(begin.toMSecsSinceEpoch() - 978'307'200'000) / 1000.0;
    // For 10:00 UTC on 2025-03-03 this is 1'740'996'000 - 978'307'200 = 762'688'800 seconds, or
    // 762'688'800.123 in the second row. QCOMPARE lets doubles differ by one part in 10^12, here
    // about 0.0008 s, so a lost millisecond still fails.
    QCOMPARE(object.value(u"start"_s).toDouble(), expected);
    // An absent previous zone is left out of the object and not written as null or as an empty
    // text.
    QCOMPARE(object.contains(u"previousStartZone"_s), previousZone.has_value());
    QCOMPARE(CalendarTimeZoneChange::decode(text), change);
}

// Takes one member away at a time from a complete payload. The previous zones are not in the list,
// since a payload without them is valid.
void tst_CalendarTimeZoneChangeController::payloadMissingARequiredMemberDoesNotDecode()
{
    const CalendarTimeZoneChange change{eventID, u"u"_s, googleStart, googleStart.addSecs(60),
                                        tokyo,   tokyo,  newYork,     paris};
    for (const QString &key :
         {u"eventID"_s, u"updated"_s, u"start"_s, u"end"_s, u"startZone"_s, u"endZone"_s}) {
        // Encoded anew for each key, so that exactly one member is missing each time.
        QJsonObject object = change.toJson();
        object.remove(key);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                 CalendarTimeZoneChange::decode(toJsonText(object)));
    }
}

void tst_CalendarTimeZoneChangeController::instantsReadToTheMicrosecond_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("micros");
    const qint64 base = googleStart.toMSecsSinceEpoch() * 1000;
    QTest::newRow("whole seconds") << u"2025-03-03T10:00:00Z"_s << std::optional(base);
    QTest::newRow("milliseconds") << u"2025-03-03T10:00:00.001Z"_s << std::optional(base + 1000);
    QTest::newRow("tenths of a millisecond")
        << u"2025-03-03T10:00:00.0009Z"_s << std::optional(base + 900);
    // 0.0000019 s is 1.9 microseconds and must read as 1; rounding would give 2.
    QTest::newRow("beyond microseconds, cut not rounded")
        << u"2025-03-03T10:00:00.0000019Z"_s << std::optional(base + 1);
    // 19:00 at +09:00 is 10:00 UTC, so only the half second, 500'000 microseconds, is left over.
    QTest::newRow("offset") << u"2025-03-03T19:00:00.5+09:00"_s << std::optional(base + 500'000);
    // Without a zone the text names no instant, so the result is empty and not a guess at local
    // time or UTC. The bare date below is treated alike.
    QTest::newRow("no zone") << u"2025-03-03T10:00:00"_s << std::optional<qint64>();
    QTest::newRow("bare date") << u"2025-03-03"_s << std::optional<qint64>();
}

void tst_CalendarTimeZoneChangeController::instantsReadToTheMicrosecond()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, micros);
    QCOMPARE(parseRFC3339Microseconds(text), micros);
}

void tst_CalendarTimeZoneChangeController::provenWithinTolerance_data()
{
    QTest::addColumn<qint64>("offsetMicros");
    QTest::addColumn<bool>("answerShowsZones");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("proven");
    QTest::addColumn<QString>("message");
    const QString changedText = sentence(CalendarTimeZoneChangeError::Case::changed);
    QTest::newRow("exact") << qint64(0) << true << 200 << true << QString();
    // These four rows stand on both sides of the limit: 900 microseconds off still counts as the
    // same instant, 1000 does not, in either direction.
    QTest::newRow("0.0009 s later") << qint64(900) << true << 200 << true << QString();
    QTest::newRow("0.0009 s earlier") << qint64(-900) << true << 200 << true << QString();
    QTest::newRow("0.001 s later") << qint64(1000) << true << 200 << false << changedText;
    QTest::newRow("0.001 s earlier") << qint64(-1000) << true << 200 << false << changedText;
    // The instants fit but the zones are still Tokyo. That is reported as uncertain, not as
    // changed, because the event itself has not moved.
    QTest::newRow("answer without the zones")
        << qint64(0) << false << 200 << false
        << sentence(CalendarTimeZoneChangeError::Case::uncertain);
    // A refusal by Google shows Google's own words after the status, and like the other unproven
    // answers it leaves the row in place.
    QTest::newRow("412") << qint64(0) << true << 412 << false
                         << withDetail(u"Google Calendar API エラー (HTTP 412)"_s,
                                       u"Precondition Failed"_s);
}

// Only an answer that is the same event at the same instants, to less than a
// millisecond, with the requested zones, settles the change.
void tst_CalendarTimeZoneChangeController::provenWithinTolerance()
{
    QFETCH(qint64, offsetMicros);
    QFETCH(bool, answerShowsZones);
    QFETCH(int, status);
    QFETCH(bool, proven);
    QFETCH(QString, message);

    // Differs from the time the event was cached with, so the later check shows that the cache
    // took it from the answer.
    const QString answerUpdated = u"2025-03-01T09:30:00.456Z"_s;
    QJsonObject answer = googleEvent();
    answer.insert(u"updated"_s, answerUpdated);
    // Start and end move by the same offset, so the event keeps its length and only the instants
    // are put to the test.
    answer.insert(u"start"_s, QJsonObject{{u"dateTime"_s, offsetText(googleStart, offsetMicros)},
                                          {u"timeZone"_s, answerShowsZones ? newYork : tokyo}});
    answer.insert(u"end"_s,
                  QJsonObject{{u"dateTime"_s, offsetText(googleStart.addSecs(3600), offsetMicros)},
                              {u"timeZone"_s, answerShowsZones ? paris : tokyo}});
    f->fake->injectFault(
        patchRoute, status == 200 ? FakeFault::jsonBody(200, answer)
                                  : FakeFault::googleError(status, {}, u"Precondition Failed"_s));

    QCOMPARE(apply(), proven);
    QCOMPARE(f->count(patchRoute), 1);
    QCOMPARE(controller->errorMessage().value_or(QString()), message);
    QCOMPARE(controller->isBusy(), false);
    // The row is gone exactly when the change is proven. In the other cases it stays, so that a
    // later check can still settle the change.
    QCOMPARE(recordedRow() == nullptr, proven);
    if (proven) {
        QCOMPARE(event->startTimeZoneID(), std::optional(newYork));
        QCOMPARE(event->endTimeZoneID(), std::optional(paris));
        QCOMPARE(event->updatedAtRaw(), std::optional(answerUpdated));
        // The fixture's clock stands still during the test, so the time can be compared exactly.
        QCOMPARE(event->lastLocalChangeAt(), std::optional(f->clock->now()));
    } else {
        QCOMPARE(event->startTimeZoneID(), std::optional(tokyo));
    }
}

// Compares the whole query and the whole body, so a further member in either one, such as a title,
// fails the test.
void tst_CalendarTimeZoneChangeController::requestCarriesExactlyTheNewZones()
{
    // Read before the change: If-Match must carry the etag of the copy that was read, and the
    // write may give the event a new one.
    const QString etag = googleEvent().value(u"etag"_s).toString();

    QVERIFY(apply());

    const auto patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    const FakeRecordedRequest &patch = patches.first();
    QCOMPARE(patch.query(), (FakeQueryList{{u"sendUpdates"_s, u"none"_s}}));
    QCOMPARE(patch.header("If-Match"), etag.toUtf8());
    // The instants are those the event already had, 10:00 and 11:00 UTC. Only the zones differ, so
    // the change does not move the event.
    const QJsonObject expected{
        {u"start"_s,
         QJsonObject{{u"dateTime"_s, u"2025-03-03T10:00:00.000Z"_s}, {u"timeZone"_s, newYork}}},
        {u"end"_s,
         QJsonObject{{u"dateTime"_s, u"2025-03-03T11:00:00.000Z"_s}, {u"timeZone"_s, paris}}}};
    QCOMPARE(EventOperationFixture::bodyOf(patch.body()), expected);
    QCOMPARE(googleEvent().value(u"start"_s).toObject().value(u"timeZone"_s).toString(), newYork);
    QCOMPARE(event->updatedAtRaw(), std::optional(googleEvent().value(u"updated"_s).toString()));
    QVERIFY(f->rows().isEmpty());
}

// Google already has the wanted zones while the cache still says Tokyo. The change succeeds from
// the read alone: the cache is brought up to date and the row is removed without a write.
void tst_CalendarTimeZoneChangeController::zonesAlreadyInPlaceSendNoPatch()
{
    // Goes straight into the fake's store, so it does not count as a patch request below.
    f->store().patchEvent(f->account, eventID,
                          {{u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T10:00:00Z"_s},
                                                    {u"timeZone"_s, newYork}}},
                           {u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T11:00:00Z"_s},
                                                  {u"timeZone"_s, paris}}}});

    QVERIFY(apply());

    QCOMPARE(f->count(patchRoute), 0);
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(event->startTimeZoneID(), std::optional(newYork));
}

// The reader entry comes first, so a search that stopped at the first entry with this ID would
// refuse the change.
void tst_CalendarTimeZoneChangeController::calendarListedTwiceQualifiesByItsWriterRole()
{
    const QJsonObject list{
        {u"items"_s,
         QJsonArray{QJsonObject{{u"id"_s, f->account}, {u"accessRole"_s, u"reader"_s}},
                    QJsonObject{{u"id"_s, f->account}, {u"accessRole"_s, u"writer"_s}}}}};
    f->fake->injectFault(listRoute, FakeFault::jsonBody(200, list));

    QVERIFY(apply());
    QCOMPARE(f->count(patchRoute), 1);
}

void tst_CalendarTimeZoneChangeController::absentPreviousZoneMatchesOnlyAnAbsentOne_data()
{
    QTest::addColumn<bool>("googleNamesAZone");
    QTest::newRow("Google names none either") << false;
    QTest::newRow("Google names one") << true;
}

// The cached event names no zone. Google's copy agrees only if it names none either; a zone there
// means that the event is not the one the user saw, and nothing is written.
void tst_CalendarTimeZoneChangeController::absentPreviousZoneMatchesOnlyAnAbsentOne()
{
    QFETCH(bool, googleNamesAZone);
    event->setStartTimeZoneID(std::nullopt);
    event->setEndTimeZoneID(std::nullopt);
    f->context->save();
    // Starts from Google's real copy, so that the presence of the zone is the only thing that
    // varies between the two rows.
    QJsonObject current = googleEvent();
    for (const QString &key : {u"start"_s, u"end"_s}) {
        QJsonObject time = current.value(key).toObject();
        if (!googleNamesAZone)
            time.remove(u"timeZone"_s);
        current.insert(key, time);
    }
    f->fake->injectFault(getRoute, FakeFault::jsonBody(200, current));

    QCOMPARE(apply(), !googleNamesAZone);
    QCOMPARE(f->count(patchRoute), googleNamesAZone ? 0 : 1);
    if (googleNamesAZone)
        QCOMPARE(controller->errorMessage(),
                 std::optional(sentence(CalendarTimeZoneChangeError::Case::changed)));
}

// Adds the rows step by step: an update of the same event is not taken for a zone change, and a
// zone change of another event does not hide the right one.
void tst_CalendarTimeZoneChangeController::lookupFindsTheChangeAmongTheEventsRows()
{
    f->addRow(PendingCalendarKind::update, f->account, event->remoteKey());
    QCOMPARE(recordedRow(), nullptr);
    const auto change =
        f->addRow(PendingCalendarKind::timeZoneChange, f->account, event->remoteKey());
    f->addRow(PendingCalendarKind::timeZoneChange, f->account, f->account + u"|other"_s);
    QCOMPARE(recordedRow(), change);
}

// The write reached Google but its answer did not: nothing is sent again,
// and the check proves the change from Google's copy.
void tst_CalendarTimeZoneChangeController::lostAnswerIsSettledByTheCheck()
{
    f->fake->injectFault(patchRoute, FakeFault::applyThenDrop());

    // The dropped answer leaves the result open, so the call fails although Google has the new
    // zones, and the row stays.
    QVERIFY(!apply());
    QVERIFY(controller->errorMessage());
    QVERIFY(recordedRow());

    // A second try is refused as pending while the row exists; otherwise the same write could go
    // out twice.
    QVERIFY(!apply());
    QCOMPARE(controller->errorMessage(),
             std::optional(sentence(CalendarTimeZoneChangeError::Case::pending)));

    QVERIFY(confirm());
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(event->startTimeZoneID(), std::optional(newYork));
    QCOMPARE(event->updatedAtRaw(), std::optional(googleEvent().value(u"updated"_s).toString()));
    // Still the one patch from the first call: neither the refused try nor the check sent another.
    QCOMPARE(f->count(patchRoute), 1);
}

void tst_CalendarTimeZoneChangeController::failureBeforeTheWriteWithdrawsTheChange_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("writeMayHaveLeft");
    QTest::newRow("event read cut off") << getRoute << FakeFault::dropBeforeApply() << false;
    QTest::newRow("event read 503") << getRoute << FakeFault::googleError(503) << false;
    QTest::newRow("calendar list cut off") << listRoute << FakeFault::dropBeforeApply() << false;
    QTest::newRow("write cut off after Google applied it")
        << patchRoute << FakeFault::applyThenDrop() << true;
}

// Until the write leaves, Google has changed nothing: the record goes, the
// message says so, and saving again sends the one write. Once it may have
// left, the record stays and nothing is sent again.
void tst_CalendarTimeZoneChangeController::failureBeforeTheWriteWithdrawsTheChange()
{
    QFETCH(QString, route);
    QFETCH(FakeFault, fault);
    QFETCH(bool, writeMayHaveLeft);
    // On every hit, so that no repeated read gets past it.
    f->fake->injectFault(route, fault, 1, 0);

    QVERIFY(!apply());

    QCOMPARE(f->count(patchRoute), writeMayHaveLeft ? 1 : 0);
    // Checked in memory here and on disk in the next line: a row withdrawn only in memory would
    // come back after a restart and block the event.
    QCOMPARE(recordedRow() != nullptr, writeMayHaveLeft);
    QCOMPARE(storedRows(), writeMayHaveLeft ? 1 : 0);
    const QString notSentText = sentence(CalendarTimeZoneChangeError::Case::notSent);
    const QString message = controller->errorMessage().value_or(QString());
    QVERIFY(!message.isEmpty());
    // Exactly one of the two holds: the message begins with the sentence for a change not sent, or
    // the write may have left. Saying "not sent" after a write that Google took would be false.
    QVERIFY2(message.startsWith(notSentText) != writeMayHaveLeft, qPrintable(message));
    QCOMPARE(event->startTimeZoneID(), std::optional(tokyo));
    QCOMPARE(controller->isBusy(), false);

    f->fake->clearFaults();
    // The same call again without faults. It succeeds where the record was withdrawn and is
    // refused where it was kept.
    QCOMPARE(apply(), !writeMayHaveLeft);

    // One patch in both cases, but from different calls: from the second where the reads had
    // failed, from the first where the answer was lost.
    QCOMPARE(f->count(patchRoute), 1);
    QCOMPARE(googleEvent().value(u"start"_s).toObject().value(u"timeZone"_s).toString(), newYork);
    if (writeMayHaveLeft) {
        QCOMPARE(controller->errorMessage(),
                 std::optional(sentence(CalendarTimeZoneChangeError::Case::pending)));
        QVERIFY(recordedRow());
    } else {
        QCOMPARE(controller->errorMessage(), std::nullopt);
        QCOMPARE(event->startTimeZoneID(), std::optional(newYork));
        QCOMPARE(storedRows(), 0);
    }
}

// The write is lost before Google applies it, which looks the same from here as a lost answer. The
// check cannot prove the change, so only the user's discard ends it.
void tst_CalendarTimeZoneChangeController::checkWithoutTheZonesIsUncertainAndDiscardReloads()
{
    f->fake->injectFault(patchRoute, FakeFault::dropBeforeApply());
    QVERIFY(!apply());
    const auto row = recordedRow();
    QVERIFY(row);

    QVERIFY(!confirm());
    QCOMPARE(controller->errorMessage(),
             std::optional(sentence(CalendarTimeZoneChangeError::Case::uncertain)));
    // The failed check leaves the very same row, so the check can be run again.
    QCOMPARE(recordedRow(), row);

    QVERIFY(controller->discardPendingChange(event, *f->context));
    QVERIFY(f->rows().isEmpty());
    // Discarding does not decide which zones are right. It marks the event's parts as not synced
    // and forgets the calendar's sync token and last full sync, so that the next pull has to read
    // them from Google again.
    QVERIFY(!event->timeZonesSynced());
    QVERIFY(!event->recurrenceSynced());
    QVERIFY(!event->detailsSynced());
    QVERIFY(!event->optionsSynced());
    QCOMPARE(event->accessSettingsJSON(), std::nullopt);
    QCOMPARE(event->lastLocalChangeAt(), std::nullopt);
    const auto calendar = f->cachedCalendar(f->account);
    QCOMPARE(calendar->syncToken(), std::nullopt);
    QCOMPARE(calendar->lastFullSyncAt(), std::nullopt);
    QVERIFY(!f->context->hasChanges());
    QCOMPARE(f->count(patchRoute), 1);

    // With the row gone there is nothing left to discard, and the call says so by returning false.
    QVERIFY(!controller->discardPendingChange(event, *f->context));
}

// Without a row there is nothing to compare Google's copy with, so the check ends before it sends
// a request.
void tst_CalendarTimeZoneChangeController::checkWithoutARecordedChangeIsPending()
{
    QVERIFY(!confirm());
    QCOMPARE(controller->errorMessage(),
             std::optional(sentence(CalendarTimeZoneChangeError::Case::pending)));
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_CalendarTimeZoneChangeController::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    const QString changedText = sentence(CalendarTimeZoneChangeError::Case::changed);
    const QString pendingText = sentence(CalendarTimeZoneChangeError::Case::pending);
    QTest::newRow("local ID") << u"local"_s << changedText;
    QTest::newRow("no updated") << u"noUpdated"_s << changedText;
    QTest::newRow("all-day") << u"allDay"_s << changedText;
    QTest::newRow("unknown zone") << u"unknownZone"_s << changedText;
    QTest::newRow("another row of the event") << u"otherRow"_s << pendingText;
}

// Each situation is refused before a row is recorded, a token is asked for or a request is sent,
// so a refusal leaves nothing to clean up.
void tst_CalendarTimeZoneChangeController::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QString startZone = newYork;
    if (situation == u"local"_s) {
        // The key is built from the account and the ID, so it is set again with the ID; otherwise
        // the event would be looked up under its old key.
        event->setRemoteID(u"local-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        event->setRemoteKey(CalendarEventRecord::remoteKeyFor(f->account, event->remoteID()));
    } else if (situation == u"noUpdated"_s) {
        event->setUpdatedAtRaw(std::nullopt);
    } else if (situation == u"allDay"_s) {
        event->setAllDay(true);
    } else if (situation == u"unknownZone"_s) {
        startZone = u"Mars/Olympus"_s;
    }
    f->context->save();
    if (situation == u"otherRow"_s)
        f->addRow(PendingCalendarKind::update, f->account, event->remoteKey());
    // One in the situation with another row and none in the others, so the comparison below covers
    // both a row added and a row taken away.
    const qsizetype rowsBefore = f->rows().size();

    QVERIFY(!apply(startZone));

    QCOMPARE(controller->errorMessage(), std::optional(message));
    QCOMPARE(f->rows().size(), rowsBefore);
    // Also null where another row exists, because that row is an update and not a zone change.
    QCOMPARE(recordedRow(), nullptr);
    QCOMPARE(f->fake->requests().size(), 0);
    QCOMPARE(f->tokenRequests, 0);
}

// Holds the first change at its calendar list read, which gives the time to make the other three
// calls while it is still running.
void tst_CalendarTimeZoneChangeController::callWhileBusyChangesNothing()
{
    f->fake->injectFault(listRoute, FakeFault::hold());
    auto first = controller->applyChange(event, newYork, paris, *f->context, f->tokenProvider(),
                                         f->accountCheck());
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 10'000));
    QVERIFY(controller->isBusy());

    QVERIFY(!apply());
    QVERIFY(!confirm());
    QVERIFY(!controller->discardPendingChange(event, *f->context));
    // The calls made meanwhile leave no message, since it would appear to belong to the change
    // that is still running.
    QCOMPARE(controller->errorMessage(), std::nullopt);
    // The row of the first change, saved before the calendar list was asked for. It also shows
    // that the discard did not remove it and that the second change added none.
    QCOMPARE(f->rows().size(), 1);

    f->fake->releaseHeld();
    // The first change ends as if nothing had come between: it succeeds with a single patch.
    QVERIFY(outcome(std::move(first)));
    QCOMPARE(f->count(patchRoute), 1);
}

// The account changes while the event is being read. The change stops before the write, and no
// message is shown, as it would concern an account that is no longer the current one.
void tst_CalendarTimeZoneChangeController::failureAfterAccountChangeHasNoMessage()
{
    f->changeAccountOn(getRoute);

    QVERIFY(!apply());

    QCOMPARE(controller->errorMessage(), std::nullopt);
    // Nothing was written, so there is nothing to check either.
    QCOMPARE(recordedRow(), nullptr);
    QCOMPARE(f->count(patchRoute), 0);
}

// A save that fails must not leave the row behind for the next save of
// anything else to store: that would block the event for a change never sent.
void tst_CalendarTimeZoneChangeController::failedFirstSaveRecordsNothing()
{
    // Makes only the next save fail, which is the one that records the change; the save after the
    // rename below works again.
    f->context->failNextSaveForTesting(u"disk full"_s);

    QVERIFY(!apply());
    QVERIFY(controller->errorMessage());
    QVERIFY(f->rows().isEmpty());

    // An unrelated change, made so that the next save has something to write. A pending row still
    // in the context would reach the disk along with it.
    f->cachedCalendar(f->account)->setTitle(u"renamed"_s);
    f->context->save();
    const auto reopened = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
    QCOMPARE(reopened->count<PendingCalendarMutation>(), 0);
    // The save comes before the first request, so a change that could not be recorded does not
    // reach Google at all.
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_CalendarTimeZoneChangeController::sampleModeChangesTheCacheOnly()
{
    controller = std::make_unique<CalendarTimeZoneChangeController>(*f->clock, true, f->root());
    // Outside sample mode an event without this value is refused, as the "no updated" row of
    // refusals shows. Here the change must still go through.
    event->setUpdatedAtRaw(std::nullopt);
    f->context->save();

    QVERIFY(apply());

    QCOMPARE(event->startTimeZoneID(), std::optional(newYork));
    QCOMPARE(event->endTimeZoneID(), std::optional(paris));
    QCOMPARE(event->lastLocalChangeAt(), std::optional(f->clock->now()));
    // No row, no token and no request: the change is complete as soon as the cache has it, so
    // there is nothing to confirm later.
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->tokenRequests, 0);
    QCOMPARE(f->fake->requests().size(), 0);
}

QTEST_GUILESS_MAIN(tst_CalendarTimeZoneChangeController)
#include "tst_CalendarTimeZoneChangeController.moc"
