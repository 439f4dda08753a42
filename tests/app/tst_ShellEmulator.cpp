/*
 * Runs the application against an in-process FakeGoogle, with EmulatorBrowser standing in for the
 * web browser. The first tests fix which addresses may serve as the emulator and keep its data
 * apart from the ordinary profile; the rest sign in, fail to sign in and restore a sign-in through
 * a whole NimbrelMacApp. init() builds fixture, fake and browser in that order, since each later
 * one needs an earlier one, and emulatorEnvironment() joins the three for the app. Sign-in runs
 * asynchronously, so its states are awaited with QTRY_COMPARE.
 */
#include "EmulatorEnvironment.h"
#include "GoogleSignInTesting.h"
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/AppProfile.h"
#include "app/MainWindow.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "platform/EmulatorBrowser.h"

#include <QAction>
#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using State = GoogleSignInService::State;

class tst_ShellEmulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emulatorRoots_data();
    void emulatorRoots();
    void programRefusesAnUnusableRoot_data();
    void programRefusesAnUnusableRoot();
    void emulatorProfileKeepsItsOwnData();
    void pagesAndRedirects_data();
    void pagesAndRedirects();
    void connectSignsInThroughTheEmulator();
    void connectSaysWhyTheEmulatorGaveNoSignIn_data();
    void connectSaysWhyTheEmulatorGaveNoSignIn();
    void restoreReachesSignedInWithoutRequests();

private:
    NimbrelMacApp::Environment emulatorEnvironment();
    static QStringList emulatorValues();

    // Made anew for each data row, as QTest runs init() and cleanup() around every one. No request
    // count or stored sign-in carries over.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<EmulatorBrowser> m_browser;
};

namespace {

// The one account added to the fake, and so the address a successful sign-in must report.
const QString alice = u"alice@example.com"_s;

struct RootRow
{
    const char *name;
    QString value;
    bool accepted;
};

const QList<RootRow> rootRows = {
    {"loopback with port", u"http://127.0.0.1:8080"_s, true},
    {"https", u"https://127.0.0.1:8080"_s, false},
    {"localhost", u"http://localhost:8080"_s, false},
    {"no port", u"http://127.0.0.1"_s, false},
    {"port zero", u"http://127.0.0.1:0"_s, false},
    {"a path", u"http://127.0.0.1:8080/api"_s, false},
    {"a trailing slash", u"http://127.0.0.1:8080/"_s, false},
    {"a user", u"http://user@127.0.0.1:8080"_s, false},
    {"a query", u"http://127.0.0.1:8080?x=1"_s, false},
    {"127.0.0.2", u"http://127.0.0.2:8080"_s, false},
    {"[::1]", u"http://[::1]:8080"_s, false},
    {"a remote host", u"http://example.com:8080"_s, false},
    {"no scheme", u"127.0.0.1:8080"_s, false},
    {"empty", QString(), false},
};

} // namespace

void tst_ShellEmulator::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    // The fake gets a pointer to the fixture's clock, so the fixture has to outlive it.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, &m_fixture->clock});
    // A failure here makes QTest skip the test function, so no test talks to a fake that can't
    // answer.
    QVERIFY(m_fake->isListening());
    m_fake->addAccount(alice);
    // Without this the fake answers the sign-in page with an error, which
    // connectSaysWhyTheEmulatorGaveNoSignIn() uses on purpose.
    m_fake->oauth().registerClient(ShellFixture::clientID, ShellFixture::clientSecret);
    m_browser =
        std::make_unique<EmulatorBrowser>(*GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
}

// The reverse of init(): the browser goes before the fake it visits, and the fake before the clock
// it points to. A test may have dropped the fake already; resetting an empty pointer does nothing.
void tst_ShellEmulator::cleanup()
{
    m_browser.reset();
    m_fake.reset();
    m_fixture.reset();
}

// The application as main() makes it for DORVIK_GOOGLE_EMULATOR=fake.
NimbrelMacApp::Environment tst_ShellEmulator::emulatorEnvironment()
{
    // The leading "::" selects the free function. Inside the class the member of the same name
    // hides it.
    return ::emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
}

void tst_ShellEmulator::emulatorRoots_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    for (const RootRow &row : rootRows)
        QTest::newRow(row.name) << row.value << row.accepted;
}

void tst_ShellEmulator::emulatorRoots()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    const std::optional<ApiRoot> root = AppProfile::emulatorRoot(value);
    QCOMPARE(root.has_value(), accepted);
    // Profile and parser must agree, or a value could pass one check and fail the other.
    QCOMPARE(AppProfile::emulatorAt(value).has_value(), accepted);
    if (accepted)
        QCOMPARE(root->origin(), QUrl(value));
}

void tst_ShellEmulator::programRefusesAnUnusableRoot_data()
{
    QTest::addColumn<QString>("value");
    for (const RootRow &row : rootRows) {
        // An accepted value would let the program start and keep running, so just the refused ones
        // are used.
        if (!row.accepted)
            QTest::newRow(row.name) << row.value;
    }
}

