/*
 * Sends requests through the real HTTP transport to a fake Google server and checks both ends: the
 * outcome the caller gets and the state the account is left in. init() seeds a task list, a task,
 * an event and a shared calendar; write() turns a route name into a ready request on those
 * records, and send() blocks until the transport reports an outcome. state() lists the records by
 * id and etag, so comparing it before and after a request counts what that request changed.
 */
#include "HttpOutcome.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "platform/HttpTransport.h"
#include "platform/UrlBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Kind = HttpTransportError::Case;

namespace {

// Serves both as the account name and as the id of the calendar that holds the seeded event.
const QString alice = u"alice@example.com"_s;
// The calendar that the event move in write() names as its destination.
const QString team = u"team@group.calendar.google.com"_s;

// Ids are encoded before they are joined into a path, so a reserved character in one cannot be
// read as part of the path's structure.
QString segment(const QString &id)
{
    return UrlBuilder::percentEncodedPathComponent(id);
}

} // namespace

// The transport the clients use against the peer they are tested with: the
// promise that a write reaches Google at most once, seen from both ends.
class tst_FakeGoogleTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void applyThenDropLeavesOneCopyAndAnUnknownOutcome_data();
    void applyThenDropLeavesOneCopyAndAnUnknownOutcome();
    void timedOutWriteMayStillLand();
    void errorAnswersComeBackWithTheirBodies_data();
    void errorAnswersComeBackWithTheirBodies();
    void redirectsAreNotFollowed();
    void readsShareAConnection();

private:
    // One request on the seeded records, with the route name under which the server counts it and
    // injects faults.
    struct Write
    {
        // Left empty in the table inside write() and filled in after the lookup, so it always
        // equals the name that was asked for.
        QString route;
        QByteArray method;
        QString path;
        UrlBuilder::QueryItems query;
        // Unset means that no body is sent at all, which differs from an empty object, sent as
        // "{}".
        std::optional<QJsonObject> body;
    };

    // Uses the ids stored by init(), so it must be called after it, and before a test alters what
    // those ids refer to.
    Write write(const QString &name);
    HttpOutcome send(const QByteArray &method, const QString &path,
                     const UrlBuilder::QueryItems &query = {},
                     const std::optional<QJsonObject> &body = {}, HttpHeaders headers = {});
    // A fingerprint of everything the account holds, to count what a write changed.
    QStringList state() const;

    // Declared before the transport, so that the transport is destroyed first.
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<HttpTransport> m_transport;
    QString m_token;
    // The next three are ids handed out by the server, known only once init() has inserted the
    // records.
    QString m_list;
    QString m_task;
    QString m_event;
};

void tst_FakeGoogleTransport::init()
{
    m_fake = std::make_unique<FakeGoogle>();
    m_fake->addAccount(alice);
    // The event move needs a second calendar that alice may write to, hence the writer role.
    FakeCalendar shared;
    shared.id = team;
    shared.summary = u"チーム"_s;
    shared.accessRole = u"writer"_s;
    m_fake->calendar(alice).addCalendar(shared);
    m_token = m_fake->issueAccessToken(alice);
    m_transport = std::make_unique<HttpTransport>();

    FakeTaskStore &tasks = m_fake->tasks(alice);
    m_list = tasks.insertList(u"週/次 +予定"_s).id;
    // The task is seeded as completed so that the "clear" route has something to act on.
    m_task = tasks.seedTask(m_list, {{u"title"_s, u"牛乳"_s}, {u"status"_s, u"completed"_s}}).id;
    // The insert returns the event as JSON, of which only the id is kept.
    m_event =
        m_fake->calendar(alice)
            .insertEvent(
                alice, {{u"summary"_s, u"会議"_s},
                        {u"start"_s, QJsonObject{{u"dateTime"_s, u"2024-05-01T10:00:00+09:00"_s}}},
                        {u"end"_s, QJsonObject{{u"dateTime"_s, u"2024-05-01T11:00:00+09:00"_s}}}})
            .value(u"id"_s)
            .toString();
}

void tst_FakeGoogleTransport::cleanup()
{
    // The transport goes first, while the server at the other end of its connections still exists.
    m_transport.reset();
    m_fake.reset();
}

