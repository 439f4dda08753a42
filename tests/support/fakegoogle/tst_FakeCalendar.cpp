#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeWireClient.h"
#include "platform/ManualClock.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString alice = u"alice@example.com"_s;
const QString shared = u"team@group.calendar.google.com"_s;
const QString readOnly = u"readonly@group.calendar.google.com"_s;

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QByteArray eventsPath(const QString &calendarId)
{
    return "/calendar/v3/calendars/" + encoded(calendarId) + "/events";
}

QByteArray eventPath(const QString &calendarId, const QString &eventId)
{
    return eventsPath(calendarId) + '/' + encoded(eventId);
}

QJsonObject timed(const QString &dateTime, const QString &zone = {})
{
    QJsonObject time{{u"dateTime"_s, dateTime}};
    if (!zone.isEmpty())
        time.insert(u"timeZone"_s, zone);
    return time;
}

QJsonObject eventBody(const QString &summary, const QString &start, const QString &end,
                      const QString &zone = {})
{
    return {
        {u"summary"_s, summary}, {u"start"_s, timed(start, zone)}, {u"end"_s, timed(end, zone)}};
}

QStringList field(const QJsonArray &items, const QString &name)
{
    QStringList values;
    for (const QJsonValue &item : items)
        values.append(item.toObject().value(name).toString());
    return values;
}

} // namespace

class tst_FakeCalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void calendarListAndColors();
    void pageTokensRoundTrip();
    void staleIfMatchGives412_data();
    void staleIfMatchGives412();
    void everyWriteGivesNewEtagAndUpdated();
    void expiredOrForeignSyncTokenGives410_data();
    void expiredOrForeignSyncTokenGives410();
    void incrementalListingReturnsOnlyTheChange();
    void weeklySeriesAcrossDstExpandsToTheRightInstants();
    void boundedSeriesFarAheadExpandsInFull_data();
    void boundedSeriesFarAheadExpandsInFull();
    void endlessSeriesExpandsPastItsStart();
    void allDaySeriesAndOccurrenceIds();
    void editingAnOccurrenceMakesAnException();
    void trimmingASeriesCancelsTheLostOccurrences();
    void clientEventIds_data();
    void clientEventIds();
    void insertRefusals_data();
    void insertRefusals();
    void remindersPatchMergesIntoTheEvent_data();
    void remindersPatchMergesIntoTheEvent();
    void readOnlyCalendarRefusesWrites();
    void moveKeepsIdentityAndLeavesACancelledSource();
    void iCalUidLookupAndPrivateProperties();

private:
    QJsonObject insert(const QString &calendarId, const QJsonObject &body,
                       int expectedStatus = 200);
    QJsonObject list(const QString &calendarId, const QByteArray &query);

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FakeWireClient> m_client;
};

void tst_FakeCalendar::init()
{
    m_clock = std::make_unique<ManualClock>(QDateTime({2024, 3, 1}, {0, 0}, Qt::UTC));
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    FakeCalendar team;
    team.id = shared;
    team.summary = u"チーム"_s;
    team.accessRole = u"writer"_s;
    team.backgroundColor = u"#7bd148"_s;
    m_fake->calendar(alice).addCalendar(team);
    FakeCalendar holidays;
    holidays.id = readOnly;
    holidays.summary = u"共有（閲覧のみ）"_s;
    holidays.accessRole = u"reader"_s;
    m_fake->calendar(alice).addCalendar(holidays);
    m_client = std::make_unique<FakeWireClient>(m_fake->port());
    m_client->setBearer(m_fake->issueAccessToken(alice));
}

void tst_FakeCalendar::cleanup()
{
    m_client.reset();
    m_fake.reset();
    m_clock.reset();
}

QJsonObject tst_FakeCalendar::insert(const QString &calendarId, const QJsonObject &body,
                                     int expectedStatus)
{
    const auto reply = m_client->post(eventsPath(calendarId), body);
    [&] { QCOMPARE(reply.status, expectedStatus); }();
    return reply.json();
}

QJsonObject tst_FakeCalendar::list(const QString &calendarId, const QByteArray &query)
{
    const auto reply = m_client->get(eventsPath(calendarId) + '?' + query);
    [&] { QCOMPARE(reply.status, 200); }();
    return reply.json();
}

