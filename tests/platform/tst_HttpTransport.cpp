/*
 * Runs HttpTransport against a real loopback server and checks how the end of a request is told to
 * its caller: as an answer with its status, or as a transport error of a given kind.
 * ScriptedServer cuts requests out of the incoming bytes, records them, and answers by the script
 * for their method and target. Server and transport share one thread, so the server can only work
 * while outcomeOf() or a QTRY macro runs the event loop. Reads and writes are often tested side by
 * side, because a lost answer leaves a write's effect unknown but not a read's.
 */
#include "HttpOutcome.h"

#include "platform/HttpTransport.h"
#include "platform/UrlBuilder.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Kind = HttpTransportError::Case;

// A loopback HTTP/1.1 server whose every answer the test scripts. It records
// each request that arrived in full, so that a test can count the copies.
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    // Each member has a default, so a test names only what differs, as in {.action = drop}.
    struct Script
    {
        // Drop: read the whole request, then close the connection without a word.
        // CutShort: send the status, the headers and half the body, then close.
        enum Action { answer, drop, cutShort } action = answer;
        int status = 200;
        HttpHeaders headers = {};
        QByteArray body = {};
        // Counts from the moment the whole request has been read, and applies to `answer` only;
        // the other two actions happen at once.
        std::chrono::milliseconds delay = 0ms;
    };

    struct Arrival
    {
        QByteArray method;
        QByteArray target; // path and query, byte for byte as sent
        HttpHeaders headers;
        QByteArray body;
        int connection = 0; // which TCP connection carried it, counted from 1

        QByteArray header(const QByteArray &name) const
        {
            // Borrows the lookup of HttpResponse, with a dummy status of 0. A missing header must
            // come back as empty text: takeRequest() then reads a missing Content-Length as 0.
            return HttpResponse{0, headers, {}}.header(name);
        }
        // Tells a header that was not sent from one sent with an empty value, which header()
        // cannot do.
        bool hasHeader(const QByteArray &name) const
        {
            return std::any_of(headers.begin(), headers.end(), [&](const auto &header) {
                return header.first.compare(name, Qt::CaseInsensitive) == 0;
            });
        }
    };

    ScriptedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ScriptedServer::accept);
        // No port is named, so the system picks a free one and url() asks for it afterwards.
        // Servers can therefore exist side by side.
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("the test server cannot listen on the loopback address");
    }

    // How to answer `method` on `target`; unscripted requests get an empty 200.
    void script(const QByteArray &method, const QByteArray &target, Script script)
    {
        // respond() builds the same key, for example "GET /read". A second script for one key
        // replaces the first.
        m_scripts.insert(method + ' ' + target, std::move(script));
    }

    QUrl url(const QByteArray &target) const
    {
        // The target is taken as already encoded, so a "%2F" in it is not encoded a second time.
        // An empty target gives the bare root.
        return QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) +
                                 target);
    }

    const QList<Arrival> &arrivals() const { return m_arrivals; }

    int count(const QByteArray &method, const QByteArray &target) const
    {
        return int(std::count_if(m_arrivals.begin(), m_arrivals.end(), [&](const Arrival &a) {
            return a.method == method && a.target == target;
        }));
    }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            const int connection = ++m_connections;
            // The lambda keeps the connection's number, which lets each arrival tell whether a
            // connection was reused.
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, connection] { readFrom(socket, connection); });
        }
    }

    void readFrom(QTcpSocket *socket, int connection)
    {
        // TCP keeps no message borders: one read may bring half a request or two at once. What is
        // left over waits here, per socket, for the next read.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (std::optional<Arrival> arrival = takeRequest(buffer, connection)) {
            // Recorded before the answer, so that a request which is then dropped still counts as
            // having arrived.
            m_arrivals.append(*arrival);
            // The connection is closing, so any further bytes in the buffer are left unread.
            if (!respond(socket, *arrival))
                return;
        }
    }

    // The first complete request in `buffer`, removed from it; bodies are
    // framed by Content-Length only.
    static std::optional<Arrival> takeRequest(QByteArray &buffer, int connection)
    {
        // The blank line ends the headers. Until it has arrived the buffer stays untouched, and
        // the next read adds to it.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off below.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // value() gives empty text for a missing part, where an index out of range would stop the
        // test program.
        Arrival arrival{requestLine.value(0), requestLine.value(1), {}, {}, connection};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            arrival.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype bodyLength = arrival.header("Content-Length").toLongLong();
        // The 4 is the length of the blank line's "\r\n\r\n". With headEnd at 60 and a body of 20
        // bytes, the request is complete at 84 bytes.
        if (buffer.size() < headEnd + 4 + bodyLength)
            return std::nullopt;
        arrival.body = buffer.mid(headEnd + 4, bodyLength);
        // Takes out exactly one request, so that one sent right behind it starts at the front of
        // the buffer.
        buffer.remove(0, headEnd + 4 + bodyLength);
        return arrival;
    }

    // Returns whether the connection stays open for further requests.
    bool respond(QTcpSocket *socket, const Arrival &arrival)
    {
        // A key without a script yields a default Script, which is where the empty 200 comes from.
        const Script script = m_scripts.value(arrival.method + ' ' + arrival.target);
        if (script.action == Script::drop) {
            socket->disconnectFromHost();
            return false;
        }
        // The client decides whether the connection is kept; the server closes only after an
        // answer to a request that asked for it.
        const bool close = arrival.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(script.status) + " Scripted\r\n";
        for (const auto &[name, value] : script.headers)
            answer += name + ": " + value + "\r\n";
        // States the full length even for cutShort, which is how the client can tell that bytes
        // are missing.
        answer += "Content-Length: " + QByteArray::number(script.body.size()) + "\r\n";
        if (close)
            answer += "Connection: close\r\n";
        answer += "\r\n" + script.body;
        if (script.action == Script::cutShort) {
            // Half the body, rounded down, is held back: of 23 bytes, 11 are missing and 12 are
            // sent. The script needs a body of at least two bytes, or nothing is cut.
            socket->write(answer.left(answer.size() - script.body.size() / 2));
            // Closes only after the bytes written above have gone out.
            socket->disconnectFromHost();
            return false;
        }
        const QPointer<QTcpSocket> target(socket);
        // The socket is the timer's context, so a delayed answer is discarded when the socket
        // goes. Even a delay of 0 answers from the event loop, after this method has returned.
        QTimer::singleShot(script.delay, socket, [target, answer, close] {
            target->write(answer);
            if (close)
                target->disconnectFromHost();
        });
        return !close;
    }

    QTcpServer m_server;
    QHash<QByteArray, Script> m_scripts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Arrival> m_arrivals;
    int m_connections = 0;
};

