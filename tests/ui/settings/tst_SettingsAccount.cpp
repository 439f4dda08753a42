// The account tab: what each sign-in state shows, a disconnect that forgets
// the sign-in but no cached data, and a switch that leaves the previous
// account's unsent edits to the window's question.

#include "SettingsFixture.h"

#include "WindowFixture.h"

#include "ScriptedBrowser.h"
#include "fakegoogle/FakeOAuth.h"
#include "model/CalendarEventRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/BrowserGoogleSignInClient.h"
#include "platform/GoogleOAuthEndpoints.h"
#include "platform/MemorySecretStore.h"
#include "platform/PendingResult.h"
#include "platform/SettingsKeys.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;
using Case = GoogleSignInService::State::Case;

namespace {

const QString alice = u"alice@example.com"_s;
const QString clientID = u"1234-abc.apps.googleusercontent.com"_s;
const QString clientSecret = u"GOCSPX-not-so-secret"_s;
// The browser client's one keyring entry.
const QString storeKey = u"google-sign-in"_s;
// A fixed UTC time, used both as the creation time of the unsent rows and as the start of the
// event to be deleted.
const QDateTime created{QDate(2025, 2, 1), QTime(9, 0), Qt::UTC};

// A sign-in client whose restore and browser sign-in wait until the test ends them.
class HeldSignInClient final : public GoogleSignInClient
{
public:
    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override { co_return true; }
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        // Suspends until the test resolves or rejects `restore`, which keeps the service in its
        // restoring state for as long as a test needs to look at it.
        const std::optional<GoogleSignInUser> user = co_await *restore;
        co_return user;
    }
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override
    {
        const GoogleSignInUser user = co_await *browser;
        co_return user;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return std::nullopt; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        // The co_return after the throw is never reached, but it makes this body a coroutine, so
        // the error travels in the returned task and surfaces where that is awaited.
        throw GoogleSignInClientError(GoogleSignInClientError::Case::authorizationLost);
        co_return GoogleSignInUser{};
    }
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    void signOut() override {}

    // Public so that a test can end each wait itself, with a user or with an error.
    std::shared_ptr<PendingResult<std::optional<GoogleSignInUser>>> restore =
        std::make_shared<PendingResult<std::optional<GoogleSignInUser>>>();
    std::shared_ptr<PendingResult<GoogleSignInUser>> browser =
        std::make_shared<PendingResult<GoogleSignInUser>>();
};

// Which parts of the account tab are visible. shownOn() fills the fields by position, so their
// order here must match the order of its return list.
struct Shown
{
    bool address = false;
    bool add = false;
    bool progress = false;
    bool permissions = false;
};

// Counts a widget as shown when neither it nor a parent below the view is hidden. Pages behind the
// current tab are hidden, so the account tab must be current before this is called. A name that is
// not found also reads as false.
Shown shownOn(QWidget &view)
{
    const auto visible = [&view](const QString &name) {
        const auto *widget = view.findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(&view);
    };
    return {visible(u"accountAddress"_s), visible(u"addAccountButton"_s),
            visible(u"signingInProgress"_s), visible(u"permissionsSection"_s)};
}

// A cache with calendars, a task list and unsent rows of both kinds.
void seedCache(ModelContext &context, const QString &calendarID)
{
    // The first calendar's id is the caller's account address, and the pending deletion below
    // names the same calendar.
    context.insert(std::make_shared<CalendarRecord>(calendarID, u"仕事"_s, u"#4986e7"_s, true, true,
                                                    u"owner"_s, false, true, std::nullopt,
                                                    std::nullopt));
    context.insert(std::make_shared<CalendarRecord>(u"holiday@group"_s, u"日本の祝日"_s,
                                                    u"#16a765"_s, false, true, u"reader"_s, false,
                                                    true, std::nullopt, std::nullopt));
    context.insert(std::make_shared<TaskListRecord>(u"listA"_s, u"Aのリスト"_s, true, std::nullopt,
                                                    std::nullopt));
    // The task and the pending "create" row share the id local-1, so this is a task made here and
    // not yet sent.
    context.insert(std::make_shared<TaskRecord>(u"local-1"_s, u"listA"_s, u"未送信のタスク"_s,
                                                std::nullopt, u"needsAction"_s, std::nullopt,
                                                std::nullopt, false, std::nullopt, std::nullopt));
    context.insert(std::make_shared<PendingTaskMutation>(
        u"create"_s, u"local-1"_s, u"listA"_s, u"未送信のタスク"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt, created));
    // Deletes an event from 9:00 to 10:00 UTC (3600 seconds). No event record is inserted, so the
    // pending row stands alone.
    context.insert(std::make_shared<PendingCalendarMutation>(
        u"delete"_s, calendarID, CalendarEventRecord::remoteKeyFor(calendarID, u"ev1"_s), u"ev1"_s,
        u"消す予定"_s, created, created.addSecs(3600), false, std::nullopt, created));
    // Needed because the tests also count these rows through a context opened afresh on the file:
    // two calendars, one pending task change and one pending event change.
    context.save();
}

} // namespace