void tst_FakeCalendar::calendarListAndColors()
{
    m_fake->setPageSizeCap(u"calendar.calendarList.list"_s, 2);
    const auto first = m_client->get("/calendar/v3/users/me/calendarList");
    QCOMPARE(first.status, 200);
    const QJsonArray page1 = first.json().value(u"items"_s).toArray();
    QCOMPARE(field(page1, u"id"_s), (QStringList{alice, shared}));
    QCOMPARE(page1.at(0).toObject().value(u"primary"_s).toBool(), true);
    QCOMPARE(page1.at(0).toObject().value(u"accessRole"_s).toString(), u"owner"_s);
    QVERIFY(!page1.at(1).toObject().contains(u"primary"_s));
    QCOMPARE(page1.at(1).toObject().value(u"backgroundColor"_s).toString(), u"#7bd148"_s);

    const QString token = first.json().value(u"nextPageToken"_s).toString();
    const auto second =
        m_client->get("/calendar/v3/users/me/calendarList?pageToken=" + encoded(token));
    const QJsonArray page2 = second.json().value(u"items"_s).toArray();
    QCOMPARE(field(page2, u"accessRole"_s), QStringList{u"reader"_s});
    QVERIFY(!second.json().contains(u"nextPageToken"_s));

    const QJsonObject colors = m_client->get("/calendar/v3/colors").json();
    QCOMPARE(colors.value(u"event"_s).toObject().keys().size(), 11);
    QCOMPARE(colors.value(u"event"_s)
                 .toObject()
                 .value(u"11"_s)
                 .toObject()
                 .value(u"background"_s)
                 .toString(),
             u"#dc2127"_s);
}

void tst_FakeCalendar::pageTokensRoundTrip()
{
    QStringList created;
    for (int day = 1; day <= 5; ++day) {
        const QString start = u"2024-03-%1T10:00:00+09:00"_s.arg(day, 2, 10, QLatin1Char('0'));
        const QString end = u"2024-03-%1T11:00:00+09:00"_s.arg(day, 2, 10, QLatin1Char('0'));
        created.append(insert(alice, eventBody(u"e"_s, start, end)).value(u"id"_s).toString());
    }
    const QByteArray query = "singleEvents=true&showDeleted=true&maxResults=2";
    QStringList seen;
    QJsonObject page = list(alice, query);
    for (int i = 0; i < 2; ++i) {
        seen += field(page.value(u"items"_s).toArray(), u"id"_s);
        const QString token = page.value(u"nextPageToken"_s).toString();
        QVERIFY(token.contains(u'+') && token.contains(u'/') && token.endsWith(u'='));
        QVERIFY(!page.contains(u"nextSyncToken"_s));
        QCOMPARE(m_client->get(eventsPath(alice) + '?' + query + "&pageToken=" + token.toLatin1())
                     .status,
                 400);
        page = list(alice, query + "&pageToken=" + encoded(token));
    }
    seen += field(page.value(u"items"_s).toArray(), u"id"_s);
    QCOMPARE(seen, created);
    QVERIFY(page.value(u"nextSyncToken"_s).toString().contains(u'+'));
}

void tst_FakeCalendar::staleIfMatchGives412_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("occurrence");
    QTest::addColumn<QString>("ifMatch"); // "current", "stale", "*"
    QTest::addColumn<int>("status");

    for (const bool occurrence : {false, true}) {
        const char *kind = occurrence ? "occurrence" : "event";
        for (const QString &write : {u"patch"_s, u"delete"_s}) {
            QTest::addRow("%s %s, stale tag", qPrintable(write), kind)
                << write << occurrence << u"stale"_s << 412;
            QTest::addRow("%s %s, current tag", qPrintable(write), kind)
                << write << occurrence << u"current"_s << (write == "patch"_L1 ? 200 : 204);
        }
    }
    QTest::newRow("move, stale tag") << u"move"_s << false << u"stale"_s << 412;
    QTest::newRow("move, current tag") << u"move"_s << false << u"current"_s << 200;
    QTest::newRow("patch, any tag") << u"patch"_s << false << u"*"_s << 200;
}

void tst_FakeCalendar::staleIfMatchGives412()
{
    QFETCH(QString, write);
    QFETCH(bool, occurrence);
    QFETCH(QString, ifMatch);
    QFETCH(int, status);

    QJsonObject body =
        eventBody(u"週次"_s, u"2024-03-04T09:00:00"_s, u"2024-03-04T10:00:00"_s, u"Asia/Tokyo"_s);
    if (occurrence)
        body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=3"_s});
    const QString seriesId = insert(alice, body).value(u"id"_s).toString();
    const QString id = occurrence ? seriesId + u"_20240311T000000Z"_s : seriesId;
    const QString readTag = m_client->get(eventPath(alice, id)).json().value(u"etag"_s).toString();
    // Another client edits the event after our read.
    const QJsonObject edited =
        m_fake->calendar(alice).patchEvent(alice, id, {{u"location"_s, u"会議室"_s}});
    const QString tag = ifMatch == "stale"_L1 ? readTag
                        : ifMatch == "*"_L1   ? u"*"_s
                                              : edited.value(u"etag"_s).toString();
    QVERIFY(readTag != edited.value(u"etag"_s).toString());

    const FakeHeaderList headers{{"If-Match", tag.toLatin1()}};
    FakeWireExchange::Reply reply;
    if (write == "patch"_L1)
        reply = m_client->patch(eventPath(alice, id), {{u"summary"_s, u"変更"_s}}, headers);
    else if (write == "delete"_L1)
        reply = m_client->deleteResource(eventPath(alice, id), headers);
    else
        reply = m_client->send("POST",
                               eventPath(alice, id) + "/move?destination=" + encoded(shared) +
                                   "&sendUpdates=none",
                               {}, headers);
    QCOMPARE(reply.status, status);
    if (status == 412) {
        const QJsonObject error = reply.json().value(u"error"_s).toObject();
        QCOMPARE(error.value(u"code"_s).toInt(), 412);
        QCOMPARE(error.value(u"errors"_s).toArray().at(0).toObject().value(u"reason"_s).toString(),
                 u"conditionNotMet"_s);
        QCOMPARE(m_fake->calendar(alice).event(alice, id).value(u"summary"_s).toString(),
                 u"週次"_s);
    }
}