// Waits for a request already under way.
static HttpOutcome outcomeOf(QCoro::Task<HttpResponse> task)
{
    // Runs the event loop until the request has ended, and turns a thrown transport error into a
    // value the test can inspect.
    return QCoro::waitFor(captureHttpOutcome(std::move(task)));
}

// Goes out with each request made by request(), so verifyFailure() can search error texts for it.
static const QByteArray secretToken = "ya29.secret-token-value";

// No body and an empty body are different things here, hence the optional: only a request with a
// body gets a Content-Type.
static HttpRequest request(const QByteArray &method, const QUrl &url,
                           std::optional<QByteArray> body = std::nullopt)
{
    return HttpRequest{method, url, {{"Authorization", "Bearer " + secretToken}}, std::move(body)};
}

static std::optional<QByteArray> bodyFor(const QByteArray &method)
{
    if (method == "GET" || method == "DELETE")
        return std::nullopt;
    // The title is not ASCII on purpose of length: 15 characters make 21 bytes in UTF-8, and
    // Content-Length must count the bytes or the server would cut the body short.
    return R"({"title":"買い物"})";
}

// A failure of the expected kind whose text does not quote the request.
static void verifyFailure(const HttpOutcome &outcome, Kind kind)
{
    // A failed check leaves this helper only; the calling test goes on with its next line.
    QVERIFY2(outcome.error, "an answer arrived where a transport error was expected");
    QCOMPARE(outcome.error->errorCase(), kind);
    QVERIFY(!outcome.error->description().isEmpty());
    QVERIFY(!outcome.error->description().contains(QString::fromLatin1(secretToken)));
    // what() is checked as well as description(), since a log may print either.
    QVERIFY(!QByteArray(outcome.error->what()).contains(secretToken));
}

