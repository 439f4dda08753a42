/*
 * Runs raw HTTP requests against a fake Google server and checks what it records, how injected
 * faults change its answers, and whether a request took effect. Each test starts with a new server
 * holding one account and one registered client, plus a wire client that already carries a bearer
 * token. A fault is queued under a route name before the request that should meet it. The token
 * route is used where a state change must be visible, because an authorization code can be spent
 * only once; the userinfo route is used for plain reads.
 */
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeWireClient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// init() registers this id, and both freshCode() and exchangeBody() send it, so the whole flow
// agrees through one constant.
const QString clientId = u"client.apps.googleusercontent.com"_s;
const QString redirectUri = u"http://127.0.0.1:40000/"_s;
// A read that answers 200 while the token from init() is accepted and changes nothing the tests
// look at, so it can be repeated and a different status points to an injected fault.
const QByteArray userinfo = "/oauth2/v3/userinfo";

} // namespace

// The server core, seen through the OAuth routes: recording, faults by route
// and by hit, held requests. The same machinery serves the Tasks and Calendar
// routes.
class tst_FakeGoogleFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordsRequestsAsSent();
    void unknownPathsAreRecordedAndAnswered404();
    void statusFaults_data();
    void statusFaults();
    void faultsHitOnlyTheirRouteAndRange_data();
    void faultsHitOnlyTheirRouteAndRange();
    void dropBeforeApplyLeavesStateUntouched();
    void applyThenDropChangesStateWithoutAnswer();
    void malformedJsonAnswerStillApplies();
    void heldRequestsWaitForTheTest();
    void delayedAnswerComesLater();
    void appliedSignalComesBeforeTheAnswer_data();
    void appliedSignalComesBeforeTheAnswer();

private:
    // Starts a code exchange for a fresh code; the code is consumed once the exchange is applied.
    QString freshCode();
    // Repeats the redirect_uri and client_id that freshCode() used, since the exchange has to
    // match the authorization. The same code gives the same body, which lets a test replay an
    // exchange exactly.
    QByteArray exchangeBody(const QString &code) const;

    // Declared before the client, so the client would be destroyed first even without cleanup().
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FakeWireClient> m_client;
};

void tst_FakeGoogleFaults::init()
{
    // The order matters: the account must exist before a token is issued for it, and the client
    // needs the port of the running server.
    m_fake = std::make_unique<FakeGoogle>();
    m_fake->addAccount(u"alice@example.com"_s);
    m_fake->oauth().registerClient(clientId, u"secret"_s);
    m_client = std::make_unique<FakeWireClient>(m_fake->port());
    m_client->setBearer(m_fake->issueAccessToken(u"alice@example.com"_s));
}

void tst_FakeGoogleFaults::cleanup()
{
    // The client goes first, while the server it talks to still exists.
    m_client.reset();
    m_fake.reset();
}

QString tst_FakeGoogleFaults::freshCode()
{
    // Both values are percent-encoded because the redirect address holds ":" and "/".
    const QByteArray target = "/o/oauth2/v2/auth?client_id=" + QUrl::toPercentEncoding(clientId) +
                              "&redirect_uri=" + QUrl::toPercentEncoding(redirectUri) +
                              "&response_type=code&scope=openid";
    // The redirect itself is the result: its Location header is read and the address in it is not
    // visited, so nothing has to listen there.
    const auto reply = m_client->get(target);
    const QByteArray location = reply.header("Location");
    // Cuts from after "code=" to the next "&", then decodes. A header ending in
    // "?code=4%2Fab&scope=openid" gives "4%2Fab" and then "4/ab". Decoding is needed because
    // exchangeBody() encodes the code again; otherwise "%2F" would be sent as "%252F".
    return QUrl::fromPercentEncoding(
        location.mid(location.indexOf("code=") + 5).split('&').first());
}

QByteArray tst_FakeGoogleFaults::exchangeBody(const QString &code) const
{
    return "grant_type=authorization_code&code=" + QUrl::toPercentEncoding(code) +
           "&redirect_uri=" + QUrl::toPercentEncoding(redirectUri) +
           "&client_id=" + QUrl::toPercentEncoding(clientId) + "&client_secret=secret";
}

