/*
 * Runs the calendar sync engine against a fake Google server on the loopback address and checks
 * both the result of a call and the HTTP requests it caused. A test seeds events straight into the
 * fake's store, may inject a fault for one named endpoint, and settles an engine call into a
 * variant that holds either the success type or a typed error. The request log then shows how
 * often the engine asked, with which headers and query, or that it sent nothing. Engine calls made
 * during setup are logged too, so tests that count requests afterwards clear the log first.
 */
#include "CalendarTesting.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeEventFilter.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/CalendarSeriesDraft.h"
#include "platform/HttpTransport.h"
#include "platform/HttpTransportError.h"
#include "platform/ManualClock.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/calendar/InstanceRestoreOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets a FakeFault be a column of test data, which moveOfUnknownOutcome_data uses to run one test
// body against several kinds of failure.
Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString alice = u"alice@example.com"_s;
const QString team = u"team@group.calendar.google.com"_s;
// The planned event ID is "ca" followed by the UUID of this local ID, without its dashes and in
// lower case: 3F2504E0-4F89-... becomes ca3f2504e04f89.... The two constants must change together,
// because the creation tests expect the engine to derive one from the other on each attempt.
const QString localID = u"local-3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s;
const QString plannedID = u"ca3f2504e04f8911d39a0c0305e82c3301"_s;
const QDateTime seriesStart({2025, 3, 3}, {0, 0}, Qt::UTC); // Monday 09:00 in Tokyo
const QDateTime seriesEnd({2025, 3, 3}, {1, 0}, Qt::UTC);

// Sets no timeZone, so the strings need their own offset, such as the trailing Z that seedEvent
// adds. seedSeries passes local times without an offset and therefore replaces both start and end
// afterwards.
QJsonObject timedBody(const QString &summary, const QString &start, const QString &end)
{
    return {{u"summary"_s, summary},
            {u"start"_s, QJsonObject{{u"dateTime"_s, start}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, end}}}};
}

// Combined with seriesStart this describes four Mondays in Tokyo: 3, 10, 17 and 24 March 2025. The
// count applies because ending selects it.
CalendarSeriesDraft weeklyDraft()
{
    CalendarSeriesDraft draft;
    draft.frequency = CalendarSeriesDraft::Frequency::weekly;
    draft.count = 4;
    draft.timeZoneID = u"Asia/Tokyo"_s;
    draft.ending = CalendarSeriesDraft::Ending::count;
    return draft;
}

} // namespace

// Qt Test calls init and cleanup around each test function and again around each row of a data
// table, so no row sees events, faults or logged requests left by another. A slot ending in _data
// supplies the rows for the slot of the same name without that ending.
class tst_CalendarSyncEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void threePageListingKeepsTheLastToken();
    void expiredTokenReloadsOnceWithoutIt();
    void expiredTokenOnAFullReloadIsThrown();
    void repeatedPageTokenFails_data();
    void repeatedPageTokenFails();
    void plusInAQueryValueArrivesIntact();
    void calendarIDIsOnePathSegment();
    void unusableEventIDSendsNothing_data();
    void unusableEventIDSendsNothing();
    void createLocalEventIsSafeToRepeat();
    void createAnswered409TakesOneRead();
    void foreignEventUnderTheCreationIDConflicts();
    void moveOfUnknownOutcome_data();
    void moveOfUnknownOutcome();
    void moveRefusedByGoogleIsAnApiError();
    void moveOfAnEventWithGuestsSendsNothing();
    void occurrenceDeleteIsGuarded();
    void occurrenceDeleteWithoutAReadableOccurrence();
    void deleteOutOfScopeSendsNothing_data();
    void deleteOutOfScopeSendsNothing();
    void restoreChecksTheOccurrenceAndTheSeries();
    void timedCreateNamesTheGivenZones();
    void createArgumentsThatDoNotFitSendNothing_data();
    void createArgumentsThatDoNotFitSendNothing();
    void createInTheSystemsEtcZone();