// Starts the built program as a separate process, because the refusal happens at startup, before
// there is an application object to ask.
void tst_ShellEmulator::programRefusesAnUnusableRoot()
{
    QFETCH(QString, value);
    QTemporaryDir home;
    QProcessEnvironment environment = programEnvironment(home.path());
    environment.insert(AppProfile::emulatorVariable, value);
    QProcess program;
    program.setProcessEnvironment(environment);
    // The link goes along to show that a bad root stops the program even when there is something
    // to deliver.
    program.start(QStringLiteral(DORVIK_PROGRAM), {u"dorvik://add-task?title=x"_s});
    QVERIFY(program.waitForFinished(60'000));
    // Checked before the code, since an exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QVERIFY(program.readAllStandardError().startsWith("dorvik: DORVIK_GOOGLE_EMULATOR"));
    // Nothing was made: no store, no settings, no socket.
    QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void tst_ShellEmulator::emulatorProfileKeepsItsOwnData()
{
    const AppProfile standard = AppProfile::standard();
    // Dereferenced without a check; the value is the accepted row of rootRows.
    const AppProfile emulator = *AppProfile::emulatorAt(u"http://127.0.0.1:8080"_s);
    QVERIFY(!standard.isEmulator());
    QVERIFY(emulator.isEmulator());
    // All four have to differ. A shared store, settings file, keyring entry or instance name would
    // let an emulator run touch the user's real data or reach the real running program.
    QCOMPARE_NE(emulator.storePath(), standard.storePath());
    QCOMPARE_NE(emulator.settingsPath(), standard.settingsPath());
    QCOMPARE_NE(emulator.keyringService(), standard.keyringService());
    QCOMPARE_NE(emulator.instanceName(), standard.instanceName());
    // The real client file is never read for the emulator.
    QVERIFY(standard.clientFilePath());
    QVERIFY(!emulator.clientFilePath());

    QCOMPARE(standard.tasksRoot().origin(), QUrl(u"https://tasks.googleapis.com"_s));
    QCOMPARE(standard.oauthEndpoints().token(), GoogleOAuthEndpoints::google().token());
    // One address serves Tasks, Calendar and OAuth alike, while the standard profile goes to
    // Google's own hosts.
    QCOMPARE(emulator.tasksRoot().origin(), QUrl(u"http://127.0.0.1:8080"_s));
    QCOMPARE(emulator.calendarRoot().origin(), QUrl(u"http://127.0.0.1:8080"_s));
    QCOMPARE(emulator.oauthEndpoints().token(), QUrl(u"http://127.0.0.1:8080/token"_s));
}

void tst_ShellEmulator::pagesAndRedirects_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opened");
    // QTest calls this function before init(), when no fake exists yet, so the port is filled in
    // by the test itself.
    const QString port = u"{port}"_s; // the emulator's, known only in the test
    const QString query = u"?client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2F"_s;
    QTest::newRow("emulator page")
        << u"http://127.0.0.1:"_s + port + u"/o/oauth2/v2/auth"_s + query << true;
    QTest::newRow("other port") << u"http://127.0.0.1:1/o/oauth2/v2/auth"_s + query << false;
    QTest::newRow("other path") << u"http://127.0.0.1:"_s + port + u"/token"_s + query << false;
    QTest::newRow("Google") << u"https://accounts.google.com/o/oauth2/v2/auth"_s + query << false;
    // The page is right but would send the code to another host, so it must not be visited.
    QTest::newRow("listener elsewhere")
        << u"http://127.0.0.1:"_s + port +
               u"/o/oauth2/v2/auth?redirect_uri=http%3A%2F%2Fexample.com%3A4711%2F"_s
        << false;
    QTest::newRow("no listener") << u"http://127.0.0.1:"_s + port + u"/o/oauth2/v2/auth"_s << false;
}

void tst_ShellEmulator::pagesAndRedirects()
{
    QFETCH(QString, page);
    QFETCH(bool, opened);
    page.replace(u"{port}"_s, QString::number(m_fake->port()));
    // The answer says just whether the browser takes the page. What comes of the visit is not
    // checked here.
    QCOMPARE(m_browser->open(QUrl(page)), opened);

    // A redirect may carry any query, but host, port and path must be the listener's: port 4712 or
    // path "/x" is already someone else's.
    const QUrl listener(u"http://127.0.0.1:4711/"_s);
    QVERIFY(
        EmulatorBrowser::isRedirectTo(QUrl(u"http://127.0.0.1:4711/?code=c&state=s"_s), listener));
    QVERIFY(!EmulatorBrowser::isRedirectTo(QUrl(u"http://127.0.0.1:4712/?code=c"_s), listener));
    QVERIFY(!EmulatorBrowser::isRedirectTo(QUrl(u"http://example.com:4711/?code=c"_s), listener));
    QVERIFY(!EmulatorBrowser::isRedirectTo(QUrl(u"http://127.0.0.1:4711/x?code=c"_s), listener));
}

void tst_ShellEmulator::connectSignsInThroughTheEmulator()
{
    NimbrelMacApp app(emulatorEnvironment());
    app.showMainWindow();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedOut());
    QAction *connectAction = app.commands().connectGoogleAccount();
    QVERIFY(connectAction->isEnabled());

    connectAction->trigger();
    // Compared without waiting: the state changes inside trigger(), and the item is disabled with
    // it, so a second sign-in can't be started over the first.
    QCOMPARE(app.googleSignIn().state(), State::signingIn());
    QVERIFY(!connectAction->isEnabled());
    QTRY_COMPARE(app.googleSignIn().state(), State::signedIn(alice));
    QVERIFY(connectAction->isEnabled());
    QCOMPARE(m_fake->requestCount(u"oauth.authorize"_s), 1);
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 1);
    // PKCE and state went along, as with a real browser.
    const FakeRecordedRequest authorize = m_fake->requests(u"oauth.authorize"_s).first();
    QCOMPARE(authorize.request.queryValue(u"code_challenge_method"_s), u"S256"_s);
    // A missing parameter is turned into an empty string, so both cases fail alike.
    QVERIFY(!authorize.request.queryValue(u"state"_s).value_or(QString()).isEmpty());
}