void tst_FakeGoogleFaults::recordsRequestsAsSent()
{
    // The key b appears twice and encoded and plain characters are mixed, so sorting, merging or
    // re-encoding the query would break the raw comparison below.
    m_client->send("GET", userinfo + "?b=x%2By&a=1+2&b=%2F", {}, {{"X-Extra", "yes"}});
    // The answer is ignored here: the grant type is not a real one, and the point is that the
    // request is recorded whatever comes of it.
    m_client->send("POST", "/token", "grant_type=none",
                   {{"Content-Type", "application/x-www-form-urlencoded"}});

    QCOMPARE(m_fake->requests().size(), 2);
    const FakeRecordedRequest &get = m_fake->requests().first();
    QCOMPARE(get.route, u"oauth.userinfo"_s);
    QCOMPARE(get.method(), QByteArray("GET"));
    QCOMPARE(get.rawPath(), userinfo);
    QCOMPARE(get.rawQuery(), QByteArray("b=x%2By&a=1+2&b=%2F"));
    // Decoded in order; an unencoded "+" is a space, "%2B" a plus.
    QCOMPARE(get.query(),
             (FakeQueryList{{u"b"_s, u"x+y"_s}, {u"a"_s, u"1 2"_s}, {u"b"_s, u"/"_s}}));
    // Sent as "X-Extra" and looked up in lower case, so the lookup must ignore case.
    QCOMPARE(get.header("x-extra"), QByteArray("yes"));
    // This header was not in the list passed to send(); the client adds it from the setBearer()
    // call in init().
    QVERIFY(get.header("Authorization").startsWith("Bearer ya29."));

    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 1);
    QCOMPARE(m_fake->requests(u"oauth.token"_s).first().body(), QByteArray("grant_type=none"));
}

void tst_FakeGoogleFaults::unknownPathsAreRecordedAndAnswered404()
{
    const auto reply = m_client->get("/tasks/v2/nothing");
    QCOMPARE(reply.status, 404);
    // The JSON body repeats the HTTP status in error.code, so a client that reads only the body
    // still sees 404.
    QCOMPARE(reply.json().value(u"error"_s).toObject().value(u"code"_s).toInt(), 404);
    // Requests that match no route are counted together under the name "unknown".
    QCOMPARE(m_fake->requestCount(u"unknown"_s), 1);
}

void tst_FakeGoogleFaults::statusFaults_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    const FakeFault google = FakeFault::googleError(503, u"backendError"_s, u"Backend Error"_s);
    // The expected body is taken from the fault itself, so the row checks that the server passes
    // it on byte for byte.
    QTest::newRow("google error body")
        << google << 503 << QByteArray("application/json; charset=UTF-8") << google.body;
    QTest::newRow("plain text") << FakeFault::textBody(502, "upstream down") << 502
                                << QByteArray("text/plain; charset=UTF-8")
                                << QByteArray("upstream down");
    // With no body there must be no Content-Type either; a missing header compares equal to an
    // empty byte array.
    QTest::newRow("empty body") << FakeFault::textBody(500, {}) << 500 << QByteArray()
                                << QByteArray();
    QTest::newRow("oauth error") << FakeFault::jsonBody(400, {{u"error"_s, u"invalid_grant"_s}})
                                 << 400 << QByteArray("application/json; charset=UTF-8")
                                 << QByteArray(R"({"error":"invalid_grant"})");
}