private:
    QString seedEvent(const QString &calendarID, const QString &summary, int day);
    // A daily series of three on the primary calendar; its occurrence IDs.
    QStringList seedSeries(QString *seriesID);
    // Returns the logged event listings in the order they were sent. Lookups by iCalUID use the
    // same endpoint, so they show up here as well.
    QList<FakeRecordedRequest> listings() const
    {
        return m_fake->requests(u"calendar.events.list"_s);
    }

    // Declared in order of dependency. Members are destroyed in reverse, so the engine would go
    // before the transport and clock it was given even if cleanup had not reset them.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<CalendarSyncEngine> m_engine;
    // The access token that authorises calls as alice. It is unrelated to the sync tokens and page
    // tokens that the listing tests pass around.
    QString m_token;
};

// The order matters: the fake needs the clock's address, and the engine needs the transport, the
// clock and the base URL of a fake that already exists.
void tst_CalendarSyncEngine::init()
{
    m_clock = std::make_unique<ManualClock>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    // A second calendar that alice owns. It is the destination of the move tests and the home of
    // the series in the creation tests, so both work on a calendar other than the primary one.
    FakeCalendar shared;
    shared.id = team;
    shared.summary = u"チーム"_s;
    shared.accessRole = u"owner"_s;
    m_fake->calendar(alice).addCalendar(shared);
    m_token = m_fake->issueAccessToken(alice);
    m_transport = std::make_unique<HttpTransport>();
    m_engine = std::make_unique<CalendarSyncEngine>(*m_transport, *m_clock,
                                                    *ApiRoot::loopback(m_fake->baseUrl()));
}

// Resets in the reverse order of init, so that nothing outlives an object whose address or
// reference it was handed.
void tst_CalendarSyncEngine::cleanup()
{
    m_engine.reset();
    m_transport.reset();
    m_fake.reset();
    m_clock.reset();
}

// Inserts a one-hour event at 10:00 UTC on the given day of March 2025 and returns the ID the fake
// gave it. The day is padded to two digits, so 3 becomes 2025-03-03; it has to be a valid day of
// that month.
QString tst_CalendarSyncEngine::seedEvent(const QString &calendarID, const QString &summary,
                                          int day)
{
    const QString date = u"2025-03-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
    return m_fake->calendar(alice)
        .insertEvent(calendarID, timedBody(summary, date + u"T10:00:00Z"_s, date + u"T11:00:00Z"_s))
        .value(u"id"_s)
        .toString();
}

void tst_CalendarSyncEngine::threePageListingKeepsTheLastToken()
{
    // Five events with at most two per page arrive as pages of 2, 2 and 1, hence the three
    // requests expected below. The cap wins although the engine asks for 2500 results.
    for (int day = 1; day <= 5; ++day)
        seedEvent(alice, u"予定%1"_s.arg(day), day);
    m_fake->setPageSizeCap(u"calendar.events.list"_s, 2);

    // The third argument demands a full reload, so the stored token has to be ignored even though
    // one is supplied.
    const auto outcome = settle(m_engine->syncEvents(alice, u"stored-token"_s, true, m_token));
    const auto *snapshot = std::get_if<CalendarSyncEngine::EventSnapshot>(&outcome);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->events.size(), 5);
    QVERIFY(snapshot->resetCache);
    // Exact equality works because the engine reads the same manual clock as the test, and nothing
    // moves that clock during the call.
    QCOMPARE(snapshot->fetchedAt, m_clock->now());

    const QList<FakeRecordedRequest> pages = listings();
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        const FakeQueryList &query = pages.at(i).query();
        QCOMPARE(query.mid(0, 3), (FakeQueryList{{u"singleEvents"_s, u"true"_s},
                                                 {u"showDeleted"_s, u"true"_s},
                                                 {u"maxResults"_s, u"2500"_s}}));
        // A full reload never sends the stored token.
        QVERIFY(!pages.at(i).request.queryValue(u"syncToken"_s));
        // The first request has just the three fixed parameters. Later ones repeat those and add
        // pageToken as the fourth, so a listing keeps the same options from its first page to its
        // last.
        QCOMPARE(query.size(), i == 0 ? 3 : 4);
        if (i > 0)
            QCOMPARE(query.last().first, u"pageToken"_s);
    }
    QVERIFY(snapshot->nextSyncToken);

    // The token that came with the last page lists only what changed since.
    m_fake->calendar(alice).patchEvent(alice, snapshot->events.at(2).id,
                                       {{u"summary"_s, u"変更"_s}});
    const auto next = settle(m_engine->syncEvents(alice, snapshot->nextSyncToken, false, m_token));
    const auto *changes = std::get_if<CalendarSyncEngine::EventSnapshot>(&next);
    QVERIFY(changes);
    // An incremental answer has to be merged into what the caller already holds. Had resetCache
    // been set, the one changed event would replace the other four.
    QVERIFY(!changes->resetCache);
    QCOMPARE(changes->events.size(), 1);
    QCOMPARE(changes->events.first().summary, u"変更"_s);
}

