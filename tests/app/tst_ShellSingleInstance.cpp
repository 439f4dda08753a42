/*
 * Checks how a later start reaches the running one through a local socket: a message is a link to
 * open, or nothing at all to bring the window forward. The first tests drive a SingleInstance
 * directly with raw sockets on a name inside a folder made anew for each test row. The later ones
 * build the application around it, or start the real program and look at its exit code and output.
 * Client and server mostly share one thread here, so waits have to keep the event loop turning,
 * and signal spies record what the server let through.
 */
#include "ShellFixture.h"

#include "app/DorvikURL.h"
#include "app/NimbrelMacApp.h"
#include "app/QuickCaptureNotifications.h"
#include "platform/SingleInstance.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/window/QuickCaptureRequests.h"

#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes `message` from another connection, as a later start would, and
// keeps the event loop running meanwhile so that the server can read it.
void send(const QString &name, const QByteArray &message)
{
    auto *socket = new QLocalSocket;
    socket->connectToServer(name, QIODevice::WriteOnly);
    QVERIFY(socket->waitForConnected(5000));
    socket->write(message);
    // The server reads in this same thread, so a large message drains only while the event loop
    // turns.
    QTRY_COMPARE(socket->bytesToWrite(), 0);
    // No newline was written, so closing the connection is what marks the end of the message.
    socket->disconnectFromServer();
    QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    delete socket;
}

// Writes `message` as a later start would and returns the line answered,
// keeping the event loop running meanwhile so that the server can answer.
QByteArray answerTo(const QString &name, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return {};
    // The newline ends the message while the connection stays open for the reply; send() ends its
    // message by closing and so could not be answered.
    socket.write(message + "\n");
    // A blocking wait on the socket would stop the server too when it lives in this thread;
    // qWaitFor keeps its events going. On a timeout the empty result fails the caller's
    // comparison.
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000))
        return {};
    return socket.readLine().trimmed();
}

// Pads the title with ASCII letters until the whole link has `size` bytes. The fixed part is 24
// bytes, so 65536 gives 65512 letters; `size` must be at least 24 for the result to have that
// length.
QByteArray linkOfSize(qsizetype size)
{
    QByteArray link = "dorvik://add-task?title=";
    link.append(size - link.size(), 'a');
    return link;
}

} // namespace

class tst_ShellSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void messages_data();
    void messages();
    void silentConnectionIsClosedAndServingGoesOn();
    void leftoverSocketFileIsReplaced();
    void liveInstanceIsNeverTakenOver();
    void secondProgramHandsItsLinkToTheFirst_data();
    void secondProgramHandsItsLinkToTheFirst();
    void secondProgramWithoutLinkBringsTheFirstForward();
    void afterStoreFailureLinksStillReachTheWindow();

private:
    // Made anew by init() for each test function and each data row, so no socket file passes from
    // one to the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    // A full path, which QLocalSocket uses as it stands, so tests can also put a plain file there.
    QString m_name;
};

void tst_ShellSingleInstance::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_name = m_folder->filePath(u"dorvik-test.socket"_s);
}

// Runs after the test's own objects are destroyed, so no server is still listening when the folder
// goes.
void tst_ShellSingleInstance::cleanup()
{
    m_folder.reset();
}

