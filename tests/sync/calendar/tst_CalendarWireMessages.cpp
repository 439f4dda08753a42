/*
 * Feeds JSON text to the calendar decoders and checks what they accept, reject, keep and write
 * back. Each `_data` function fills a table, and Qt Test runs the slot of the same name once for
 * each row, so the column names and types given there must match the QFETCH calls in the slot.
 * Rejection is expected as a JsonDecodeError, which the tests either catch or demand by macro.
 * Where a value can also be written, it is decoded again from its own JSON and must equal the
 * first. The last tables check values worked out after decoding: the error text, the attendee's
 * label and the join address.
 */
#include "platform/FailureDescription.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarColorsResponse.h"
#include "sync/calendar/CalendarDeletedSeriesStatus.h"
#include "sync/calendar/CalendarPage.h"
#include "sync/calendar/CalendarSeriesException.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/calendar/RemoteCalendar.h"
#include "sync/calendar/RemoteCalendarEvent.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the item objects already separated by commas and without the brackets: `{"id":"a"}`
// becomes `{"kind":"calendar#events","items":[{"id":"a"}]}`. Two objects in one argument make a
// page of two items.
QByteArray pageOf(const QByteArray &items)
{
    return R"({"kind":"calendar#events","items":[)" + items + "]}";
}

} // namespace

// Qt Test finds tests through the private slots and takes a slot ending in `_data` as the table of
// its namesake, not as a test. A new test has to be declared here, or it will not run.
class tst_CalendarWireMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventPages_data();
    void eventPages();
    void eventRoundTrip();
    void listingItems_data();
    void listingItems();
    void colorsAreOnePage();
    void seriesMessages();
    void errorBodies_data();
    void errorBodies();
    void responseLabels_data();
    void responseLabels();
    void joinAddress_data();
    void joinAddress();
};