// An expired sync token is repaired inside a single syncEvents call: the first listing carries the
// token and is refused, the second omits it and loads everything. The caller learns of the switch
// only through resetCache, which is set although it did not ask for a full reload.
void tst_CalendarSyncEngine::expiredTokenReloadsOnceWithoutIt()
{
    seedEvent(alice, u"会議"_s, 3);
    const auto first = settle(m_engine->syncEvents(alice, std::nullopt, true, m_token));
    const std::optional<QString> token =
        std::get<CalendarSyncEngine::EventSnapshot>(first).nextSyncToken;
    QVERIFY(token);
    m_fake->calendar(alice).expireSyncTokens(alice);
    // Drops the listing that obtained the token, so that the two requests counted below both
    // belong to the call under test.
    m_fake->clearRequests();

    const auto outcome = settle(m_engine->syncEvents(alice, token, false, m_token));
    const auto *reload = std::get_if<CalendarSyncEngine::EventSnapshot>(&outcome);
    QVERIFY(reload);
    QVERIFY(reload->resetCache);
    QCOMPARE(reload->events.size(), 1);
    const QList<FakeRecordedRequest> sent = listings();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).request.queryValue(u"syncToken"_s), token);
    QVERIFY(!sent.at(1).request.queryValue(u"syncToken"_s));
}

// Without a sync token there is nothing to leave out on a second try, so the 410 goes to the
// caller after one request instead of starting another reload. The description checked here is the
// status line alone.
void tst_CalendarSyncEngine::expiredTokenOnAFullReloadIsThrown()
{
    m_fake->injectFault(u"calendar.events.list"_s, FakeFault::googleError(410));
    const auto outcome = settle(m_engine->syncEvents(alice, std::nullopt, false, m_token));
    const auto error = errorOf<CalendarSyncError>(outcome);
    QVERIFY(error && error->isHttp(410));
    QCOMPARE(error->description(), u"Google Calendar API エラー (HTTP 410)"_s);
    QCOMPARE(listings().size(), 1);
}

void tst_CalendarSyncEngine::repeatedPageTokenFails_data()
{
    QTest::addColumn<QString>("pageToken");
    QTest::newRow("empty token") << QString();
    QTest::newRow("same token") << u"again"_s;
}

// Guards against an endless paging loop. With "again", the first request carries no page token and
// is told to continue at "again"; the second gets the same token back, so the engine stops there
// with an error and returns no partial snapshot.
void tst_CalendarSyncEngine::repeatedPageTokenFails()
{
    QFETCH(QString, pageToken);
    const QJsonObject page{{u"items"_s, QJsonArray()}, {u"nextPageToken"_s, pageToken}};
    // The canned page has to answer the second request as well as the first, otherwise no token
    // would repeat.
    m_fake->injectFault(u"calendar.events.list"_s, FakeFault::jsonBody(200, page), 1, 0);

    const auto outcome = settle(m_engine->syncEvents(alice, std::nullopt, true, m_token));
    const auto error = errorOf<CalendarSyncError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarSyncError::Case::repeatedPageToken);
    QCOMPARE(error->description(),
             u"Google Calendar APIが同じページを繰り返し返したため、読み込みを中止しました。"_s);
    QCOMPARE(listings().size(), 2);
}

void tst_CalendarSyncEngine::plusInAQueryValueArrivesIntact()
{
    // Holds both a plus and a space, because form decoding turns a bare plus in a query into a
    // space. Only if the plus is percent-encoded do the two characters stay distinct on arrival.
    const QString uid = u"a+b c@example.com"_s;
    QJsonObject body = timedBody(u"招待"_s, u"2025-03-04T10:00:00Z"_s, u"2025-03-04T11:00:00Z"_s);
    body.insert(u"iCalUID"_s, uid);
    m_fake->calendar(alice).insertEvent(alice, body);

    const auto outcome = settle(m_engine->findEventsByICalUID(alice, uid, m_token));
    const auto *events = std::get_if<QList<RemoteCalendarEvent>>(&outcome);
    QVERIFY(events);
    QCOMPARE(events->size(), 1);
    QCOMPARE(events->first().iCalUID, uid);
    QCOMPARE(listings().first().request.queryValue(u"iCalUID"_s), uid);
}