void tst_FakeCalendar::everyWriteGivesNewEtagAndUpdated()
{
    QJsonObject last =
        insert(alice, eventBody(u"a"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s));
    const QString id = last.value(u"id"_s).toString();
    QVERIFY(last.value(u"etag"_s).toString().startsWith(u'"') &&
            last.value(u"etag"_s).toString().endsWith(u'"'));
    const QList<std::function<QJsonObject()>> writes{
        [&] {
            return m_client->patch(eventPath(alice, id), {{u"summary"_s, u"b"_s}}).json();
        },
        [&] {
            return m_fake->calendar(alice).patchEvent(alice, id, {{u"description"_s, u"c"_s}});
        },
        [&] {
            m_client->deleteResource(eventPath(alice, id));
            return m_client->get(eventPath(alice, id)).json();
        },
    };
    for (const auto &write : writes) {
        const QJsonObject next = write(); // the clock stands still meanwhile
        QVERIFY(next.value(u"etag"_s).toString() != last.value(u"etag"_s).toString());
        QVERIFY(next.value(u"updated"_s).toString() > last.value(u"updated"_s).toString());
        QVERIFY(next.value(u"updated"_s).toString().endsWith(u'Z'));
        last = next;
    }
    QCOMPARE(last.value(u"status"_s).toString(), u"cancelled"_s);
    QCOMPARE(m_client->deleteResource(eventPath(alice, id)).status, 410);
}

void tst_FakeCalendar::expiredOrForeignSyncTokenGives410_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("status");

    QTest::newRow("expired") << u"expired"_s << 410;
    QTest::newRow("of another calendar") << u"other calendar"_s << 410;
    QTest::newRow("garbled") << u"garbled"_s << 410;
    // A server started afresh knows nothing of the tokens an earlier one gave.
    QTest::newRow("of an earlier server") << u"earlier server"_s << 410;
    QTest::newRow("valid") << u"valid"_s << 200;
}

void tst_FakeCalendar::expiredOrForeignSyncTokenGives410()
{
    QFETCH(QString, token);
    QFETCH(int, status);

    QString syncToken =
        list(alice, "singleEvents=true&showDeleted=true").value(u"nextSyncToken"_s).toString();
    if (token == "expired"_L1)
        m_fake->calendar(alice).expireSyncTokens(alice);
    if (token == "other calendar"_L1)
        syncToken = list(shared, "singleEvents=true").value(u"nextSyncToken"_s).toString();
    if (token == "garbled"_L1)
        syncToken = u"CPDAlvWDx70CEPDAlvWDx70CGAU="_s;
    if (token == "earlier server"_L1) {
        FakeGoogle earlier(FakeGoogle::Options{0, m_clock.get()});
        earlier.addAccount(alice);
        syncToken = earlier.calendar(alice).syncToken(alice);
    }

    const auto reply = m_client->get(
        eventsPath(alice) + "?singleEvents=true&showDeleted=true&syncToken=" + encoded(syncToken));
    QCOMPARE(reply.status, status);
    if (status == 410) {
        const QJsonObject error = reply.json().value(u"error"_s).toObject();
        QCOMPARE(error.value(u"errors"_s).toArray().at(0).toObject().value(u"reason"_s).toString(),
                 u"fullSyncRequired"_s);
    }
    // A sync token cannot be combined with a time range.
    QCOMPARE(m_client
                 ->get(eventsPath(alice) +
                       "?timeMin=2024-03-01T00:00:00Z&syncToken=" + encoded(syncToken))
                 .status,
             400);
}