// Each test builds its own server and transport, so neither arrival counts nor open connections
// carry over between rows.
class tst_HttpTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyStatusIsAnAnswer_data();
    void everyStatusIsAnAnswer();
    void requestGoesOutAsGiven_data();
    void requestGoesOutAsGiven();
    void eachWriteTakesAFreshConnection();
    void droppedWriteArrivesOnceWithUnknownOutcome_data();
    void droppedWriteArrivesOnceWithUnknownOutcome();
    void droppedReadHasNoAnswer();
    void answerCutShortIsNotAnAnswer_data();
    void answerCutShortIsNotAnAnswer();
    void unreachableServerIsToldAsUnreachable_data();
    void unreachableServerIsToldAsUnreachable();
    void idleTimeoutIsTimedOutNotCancelled_data();
    void idleTimeoutIsTimedOutNotCancelled();
    void ourCancelIsCancelled_data();
    void ourCancelIsCancelled();
    void callersResumedFromTheEventLoop_data();
    void callersResumedFromTheEventLoop();
    void callerMayDestroyTheTransportOnItsAnswer_data();
    void callerMayDestroyTheTransportOnItsAnswer();
};

// Shared by tests in which a read and a write must end the same way.
static void addReadAndWriteRows()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << "GET"_ba;
    QTest::newRow("POST") << "POST"_ba;
}

void tst_HttpTransport::everyStatusIsAnAnswer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Whether the transport reports the server as reached with success.
    QTest::addColumn<bool>("succeeded");
    // An HTTP error status is still an answer with a body, not a transport error; of these, only
    // 200 and 204 also raise the succeeded signal.
    const QList<std::tuple<int, QByteArray, bool>> answers{
        {200, R"({"id":"t1"})", true},
        {204, "", true},
        {302, "moved", false},
        {404, R"({"error":{"code":404,"message":"Not Found"}})", false},
        {412, R"({"error":{"code":412,"message":"Precondition Failed"}})", false},
        {500, "Internal Server Error", false},
        {503, "", false},
    };
    for (const QByteArray &method : {"GET"_ba, "PATCH"_ba}) {
        for (const auto &[status, body, succeeded] : answers)
            QTest::addRow("%s %d", method.constData(), status)
                << method << status << body << succeeded;
    }
}

void tst_HttpTransport::everyStatusIsAnAnswer()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeded);
    ScriptedServer server;
    // The Location leads to a route that would answer 200; it must never be asked.
    server.script(method, "/resource",
                  {ScriptedServer::Script::answer,
                   status,
                   {{"ETag", R"("e1")"}, {"Location", server.url("/elsewhere").toEncoded()}},
                   body});
    HttpTransport transport;
    // Must be connected before the request is sent, or the signal could be missed.
    QSignalSpy successes(&transport, &HttpTransport::succeeded);

    const HttpOutcome outcome =
        outcomeOf(transport.send(request(method, server.url("/resource"), bodyFor(method))));

    QCOMPARE(successes.count(), succeeded ? 1 : 0);
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->status, status);
    QCOMPARE(outcome.response->body, body);
    // Sent as "ETag" and asked for as "etag": the lookup ignores case.
    QCOMPARE(outcome.response->header("etag"), R"("e1")"_ba);
    QCOMPARE(server.count(method, "/resource"), 1);
    // The count above covers one route only. A total of one also rules out a request to
    // /elsewhere, so the 302 was handed over and not followed.
    QCOMPARE(server.arrivals().size(), 1);
}

void tst_HttpTransport::requestGoesOutAsGiven_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<std::optional<QByteArray>>("body");
    QTest::newRow("GET") << "GET"_ba << std::optional<QByteArray>();
    QTest::newRow("POST with a body") << "POST"_ba << std::optional<QByteArray>(R"({"title":"a"})");
    QTest::newRow("POST without a body") << "POST"_ba << std::optional<QByteArray>();
    QTest::newRow("PATCH with an empty object") << "PATCH"_ba << std::optional<QByteArray>("{}");
    QTest::newRow("PUT") << "PUT"_ba << std::optional<QByteArray>(R"({"due":null})");
    QTest::newRow("DELETE") << "DELETE"_ba << std::optional<QByteArray>();
}