void tst_CalendarSyncEngine::calendarIDIsOnePathSegment()
{
    FakeCalendar odd;
    odd.id = u"a/b c#d"_s;
    m_fake->calendar(alice).addCalendar(odd);
    seedEvent(odd.id, u"予定"_s, 3);
    const auto outcome = settle(m_engine->syncEvents(odd.id, std::nullopt, true, m_token));
    const auto *snapshot = std::get_if<CalendarSyncEngine::EventSnapshot>(&outcome);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->calendarID, odd.id);
    QCOMPARE(snapshot->events.size(), 1);
    // Compares the raw path, since a decoded one would look the same whether or not the ID had
    // been escaped. The slash becomes %2F, the space %20 and the hash %23; unescaped, the slash
    // would split the segment and the hash would begin a fragment.
    QCOMPARE(listings().first().rawPath(), "/calendar/v3/calendars/a%2Fb%20c%23d/events");
}

// Percent-encoding cannot help with these IDs. URL resolution removes the segments "." and "..",
// so a request could end up addressing the event collection or the calendar above it instead of
// one event.
void tst_CalendarSyncEngine::unusableEventIDSendsNothing_data()
{
    QTest::addColumn<QString>("eventID");
    QTest::newRow("two dots") << u".."_s;
    QTest::newRow("one dot") << u"."_s;
    QTest::newRow("empty") << QString();
}

void tst_CalendarSyncEngine::unusableEventIDSendsNothing()
{
    QFETCH(QString, eventID);
    const auto read = settle(m_engine->fetchEvent(alice, eventID, m_token));
    const auto readError = errorOf<CalendarSyncError>(read);
    QVERIFY(readError);
    QCOMPARE(readError->errorCase(), CalendarSyncError::Case::invalidURL);
    const auto deletion = settleVoid(m_engine->deleteEvent(alice, eventID, m_token));
    QVERIFY(errorOf<CalendarSyncError>(deletion));
    // Counts requests to every endpoint, so both the read and the deletion must have been refused
    // before anything was sent.
    QCOMPARE(m_fake->requests().size(), 0);
}

// A series creation whose answer was lost can be repeated with the same local ID without producing
// a second series. The fake stores the event and then drops the connection, so the first call can
// only report an unknown outcome. The repeat finds the event under the planned ID and returns it,
// which is why the insert count stays at 1.
void tst_CalendarSyncEngine::createLocalEventIsSafeToRepeat()
{
    m_fake->injectFault(u"calendar.events.insert"_s, FakeFault::applyThenDrop());
    const auto create = [&] {
        return settle(m_engine->createLocalEvent(team, localID, weeklyDraft(), u"定例"_s,
                                                 seriesStart, seriesEnd, false, m_token));
    };
    const auto lost = create();
    const auto transportError = errorOf<HttpTransportError>(lost);
    QVERIFY(transportError);
    QCOMPARE(transportError->errorCase(), HttpTransportError::Case::outcomeUnknown);

    const auto again = create();
    const auto *event = std::get_if<RemoteCalendarEvent>(&again);
    QVERIFY(event);
    QCOMPARE(event->id, plannedID);
    // The planned ID is also stored as a private property of the event, which marks the event as
    // the result of this creation and not just something that occupies the same ID.
    QCOMPARE(event->privateValue(u"dorvikSeriesCreateID"_s), plannedID);
    QCOMPARE(m_fake->requestCount(u"calendar.events.insert"_s), 1);
    FakeEventFilter unexpanded;
    // The weekly series counts as one stored event here, not as its four occurrences, so a
    // duplicate series would make this 2.
    QCOMPARE(m_fake->calendar(alice).listEvents(team, unexpanded).size(), 1);
}