void tst_ShellSingleInstance::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("outcome"); // "url", "activate" or "dropped"

    // The escapes are the UTF-8 bytes of the same two characters that the next row sends raw.
    QTest::newRow("link") << QByteArray("dorvik://add-task?title=%E7%89%9B%E4%B9%B3") << u"url"_s;
    QTest::newRow("link with raw UTF-8") << u"dorvik://add-task?title=牛乳"_s.toUtf8() << u"url"_s;
    QTest::newRow("capital scheme") << QByteArray("DORVIK://open") << u"url"_s;
    // The limit is inclusive: 65536 bytes are taken, and the row with 65537 is dropped.
    QTest::newRow("exactly 64 KiB") << linkOfSize(64 * 1024) << u"url"_s;
    QTest::newRow("empty") << QByteArray() << u"activate"_s;
    QTest::newRow("over 64 KiB") << linkOfSize(64 * 1024 + 1) << u"dropped"_s;
    QTest::newRow("far over 64 KiB") << linkOfSize(1024 * 1024) << u"dropped"_s;
    QTest::newRow("invalid UTF-8")
        << QByteArray("dorvik://add-task?title=\xff\xfe") << u"dropped"_s;
    // The first two bytes of a three-byte character, as if the message had been cut in the middle
    // of it.
    QTest::newRow("cut UTF-8") << QByteArray("dorvik://add-task?title=\xe7\x89") << u"dropped"_s;
    // The space and the percent sign without two hex digits after it both fail a strict parse.
    QTest::newRow("not a URL") << QByteArray("dorvik://add task?title=%zz") << u"dropped"_s;
    QTest::newRow("no scheme") << QByteArray("add-task?title=x") << u"dropped"_s;
    // Well formed, but only the scheme given to the SingleInstance constructor is accepted; the
    // same goes for the next row.
    QTest::newRow("https") << QByteArray("https://example.com/add-task") << u"dropped"_s;
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << u"dropped"_s;
}

void tst_ShellSingleInstance::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, outcome);

    SingleInstance instance(m_name, u"dorvik"_s);
    QCOMPARE(instance.listen(), SingleInstance::Listen::listening);
    QSignalSpy urls(&instance, &SingleInstance::urlReceived);
    QSignalSpy activations(&instance, &SingleInstance::activationRequested);

    send(m_name, message);
    // A valid link afterwards shows that the server still serves, and that
    // everything before it has been taken or dropped.
    send(m_name, "dorvik://add-event?title=next");
    // The link sent last always counts as one signal. A dropped message adds none, so the sum is
    // 1; a link or an activation adds one, so it is 2.
    QTRY_COMPARE(urls.size() + activations.size(), outcome == "dropped"_L1 ? 1 : 2);
    // Lets a surplus signal arrive before the exact counts are checked, since the wait above ends
    // as soon as its number is reached.
    QCoreApplication::processEvents();

    // The later link must also come last, which shows that messages are reported in the order they
    // were sent.
    QCOMPARE(urls.last().first().toUrl(), QUrl(u"dorvik://add-event?title=next"_s));
    if (outcome == "url"_L1) {
        QCOMPARE(urls.size(), 2);
        // Parsed from the bytes as sent, so the signal has to carry the link unchanged, whether
        // escaped or raw.
        QCOMPARE(urls.first().first().toUrl(), QUrl(QString::fromUtf8(message), QUrl::StrictMode));
    } else if (outcome == "activate"_L1) {
        QCOMPARE(activations.size(), 1);
        QCOMPARE(urls.size(), 1);
    } else {
        QCOMPARE(urls.size(), 1);
        QCOMPARE(activations.size(), 0);
    }
}

void tst_ShellSingleInstance::silentConnectionIsClosedAndServingGoesOn()
{
    SingleInstance instance(m_name, u"dorvik"_s);
    // Well below the five seconds that QTRY_COMPARE waits by default, so the server's timeout
    // decides the result.
    instance.setMessageTimeout(std::chrono::milliseconds(100));
    QCOMPARE(instance.listen(), SingleInstance::Listen::listening);
    QSignalSpy urls(&instance, &SingleInstance::urlReceived);
    QSignalSpy activations(&instance, &SingleInstance::activationRequested);

    QLocalSocket silent;
    silent.connectToServer(m_name);
    QVERIFY(silent.waitForConnected(5000));
    // A valid link, but with neither a newline nor a disconnect after it. The server cannot know
    // that it is complete, so it must not act on it.
    silent.write("dorvik://add-task?title=never");
    QTRY_COMPARE(silent.state(), QLocalSocket::UnconnectedState);
    send(m_name, "dorvik://add-task?title=after");
    QTRY_COMPARE(urls.size(), 1);
    QCOMPARE(urls.first().first().toUrl(), QUrl(u"dorvik://add-task?title=after"_s));
    QCOMPARE(activations.size(), 0);
}