void tst_HttpTransport::requestGoesOutAsGiven()
{
    QFETCH(QByteArray, method);
    QFETCH(std::optional<QByteArray>, body);
    ScriptedServer server;
    const ApiRoot root = *ApiRoot::loopback(server.url({}));
    // The list's ID is encoded before it is joined to the path, so its "/" and "?" stay inside one
    // path segment.
    const QString path = u"/tasks/v1/lists/"_s +
                         UrlBuilder::percentEncodedPathComponent(u"a/b?c あ+"_s) + u"/tasks"_s;
    const std::optional<QUrl> url = UrlBuilder::url(
        root, path, {{u"pageToken"_s, u"CgT+/x=="_s}, {u"showDeleted"_s, u"true"_s}});
    QVERIFY(url);
    // Written out by hand to check the bytes on the wire. The blank becomes %20, あ its three UTF-8
    // bytes, and "+" becomes %2B, since many servers read a bare plus in a query as a blank.
    const QByteArray target = "/tasks/v1/lists/a%2Fb%3Fc%20%E3%81%82%2B/tasks"
                              "?pageToken=CgT%2B%2Fx%3D%3D&showDeleted=true";
    HttpTransport transport;

    const HttpOutcome outcome = outcomeOf(transport.send(request(method, *url, body)));

    QVERIFY(outcome.response);
    QCOMPARE(server.count(method, target), 1);
    const ScriptedServer::Arrival &arrival = server.arrivals().constFirst();
    QCOMPARE(arrival.header("Authorization"), "Bearer " + secretToken);
    QCOMPARE(arrival.body, body.value_or(QByteArray()));
    // Without a body the expected value is empty text, which is what header() gives for a header
    // that was not sent.
    QCOMPARE(arrival.header("Content-Type"), body ? "application/json"_ba : QByteArray());
    // The length must be known up front; takeRequest() cannot read a chunked body.
    QVERIFY(!arrival.hasHeader("Transfer-Encoding"));
    if (method == "GET") {
        QVERIFY(!arrival.hasHeader("Content-Length"));
    } else {
        // A write states its length even without a body, as 0, and asks for the connection to be
        // closed after the answer.
        QCOMPARE(arrival.header("Content-Length"), QByteArray::number(arrival.body.size()));
        QCOMPARE(arrival.header("Connection"), "close"_ba);
    }
}

void tst_HttpTransport::eachWriteTakesAFreshConnection()
{
    ScriptedServer server;
    HttpTransport transport;
    for (int i = 0; i < 3; ++i)
        QVERIFY(outcomeOf(transport.send(request("PATCH", server.url("/t"), "{}"))).response);

    // A reused connection may be one the server is just closing, which would leave a write's fate
    // unknown. Numbers 1, 2 and 3 show that no write shared a connection.
    QCOMPARE(server.arrivals().size(), 3);
    QCOMPARE(server.arrivals()[0].connection, 1);
    QCOMPARE(server.arrivals()[1].connection, 2);
    QCOMPARE(server.arrivals()[2].connection, 3);
}

void tst_HttpTransport::droppedWriteArrivesOnceWithUnknownOutcome_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<std::optional<QByteArray>>("body");
    QTest::newRow("POST") << "POST"_ba << bodyFor("POST");
    QTest::newRow("POST without a body") << "POST"_ba << std::optional<QByteArray>();
    QTest::newRow("PATCH") << "PATCH"_ba << bodyFor("PATCH");
    QTest::newRow("PUT") << "PUT"_ba << bodyFor("PUT");
    QTest::newRow("DELETE") << "DELETE"_ba << std::optional<QByteArray>();
}

void tst_HttpTransport::droppedWriteArrivesOnceWithUnknownOutcome()
{
    QFETCH(QByteArray, method);
    QFETCH(std::optional<QByteArray>, body);
    ScriptedServer server;
    // The server has read the whole request before it closes, so for all the client knows the
    // write was carried out.
    server.script(method, "/write", {.action = ScriptedServer::Script::drop});
    HttpTransport transport;

    const HttpOutcome outcome =
        outcomeOf(transport.send(request(method, server.url("/write"), body)));

    verifyFailure(outcome, Kind::outcomeUnknown);
    // A finished reply is never sent again, so this count is final.
    QCOMPARE(server.count(method, "/write"), 1);
}