void tst_CalendarWireMessages::eventPages_data()
{
    QTest::addColumn<QByteArray>("items");
    // States whether the whole page must decode; there is no row outcome for a page that is read
    // in part.
    QTest::addColumn<bool>("reads");

    // A cancelled event may come with nothing but its id, so `start` and `end` are not demanded of
    // it. The rows further down show how narrow that exemption is.
    QTest::newRow("bare cancelled item")
        << QByteArray(R"({"id":"a","status":"cancelled"})") << true;
    QTest::newRow("cancelled item with times")
        << QByteArray(R"({"id":"a","status":"cancelled","start":{"date":"2024-05-01"},)"
                      R"("end":{"date":"2024-05-02"}})")
        << true;
    QTest::newRow("nulls and unknown keys")
        << QByteArray(R"({"id":"a","start":{},"end":{},"summary":null,"kind":"calendar#event"})")
        << true;
    // The status is compared by exact case. "Cancelled" does not earn the exemption, so the
    // missing `end` fails the page just as it does in the next row, which has no status.
    QTest::newRow("capitalised status without end")
        << QByteArray(R"({"id":"a","status":"Cancelled","start":{}})") << false;
    QTest::newRow("no status, no end") << QByteArray(R"({"id":"a","start":{}})") << false;
    QTest::newRow("no id") << QByteArray(R"({"status":"cancelled"})") << false;
    // The exemption covers times that are absent or null, not times of the wrong type: text in
    // place of an object fails even when the event is cancelled.
    QTest::newRow("start is text")
        << QByteArray(R"({"id":"a","status":"cancelled","start":"x"})") << false;
    // Reminders may be left out, but once the object is there it must say `useDefault`.
    QTest::newRow("reminders without useDefault")
        << QByteArray(R"({"id":"a","start":{},"end":{},"reminders":{}})") << false;
    QTest::newRow("cancelled item with null times")
        << QByteArray(R"({"id":"a","status":"cancelled","start":null,"end":null})") << true;
    // Google leaves out what an event lacks; a null list, map or message is a
    // broken answer, not an empty value.
    for (const char *member : {"attendees", "recurrence", "attachments", "organizer",
                               "conferenceData", "originalStartTime", "extendedProperties"}) {
        // The name is spliced between two raw strings, so "attendees" gives
        // `{"id":"a","start":{},"end":{},"attendees":null}`. A null `summary`, by contrast, is
        // accepted in a row above.
        QTest::addRow("null %s fails", member)
            << QByteArray(R"({"id":"a","start":{},"end":{},")") + member + R"(":null})" << false;
    }
    QTest::newRow("null private values fail")
        << QByteArray(R"({"id":"a","start":{},"end":{},"extendedProperties":{"private":null}})")
        << false;
    QTest::newRow("null entry points fail")
        << QByteArray(R"({"id":"a","start":{},"end":{},"conferenceData":{"entryPoints":null}})")
        << false;
    // The first item is valid and the second has a number for its id. The page must throw instead
    // of dropping the one bad item, since a caller could not tell that a change had been lost.
    QTest::newRow("a bad item fails its page")
        << QByteArray(R"({"id":"a","start":{},"end":{}},{"id":7,"start":{},"end":{}})") << false;
}

void tst_CalendarWireMessages::eventPages()
{
    QFETCH(QByteArray, items);
    QFETCH(bool, reads);
    // Starts as true and is cleared only by a JsonDecodeError; an exception of another type leaves
    // the slot and is not mistaken for a rejected page.
    bool decoded = true;
    try {
        const CalendarEventsPage page = CalendarEventsPage::decode(pageOf(items));
        QVERIFY(page.items);
        // Looks for the word in the raw row text, which limits the check to events sent without
        // times. Of the rows that decode, this is the bare cancelled item, whose times must come
        // out empty.
        if (page.items->first().isCancelled() && !items.contains("start"))
            QVERIFY(page.items->first().start.isEmpty() && page.items->first().end.isEmpty());
    } catch (const JsonDecodeError &) {
        decoded = false;
    }
    // Stands outside the try block so that both outcomes meet the same comparison: a page that
    // decodes when the row says false fails here too.
    QCOMPARE(decoded, reads);
}

void tst_CalendarWireMessages::listingItems_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("itemCount"); // -1: no "items"; -2: the page fails

    // The same three bodies go to each of the three listings, which makes nine rows. Missing,
    // empty and null `items` must stay three different results in all of them, while a null
    // `nextPageToken` does no harm.
    for (const QString &listing : {u"calendars"_s, u"events"_s, u"series"_s}) {
        QTest::addRow("%s: no items", qPrintable(listing))
            << listing << QByteArray(R"({"nextPageToken":null})") << -1;
        QTest::addRow("%s: empty items", qPrintable(listing))
            << listing << QByteArray(R"({"items":[]})") << 0;
        QTest::addRow("%s: null items", qPrintable(listing))
            << listing << QByteArray(R"({"items":null})") << -2;
    }
}

// A listing whose "items" is null must not pass for an empty one: the calendar
// list's apply would hide every calendar and an event pass would miss changes.
void tst_CalendarWireMessages::listingItems()
{
    QFETCH(QString, listing);
    QFETCH(QByteArray, body);
    QFETCH(int, itemCount);
    // Kept as a lambda so that decoding happens inside the macro that expects the exception; a
    // count worked out beforehand would throw outside it. The inner generic lambda serves the
    // three page types, which need only share an optional `items`. A listing name other than the
    // first two is read as a series page.
    const auto decodedCount = [&]() -> int {
        const auto count = [](const auto &page) {
            return page.items ? int(page.items->size()) : -1;
        };
        if (listing == u"calendars"_s)
            return count(CalendarListPage::decode(body));
        if (listing == u"events"_s)
            return count(CalendarEventsPage::decode(body));
        return count(CalendarSeriesExceptionsPage::decode(body));
    };
    // The value -2 is a mark in the table and is not returned by `decodedCount`; it only selects
    // the branch that demands an exception.
    if (itemCount == -2)
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodedCount());
    else
        QCOMPARE(decodedCount(), itemCount);
}