// The state table uses the held client to stop the service in each state, the disconnect test runs
// a browser sign-in against a fake server, and the switch test needs a main window, since it is
// the window that asks the question.
class tst_SettingsAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stateTable_data();
    void stateTable();
    void permissionsListEveryCalendar();
    void disconnectForgetsTheSignInButNoData();
    void switchWithUnsentRowsAsksBeforeDeleting();
};

// Runs once before the first test, so each view is built with the application's look already in
// place.
void tst_SettingsAccount::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

// Each row names a state and the four parts expected with it. States travel as int and are cast
// back to Case in the test. Signed out, restoring and failed expect the same picture: only the add
// button.
void tst_SettingsAccount::stateTable_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("address");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<bool>("permissions");
    QTest::newRow("signed out") << int(Case::signedOut) << false << true << false << false;
    QTest::newRow("restoring shows the add button")
        << int(Case::restoring) << false << true << false << false;
    QTest::newRow("signing in") << int(Case::signingIn) << false << false << true << false;
    QTest::newRow("failed") << int(Case::failed) << false << true << false << false;
    QTest::newRow("signed in") << int(Case::signedIn) << true << false << false << true;
}

// Brings the service into the row's state by the route a user or a launch would take, then
// compares the tab with the row. The service is never set to a state directly.
void tst_SettingsAccount::stateTable()
{
    QFETCH(int, state);
    QFETCH(bool, address);
    QFETCH(bool, add);
    QFETCH(bool, progress);
    QFETCH(bool, permissions);
    QTemporaryDir folder;
    Settings settings(folder.filePath(u"settings.ini"_s));
    const auto context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    HeldSignInClient client;
    GoogleSignInService signIn(client,
                               GoogleClientConfiguration{QJsonValue(clientID), clientSecret});
    CalendarSettingsView view(SettingsViewContext{settings, *context, signIn});
    view.show();
    // Index 2 is the account tab; with another page in front, shownOn() would report all four
    // parts as hidden.
    view.tabs()->setCurrentIndex(2);

    switch (Case(state)) {
    case Case::restoring: // where a launch starts, before the restore decides
        break;
    case Case::signedOut:
        signIn.signOut();
        break;
    case Case::signingIn:
        // The click starts a sign-in that then waits on `browser`, which keeps the service signing
        // in.
        view.findChild<QAbstractButton *>(u"addAccountButton"_s)->click();
        break;
    case Case::failed:
        view.findChild<QAbstractButton *>(u"addAccountButton"_s)->click();
        // Rejected only after the click, so the error reaches a sign-in already under way.
        client.browser->reject(
            GoogleSignInClientError(GoogleSignInClientError::Case::authorizationDenied));
        break;
    case Case::signedIn:
        // The restore starts first and waits; resolving it on the next line then delivers the
        // user.
        signIn.restorePreviousSignIn();
        client.restore->resolve(GoogleSignInUser{alice, u"token"_s});
        break;
    }
    // Whatever the outcome, nothing is left waiting when the test ends.
    const auto settle = qScopeGuard([&client] {
        // Runs on leaving the function, also when a failed QCOMPARE returns early. Being declared
        // last, the guard fires before the view, the service and the client are destroyed, so no
        // coroutine is left suspended on them.
        client.restore->resolve(std::nullopt);
        client.browser->reject(GoogleSignInClientError(GoogleSignInClientError::Case::cancelled));
    });
    // Polled, since the service may take up the result only once the event loop has run.
    QTRY_COMPARE(int(signIn.state().kind()), state);
    const Shown shown = shownOn(view);
    QCOMPARE(shown.address, address);
    QCOMPARE(shown.add, add);
    QCOMPARE(shown.progress, progress);
    QCOMPARE(shown.permissions, permissions);
    if (address)
        QCOMPARE(view.findChild<QLabel *>(u"accountAddress"_s)->text(), alice);
    // A failure's message belongs to the window, not to this tab.
    for (const QLabel *label : view.findChildren<QLabel *>())
        QVERIFY(!label->isVisibleTo(&view) || label->text() != signIn.state().message());
}