void tst_HttpTransport::droppedReadHasNoAnswer()
{
    ScriptedServer server;
    server.script("GET", "/read", {.action = ScriptedServer::Script::drop});
    HttpTransport transport;
    QSignalSpy successes(&transport, &HttpTransport::succeeded);

    verifyFailure(outcomeOf(transport.send(request("GET", server.url("/read")))), Kind::noAnswer);
    QCOMPARE(successes.count(), 0);
    // At least one, not exactly one: repeating a GET changes nothing on the server, so the network
    // layer is free to send it again.
    QVERIFY(server.count("GET", "/read") >= 1);
}

void tst_HttpTransport::answerCutShortIsNotAnAnswer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<HttpTransportError::Case>("kind");
    // Status and headers did arrive here, yet an incomplete body must not be passed on as an
    // answer.
    QTest::newRow("GET") << "GET"_ba << Kind::noAnswer;
    QTest::newRow("PATCH") << "PATCH"_ba << Kind::outcomeUnknown;
}

void tst_HttpTransport::answerCutShortIsNotAnAnswer()
{
    QFETCH(QByteArray, method);
    QFETCH(HttpTransportError::Case, kind);
    ScriptedServer server;
    server.script(
        method, "/t",
        {.action = ScriptedServer::Script::cutShort, .body = R"({"id":"t1","title":"x"})"});
    HttpTransport transport;

    verifyFailure(outcomeOf(transport.send(request(method, server.url("/t"), bodyFor(method)))),
                  kind);
}

void tst_HttpTransport::unreachableServerIsToldAsUnreachable_data()
{
    addReadAndWriteRows();
}

void tst_HttpTransport::unreachableServerIsToldAsUnreachable()
{
    QFETCH(QByteArray, method);
    QUrl closedPort;
    {
        ScriptedServer gone;
        closedPort = gone.url("/x");
    }
    HttpTransport transport;

    // A write that could not even connect was never sent: its outcome is known.
    const HttpOutcome outcome =
        outcomeOf(transport.send(request(method, closedPort, bodyFor(method))));
    verifyFailure(outcome, Kind::unreachable);
    // Refused at once, the server is out of reach: it did not fail to answer.
    QCOMPARE(outcome.error->description(),
             u"サーバーに接続できませんでした。ネットワーク接続を確認してください。"_s);
}

void tst_HttpTransport::idleTimeoutIsTimedOutNotCancelled_data()
{
    addReadAndWriteRows();
}

void tst_HttpTransport::idleTimeoutIsTimedOutNotCancelled()
{
    QFETCH(QByteArray, method);
    ScriptedServer server;
    // The answer is due long after the test has ended, so only the timeout can finish the request.
    server.script(method, "/slow", {.delay = 1h});
    HttpTransport transport;
    // The default is checked before it is shortened, which also keeps this test from waiting a
    // full minute.
    QCOMPARE(transport.transferTimeout(), 60s);
    transport.setTransferTimeout(100ms);

    // A write reports timedOut here and not outcomeUnknown, although the server has received it.
    verifyFailure(outcomeOf(transport.send(request(method, server.url("/slow"), bodyFor(method)))),
                  Kind::timedOut);
    QCOMPARE(server.count(method, "/slow"), 1);
}

void tst_HttpTransport::ourCancelIsCancelled_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("byDestruction");
    for (const QByteArray &method : {"GET"_ba, "POST"_ba}) {
        QTest::addRow("%s, abort()", method.constData()) << method << false;
        QTest::addRow("%s, transport destroyed", method.constData()) << method << true;
    }
}