// Covers the gap between looking for the event and inserting it. The requests run get, insert,
// get: the injected 404 hides the existing series from the first read, the insert is refused
// because the ID is taken, and the second read finds the series, which is returned as a success.
void tst_CalendarSyncEngine::createAnswered409TakesOneRead()
{
    // Another attempt created the series between our read and our create.
    const auto first = settle(m_engine->createLocalEvent(team, localID, weeklyDraft(), u"定例"_s,
                                                         seriesStart, seriesEnd, false, m_token));
    QVERIFY(std::holds_alternative<RemoteCalendarEvent>(first));
    m_fake->clearRequests();
    m_fake->injectFault(u"calendar.events.get"_s, FakeFault::googleError(404, u"notFound"_s));

    const auto outcome = settle(m_engine->createLocalEvent(team, localID, weeklyDraft(), u"定例"_s,
                                                           seriesStart, seriesEnd, false, m_token));
    const auto *event = std::get_if<RemoteCalendarEvent>(&outcome);
    QVERIFY(event);
    QCOMPARE(event->id, plannedID);
    QCOMPARE(m_fake->requestCount(u"calendar.events.insert"_s), 1);
    QCOMPARE(m_fake->requestCount(u"calendar.events.get"_s), 2);
}

// An event that merely occupies the planned ID must not be taken for our own series. This one even
// covers the same first hour, yet the result is a conflict.
void tst_CalendarSyncEngine::foreignEventUnderTheCreationIDConflicts()
{
    QJsonObject foreign =
        timedBody(u"他人の予定"_s, u"2025-03-03T00:00:00Z"_s, u"2025-03-03T01:00:00Z"_s);
    foreign.insert(u"id"_s, plannedID);
    m_fake->calendar(alice).insertEvent(team, foreign);

    const auto outcome = settle(m_engine->createLocalEvent(team, localID, weeklyDraft(), u"定例"_s,
                                                           seriesStart, seriesEnd, false, m_token));
    const auto error = errorOf<CalendarSeriesCreationError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarSeriesCreationError::Case::conflict);
    // Seeding writes to the store without passing through the request log, so zero means that the
    // engine itself never tried to insert.
    QCOMPARE(m_fake->requestCount(u"calendar.events.insert"_s), 0);
}

// In none of these rows does the answer prove whether the event was moved. The last two differ on
// the server, but the client sees a lost connection in both cases.
void tst_CalendarSyncEngine::moveOfUnknownOutcome_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("503") << FakeFault::googleError(503, u"backendError"_s);
    QTest::newRow("408") << FakeFault::textBody(408, "timeout");
    QTest::newRow("redirect") << FakeFault::textBody(302, "");
    QTest::newRow("dropped before apply") << FakeFault::dropBeforeApply();
    QTest::newRow("applied, then dropped") << FakeFault::applyThenDrop();
}

void tst_CalendarSyncEngine::moveOfUnknownOutcome()
{
    QFETCH(FakeFault, fault);
    const QString id = seedEvent(alice, u"移動"_s, 4);
    const auto read = settle(m_engine->fetchEvent(alice, id, m_token));
    const RemoteCalendarEvent event = std::get<RemoteCalendarEvent>(read);
    m_fake->injectFault(u"calendar.events.move"_s, fault);

    const auto outcome = settle(m_engine->moveEvent(alice, team, event, m_token));
    const auto error = errorOf<CalendarEventMoveError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarEventMoveError::Case::outcomeUnknown);
    // The engine neither repeats the move nor follows the redirect. A repeat could act on an event
    // that has already left the source calendar.
    QCOMPARE(m_fake->requestCount(u"calendar.events.move"_s), 1);
    const FakeRecordedRequest move = m_fake->requests(u"calendar.events.move"_s).first();
    // The move is conditional on the etag from the earlier read, so it applies only to the version
    // the caller saw. The query asks Google to send no notifications.
    QCOMPARE(move.header("If-Match"), event.etag->toUtf8());
    QCOMPARE(move.query(),
             (FakeQueryList{{u"destination"_s, team}, {u"sendUpdates"_s, u"none"_s}}));
}

void tst_CalendarSyncEngine::moveRefusedByGoogleIsAnApiError()
{
    const QString id = seedEvent(alice, u"移動"_s, 4);
    const RemoteCalendarEvent event =
        std::get<RemoteCalendarEvent>(settle(m_engine->fetchEvent(alice, id, m_token)));
    // Changes the event after it was read, which makes the etag held in event stale.
    m_fake->calendar(alice).patchEvent(alice, id, {{u"summary"_s, u"別の変更"_s}});

    const auto outcome = settle(m_engine->moveEvent(alice, team, event, m_token));
    const auto error = errorOf<CalendarSyncError>(outcome);
    QVERIFY(error);
    // A 412 is a definite refusal: the event stayed where it was. It is therefore reported as an
    // API error and not as an unknown outcome, and its description continues after the status
    // line.
    QVERIFY(error->isApi(412));
    QVERIFY(error->description().startsWith(u"Google Calendar API エラー (HTTP 412)\n"_s));
}