void tst_FakeCalendar::incrementalListingReturnsOnlyTheChange()
{
    const QString kept =
        insert(alice, eventBody(u"kept"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s))
            .value(u"id"_s)
            .toString();
    const QString edited =
        insert(alice, eventBody(u"edited"_s, u"2024-03-06T10:00:00Z"_s, u"2024-03-06T11:00:00Z"_s))
            .value(u"id"_s)
            .toString();
    const QString deleted =
        insert(alice, eventBody(u"deleted"_s, u"2024-03-07T10:00:00Z"_s, u"2024-03-07T11:00:00Z"_s))
            .value(u"id"_s)
            .toString();
    const QByteArray query = "singleEvents=true&showDeleted=true&maxResults=2500";
    const QJsonObject full = list(alice, query);
    QCOMPARE(field(full.value(u"items"_s).toArray(), u"id"_s),
             (QStringList{kept, edited, deleted}));
    const QString token = full.value(u"nextSyncToken"_s).toString();

    FakeCalendarStore &otherClient = m_fake->calendar(alice);
    otherClient.patchEvent(alice, edited, {{u"summary"_s, u"edited elsewhere"_s}});
    otherClient.deleteEvent(alice, deleted);

    const QJsonObject changes = list(alice, query + "&syncToken=" + encoded(token));
    const QJsonArray items = changes.value(u"items"_s).toArray();
    QCOMPARE(field(items, u"id"_s), (QStringList{edited, deleted}));
    QCOMPARE(items.at(0).toObject().value(u"summary"_s).toString(), u"edited elsewhere"_s);
    // A deleted event comes back cancelled and without its details.
    QCOMPARE(items.at(1).toObject().value(u"status"_s).toString(), u"cancelled"_s);
    QVERIFY(!items.at(1).toObject().contains(u"start"_s));
    QVERIFY(!items.at(1).toObject().value(u"etag"_s).toString().isEmpty());

    const QString next = changes.value(u"nextSyncToken"_s).toString();
    QCOMPARE(list(alice, query + "&syncToken=" + encoded(next)).value(u"items"_s).toArray().size(),
             0);
    // A full listing without showDeleted leaves the cancelled event out.
    QCOMPARE(field(list(alice, "singleEvents=true").value(u"items"_s).toArray(), u"id"_s),
             (QStringList{kept, edited}));
}

void tst_FakeCalendar::weeklySeriesAcrossDstExpandsToTheRightInstants()
{
    // New York leaves standard time on 10 March 2024: 09:00 local moves from 14:00 to 13:00 UTC.
    QJsonObject body = eventBody(u"定例"_s, u"2024-03-04T09:00:00"_s, u"2024-03-04T09:30:00"_s,
                                 u"America/New_York"_s);
    body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"_s});
    const QJsonObject series = insert(alice, body);
    const QString id = series.value(u"id"_s).toString();
    QCOMPARE(series.value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
             u"2024-03-04T09:00:00-05:00"_s);

    const QJsonArray items = list(alice, "singleEvents=true").value(u"items"_s).toArray();
    QCOMPARE(field(items, u"id"_s),
             (QStringList{id + u"_20240304T140000Z"_s, id + u"_20240311T130000Z"_s,
                          id + u"_20240318T130000Z"_s}));
    const QJsonObject second = items.at(1).toObject();
    QCOMPARE(second.value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
             u"2024-03-11T09:00:00-04:00"_s);
    QCOMPARE(second.value(u"end"_s).toObject().value(u"dateTime"_s).toString(),
             u"2024-03-11T09:30:00-04:00"_s);
    QCOMPARE(second.value(u"originalStartTime"_s).toObject(),
             (QJsonObject{{u"dateTime"_s, u"2024-03-11T09:00:00-04:00"_s},
                          {u"timeZone"_s, u"America/New_York"_s}}));
    QCOMPARE(second.value(u"recurringEventId"_s).toString(), id);
    QVERIFY(!second.contains(u"recurrence"_s));

    // The unexpanded listing shows the series itself.
    const QJsonArray unexpanded = list(alice, "singleEvents=false").value(u"items"_s).toArray();
    QCOMPARE(field(unexpanded, u"id"_s), QStringList{id});
    QCOMPARE(unexpanded.at(0).toObject().value(u"recurrence"_s).toArray().at(0).toString(),
             u"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"_s);
}

void tst_FakeCalendar::boundedSeriesFarAheadExpandsInFull_data()
{
    QTest::addColumn<QString>("rule");
    QTest::newRow("count") << u"RRULE:FREQ=WEEKLY;COUNT=4"_s;
    QTest::newRow("until") << u"RRULE:FREQ=WEEKLY;UNTIL=20310122T000000Z"_s;
}