void tst_ShellSingleInstance::leftoverSocketFileIsReplaced()
{
    QCOMPARE(SingleInstance::handOver(m_name, {}), SingleInstance::HandOver::noInstance);
    // A plain file takes the place of the socket file that a killed process leaves behind: the
    // path exists but nobody listens. A hand-over must report that just as it does for a missing
    // path.
    QFile leftover(m_name);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QCOMPARE(SingleInstance::handOver(m_name, {}), SingleInstance::HandOver::noInstance);

    SingleInstance instance(m_name, u"dorvik"_s);
    QCOMPARE(instance.listen(), SingleInstance::Listen::listening);
    QSignalSpy urls(&instance, &SingleInstance::urlReceived);
    send(m_name, "dorvik://add-task");
    QTRY_COMPARE(urls.size(), 1);
}

void tst_ShellSingleInstance::liveInstanceIsNeverTakenOver()
{
    SingleInstance first(m_name, u"dorvik"_s);
    QCOMPARE(first.listen(), SingleInstance::Listen::listening);
    SingleInstance second(m_name, u"dorvik"_s);
    // The second must find the first by its answer rather than by the file alone, because a file
    // nobody serves is replaced, as the test above shows.
    QCOMPARE(second.listen(), SingleInstance::Listen::anotherInstance);
    QVERIFY(!second.isListening());

    // Had the second removed or replaced the socket file, this link would no longer arrive at the
    // first.
    QSignalSpy urls(&first, &SingleInstance::urlReceived);
    send(m_name, "dorvik://add-task");
    QTRY_COMPARE(urls.size(), 1);
}

void tst_ShellSingleInstance::secondProgramHandsItsLinkToTheFirst_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("refusal");  // what the second start prints, if refused
    QTest::addColumn<QVariantMap>("task"); // the task request the first took, if any

    // The first runs without an account: it takes the link, the window says
    // why it opens nothing, and so does the second start.
    QTest::newRow("capture while signed out")
        << u"dorvik://add-task?title=牛乳"_s << 1 << QuickCaptureRequests::signedOutText
        << QVariantMap{{u"title"_s, u"牛乳"_s}};
    // The one row that succeeds: exit code 0, nothing printed as a refusal and no task request.
    QTest::newRow("bring forward") << u"dorvik://open"_s << 0 << QString() << QVariantMap();
    // Refused before the window reads a request; the window says it too.
    QTest::newRow("title not UTF-8")
        << u"dorvik://add-task?title=%FF"_s << 1 << brokenTextRefusal << QVariantMap();
    // One byte past the limit. The link is plain ASCII, so it keeps that length when it becomes a
    // program argument.
    QTest::newRow("link over 64 KiB")
        << QString::fromLatin1(linkOfSize(SingleInstance::maxMessageBytes + 1)) << 1
        << SingleInstance::overLimitText << QVariantMap();
}