void tst_CalendarSyncEngine::moveOfAnEventWithGuestsSendsNothing()
{
    const QString id = seedEvent(alice, u"移動"_s, 4);
    RemoteCalendarEvent event =
        std::get<RemoteCalendarEvent>(settle(m_engine->fetchEvent(alice, id, m_token)));
    RemoteEventAttendee guest;
    guest.email = u"bob@example.com"_s;
    // The guest exists only in the local copy; the fake's event has none. The engine must
    // therefore decide from the event it is given, without asking Google.
    event.attendees = QList<RemoteEventAttendee>{guest};
    m_fake->clearRequests();

    const auto outcome = settle(m_engine->moveEvent(alice, team, event, m_token));
    const auto error = errorOf<CalendarEventMoveError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarEventMoveError::Case::unsupported);
    QCOMPARE(m_fake->requests().size(), 0);
}

// The IDs join the series ID and the original start in UTC. 09:00 in Tokyo is 00:00 UTC on the
// same day, so the occurrence of 3 March ends in _20250303T000000Z.
QStringList tst_CalendarSyncEngine::seedSeries(QString *seriesID)
{
    QJsonObject body = timedBody(u"毎日"_s, u"2025-03-03T09:00:00"_s, u"2025-03-03T10:00:00"_s);
    // Replaces the start and end from timedBody, since a local time without an offset needs a
    // named zone to be a definite moment.
    body.insert(u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T09:00:00"_s},
                                        {u"timeZone"_s, u"Asia/Tokyo"_s}});
    body.insert(u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T10:00:00"_s},
                                      {u"timeZone"_s, u"Asia/Tokyo"_s}});
    body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;COUNT=3"_s});
    *seriesID = m_fake->calendar(alice).insertEvent(alice, body).value(u"id"_s).toString();
    QStringList ids;
    for (const QString &day : {u"20250303"_s, u"20250304"_s, u"20250305"_s})
        ids.append(*seriesID + u'_' + day + u"T000000Z"_s);
    return ids;
}

// When a series ID is given, deleteEvent first reads the occurrence and then makes the DELETE
// conditional on the etag it found. The bool alternative of the settled result stands for success.
void tst_CalendarSyncEngine::occurrenceDeleteIsGuarded()
{
    QString series;
    const QStringList occurrences = seedSeries(&series);
    const RemoteCalendarEvent read =
        std::get<RemoteCalendarEvent>(settle(m_engine->fetchEvent(alice, occurrences[0], m_token)));
    QVERIFY(std::holds_alternative<bool>(
        settleVoid(m_engine->deleteEvent(alice, occurrences[0], m_token, series))));
    const FakeRecordedRequest deletion = m_fake->requests(u"calendar.events.delete"_s).first();
    QCOMPARE(deletion.header("If-Match"), read.etag->toUtf8());

    // Deleted already: the read shows it cancelled, and the DELETE without a
    // condition finds it gone, which counts as done.
    QVERIFY(std::holds_alternative<bool>(
        settleVoid(m_engine->deleteEvent(alice, occurrences[0], m_token, series))));
    QCOMPARE(m_fake->requests(u"calendar.events.delete"_s).last().header("If-Match"), QByteArray());

    // Changed on Google between our read and our DELETE: 412 reaches the caller.
    m_fake->injectFault(u"calendar.events.delete"_s, FakeFault::googleError(412));
    const auto refused = settleVoid(m_engine->deleteEvent(alice, occurrences[1], m_token, series));
    const auto error = errorOf<CalendarSyncError>(refused);
    QVERIFY(error && error->isApi(412));
}