void tst_FakeCalendar::boundedSeriesFarAheadExpandsInFull()
{
    QFETCH(QString, rule);
    // Seven years past the fake's clock, far beyond any default horizon.
    QJsonObject body = eventBody(u"遠い定例"_s, u"2031-01-01T09:00:00"_s, u"2031-01-01T10:00:00"_s,
                                 u"Asia/Tokyo"_s);
    body.insert(u"recurrence"_s, QJsonArray{rule});
    const QString id = insert(alice, body).value(u"id"_s).toString();

    const auto instances = m_client->get(eventPath(alice, id) + "/instances");
    QCOMPARE(instances.status, 200);
    QCOMPARE(instances.json().value(u"items"_s).toArray().size(), 4);

    const QString token =
        list(alice, "singleEvents=true&showDeleted=true").value(u"nextSyncToken"_s).toString();
    QVERIFY(!token.isEmpty());
    // A sync listing made after a change of the series shows every occurrence again.
    m_fake->calendar(alice).patchEvent(alice, id, {{u"summary"_s, u"改名"_s}});
    const QJsonArray changed =
        list(alice, "singleEvents=true&showDeleted=true&syncToken=" + encoded(token))
            .value(u"items"_s)
            .toArray();
    QCOMPARE(changed.size(), 4);
    QCOMPARE(changed.at(3).toObject().value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
             u"2031-01-22T09:00:00+09:00"_s);
}

void tst_FakeCalendar::endlessSeriesExpandsPastItsStart()
{
    // Without a timeMax an endless series runs 730 days past the latest of the
    // clock and its start: a yearly series from June 2031 shows 2031 and 2032.
    QJsonObject body =
        eventBody(u"記念日"_s, u"2031-06-01T09:00:00"_s, u"2031-06-01T10:00:00"_s, u"Asia/Tokyo"_s);
    body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=YEARLY"_s});
    const QString id = insert(alice, body).value(u"id"_s).toString();
    const auto instances = m_client->get(eventPath(alice, id) + "/instances");
    QCOMPARE(instances.status, 200);
    QCOMPARE(instances.json().value(u"items"_s).toArray().size(), 2);
}

void tst_FakeCalendar::allDaySeriesAndOccurrenceIds()
{
    const QJsonObject body{{u"summary"_s, u"ゴミの日"_s},
                           {u"start"_s, QJsonObject{{u"date"_s, u"2024-03-29"_s}}},
                           {u"end"_s, QJsonObject{{u"date"_s, u"2024-03-30"_s}}},
                           {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;UNTIL=20240402"_s,
                                                        u"EXDATE;VALUE=DATE:20240331"_s}}};
    const QString id = insert(alice, body).value(u"id"_s).toString();
    const QJsonArray items = list(alice, "singleEvents=true").value(u"items"_s).toArray();
    QCOMPARE(field(items, u"id"_s), (QStringList{id + u"_20240329"_s, id + u"_20240330"_s,
                                                 id + u"_20240401"_s, id + u"_20240402"_s}));
    QCOMPARE(items.at(2).toObject().value(u"end"_s).toObject(),
             (QJsonObject{{u"date"_s, u"2024-04-02"_s}}));
    QCOMPARE(items.at(2).toObject().value(u"originalStartTime"_s).toObject(),
             (QJsonObject{{u"date"_s, u"2024-04-01"_s}}));

    // Occurrences are readable by their IDs; IDs the rule does not make are not.
    QCOMPARE(m_client->get(eventPath(alice, id + u"_20240401"_s)).status, 200);
    QCOMPARE(m_client->get(eventPath(alice, id + u"_20240331"_s)).status, 404);
    QCOMPARE(m_client->get(eventPath(alice, id + u"_20240401T000000Z"_s)).status, 404);
}

void tst_FakeCalendar::editingAnOccurrenceMakesAnException()
{
    QJsonObject body =
        eventBody(u"朝会"_s, u"2024-03-04T09:00:00"_s, u"2024-03-04T09:15:00"_s, u"Asia/Tokyo"_s);
    body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;COUNT=5"_s});
    const QJsonObject series = insert(alice, body);
    const QString id = series.value(u"id"_s).toString();
    const QString second = id + u"_20240305T000000Z"_s;
    const QString third = id + u"_20240306T000000Z"_s;
    const QString plainTag =
        m_client->get(eventPath(alice, third)).json().value(u"etag"_s).toString();
    const QString token =
        list(alice, "singleEvents=true&showDeleted=true").value(u"nextSyncToken"_s).toString();

    const auto patched = m_client->patch(
        eventPath(alice, second),
        {{u"summary"_s, u"朝会（延長）"_s}, {u"end"_s, timed(u"2024-03-05T09:45:00+09:00"_s)}});
    QCOMPARE(patched.status, 200);
    QCOMPARE(patched.json().value(u"id"_s).toString(), second);
    QCOMPARE(patched.json().value(u"recurringEventId"_s).toString(), id);
    QCOMPARE(m_client->deleteResource(eventPath(alice, third)).status, 204);
    QCOMPARE(m_client->deleteResource(eventPath(alice, third)).status, 410);

    // The series and its other occurrences keep their tags.
    QCOMPARE(m_client->get(eventPath(alice, id)).json().value(u"etag"_s).toString(),
             series.value(u"etag"_s).toString());
    const QJsonArray changes =
        list(alice, "singleEvents=true&showDeleted=true&syncToken=" + encoded(token))
            .value(u"items"_s)
            .toArray();
    QCOMPARE(field(changes, u"id"_s), (QStringList{second, third}));
    QCOMPARE(changes.at(0).toObject().value(u"end"_s).toObject().value(u"dateTime"_s).toString(),
             u"2024-03-05T09:45:00+09:00"_s);
    QCOMPARE(changes.at(1).toObject().value(u"status"_s).toString(), u"cancelled"_s);
    QVERIFY(changes.at(1).toObject().value(u"etag"_s).toString() != plainTag);

    // Unexpanded, with deleted events: the series and its two exceptions.
    const QJsonArray unexpanded =
        list(alice, "singleEvents=false&showDeleted=true").value(u"items"_s).toArray();
    QCOMPARE(field(unexpanded, u"id"_s), (QStringList{id, second, third}));
    QCOMPARE(field(unexpanded, u"recurringEventId"_s), (QStringList{QString(), id, id}));

    // Restoring the cancelled occurrence brings it back.
    const auto restored = m_client->patch(eventPath(alice, third), {{u"status"_s, u"confirmed"_s}});
    QCOMPARE(restored.json().value(u"status"_s).toString(), u"confirmed"_s);
    const QJsonArray instances =
        m_client
            ->get(eventPath(alice, id) + "/instances?maxResults=2500&showDeleted=true&timeMax=" +
                  encoded(u"2024-03-06T00:00:01Z"_s))
            .json()
            .value(u"items"_s)
            .toArray();
    QCOMPARE(field(instances, u"id"_s), (QStringList{id + u"_20240304T000000Z"_s, second, third}));
}