void tst_ShellSingleInstance::secondProgramHandsItsLinkToTheFirst()
{
    QFETCH(QString, link);
    QFETCH(int, exitCode);
    QFETCH(QString, refusal);
    QFETCH(QVariantMap, task);

    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    // Must be set before the name is computed on the next line, so that this process and the
    // second program arrive at the same socket.
    qputenv("XDG_RUNTIME_DIR", m_folder->path().toUtf8());
    SingleInstance sameProfile(SingleInstance::nameForProfile(u"default"_s), u"dorvik"_s);
    QCOMPARE(sameProfile.listen(), SingleInstance::Listen::listening);
    app.listenForHandOvers(sameProfile);
    app.showMainWindow();
    // The signed-out refusal is expected word for word, so the state has to be settled before the
    // link arrives.
    QTRY_COMPARE(app.googleSignIn().state(), GoogleSignInService::State::signedOut());

    QSignalSpy tasks(&QuickCaptureNotifications::shared(),
                     &QuickCaptureNotifications::quickTaskRequested);
    QProcess second;
    second.setProcessEnvironment(programEnvironment(m_folder->path()));
    second.start(QStringLiteral(DORVIK_PROGRAM), {link});
    QVERIFY(second.waitForStarted());
    // This process has to answer the second one, so the wait must run the event loop, which
    // QProcess::waitForFinished() would not do.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60'000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), exitCode);
    // The second start ends before its own start-up.
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromUtf8(second.readAllStandardError());
    // In the user's words from the first character on, as the window says it.
    const QStringList errorLines = errors.split(u'\n');
    // Compares a whole line, not a part of one. In the row without a refusal the text is empty and
    // no such line may appear.
    QCOMPARE(errorLines.contains(u"dorvik: "_s + NimbrelMacApp::linkRefusedLead + refusal),
             !refusal.isEmpty());
    // "refused" is the marker used in the socket's reply, as the last test reads it, and must not
    // reach the user.
    QCOMPARE(errors.contains(u"refused"_s), false);
    // Looks the box up again at each poll, because it may not exist when the waiting begins.
    const auto alert = [&] {
        return app.contentView()->findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    };
    QTRY_COMPARE(alert() && alert()->isVisible(), !refusal.isEmpty());
    if (!refusal.isEmpty())
        QCOMPARE(alert()->text(), refusal);

    QCoreApplication::processEvents();
    // A request refused for want of an account is still announced once, while a link refused
    // earlier is not announced at all.
    QCOMPARE(tasks.size(), task.isEmpty() ? 0 : 1);
    if (!task.isEmpty())
        QCOMPARE(tasks.first().first().toMap(), task);
}

void tst_ShellSingleInstance::secondProgramWithoutLinkBringsTheFirstForward()
{
    qputenv("XDG_RUNTIME_DIR", m_folder->path().toUtf8());
    SingleInstance instance(SingleInstance::nameForProfile(u"default"_s), u"dorvik"_s);
    QCOMPARE(instance.listen(), SingleInstance::Listen::listening);
    // No application is built here: the listening instance alone receives the empty message and
    // reports it.
    QSignalSpy activations(&instance, &SingleInstance::activationRequested);

    QProcess second;
    second.setProcessEnvironment(programEnvironment(m_folder->path()));
    second.start(QStringLiteral(DORVIK_PROGRAM), {});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60'000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(activations.size(), 1);
}

// The window works on the store in memory then, and takes links as always.
void tst_ShellSingleInstance::afterStoreFailureLinksStillReachTheWindow()
{
    ShellFixture fixture;
    // The file has to be there before the application is constructed, since that is when the store
    // is opened.
    fixture.writeGarbageStore("not a store");
    NimbrelMacApp app(fixture.environment());
    QVERIFY(app.startupError());
    SingleInstance instance(m_name, u"dorvik"_s);
    QCOMPARE(instance.listen(), SingleInstance::Listen::listening);
    app.listenForHandOvers(instance);
    app.showMainWindow();

    QSignalSpy tasks(&QuickCaptureNotifications::shared(),
                     &QuickCaptureNotifications::quickTaskRequested);
    QSignalSpy events(&QuickCaptureNotifications::shared(),
                      &QuickCaptureNotifications::quickEventRequested);
    // Not signed in yet: the window itself says why it cannot add, as it
    // would with the store file open.
    const QByteArray signedOut = "refused: " + QuickCaptureRequests::signedOutText.toUtf8();
    QCOMPARE(answerTo(m_name, "dorvik://add-task?title=x"), signedOut);
    QCOMPARE(answerTo(m_name, "dorvik://add-event?title=y"), signedOut);
    // The direct route returns the bare text; the "refused: " in front belongs to the socket's
    // reply only.
    QCOMPARE(app.handleOpenURL(QUrl(u"dorvik://add-task?title=z"_s)),
             QuickCaptureRequests::signedOutText);
    QCoreApplication::processEvents();
    // The tasks are x from the socket and z from the direct call, and the event is y. Each is
    // announced although each was refused.
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(events.size(), 1);
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output must be included after it.
QTEST_MAIN(tst_ShellSingleInstance)
#include "tst_ShellSingleInstance.moc"