void tst_FakeGoogleFaults::statusFaults()
{
    QFETCH(FakeFault, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    // No range is given, so the fault covers only the first hit; the last line of this test
    // depends on that.
    m_fake->injectFault(u"oauth.userinfo"_s, fault);
    const auto reply = m_client->get(userinfo);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Type"), contentType);
    QCOMPARE(reply.body, body);
    // Only the 503 row has Google's nested error object. In the "oauth error" row, "error" is a
    // plain string, and the other bodies are not JSON.
    if (status == 503) {
        const QJsonObject error = reply.json().value(u"error"_s).toObject();
        QCOMPARE(error.value(u"code"_s).toInt(), 503);
        QCOMPARE(error.value(u"message"_s).toString(), u"Backend Error"_s);
    }
    // The fault is used up, so the same request is served normally again.
    QCOMPARE(m_client->get(userinfo).status, 200);
}

// Hits are counted from 1, and a hitCount of 0 means the fault never runs out. First hit 2 with
// count 2 covers hits 2 and 3, so four reads give 200, 500, 500, 200.
void tst_FakeGoogleFaults::faultsHitOnlyTheirRouteAndRange_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("firstHit");
    QTest::addColumn<int>("hitCount");
    QTest::addColumn<QList<int>>("statuses");

    QTest::newRow("first hit") << u"oauth.userinfo"_s << 1 << 1 << QList<int>{500, 200, 200, 200};
    QTest::newRow("second and third hit")
        << u"oauth.userinfo"_s << 2 << 2 << QList<int>{200, 500, 500, 200};
    QTest::newRow("every hit from the third")
        << u"oauth.userinfo"_s << 3 << 0 << QList<int>{200, 200, 500, 500};
    // The fault for "*" meets the fourth request by total count; here all four go to the same
    // route.
    QTest::newRow("any route") << u"*"_s << 4 << 1 << QList<int>{200, 200, 200, 500};
    // An endless fault on the token route must leave reads of userinfo alone.
    QTest::newRow("other route") << u"oauth.token"_s << 1 << 0 << QList<int>{200, 200, 200, 200};
}

void tst_FakeGoogleFaults::faultsHitOnlyTheirRouteAndRange()
{
    QFETCH(QString, route);
    QFETCH(int, firstHit);
    QFETCH(int, hitCount);
    QFETCH(QList<int>, statuses);

    // The fault is queued once, and one read is then sent for each expected status, so the list
    // length sets the number of hits.
    m_fake->injectFault(route, FakeFault::textBody(500, {}), firstHit, hitCount);
    QList<int> seen;
    for (qsizetype i = 0; i < statuses.size(); ++i)
        seen.append(m_client->get(userinfo).status);
    QCOMPARE(seen, statuses);
}

// The first exchange is cut off before it takes effect, so the code is still unspent and an
// identical second exchange gets 200. The fault covers one hit, which leaves the second request
// undisturbed.
void tst_FakeGoogleFaults::dropBeforeApplyLeavesStateUntouched()
{
    const QString code = freshCode();
    m_fake->injectFault(u"oauth.token"_s, FakeFault::dropBeforeApply());
    QVERIFY(!m_client->send("POST", "/token", exchangeBody(code)).answered);
    QCOMPARE(m_client->send("POST", "/token", exchangeBody(code)).status, 200);
}

// The counterpart of the drop before applying: the client sees the same silence, but the replay
// now fails. Only the replay can tell the two cases apart.
void tst_FakeGoogleFaults::applyThenDropChangesStateWithoutAnswer()
{
    const QString code = freshCode();
    m_fake->injectFault(u"oauth.token"_s, FakeFault::applyThenDrop());
    const auto dropped = m_client->send("POST", "/token", exchangeBody(code));
    QVERIFY(!dropped.answered);
    QVERIFY(dropped.body.isEmpty());
    // The code was spent by the exchange the client never heard of.
    const auto retry = m_client->send("POST", "/token", exchangeBody(code));
    QCOMPARE(retry.status, 400);
    QCOMPARE(retry.json().value(u"error"_s).toString(), u"invalid_grant"_s);
}

void tst_FakeGoogleFaults::malformedJsonAnswerStillApplies()
{
    const QString code = freshCode();
    // The status stays 200 and only the body is broken, so a client that checks the status alone
    // would take this for success.
    m_fake->injectFault(u"oauth.token"_s, FakeFault::malformedJson());
    const auto reply = m_client->send("POST", "/token", exchangeBody(code));
    QCOMPARE(reply.status, 200);
    QJsonParseError error;
    QJsonDocument::fromJson(reply.body, &error);
    QVERIFY(error.error != QJsonParseError::NoError);
    // The refusal shows that the first exchange had spent the code despite its unreadable answer.
    QCOMPARE(m_client->send("POST", "/token", exchangeBody(code)).status, 400);
}