void tst_CalendarWireMessages::eventRoundTrip()
{
    // Fills the optional members with values that are easily lost, such as an empty description,
    // an empty attendee list, a false flag and escaped quotes in the etag, so that a member
    // dropped on writing shows up in the final comparison.
    const QByteArray text = R"({
        "id": "e1", "summary": "会議", "status": "confirmed", "updated": "2024-05-01T00:00:00Z",
        "start": {"dateTime": "2024-05-01T09:00:00+09:00", "timeZone": "Asia/Tokyo"},
        "end": {"dateTime": "2024-05-01T10:00:00+09:00", "timeZone": "Asia/Tokyo"},
        "colorId": "5", "description": "", "location": "東京",
        "reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10}]},
        "visibility": "private", "transparency": "transparent", "iCalUID": "e1@google.com",
        "etag": "\"1\"", "eventType": "default",
        "organizer": {"email": "a@example.com", "self": true},
        "attendees": [], "attendeesOmitted": false,
        "recurrence": ["RRULE:FREQ=DAILY"], "recurringEventId": "s", "locked": true,
        "originalStartTime": {"date": "2024-05-01"}, "htmlLink": "https://example.com/e",
        "conferenceData": {"entryPoints": [{"entryPointType": "video", "uri": "https://meet.google.com/x"}],
                           "conferenceSolution": {"name": "Meet"}},
        "hangoutLink": "https://meet.google.com/x",
        "attachments": [{"title": "資料", "fileUrl": "https://example.com/f", "mimeType": "text/plain"}],
        "extendedProperties": {"private": {"dorvikSeriesCreateID": "ca1"}, "shared": {"x": "y"}}
    })";
    const RemoteCalendarEvent event = RemoteCalendarEvent::decode(text);
    QCOMPARE(event.organizer->isSelf, true);
    // A list that was sent empty must stay apart from one that was not sent.
    QVERIFY(event.attendees && event.attendees->isEmpty());
    QCOMPARE(event.privateValue(u"dorvikSeriesCreateID"_s), u"ca1"_s);
    const QJsonObject written = event.toJson();
    QCOMPARE(written.value(u"organizer"_s).toObject().value(u"self"_s).toBool(), true);
    // The shared map is not written back. The comparison below still holds without it, so equality
    // of events says nothing about shared values.
    QVERIFY(!written.value(u"extendedProperties"_s).toObject().contains(u"shared"_s));
    QCOMPARE(RemoteCalendarEvent::fromJson(written), event);

    RemoteCalendarEvent bare;
    bare.id = u"gone"_s;
    bare.status = RemoteCalendarEvent::cancelledStatus;
    // With only id and status set, the times are written as empty objects and the unset members
    // are left out. QJsonObject keeps its keys sorted, which is why `end` comes first and the text
    // can be compared literally.
    QCOMPARE(toJsonText(bare.toJson()),
             u"{\"end\":{},\"id\":\"gone\",\"start\":{},\"status\":\"cancelled\"}"_s);
    QCOMPARE(RemoteCalendarEvent::fromJson(bare.toJson()), bare);
}

void tst_CalendarWireMessages::colorsAreOnePage()
{
    const CalendarColorsResponse colors = CalendarColorsResponse::decode(
        R"({"event":{"1":{"background":"#a4bdfc"},"2":{"foreground":"#000"}},"nextPageToken":"n"})");
    // The answer carries a token on purpose: it must be dropped, so that the colours count as a
    // single page.
    QVERIFY(!colors.nextPageToken);
    QCOMPARE(colors.event->value(u"1"_s), u"#a4bdfc"_s);
    // Entry 2 has a foreground but no background. Only the background is kept, so there is no
    // value for it, and the page still decodes. An answer without `event` is accepted as well.
    QVERIFY(!colors.event->value(u"2"_s));
    QVERIFY(!CalendarColorsResponse::decode("{}").event);
}

void tst_CalendarWireMessages::seriesMessages()
{
    // The item includes a `summary`, which this smaller message has no use for and must pass over
    // without failing.
    const CalendarSeriesExceptionsPage page = CalendarSeriesExceptionsPage::decode(
        R"({"items":[{"id":"s_1","recurringEventId":"s","etag":"\"2\"","locked":true,)"
        R"("attendees":[{"email":"b@example.com","self":false}],"summary":"ignored"}],)"
        R"("nextPageToken":"p2"})");
    QCOMPARE(page.items->size(), 1);
    const CalendarSeriesException &exception = page.items->first();
    QCOMPARE(exception.recurringEventId, u"s"_s);
    QCOMPARE(exception.locked, true);
    QCOMPARE(exception.attendees->first().isSelf, false);
    QCOMPARE(page.nextPageToken, u"p2"_s);
    // An item with nothing but an etag fails its page, as an empty object fails the status message
    // below.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                             CalendarSeriesExceptionsPage::decode(R"({"items":[{"etag":"x"}]})"));

    const CalendarDeletedSeriesStatus status =
        CalendarDeletedSeriesStatus::decode(R"({"id":"s","status":"cancelled"})");
    QCOMPARE(status.status, u"cancelled"_s);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, CalendarDeletedSeriesStatus::decode("{}"));
}

void tst_CalendarWireMessages::errorBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("Google's error object")
        << QByteArray(R"({"error":{"code":412,"message":"Precondition Failed"}})")
        << u"Precondition Failed"_s;
    // A message that is not text cannot be shown, so the whole body is shown as it came.
    QTest::newRow("error without a text message")
        << QByteArray(R"({"error":{"message":5}})") << u"{\"error\":{\"message\":5}}"_s;
    QTest::newRow("plain UTF-8 text") << QByteArray("サーバーエラー") << u"サーバーエラー"_s;
    // These bytes do not form valid UTF-8, so a fixed sentence takes the place of the body. An
    // empty body, in the next row, gives an empty message and not this sentence.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xfd") << u"詳細を取得できませんでした。"_s;
    QTest::newRow("empty body") << QByteArray() << QString();
}