void tst_FakeCalendar::trimmingASeriesCancelsTheLostOccurrences()
{
    QJsonObject body =
        eventBody(u"勉強会"_s, u"2024-03-04T19:00:00"_s, u"2024-03-04T20:00:00"_s, u"Asia/Tokyo"_s);
    body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=4"_s});
    const QJsonObject series = insert(alice, body);
    const QString id = series.value(u"id"_s).toString();
    const QString token =
        list(alice, "singleEvents=true&showDeleted=true").value(u"nextSyncToken"_s).toString();

    const auto trimmed = m_client->patch(
        eventPath(alice, id) + "?sendUpdates=none",
        {{u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;UNTIL=20240317T095959Z"_s}},
         {u"extendedProperties"_s,
          QJsonObject{{u"private"_s, QJsonObject{{u"dorvikSeriesTrimOperation"_s, u"op"_s}}}}}},
        {{"If-Match", series.value(u"etag"_s).toString().toLatin1()}});
    QCOMPARE(trimmed.status, 200);

    const QJsonArray changes =
        list(alice, "singleEvents=true&showDeleted=true&syncToken=" + encoded(token))
            .value(u"items"_s)
            .toArray();
    QCOMPARE(field(changes, u"id"_s),
             (QStringList{id + u"_20240304T100000Z"_s, id + u"_20240311T100000Z"_s,
                          id + u"_20240318T100000Z"_s, id + u"_20240325T100000Z"_s}));
    QCOMPARE(field(changes, u"status"_s),
             (QStringList{u"confirmed"_s, u"confirmed"_s, u"cancelled"_s, u"cancelled"_s}));
    QCOMPARE(m_client->get(eventPath(alice, id + u"_20240318T100000Z"_s)).status, 404);
    // The lost occurrences are no exceptions of the series.
    QCOMPARE(field(list(alice, "singleEvents=false&showDeleted=true").value(u"items"_s).toArray(),
                   u"id"_s),
             QStringList{id});
}

void tst_FakeCalendar::clientEventIds_data()
{
    QTest::addColumn<QString>("history"); // what happened to the ID before
    QTest::addColumn<int>("status");

    QTest::newRow("new") << u"none"_s << 200;
    QTest::newRow("exists") << u"exists"_s << 409;
    QTest::newRow("was deleted") << u"deleted"_s << 409;
    QTest::newRow("was moved away") << u"moved"_s << 409;
    QTest::newRow("used in another calendar only") << u"elsewhere"_s << 200;
}

void tst_FakeCalendar::clientEventIds()
{
    QFETCH(QString, history);
    QFETCH(int, status);

    const QString id = u"ca0123456789abcdef0123456789abcdef"_s;
    QJsonObject body = eventBody(u"x"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s);
    body.insert(u"id"_s, id);
    FakeCalendarStore &store = m_fake->calendar(alice);
    if (history != "none"_L1)
        store.insertEvent(history == "elsewhere"_L1 ? shared : alice, body);
    if (history == "deleted"_L1)
        store.deleteEvent(alice, id);
    if (history == "moved"_L1)
        store.moveEvent(alice, id, shared);

    const QJsonObject answer = insert(alice, body, status);
    if (status == 200)
        QCOMPARE(answer.value(u"id"_s).toString(), id);
    else
        QCOMPARE(answer.value(u"error"_s)
                     .toObject()
                     .value(u"errors"_s)
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(u"reason"_s)
                     .toString(),
                 u"duplicate"_s);
}

void tst_FakeCalendar::insertRefusals_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("message");

    const QJsonObject plain =
        eventBody(u"x"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s);
    QJsonObject withId = plain;
    withId.insert(u"id"_s, u"UPPER-case"_s);
    QTest::newRow("id outside base32hex") << withId << u"Invalid resource id value."_s;
    QJsonObject recurringWithoutZone = plain;
    recurringWithoutZone.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY"_s});
    QTest::newRow("series without a time zone")
        << recurringWithoutZone << u"Missing time zone definition for start time."_s;
    QTest::newRow("end before start")
        << eventBody(u"x"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T09:00:00Z"_s)
        << u"The specified time range is empty."_s;
    QTest::newRow("no offset, no zone")
        << eventBody(u"x"_s, u"2024-03-05T10:00:00"_s, u"2024-03-05T11:00:00"_s)
        << u"Missing time zone definition for start time."_s;
    QJsonObject badRule =
        eventBody(u"x"_s, u"2024-03-05T10:00:00"_s, u"2024-03-05T11:00:00"_s, u"Asia/Tokyo"_s);
    badRule.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=SOMETIMES"_s});
    QTest::newRow("unreadable rule") << badRule << u"Invalid recurrence rule."_s;
    QJsonObject both = plain;
    both.insert(u"reminders"_s,
                QJsonObject{{u"useDefault"_s, true},
                            {u"overrides"_s, QJsonArray{QJsonObject{{u"method"_s, u"popup"_s},
                                                                    {u"minutes"_s, 10}}}}});
    QTest::newRow("default and own reminders")
        << both << u"Cannot specify both default reminders and overrides at the same time."_s;
    QJsonObject unknown = plain;
    unknown.insert(u"colour"_s, u"1"_s);
    QTest::newRow("unknown member")
        << unknown
        << u"Invalid JSON payload received. Unknown name \"colour\": Cannot find field."_s;
}

void tst_FakeCalendar::insertRefusals()
{
    QFETCH(QJsonObject, body);
    QFETCH(QString, message);
    const QJsonObject answer = insert(alice, body, 400);
    QCOMPARE(answer.value(u"error"_s).toObject().value(u"message"_s).toString(), message);
    QCOMPARE(list(alice, "showDeleted=true").value(u"items"_s).toArray().size(), 0);
}

void tst_FakeCalendar::remindersPatchMergesIntoTheEvent_data()
{
    QTest::addColumn<QJsonObject>("reminders");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<QJsonArray>("overrides");

    const QJsonArray ownTen{QJsonObject{{u"method"_s, u"popup"_s}, {u"minutes"_s, 10}}};
    const QJsonArray emailThirty{QJsonObject{{u"method"_s, u"email"_s}, {u"minutes"_s, 30}}};
    // The event's own reminder stays beside the default that the patch asks for.
    QTest::newRow("default alone")
        << QJsonObject{{u"useDefault"_s, true}} << 400 << false << ownTen;
    QTest::newRow("default with an empty list")
        << QJsonObject{{u"useDefault"_s, true}, {u"overrides"_s, QJsonArray()}} << 200 << true
        << QJsonArray();
    QTest::newRow("another list replaces the own ones")
        << QJsonObject{{u"overrides"_s, emailThirty}} << 200 << false << emailThirty;
}

void tst_FakeCalendar::remindersPatchMergesIntoTheEvent()
{
    QFETCH(QJsonObject, reminders);
    QFETCH(int, status);
    QFETCH(bool, useDefault);
    QFETCH(QJsonArray, overrides);
    QJsonObject body =
        eventBody(u"企画書レビュー"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s);
    body.insert(u"reminders"_s,
                QJsonObject{{u"useDefault"_s, false},
                            {u"overrides"_s, QJsonArray{QJsonObject{{u"method"_s, u"popup"_s},
                                                                    {u"minutes"_s, 10}}}}});
    const QString id = insert(alice, body).value(u"id"_s).toString();

    const auto reply = m_client->patch(eventPath(alice, id), {{u"reminders"_s, reminders}});

    QCOMPARE(reply.status, status);
    if (status == 400)
        QCOMPARE(reply.json().value(u"error"_s).toObject().value(u"message"_s).toString(),
                 u"Cannot specify both default reminders and overrides at the same time."_s);
    const QJsonObject held =
        m_fake->calendar(alice).event(alice, id).value(u"reminders"_s).toObject();
    QCOMPARE(held.value(u"useDefault"_s).toBool(), useDefault);
    QCOMPARE(held.value(u"overrides"_s).toArray(), overrides);
}

void tst_FakeCalendar::readOnlyCalendarRefusesWrites()
{
    const QJsonObject seeded = m_fake->calendar(alice).insertEvent(
        readOnly, eventBody(u"共有"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s));
    const QString id = seeded.value(u"id"_s).toString();
    QVERIFY(!seeded.value(u"organizer"_s).toObject().contains(u"self"_s));

    QCOMPARE(m_client->get(eventPath(readOnly, id)).status, 200);
    QCOMPARE(m_client
                 ->post(eventsPath(readOnly),
                        eventBody(u"x"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s))
                 .status,
             403);
    QCOMPARE(m_client->patch(eventPath(readOnly, id), {{u"summary"_s, u"y"_s}}).status, 403);
    QCOMPARE(m_client->deleteResource(eventPath(readOnly, id)).status, 403);
    const QString own =
        insert(alice, eventBody(u"x"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s))
            .value(u"id"_s)
            .toString();
    QCOMPARE(
        m_client->send("POST", eventPath(alice, own) + "/move?destination=" + encoded(readOnly))
            .status,
        403);
    QCOMPARE(m_client->patch(eventPath(shared, id), {{u"summary"_s, u"y"_s}}).status, 404);
    QCOMPARE(
        m_client->patch(eventPath(alice, id) + "?sendUpdates=sometimes", {{u"summary"_s, u"y"_s}})
            .status,
        400);
}

void tst_FakeCalendar::moveKeepsIdentityAndLeavesACancelledSource()
{
    const QJsonObject created =
        insert(alice, eventBody(u"移動"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s));
    const QString id = created.value(u"id"_s).toString();
    const QString sourceToken =
        list(alice, "singleEvents=true&showDeleted=true").value(u"nextSyncToken"_s).toString();

    const auto moved = m_client->send(
        "POST", eventPath(alice, id) + "/move?destination=" + encoded(shared) + "&sendUpdates=none",
        {}, {{"If-Match", created.value(u"etag"_s).toString().toLatin1()}});
    QCOMPARE(moved.status, 200);
    QCOMPARE(moved.json().value(u"id"_s).toString(), id);
    QCOMPARE(moved.json().value(u"iCalUID"_s).toString(), created.value(u"iCalUID"_s).toString());
    QCOMPARE(moved.json().value(u"organizer"_s).toObject().value(u"email"_s).toString(), shared);
    QVERIFY(moved.json().value(u"etag"_s).toString() != created.value(u"etag"_s).toString());

    QCOMPARE(m_client->get(eventPath(alice, id)).json().value(u"status"_s).toString(),
             u"cancelled"_s);
    const QJsonArray sourceChanges =
        list(alice, "singleEvents=true&showDeleted=true&syncToken=" + encoded(sourceToken))
            .value(u"items"_s)
            .toArray();
    QCOMPARE(field(sourceChanges, u"status"_s), QStringList{u"cancelled"_s});
    QCOMPARE(field(list(shared, "singleEvents=true").value(u"items"_s).toArray(), u"id"_s),
             QStringList{id});

    // A second move of the same event finds nothing to move.
    QCOMPARE(m_client->send("POST", eventPath(alice, id) + "/move?destination=" + encoded(shared))
                 .status,
             404);
}

void tst_FakeCalendar::iCalUidLookupAndPrivateProperties()
{
    QJsonObject body = eventBody(u"印"_s, u"2024-03-05T10:00:00Z"_s, u"2024-03-05T11:00:00Z"_s);
    body.insert(u"extendedProperties"_s,
                QJsonObject{{u"private"_s, QJsonObject{{u"dorvikSeriesCreateID"_s, u"ca1"_s}}},
                            {u"shared"_s, QJsonObject{}}});
    const QJsonObject created = insert(alice, body);
    insert(alice, eventBody(u"other"_s, u"2024-03-06T10:00:00Z"_s, u"2024-03-06T11:00:00Z"_s));
    const QString uid = created.value(u"iCalUID"_s).toString();
    QVERIFY(uid.endsWith(u"@google.com"_s));

    const QJsonArray found =
        list(alice, "iCalUID=" + encoded(uid) + "&showDeleted=false&singleEvents=false")
            .value(u"items"_s)
            .toArray();
    QCOMPARE(field(found, u"id"_s), QStringList{created.value(u"id"_s).toString()});

    const QJsonObject patched =
        m_client
            ->patch(eventPath(alice, created.value(u"id"_s).toString()),
                    {{u"extendedProperties"_s,
                      QJsonObject{
                          {u"private"_s, QJsonObject{{u"dorvikSeriesTrimOperation"_s, u"t"_s}}}}}})
            .json();
    QCOMPARE(patched.value(u"extendedProperties"_s).toObject().value(u"private"_s).toObject(),
             (QJsonObject{{u"dorvikSeriesCreateID"_s, u"ca1"_s},
                          {u"dorvikSeriesTrimOperation"_s, u"t"_s}}));
}

QTEST_GUILESS_MAIN(tst_FakeCalendar)
#include "tst_FakeCalendar.moc"