void tst_FakeGoogleFaults::heldRequestsWaitForTheTest()
{
    const QString code = freshCode();
    m_fake->injectFault(u"oauth.token"_s, FakeFault::hold());
    // The spy has to exist before the request starts, or the signal could be missed.
    QSignalSpy held(m_fake.get(), &FakeGoogle::requestHeld);
    const auto exchange = m_client->start("POST", "/token", exchangeBody(code));
    QVERIFY(held.wait());
    QCOMPARE(held.first().first().toString(), u"oauth.token"_s);
    QCOMPARE(m_fake->heldCount(), 1);
    // The request has arrived and is parked, yet the client has no answer; it stays so until the
    // test releases or drops it.
    QVERIFY(!exchange->isFinished());

    m_fake->releaseHeld();
    QCOMPARE(exchange->wait().status, 200);
    QCOMPARE(m_fake->heldCount(), 0);

    m_fake->injectFault(u"oauth.userinfo"_s, FakeFault::hold());
    const auto dropped = m_client->start("GET", userinfo);
    // The same spy is reused: wait() returns on a new emission, so the one from the first half
    // does not count.
    QVERIFY(held.wait());
    m_fake->dropHeld();
    QVERIFY(!dropped->wait().answered);
}

void tst_FakeGoogleFaults::delayedAnswerComesLater()
{
    m_fake->injectFault(u"oauth.userinfo"_s, FakeFault::delayed(300ms));
    QSignalSpy received(m_fake.get(), &FakeGoogle::requestReceived);
    const auto exchange = m_client->start("GET", userinfo);
    // Waiting for arrival first makes the next check meaningful: the server has the request, but
    // its answer is due only 300 ms later.
    QVERIFY(received.wait());
    QVERIFY(!exchange->isFinished());
    QCOMPARE(exchange->wait().status, 200);
}

void tst_FakeGoogleFaults::appliedSignalComesBeforeTheAnswer_data()
{
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("answered");

    // An empty optional means that no fault is queued, which gives the baseline row.
    QTest::newRow("served") << std::optional<FakeFault>() << true << true;
    QTest::newRow("apply then drop") << std::optional(FakeFault::applyThenDrop()) << true << false;
    QTest::newRow("drop before apply")
        << std::optional(FakeFault::dropBeforeApply()) << false << false;
    // Answered but not applied: an error status replaces the work of the route, so the code stays
    // unspent.
    QTest::newRow("status fault") << std::optional(FakeFault::googleError(503)) << false << true;
}

void tst_FakeGoogleFaults::appliedSignalComesBeforeTheAnswer()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(bool, applied);
    QFETCH(bool, answered);

    const QString code = freshCode();
    if (fault)
        m_fake->injectFault(u"oauth.token"_s, *fault);
    // Declared before the lambda that captures it by reference and filled only after connect().
    // The lambda dereferences it, so start() must have returned before the signal is emitted.
    std::unique_ptr<FakeWireExchange> exchange;
    QStringList appliedRoutes;
    bool answeredBeforeApplied = false;
    // A direct connection runs the lambda inside the emit, so isFinished() is sampled at the
    // moment of applying. A queued call could run after the answer had arrived and report a false
    // failure.
    connect(
        m_fake.get(), &FakeGoogle::requestApplied, this,
        [&](const QString &route) {
            appliedRoutes.append(route);
            answeredBeforeApplied = exchange->isFinished();
        },
        Qt::DirectConnection);
    exchange = m_client->start("POST", "/token", exchangeBody(code));
    QCOMPARE(exchange->wait().answered, answered);
    // Comparing the whole list also rules out a second application of the same request.
    QCOMPARE(appliedRoutes, applied ? QStringList{u"oauth.token"_s} : QStringList());
    QVERIFY(!answeredBeforeApplied);
}

// The tests need an event loop but no GUI. The .moc include that follows is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_FakeGoogleFaults)
#include "tst_FakeGoogleFaults.moc"
