/*
 * Runs the emulator program as a child process and checks it from outside, over HTTP and by its
 * exit code. The two serving tests follow the same order: start it on port 0, wait for the line
 * that names the real port, connect a client to that port, and terminate the process at the end.
 * The refusal test expects the program to end by itself before serving anything.
 */
#include "fakegoogle/FakeWireClient.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The emulator as someone trying the app starts it: the three requests a
// first sync makes are answered from the sample data with the given token.
class tst_FakeGoogleEmulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servesTheSampleWithTheGivenToken();
    void signsInTheGivenClient();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void tst_FakeGoogleEmulator::servesTheSampleWithTheGivenToken()
{
    QProcess emulator;
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The port is then
    // known only from the program's first output line.
    emulator.start(QStringLiteral(FAKE_GOOGLE_PROGRAM),
                   {u"--port"_s, u"0"_s, u"--token"_s, u"t"_s, u"--seed"_s, u"sample"_s,
                    u"--tasks"_s, u"3"_s});
    QVERIFY(emulator.waitForStarted());
    // canReadLine turns true once a whole line has arrived, so the match below never sees half a
    // port number. The wait is at most 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(emulator.canReadLine(), 60000);
    const QRegularExpressionMatch ready =
        QRegularExpression(u"^listening on http://127\\.0\\.0\\.1:(\\d+)\\n$"_s)
            .match(QString::fromUtf8(emulator.readLine()));
    QVERIFY(ready.hasMatch());

    FakeWireClient client(quint16(ready.captured(1).toUInt()));
    // Asked before the bearer is set, to show that the token is really checked. The same path
    // answers with data once it is set.
    QCOMPARE(client.get("/tasks/v1/users/@me/lists").status, 401);
    client.setBearer(u"t"_s);

    const QJsonArray lists =
        client.get("/tasks/v1/users/@me/lists").json().value(u"items"_s).toArray();
    QCOMPARE(lists.size(), 4); // three sample lists and the generated one
    QCOMPARE(lists.at(0).toObject().value(u"title"_s).toString(), u"マイタスク"_s);

    const QJsonArray calendars =
        client.get("/calendar/v3/users/me/calendarList").json().value(u"items"_s).toArray();
    QStringList roles;
    for (const QJsonValue &calendar : calendars)
        roles.append(calendar.toObject().value(u"accessRole"_s).toString());
    // The order of the calendars is checked too, not just their roles.
    QCOMPARE(roles, (QStringList{u"owner"_s, u"reader"_s, u"reader"_s}));

    // singleEvents asks for the instances of a series instead of the series itself. The large
    // maxResults is meant to fit everything on one page, as Google's calendar API gives
    // nextSyncToken on the last page only.
    const QJsonObject events = client
                                   .get("/calendar/v3/calendars/primary/"
                                        "events?singleEvents=true&showDeleted=true&maxResults=2500")
                                   .json();
    QVERIFY(events.contains(u"nextSyncToken"_s));
    // Instances of one series share a recurringEventId, so the set counts series: five instances
    // of one and three of another give 2.
    QSet<QString> series;
    for (const QJsonValue &item : events.value(u"items"_s).toArray()) {
        if (item.toObject().contains(u"recurringEventId"_s))
            series.insert(item.toObject().value(u"recurringEventId"_s).toString());
    }
    QCOMPARE(series.size(), 2);

    emulator.terminate();
    QVERIFY(emulator.waitForFinished());
}

// Started with a client instead of a token, as scripts/run --emulator does:
// the authorization page sends the browser back to the app's listener.
void tst_FakeGoogleEmulator::signsInTheGivenClient()
{
    QProcess emulator;
    emulator.start(QStringLiteral(FAKE_GOOGLE_PROGRAM),
                   {u"--port"_s, u"0"_s, u"--seed"_s, u"sample"_s, u"--client-id"_s,
                    u"c.apps.googleusercontent.com"_s, u"--client-secret"_s, u"s"_s});
    QVERIFY(emulator.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(emulator.canReadLine(), 60000);
    const QRegularExpressionMatch ready =
        QRegularExpression(u"^listening on http://127\\.0\\.0\\.1:(\\d+)\\n$"_s)
            .match(QString::fromUtf8(emulator.readLine()));
    QVERIFY(ready.hasMatch());

    FakeWireClient client(quint16(ready.captured(1).toUInt()));
    const QByteArray page = "/o/oauth2/v2/auth?response_type=code&scope=openid"
                            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2F&state=st&client_id=";
    const FakeWireExchange::Reply known = client.get(page + "c.apps.googleusercontent.com");
    QCOMPARE(known.status, 302);
    // The state must come back as sent. The code's value is left open, so only the text before it
    // is compared.
    QVERIFY(known.header("Location").startsWith("http://127.0.0.1:4711/?state=st&code="));
    // Nothing but the client ID differs from the request above, and an unknown one gets an error
    // instead of a redirect.
    QCOMPARE(client.get(page + "other.apps.googleusercontent.com").status, 401);

    emulator.terminate();
    QVERIFY(emulator.waitForFinished());
}

void tst_FakeGoogleEmulator::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no port") << QStringList{u"--token"_s, u"t"_s};
    // Neither a token nor a client is given, and one of the two is needed.
    QTest::newRow("no token") << QStringList{u"--port"_s, u"0"_s};
    // Ports end at 65535. Cut to 16 bits, 70000 would become 4464, so the range has to be checked
    // before any narrowing.
    QTest::newRow("port out of range")
        << QStringList{u"--port"_s, u"70000"_s, u"--token"_s, u"t"_s};
    QTest::newRow("unknown seed") << QStringList{u"--port"_s, u"0"_s,      u"--token"_s,
                                                 u"t"_s,      u"--seed"_s, u"big"_s};
    // The ID lacks the .apps.googleusercontent.com ending that the accepted client has.
    QTest::newRow("client ID of another kind") << QStringList{
        u"--port"_s, u"0"_s, u"--client-id"_s, u"abc"_s, u"--client-secret"_s, u"s"_s};
    QTest::newRow("client ID without secret")
        << QStringList{u"--port"_s, u"0"_s, u"--client-id"_s, u"a.apps.googleusercontent.com"_s};
    QTest::newRow("count not a number")
        << QStringList{u"--port"_s, u"0"_s, u"--token"_s, u"t"_s, u"--tasks"_s, u"-1"_s};
}

void tst_FakeGoogleEmulator::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QProcess emulator;
    emulator.start(QStringLiteral(FAKE_GOOGLE_PROGRAM), arguments);
    // Accepted arguments would leave the emulator listening, and this wait would then time out and
    // fail the test.
    QVERIFY(emulator.waitForFinished());
    QCOMPARE(emulator.exitCode(), 2);
    // The prefix shows that the program itself reported the problem, which the exit code alone
    // would not prove.
    QVERIFY(emulator.readAllStandardError().startsWith("fake-google: "));
}

QTEST_GUILESS_MAIN(tst_FakeGoogleEmulator)
#include "tst_FakeGoogleEmulator.moc"