tst_FakeGoogleTransport::Write tst_FakeGoogleTransport::write(const QString &name)
{
    const QString list = u"/tasks/v1/lists/"_s + segment(m_list);
    const QString task = list + u"/tasks/"_s + segment(m_task);
    const QString event =
        u"/calendar/v3/calendars/"_s + segment(alice) + u"/events/"_s + segment(m_event);
    // The insert brings its own event id instead of leaving the choice to the server. The end date
    // is exclusive, so 2 May to 3 May is a single all-day event.
    const QJsonObject newEvent{{u"id"_s, u"ca00112233445566778899aabbccddeeff"_s},
                               {u"start"_s, QJsonObject{{u"date"_s, u"2024-05-02"_s}}},
                               {u"end"_s, QJsonObject{{u"date"_s, u"2024-05-03"_s}}}};
    // Each entry lists route, method, path, query and body in that order; the leading {} is the
    // route. The table is rebuilt on each call because the paths contain ids that differ from test
    // to test.
    const QMap<QString, Write> writes{
        {u"tasks.tasklists.insert"_s,
         {{}, "POST", u"/tasks/v1/users/@me/lists"_s, {}, QJsonObject{{u"title"_s, u"新"_s}}}},
        {u"tasks.tasklists.patch"_s,
         {{},
          "PATCH",
          u"/tasks/v1/users/@me/lists/"_s + segment(m_list),
          {},
          QJsonObject{{u"title"_s, u"改"_s}}}},
        {u"tasks.tasklists.delete"_s,
         {{}, "DELETE", u"/tasks/v1/users/@me/lists/"_s + segment(m_list), {}, {}}},
        {u"tasks.tasks.insert"_s,
         {{}, "POST", list + u"/tasks"_s, {}, QJsonObject{{u"title"_s, u"卵"_s}}}},
        {u"tasks.tasks.patch"_s,
         {{}, "PATCH", task, {}, QJsonObject{{u"due"_s, QJsonValue::Null}}}},
        {u"tasks.tasks.move"_s, {{}, "POST", task + u"/move"_s, {}, {}}},
        {u"tasks.tasks.delete"_s, {{}, "DELETE", task, {}, {}}},
        {u"tasks.tasks.clear"_s, {{}, "POST", list + u"/clear"_s, {}, {}}},
        {u"calendar.events.insert"_s,
         {{}, "POST", u"/calendar/v3/calendars/"_s + segment(alice) + u"/events"_s, {}, newEvent}},
        {u"calendar.events.patch"_s,
         {{}, "PATCH", event, {}, QJsonObject{{u"summary"_s, u"延期"_s}}}},
        {u"calendar.events.delete"_s, {{}, "DELETE", event, {}, {}}},
        {u"calendar.events.move"_s,
         {{},
          "POST",
          event + u"/move"_s,
          {{u"destination"_s, team}, {u"sendUpdates"_s, u"none"_s}},
          {}}},
    };
    // A name missing from the table yields a Write with empty method and path, so a new data row
    // needs an entry here too.
    Write chosen = writes.value(name);
    chosen.route = name;
    return chosen;
}

HttpOutcome tst_FakeGoogleTransport::send(const QByteArray &method, const QString &path,
                                          const UrlBuilder::QueryItems &query,
                                          const std::optional<QJsonObject> &body,
                                          HttpHeaders headers)
{
    // The root comes from the running server's own address, so requests reach the fake instead of
    // Google.
    const auto url = UrlBuilder::url(*ApiRoot::loopback(m_fake->baseUrl()), path, query);
    // Added after the caller's headers, so a test passes only what is special to it, such as
    // If-Match.
    headers.emplaceBack("Authorization", "Bearer " + m_token.toLatin1());
    // Stays unset when there is no JSON body, so the transport can tell "no body" from an empty
    // one.
    std::optional<QByteArray> bytes;
    if (body)
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    // The transport call is a coroutine; waitFor() runs an event loop until it finishes, so the
    // tests can be written as straight steps. The captured outcome carries a response or an error,
    // so a failure can be inspected like a result.
    return QCoro::waitFor(
        captureHttpOutcome(m_transport->send(HttpRequest{method, *url, headers, bytes})));
}