// A 404 on the preliminary read does not stop the deletion. With no etag to rely on, the DELETE
// goes out once without If-Match, and here it succeeds because the fake still has the occurrence.
void tst_CalendarSyncEngine::occurrenceDeleteWithoutAReadableOccurrence()
{
    QString series;
    const QStringList occurrences = seedSeries(&series);
    m_fake->injectFault(u"calendar.events.get"_s, FakeFault::googleError(404));
    QVERIFY(std::holds_alternative<bool>(
        settleVoid(m_engine->deleteEvent(alice, occurrences[2], m_token, series))));
    QCOMPARE(m_fake->requestCount(u"calendar.events.delete"_s), 1);
    QCOMPARE(m_fake->requests(u"calendar.events.delete"_s).first().header("If-Match"),
             QByteArray());
}

// Each row breaks the rule that the event must be an occurrence of the named series. The master
// row matters most: deleting the master would remove all three days instead of one.
void tst_CalendarSyncEngine::deleteOutOfScopeSendsNothing_data()
{
    QTest::addColumn<QString>("target");   // "occurrence", "plain" or "master"
    QTest::addColumn<QString>("seriesID"); // "$series" stands for the real one
    QTest::newRow("series ID is the event ID") << u"master"_s << u"$series"_s;
    QTest::newRow("empty series ID") << u"occurrence"_s << QString();
    QTest::newRow("occurrence of another series") << u"occurrence"_s << u"other"_s;
    QTest::newRow("plain event named as an occurrence") << u"plain"_s << u"$series"_s;
}

void tst_CalendarSyncEngine::deleteOutOfScopeSendsNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, seriesID);
    QString series;
    const QStringList occurrences = seedSeries(&series);
    const QString plain = seedEvent(alice, u"単発"_s, 6);
    const QString eventID = target == "master"_L1  ? series
                            : target == "plain"_L1 ? plain
                                                   : occurrences[0];
    // QFETCH makes a local copy, so the placeholder can be replaced here once seeding has produced
    // the real ID.
    if (seriesID == "$series"_L1)
        seriesID = series;

    const auto outcome = settleVoid(m_engine->deleteEvent(alice, eventID, m_token, seriesID));
    const auto error = errorOf<CalendarRecurrenceError>(outcome);
    QVERIFY(error);
    // Counts deletions only, so the engine may still read the event to find out what it belongs
    // to.
    QCOMPARE(m_fake->requestCount(u"calendar.events.delete"_s), 0);
}

// A live occurrence needs no restoring, and that finding arrives as an InstanceRestoreOutcome in
// the error position of the result. A cancelled one yields its etag. Either check reads twice,
// once for the occurrence and once for its series.
void tst_CalendarSyncEngine::restoreChecksTheOccurrenceAndTheSeries()
{
    QString series;
    const QStringList occurrences = seedSeries(&series);
    const auto confirmed =
        settle(m_engine->checkEventStatus(alice, occurrences[0], series, true, m_token));
    QVERIFY(errorOf<InstanceRestoreOutcome>(confirmed));
    QCOMPARE(m_fake->requestCount(u"calendar.events.get"_s), 2);

    m_fake->calendar(alice).deleteEvent(alice, occurrences[0]);
    const auto cancelled =
        settle(m_engine->checkEventStatus(alice, occurrences[0], series, true, m_token));
    const auto *etag = std::get_if<std::optional<QString>>(&cancelled);
    // Tests three layers: the variant holds the optional, the optional holds a string, and the
    // string is not empty.
    QVERIFY(etag && *etag && !(*etag)->isEmpty());

    // Outside any series there is nothing to check, unless restoring.
    QCOMPARE(std::get<std::optional<QString>>(
                 settle(m_engine->checkEventStatus(alice, u"x"_s, std::nullopt, false, m_token))),
             std::nullopt);
    QVERIFY(errorOf<CalendarRecurrenceError>(
        settle(m_engine->checkEventStatus(alice, u"x"_s, std::nullopt, true, m_token))));
    // Still two reads for each of the two checks above, so neither call without a series sent
    // anything.
    QCOMPARE(m_fake->requestCount(u"calendar.events.get"_s), 4);
}