void tst_HttpTransport::ourCancelIsCancelled()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, byDestruction);
    ScriptedServer server;
    server.script(method, "/slow", {.delay = 1h});
    server.script("GET", "/after", {});
    auto transport = std::make_unique<HttpTransport>();
    // Two requests in flight: one is cancelled where it waits for its answer,
    // the other before it has even connected.
    QCoro::Task<HttpResponse> waiting =
        transport->send(request(method, server.url("/slow"), bodyFor(method)));
    // Waiting for the arrival makes sure the cancel meets a request that is already with the
    // server.
    QTRY_COMPARE(server.count(method, "/slow"), 1);
    // No event loop runs between this send and the cancel, so this request has had no chance to
    // connect.
    QCoro::Task<HttpResponse> starting = transport->send(request("GET", server.url("/after")));

    if (byDestruction)
        transport.reset();
    else
        transport->abort();

    // Cancelling takes precedence over the unknown outcome: a POST the server has already received
    // still ends as cancelled.
    verifyFailure(outcomeOf(std::move(waiting)), Kind::cancelled);
    verifyFailure(outcomeOf(std::move(starting)), Kind::cancelled);
    if (transport) {
        // The transport stays usable after abort().
        QVERIFY(outcomeOf(transport->send(request("GET", server.url("/after")))).response);
    }
}

void tst_HttpTransport::callersResumedFromTheEventLoop_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("ending");
    for (const QByteArray &method : {"GET"_ba, "POST"_ba}) {
        for (const QString &ending : {u"answer"_s, u"abort()"_s, u"transport destroyed"_s})
            QTest::addRow("%s, %s", method.constData(), qPrintable(ending)) << method << ending;
    }
}

// Some coroutine libraries resume a waiter from the event loop, after the
// call that woke it has returned: by then the transport and its replies may
// be gone, and the caller must still learn how its request ended.
void tst_HttpTransport::callersResumedFromTheEventLoop()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, ending);
    ScriptedServer server;
    server.script(method, "/slow", {.body = "late", .delay = 1h});
    server.script(method, "/quick", {.body = "soon"});
    auto transport = std::make_unique<HttpTransport>();
    // Set before the first send, so it holds for the requests below.
    transport->setWaiterResumption(WaiterResumption::queued);

    if (ending == "answer"_L1) {
        const HttpOutcome outcome =
            outcomeOf(transport->send(request(method, server.url("/quick"), bodyFor(method))));
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->body, "soon"_ba);
        return;
    }
    QCoro::Task<HttpResponse> waiting =
        transport->send(request(method, server.url("/slow"), bodyFor(method)));
    QTRY_COMPARE(server.count(method, "/slow"), 1);

    if (ending == "abort()"_L1)
        transport->abort();
    else
        transport.reset();
    // Both abort() and the destructor have returned by now, and the waiting coroutine must not
    // have been resumed inside them.
    QVERIFY2(!waiting.isReady(), "the caller resumes only from the event loop");

    // In the rows that destroyed the transport, the outcome has to be delivered without it.
    verifyFailure(outcomeOf(std::move(waiting)), Kind::cancelled);
}

void tst_HttpTransport::callerMayDestroyTheTransportOnItsAnswer_data()
{
    addReadAndWriteRows();
}

// An owner that ends as its last answer arrives (a controller stopped for
// good, say) takes the transport and its network manager with it while Qt
// is still delivering that answer's signal.
void tst_HttpTransport::callerMayDestroyTheTransportOnItsAnswer()
{
    QFETCH(QByteArray, method);
    ScriptedServer server;
    server.script(method, "/last", {.body = "done"});
    auto transport = std::make_unique<HttpTransport>();

    // `owner` refers to the test's own pointer, which stays valid because outcomeOf() finishes
    // this coroutine before the test returns.
    auto sendThenDestroy = [](std::unique_ptr<HttpTransport> &owner,
                              HttpRequest last) -> QCoro::Task<HttpResponse> {
        // The answer is held in a local, so it outlives the reset on the next line.
        HttpResponse response = co_await owner->send(std::move(last));
        owner.reset();
        co_return response;
    };
    const HttpOutcome outcome = outcomeOf(
        sendThenDestroy(transport, request(method, server.url("/last"), bodyFor(method))));

    // Shows that the coroutine ran past the await and did destroy the transport, so the checks
    // below test the intended case.
    QVERIFY(!transport);
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->body, "done"_ba);
    // Whatever Qt still had queued for the gone reply must find nothing freed.
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(tst_HttpTransport)
#include "tst_HttpTransport.moc"