// Each record becomes one line ending in its etag. A changed record therefore shows up as one new
// line and one vanished line, an added one as a new line only, and a removed one as a vanished
// line only.
QStringList tst_FakeGoogleTransport::state() const
{
    QStringList lines;
    for (const FakeTaskList &list : m_fake->tasks(alice).taskLists()) {
        lines.append(list.id + u' ' + list.etag);
        for (const FakeTask &task : m_fake->tasks(alice).tasks(list.id))
            lines.append(task.id + u' ' + task.etag);
    }
    // The calendar id is part of the line, so an event with the same id in two calendars counts as
    // two records.
    for (const FakeCalendar *calendar : m_fake->calendar(alice).calendars()) {
        for (const FakeEvent &event : calendar->events)
            lines.append(calendar->id + u' ' + event.id + u' ' + event.etag);
    }
    return lines;
}

void tst_FakeGoogleTransport::applyThenDropLeavesOneCopyAndAnUnknownOutcome_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("recordsWritten"); // records with a new etag after one application
    // Counts old lines that are no longer there, whether the record was removed or just got a new
    // etag.
    QTest::addColumn<int>("recordsGone");

    QTest::newRow("POST task list") << u"tasks.tasklists.insert"_s << 1 << 0;
    QTest::newRow("PATCH task list") << u"tasks.tasklists.patch"_s << 1 << 1;
    // Two lines vanish, the list and the one task in it, and nothing new appears.
    QTest::newRow("DELETE task list") << u"tasks.tasklists.delete"_s << 0 << 2;
    QTest::newRow("POST task") << u"tasks.tasks.insert"_s << 1 << 0;
    // The request sets "due" to null on a task that has no due date; it still counts as a write
    // and changes the etag.
    QTest::newRow("PATCH task") << u"tasks.tasks.patch"_s << 1 << 1;
    QTest::newRow("POST task move") << u"tasks.tasks.move"_s << 1 << 1;
    // A deleted task stays listed with a new etag instead of disappearing, which gives 1 and 1
    // where the deleted list gives 0 and 2.
    QTest::newRow("DELETE task") << u"tasks.tasks.delete"_s << 1 << 1;
    QTest::newRow("POST clear") << u"tasks.tasks.clear"_s << 1 << 1;
    QTest::newRow("POST event") << u"calendar.events.insert"_s << 1 << 0;
    QTest::newRow("PATCH event") << u"calendar.events.patch"_s << 1 << 1;
    QTest::newRow("DELETE event") << u"calendar.events.delete"_s << 1 << 1;
    // Two new lines and one vanished: the event's old line is replaced in its own calendar, and
    // another line appears for the destination.
    QTest::newRow("POST event move") << u"calendar.events.move"_s << 2 << 1;
}

void tst_FakeGoogleTransport::applyThenDropLeavesOneCopyAndAnUnknownOutcome()
{
    QFETCH(QString, route);
    QFETCH(int, recordsWritten);
    QFETCH(int, recordsGone);
    const Write request = write(route);
    // Taken before the request is sent, as this is the baseline for both counts below.
    const QStringList before = state();

    m_fake->injectFault(route, FakeFault::applyThenDrop());
    const HttpOutcome dropped = send(request.method, request.path, request.query, request.body);
    QVERIFY(dropped.error);
    // The connection closed without an answer, so the caller cannot know whether the write
    // happened; the error must say so instead of reporting a plain failure.
    QCOMPARE(dropped.error->errorCase(), Kind::outcomeUnknown);
    // The transport did not send it again, and Google applied it once.
    QCOMPARE(m_fake->requestCount(route), 1);
    // As sets, the two listings can be subtracted in either direction, and the order of the
    // records does not matter.
    const QSet<QString> old(before.begin(), before.end());
    const QStringList after = state();
    const QSet<QString> now(after.begin(), after.end());
    // subtract() changes the set it is called on, so both lines work on copies; otherwise the
    // second count would start from an altered set.
    QCOMPARE(QSet<QString>(now).subtract(old).size(), recordsWritten);
    QCOMPARE(QSet<QString>(old).subtract(now).size(), recordsGone);
}

void tst_FakeGoogleTransport::timedOutWriteMayStillLand()
{
    // The client gives up after 100 ms while the server holds back for 400 ms, so the timeout
    // always comes first.
    m_transport->setTransferTimeout(100ms);
    m_fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::delayed(400ms));
    const Write request = write(u"tasks.tasks.insert"_s);
    const HttpOutcome outcome = send(request.method, request.path, request.query, request.body);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->errorCase(), Kind::timedOut);
    // The slow server still finishes the write the client gave up on.
    QTRY_COMPARE(m_fake->tasks(alice).tasks(m_list).size(), 2);
    // A retry by the transport would have been recorded as a second request.
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.insert"_s), 1);
}