void tst_CalendarSyncEngine::timedCreateNamesTheGivenZones()
{
    const QDateTime begin({2025, 3, 4}, {1, 30}, Qt::UTC);
    const auto outcome = settle(m_engine->createEvent(
        alice, u"打合せ"_s, begin, begin.addSecs(1800), false, m_token, u""_s, std::nullopt, u""_s,
        std::nullopt, std::nullopt, std::nullopt, u"{\"transparency\":\"transparent\"}"_s,
        std::nullopt, EventCreationTimeZones{u"Europe/Paris"_s, std::nullopt}));
    QVERIFY(std::holds_alternative<RemoteCalendarEvent>(outcome));
    const QJsonObject body =
        QJsonDocument::fromJson(m_fake->requests(u"calendar.events.insert"_s).first().body())
            .object();
    // The zone is only a label next to the time: 01:30 stays in UTC and is not converted to Paris
    // time. The end was given no zone, so it has no timeZone key at all; 1800 seconds later makes
    // it 02:00.
    QCOMPARE(body.value(u"start"_s).toObject(),
             (QJsonObject{{u"dateTime"_s, u"2025-03-04T01:30:00Z"_s},
                          {u"timeZone"_s, u"Europe/Paris"_s}}));
    QCOMPARE(body.value(u"end"_s).toObject(),
             (QJsonObject{{u"dateTime"_s, u"2025-03-04T02:00:00Z"_s}}));
    QCOMPARE(body.value(u"description"_s).toString(), QString());
    QVERIFY(!body.contains(u"colorId"_s));
    // The JSON text passed as an argument is merged into the request, so its key ends up at the
    // top level of the body.
    QCOMPARE(body.value(u"transparency"_s).toString(), u"transparent"_s);
    // A new event has no earlier version to guard, so the insert carries no condition.
    QVERIFY(!m_fake->requests(u"calendar.events.insert"_s).first().header("If-Match").size());
}

// Each row breaks one rule: time zones exclude a draft, a draft and a creation ID must come
// together, and the creation zone must be known. The first row sets the ID as well, so that the
// zones are its only mistake.
void tst_CalendarSyncEngine::createArgumentsThatDoNotFitSendNothing_data()
{
    QTest::addColumn<bool>("draft");
    QTest::addColumn<bool>("creationID");
    QTest::addColumn<bool>("zones");
    QTest::addColumn<QString>("zoneID");

    QTest::newRow("zones and a draft") << true << true << true << QString();
    QTest::newRow("draft without an ID") << true << false << false << QString();
    QTest::newRow("ID without a draft") << false << true << false << QString();
    QTest::newRow("unknown creation zone") << false << false << false << u"Mars/Olympus"_s;
}

void tst_CalendarSyncEngine::createArgumentsThatDoNotFitSendNothing()
{
    QFETCH(bool, draft);
    QFETCH(bool, creationID);
    QFETCH(bool, zones);
    QFETCH(QString, zoneID);
    const auto outcome = settle(m_engine->createEvent(
        alice, u"x"_s, seriesStart, seriesEnd, false, m_token, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, draft ? std::optional(weeklyDraft()) : std::nullopt,
        creationID ? std::optional(plannedID) : std::nullopt, std::nullopt,
        zoneID.isEmpty() ? std::nullopt : std::optional(zoneID),
        zones ? std::optional(EventCreationTimeZones{u"Asia/Tokyo"_s, u"Asia/Tokyo"_s})
              : std::nullopt));
    const auto error = errorOf<CalendarSeriesCreationError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarSeriesCreationError::Case::invalid);
    QCOMPARE(m_fake->requests().size(), 0);
}

// Many Linux systems keep their zone as "Etc/UTC", which Qt does not list;
// an event created in it must still reach Google.
void tst_CalendarSyncEngine::createInTheSystemsEtcZone()
{
    const QDateTime begin({2025, 3, 4}, {1, 30}, Qt::UTC);
    const auto outcome = settle(
        m_engine->createEvent(alice, u"打合せ"_s, begin, begin.addSecs(1800), false, m_token,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, u"Etc/UTC"_s, std::nullopt));
    QVERIFY(std::holds_alternative<RemoteCalendarEvent>(outcome));
    const QJsonObject body =
        QJsonDocument::fromJson(m_fake->requests(u"calendar.events.insert"_s).first().body())
            .object();
    // The name has to arrive as given, not rewritten to a synonym such as "UTC". Together with the
    // refused Mars/Olympus row this means that Qt's zone list alone cannot decide which names are
    // acceptable.
    QCOMPARE(body.value(u"start"_s).toObject().value(u"timeZone"_s).toString(), u"Etc/UTC"_s);
}

// Creates a QCoreApplication, which gives the network code an event loop without needing a
// display. The moc include that follows is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(tst_CalendarSyncEngine)
#include "tst_CalendarSyncEngine.moc"