// Calendars go in as C, B, A, D and are expected by title as A, B, C, D. Owner and writer read as
// writable, reader and freeBusyReader as read-only; a calendar that shows only free or busy times
// still gets its row.
void tst_SettingsAccount::permissionsListEveryCalendar()
{
    SettingsFixture f;
    f.addCalendar(u"r"_s, u"C閲覧"_s, u"reader"_s, false);
    f.addCalendar(u"w"_s, u"B共有"_s, u"writer"_s, false);
    f.addCalendar(u"o"_s, u"A自分"_s, u"owner"_s, false);
    f.addCalendar(u"x"_s, u"D空欄"_s, u"freeBusyReader"_s, false);
    f.context->save();
    f.signInAs(alice);
    f.open();
    QStringList rows;
    for (const QWidget *row : f.view->findChildren<QWidget *>(u"calendarAccessRow"_s)) {
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        // A row is exactly two labels, the title and then the access text; the joined strings
        // below rely on that order.
        QCOMPARE(labels.size(), 2);
        rows.append(labels[0]->text() + u" "_s + labels[1]->text());
    }
    QCOMPARE(rows, (QStringList{u"A自分 書き込み可"_s, u"B共有 書き込み可"_s,
                                u"C閲覧 読み取り専用"_s, u"D空欄 読み取り専用"_s}));
}

// Through the real browser sign-in on FakeGoogle: the refresh token lives in
// the secret store, and only it goes.
void tst_SettingsAccount::disconnectForgetsTheSignInButNoData()
{
    QTemporaryDir folder;
    // One clock serves both the fake server and the client, so the two agree on the time and it
    // moves only when the test moves it.
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    FakeGoogle fake(FakeGoogle::Options{0, &clock});
    fake.addAccount(alice);
    // The server must know the same id and secret that the service is configured with below.
    fake.oauth().registerClient(clientID, clientSecret);
    MemorySecretStore store;
    ScriptedBrowser browser;
    BrowserGoogleSignInClient client(store, clock, *GoogleOAuthEndpoints::loopback(fake.baseUrl()));
    // Sends the sign-in address to the scripted browser, so no desktop browser opens.
    client.setBrowserOpener(
        [&browser](const QUrl &url, const auto &) { return browser.open(url); });
    GoogleSignInService signIn(client,
                               GoogleClientConfiguration{QJsonValue(clientID), clientSecret});
    Settings settings(folder.filePath(u"settings.ini"_s));
    auto context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    seedCache(*context, alice);

    CalendarSettingsView view(SettingsViewContext{settings, *context, signIn});
    view.show();
    view.tabs()->setCurrentIndex(2);
    QTest::mouseClick(view.findChild<QAbstractButton *>(u"addAccountButton"_s), Qt::LeftButton);
    QTRY_COMPARE(signIn.state(), GoogleSignInService::State::signedIn(alice));
    // Waited for separately from the state, so the test does not depend on the keyring entry being
    // written before the state changes. Without this check, its absence after the disconnect would
    // prove nothing.
    QTRY_VERIFY(store.contains(storeKey));
    QVERIFY(shownOn(view).permissions);
    // The general tab's signed-in sections, though that tab is not the one shown.
    QVERIFY(!view.findChild<QWidget *>(u"calendarColorsSection"_s)->isHidden());

    QTest::mouseClick(view.findChild<QAbstractButton *>(u"disconnectButton"_s), Qt::LeftButton);
    // Compared without waiting: the click itself must sign out. Only the removal from the secret
    // store is given time.
    QCOMPARE(signIn.state(), GoogleSignInService::State::signedOut());
    QTRY_VERIFY(!store.contains(storeKey));
    const Shown shown = shownOn(view);
    QVERIFY(!shown.permissions && !shown.address && shown.add);
    // isHidden() reads the widget's own flag, so it works for sections on a tab that is not in
    // front, where shownOn() would report false in either case.
    QVERIFY(view.findChild<QWidget *>(u"calendarColorsSection"_s)->isHidden());
    QVERIFY(view.findChild<QWidget *>(u"defaultWriteSection"_s)->isHidden());

    // The old context is closed before the file is opened again, so the counts below come from
    // what is on disk and not from objects still in memory.
    context.reset();
    context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    QCOMPARE(context->count<CalendarRecord>(), 2);
    QCOMPARE(context->count<PendingTaskMutation>(), 1);
    QCOMPARE(context->count<PendingCalendarMutation>(), 1);
    QVERIFY(context->fetchByKey<TaskListRecord>(u"listA"_s));
}