// No page of the emulator is ever seen, so a visit that brings no redirect
// must end the sign-in with its reason in the window, not wait unseen.
void tst_ShellEmulator::connectSaysWhyTheEmulatorGaveNoSignIn_data()
{
    using Case = GoogleSignInClientError::Case;
    QTest::addColumn<bool>("emulatorRuns");
    QTest::addColumn<QString>("reason");
    // Nothing listens at the address any more, which is a network failure.
    QTest::newRow("emulator gone") << false << GoogleSignInClientError::sentence(Case::network);
    // The emulator does answer, but with a page and no redirect.
    QTest::newRow("client unknown to it")
        << true << GoogleSignInClientError::sentence(Case::invalidResponse);
}

void tst_ShellEmulator::connectSaysWhyTheEmulatorGaveNoSignIn()
{
    QFETCH(bool, emulatorRuns);
    QFETCH(QString, reason);
    // An emulator that knows no client answers its page with an error page.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, &m_fixture->clock});
    m_fake->addAccount(alice);
    // The new fake is built while the old one still listens, so it has another port. The browser
    // from init() would still point at the old address.
    m_browser =
        std::make_unique<EmulatorBrowser>(*GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
    // Taken while the fake still exists, since emulatorEnvironment() dereferences it; only then
    // may the fake go.
    const NimbrelMacApp::Environment environment = emulatorEnvironment();
    if (!emulatorRuns)
        m_fake.reset();
    NimbrelMacApp app(environment);
    app.showMainWindow();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedOut());

    app.commands().connectGoogleAccount()->trigger();
    QTRY_COMPARE(app.googleSignIn().state(), State::failed(reason));
    // The state alone is not enough: the same sentence must be readable in the window.
    const auto *shown = app.mainWindow().findChild<QLabel *>(u"connectionFailureMessage"_s);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), reason);
}

void tst_ShellEmulator::restoreReachesSignedInWithoutRequests()
{
    {
        // The inner block ends the first app before the second begins. The fixture and the fake
        // outlive it, so the second finds the sign-in that was stored.
        NimbrelMacApp first(emulatorEnvironment());
        first.showMainWindow();
        QTRY_COMPARE(first.googleSignIn().state(), State::signedOut());
        first.googleSignIn().signIn();
        QTRY_COMPARE(first.googleSignIn().state(), State::signedIn(alice));
    }
    const qsizetype requestsBefore = m_fake->requests().size();

    NimbrelMacApp second(emulatorEnvironment());
    // The starting values are read by hand, because stateChanged reports just what follows.
    QList<State> states{second.googleSignIn().state()};
    QList<bool> connectEnabled{second.commands().connectGoogleAccount()->isEnabled()};
    // Stays -1 if signedIn is never reported, which no real count can equal.
    qsizetype requestsAtSignedIn = -1;
    connect(&second.googleSignIn(), &GoogleSignInService::stateChanged, this, [&] {
        states.append(second.googleSignIn().state());
        // Qt calls slots in the order they were connected, so this sees the action after the app's
        // own earlier connections have updated it.
        connectEnabled.append(second.commands().connectGoogleAccount()->isEnabled());
        // Counted at that very moment; requests sent once signed in would blur the comparison with
        // requestsBefore.
        if (second.googleSignIn().state().kind() == State::Case::signedIn)
            requestsAtSignedIn = m_fake->requests().size();
    });
    second.showMainWindow();
    QTRY_COMPARE(second.googleSignIn().state(), State::signedIn(alice));
    // The restore passes through signingIn without asking the network. The list below pairs with
    // this one entry by entry: the item is disabled in the middle state alone.
    QCOMPARE(states,
             (QList<State>{State::restoring(), State::signingIn(), State::signedIn(alice)}));
    QCOMPARE(requestsAtSignedIn, requestsBefore);
    // "Googleアカウントを接続…" waits while the restore runs.
    QCOMPARE(connectEnabled, (QList<bool>{true, false, true}));
}

QTEST_MAIN(tst_ShellEmulator)
#include "tst_ShellEmulator.moc"