void tst_FakeGoogleTransport::errorAnswersComeBackWithTheirBodies_data()
{
    // The column holds a name instead of a fault object because only two cases are injected. The
    // other two are genuine refusals, provoked by changing the request.
    QTest::addColumn<QString>(
        "fault"); // "google 503", "text 502", "stale If-Match", "unknown event"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("google error body") << u"google 503"_s << 503 << u"Backend Error"_s;
    QTest::newRow("plain text body") << u"text 502"_s << 502 << u"upstream"_s;
    // The etag sent is not the event's current one, so the server itself refuses the patch.
    QTest::newRow("stale If-Match") << u"stale If-Match"_s << 412 << u"Precondition Failed"_s;
    QTest::newRow("unknown event") << u"unknown event"_s << 404 << u"Not Found"_s;
}

void tst_FakeGoogleTransport::errorAnswersComeBackWithTheirBodies()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, message);

    // All four rows start from the same valid patch, and one branch below spoils it or its answer.
    Write request = write(u"calendar.events.patch"_s);
    HttpHeaders headers;
    if (fault == "google 503"_L1)
        m_fake->injectFault(request.route,
                            FakeFault::googleError(503, u"backendError"_s, u"Backend Error"_s));
    if (fault == "text 502"_L1)
        m_fake->injectFault(request.route, FakeFault::textBody(502, "upstream"));
    if (fault == "stale If-Match"_L1)
        headers.emplaceBack("If-Match", "\"0\"");
    // Only the event part of the path is swapped; the calendar stays valid, so the 404 is about
    // the event.
    if (fault == "unknown event"_L1)
        request.path.replace(segment(m_event), u"nosuchevent"_s);

    const HttpOutcome outcome =
        send(request.method, request.path, request.query, request.body, headers);
    // An error status is still an answer, so it must arrive as a response with its body and not be
    // lost in an error.
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->status, status);
    // A body that is not JSON parses to an empty object. For "upstream" the error object is
    // therefore empty, and the raw text is compared instead of error.message.
    const QJsonObject error =
        QJsonDocument::fromJson(outcome.response->body).object().value(u"error"_s).toObject();
    const QString text = error.isEmpty() ? QString::fromUtf8(outcome.response->body)
                                         : error.value(u"message"_s).toString();
    QCOMPARE(text, message);
}

void tst_FakeGoogleTransport::redirectsAreNotFollowed()
{
    m_fake->oauth().registerClient(u"client.apps.googleusercontent.com"_s, u"secret"_s);
    // The redirect address points back at a route of this same server, so a transport that
    // followed it would leave a countable request there.
    const HttpOutcome outcome =
        send("GET", u"/o/oauth2/v2/auth"_s,
             {{u"client_id"_s, u"client.apps.googleusercontent.com"_s},
              {u"redirect_uri"_s, m_fake->baseUrl().toString() + u"/tasks/v1/users/@me/lists"_s},
              {u"response_type"_s, u"code"_s},
              {u"scope"_s, u"openid email"_s}});
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->status, 302);
    // The code must be readable from the header, since the caller has to handle the redirect
    // itself.
    QVERIFY(outcome.response->header("Location").contains("code="));
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 0);
}

void tst_FakeGoogleTransport::readsShareAConnection()
{
    // The transport keeps read connections alive; the peer must serve one
    // request after another on the same connection.
    const QString path = u"/tasks/v1/lists/"_s + segment(m_list) + u"/tasks"_s;
    for (int i = 0; i < 5; ++i) {
        // The reads run strictly one after another, because send() returns only when the outcome
        // is in.
        const HttpOutcome outcome = send("GET", path, {{u"showCompleted"_s, u"true"_s}});
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->status, 200);
        // Each answer has to offer to keep the connection open; a "close" would force the next
        // read onto a new one.
        QCOMPARE(outcome.response->header("Connection"), QByteArray("keep-alive"));
    }
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.list"_s), 5);
}

QTEST_GUILESS_MAIN(tst_FakeGoogleTransport)
#include "tst_FakeGoogleTransport.moc"