// The tab deletes nothing; the window's account guard asks first.
void tst_SettingsAccount::switchWithUnsentRowsAsksBeforeDeleting()
{
    WindowFixture w;
    seedCache(*w.context, WindowFixture::accountA);
    // Marks the cache as belonging to account A before the window opens, so restoring A is no
    // change of account and the later sign-in as B is.
    w.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    w.show();
    w.restore(WindowFixture::accountA);
    QVERIFY(w.waitForState(Case::signedIn));
    // The user that the next browser sign-in returns.
    w.client->next = w.user(WindowFixture::accountB);

    // A second view beside the window, on the same settings, context and service; that sharing is
    // how a click here reaches the window's account guard.
    CalendarSettingsView view(SettingsViewContext{*w.settings, *w.context, *w.signIn});
    view.show();
    view.tabs()->setCurrentIndex(2);
    QTest::mouseClick(view.findChild<QAbstractButton *>(u"switchAccountButton"_s), Qt::LeftButton);
    QMessageBox *question = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, because the dialog does not exist until the sign-in
            // has ended. The wait gives up after 10 seconds.
            question = w.find<QMessageBox>(u"accountSwitchQuestion"_s);
            return question && question->isVisible();
        },
        10'000));
    QCOMPARE(question->windowTitle(), u"未送信の変更があります"_s);
    // Nothing is deleted before the answer, in the context or in the file.
    QCOMPARE(w.context->count<PendingTaskMutation>(), 1);
    QCOMPARE(w.context->count<PendingCalendarMutation>(), 1);
    QVERIFY(w.context->fetchByKey<TaskListRecord>(u"listA"_s));
    {
        // A separate context reads the file itself; the inner scope closes it before the test goes
        // on.
        const auto onDisk = ModelContext::openFile(w.storePath());
        QCOMPARE(onDisk->count<PendingTaskMutation>(), 1);
        QCOMPARE(onDisk->count<CalendarRecord>(), 2);
    }
    // The cache still counts as account A's while the question is open.
    QCOMPARE(w.settings->string(SettingsKeys::cachedGoogleAccountEmail), WindowFixture::accountA);

    // Found by its text, so a changed label leaves this null and the check below fails before
    // anything is clicked.
    QPushButton *cancel = nullptr;
    for (QAbstractButton *button : question->buttons())
        if (button->text() == u"キャンセル"_s)
            cancel = qobject_cast<QPushButton *>(button);
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling ends the sign-in as B and does not return to A: the tab offers the add button
    // again, and the unsent rows stay.
    QTRY_VERIFY(w.signIn->state().kind() != Case::signedIn);
    QCOMPARE(w.context->count<PendingTaskMutation>(), 1);
    QVERIFY(shownOn(view).add);
}

// The class is declared in this .cpp file, so the moc output has to be included after it.
QTEST_MAIN(tst_SettingsAccount)
#include "tst_SettingsAccount.moc"