void tst_CalendarWireMessages::errorBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // The status is passed beside the body, so `httpStatus()` must be 412 even for the bodies that
    // hold no code.
    const CalendarSyncError error = CalendarSyncEngine::httpErrorMessage(412, body);
    QCOMPARE(error.errorCase(), CalendarSyncError::Case::api);
    QCOMPARE(error.message(), message);
    // Google's own words are the detail behind the status line.
    QCOMPARE(error.description(), withDetail(u"Google Calendar API エラー (HTTP 412)"_s, message));
    QCOMPARE(error.httpStatus(), 412);
}

void tst_CalendarWireMessages::responseLabels_data()
{
    // Optional, so that a missing status has a row of its own. It shares the "unknown" label with
    // a status in the wrong case, and not the label of `needsAction`.
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("accepted") << std::optional<QString>(u"accepted"_s) << u"参加"_s;
    QTest::newRow("declined") << std::optional<QString>(u"declined"_s) << u"不参加"_s;
    QTest::newRow("tentative") << std::optional<QString>(u"tentative"_s) << u"未定"_s;
    QTest::newRow("needsAction") << std::optional<QString>(u"needsAction"_s) << u"未回答"_s;
    QTest::newRow("capitalised") << std::optional<QString>(u"Accepted"_s) << u"回答不明"_s;
    QTest::newRow("absent") << std::optional<QString>() << u"回答不明"_s;
}

void tst_CalendarWireMessages::responseLabels()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(QString, label);
    RemoteEventAttendee attendee;
    attendee.responseStatus = status;
    QCOMPARE(attendee.responseLabel(), label);
}

void tst_CalendarWireMessages::joinAddress_data()
{
    QTest::addColumn<QByteArray>("collaboration");
    QTest::addColumn<QString>("joinURL"); // empty: none
    QTest::addColumn<bool>("hasDetails");

    QTest::newRow("nothing") << QByteArray("{}") << QString() << false;
    // The flag counts as a detail only when it is true; false, like an empty attachment list
    // below, leaves nothing to show.
    QTest::newRow("attendees omitted false")
        << QByteArray(R"({"attendeesOmitted":false})") << QString() << false;
    QTest::newRow("attendees omitted true")
        << QByteArray(R"({"attendeesOmitted":true})") << QString() << true;
    QTest::newRow("empty attachments") << QByteArray(R"({"attachments":[]})") << QString() << false;
    // The first entry fails on its http scheme and the second on the capital in "Video", as types
    // are compared by exact case. The third passes both tests and becomes the address.
    QTest::newRow("http video skipped for the next safe one")
        << QByteArray(R"({"conferenceData":{"entryPoints":[)"
                      R"({"entryPointType":"video","uri":"http://a.example/x"},)"
                      R"({"entryPointType":"Video","uri":"https://b.example/x"},)"
                      R"({"entryPointType":"video","uri":"https://c.example/x"}]}})")
        << u"https://c.example/x"_s << true;
    // QUrl turns the host into lower case, so a link written with "MEET" is still recognised and
    // comes out in the normal form.
    QTest::newRow("hangout on the meeting host")
        << QByteArray(R"({"hangoutLink":"https://MEET.google.com/abc"})")
        << u"https://meet.google.com/abc"_s << true;
    // A link that yields no join address does not count as a detail either, so `hasDetails` is
    // false although the member was sent. The row below does the same for a user name in the
    // address, even on the meeting host.
    QTest::newRow("hangout elsewhere")
        << QByteArray(R"({"hangoutLink":"https://evil.example/"})") << QString() << false;
    QTest::newRow("user information refused")
        << QByteArray(R"({"hangoutLink":"https://user:pw@meet.google.com/abc"})") << QString()
        << false;
}

void tst_CalendarWireMessages::joinAddress()
{
    QFETCH(QByteArray, collaboration);
    QFETCH(QString, joinURL);
    QFETCH(bool, hasDetails);
    const EventCollaboration value =
        EventCollaboration::fromJson(JsonReader::parse(collaboration).object());
    const std::optional<QUrl> url = value.joinURL();
    // No address is turned into an empty string, the table's mark for none, so one comparison
    // covers both cases.
    QCOMPARE(url ? url->toString() : QString(), joinURL);
    QCOMPARE(value.hasDetails(), hasDetails);
    // Runs for every row, so values whose link is refused must survive writing and reading too.
    QCOMPARE(EventCollaboration::fromJson(value.toJson()), value);
}

// Starts a QCoreApplication, which is enough here as nothing is drawn. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_CalendarWireMessages)
#include "tst_CalendarWireMessages.moc"
