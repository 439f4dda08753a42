// The sign-in screen, the sidebar and the side panel of the main window,
// driven through their widgets against FakeGoogle.

#include "HeardEvents.h"
#include "ScriptedBrowser.h"
#include "WindowFixture.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "platform/BrowserGoogleSignInClient.h"
#include "platform/FailureDescription.h"
#include "platform/GoogleOAuthEndpoints.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/MemorySecretStore.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/base/ItemFocusEvents.h"
#include "ui/window/ConnectionView.h"
#include "ui/window/SidePanel.h"
#include "ui/window/SidebarIcon.h"
#include "ui/window/SyncScheduler.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Case = GoogleSignInService::State::Case;

// Drives a whole window by clicks, key presses and service calls, and checks what its widgets
// show, which requests the fake server received and what the local store keeps. Tests usually seed
// the fake, bring the sign-in service to signed out with restorePreviousSignIn or to signed in
// with the fixture's restore, and then wait for the window to follow. Polling, back-off and pauses
// run on the fixture's clock, which moves only when told, so a pass due later starts when a test
// advances it. Some tests swap in a sign-in service over a local client; they drop the view and
// then that service before returning.
class tst_SignInAndSidePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void checksThenInvites();
    void failureMessageShowsUnderTheInvitation();
    void unansweredSignInCanBeCancelled();
    void connectSyncsAndListsTheAccount();
    void keysStartOnTheButtonThenTheGrid();
    void theFirstItemIsHeardOnceAfterSignIn_data();
    void theFirstItemIsHeardOnceAfterSignIn();
    void theWayOutIsHeardOnceOnTheWayIn();
    void failedPassOffersOneRetryOfEach();
    void refusedRefreshedTokenSaysWhyAndKeepsUnsentEdits();
    void untickedCalendarSurvivesReopening();
    void sidebarWorksWhileSignedOut();
    void selectedIconIgnoresHover();
    void tickingACalendarSyncsCalendars();
    void choiceMadeWhileUnlistedIsKept_data();
    void choiceMadeWhileUnlistedIsKept();
    void compactBelow900_data();
    void compactBelow900();

private:
    void seedAccountA();
    QList<QCheckBox *> toggles(const QString &name) const;
    QCheckBox *calendarToggle(const QString &remoteID) const;
    QCheckBox *toggle(const QString &name, const QString &remoteID) const;
    void signInThroughTheButton();
    void runOnceAndQuitSignedOut(int gridItems);

    // Holds the view, sign-in service, store, clock and fake of the running test. It is replaced
    // for each test function and each data row, so nothing in it may be kept across tests.
    std::unique_ptr<WindowFixture> m_f;
};

void tst_SignInAndSidePanel::initTestCase()
{
    // Runs once, before init builds the first fixture, so that every window in these tests is made
    // with the application's look in place.
    DorvikTheme::installApplicationLook();
}

void tst_SignInAndSidePanel::init()
{
    m_f = std::make_unique<WindowFixture>();
}

void tst_SignInAndSidePanel::cleanup()
{
    // Qt Test calls cleanup even when a QVERIFY has ended the test early, so the window and
    // service are torn down here while the application object still exists.
    m_f.reset();
}

// Adds one task list and one calendar beside those the account already has: its default list and
// its primary calendar, whose id is the account's address. A full pass therefore lists two
// calendars. Call it before signing in, so that the first pass finds them.
void tst_SignInAndSidePanel::seedAccountA()
{
    m_f->fake->tasks(WindowFixture::accountA).insertList(u"買い物"_s);
    FakeCalendar work;
    work.id = u"work@group.calendar.google.com"_s;
    work.summary = u"仕事"_s;
    work.backgroundColor = u"#4986e7"_s;
    m_f->fake->calendar(WindowFixture::accountA).addCalendar(work);
}

// isVisibleTo asks whether a box would show if the view itself were shown, so boxes in a closed
// panel or otherwise hidden are left out, while the result does not depend on the window being on
// screen.
QList<QCheckBox *> tst_SignInAndSidePanel::toggles(const QString &name) const
{
    QList<QCheckBox *> visible;
    for (QCheckBox *box : m_f->view->findChildren<QCheckBox *>(name)) {
        if (box->isVisibleTo(m_f->view.get()))
            visible.append(box);
    }
    return visible;
}

QCheckBox *tst_SignInAndSidePanel::calendarToggle(const QString &remoteID) const
{
    return toggle(u"calendarToggle"_s, remoteID);
}

// Searches afresh on each call and gives nullptr when no visible box has the id. Tests look the
// box up again after a click or a sync instead of keeping a pointer, and the form "toggle &&
// toggle->isChecked()" lets a wait ride out moments when there is no such box.
QCheckBox *tst_SignInAndSidePanel::toggle(const QString &name, const QString &remoteID) const
{
    for (QCheckBox *box : toggles(name)) {
        if (box->property("remoteID").toString() == remoteID)
            return box;
    }
    return nullptr;
}

// Needs a shown window whose invitation is visible. A QVERIFY that fails in here returns only from
// this helper: the failure is recorded, but the calling test runs on.
void tst_SignInAndSidePanel::signInThroughTheButton()
{
    // Set before the click, because the click starts the sign-in that takes this user as its
    // answer.
    m_f->client->next = m_f->user(WindowFixture::accountA);
    auto *button = m_f->find<QPushButton>(u"connectButton"_s);
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_f->waitForState(Case::signedIn));
}

void tst_SignInAndSidePanel::checksThenInvites()
{
    ContentView &view = m_f->show();
    // Until restorePreviousSignIn is called the service has not settled on an answer, so the
    // screen shows the checking text and holds the button back.
    QCOMPARE(m_f->labelText(u"connectionCheckingText"_s), u"Googleアカウントを確認しています…"_s);
    QVERIFY(!m_f->find<QPushButton>(u"connectButton"_s)->isVisible());

    m_f->signIn->restorePreviousSignIn(); // nothing kept from an earlier run
    QVERIFY(m_f->waitForState(Case::signedOut));
    QVERIFY(!view.findChild<ConnectionView *>()->isChecking());
    QVERIFY(m_f->find<QPushButton>(u"connectButton"_s)->isVisible());
    QCOMPARE(m_f->find<QPushButton>(u"connectButton"_s)->text(), u"Googleアカウントを接続"_s);
    QCOMPARE(m_f->labelText(u"connectionFailureMessage"_s), QString());
    // Starting signed out must cost no network traffic: the fake has seen no request, and the task
    // sync has not started.
    QVERIFY(m_f->fake->requests().isEmpty());
    QVERIFY(!view.syncScheduler().taskSync().isStarted());
}

void tst_SignInAndSidePanel::failureMessageShowsUnderTheInvitation()
{
    m_f->show();
    ConnectionView &screen = *m_f->view->findChild<ConnectionView *>();
    // The state is handed straight to the screen, past the service, so this checks only how a
    // failure is drawn and needs no failing sign-in.
    screen.setState(GoogleSignInService::State::failed(u"ブラウザでの認証が中断されました。"_s));
    QCOMPARE(m_f->labelText(u"connectionFailureMessage"_s),
             u"ブラウザでの認証が中断されました。"_s);
    const auto *message = m_f->find<QLabel>(u"connectionFailureMessage"_s);
    QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    // With PlainText a "<" in a message is shown as typed; QLabel's default format could take it
    // for markup.
    QCOMPARE(message->textFormat(), Qt::PlainText);
}

// A browser sign-in that never comes back, as when the sign-in page cannot
// load for want of a network, waits with a way out: "キャンセル" ends it and
// the invitation says why, ready for another try.
void tst_SignInAndSidePanel::unansweredSignInCanBeCancelled()
{
    MemorySecretStore store;
    // The browser-based client takes the place of the fixture's simple one, with its endpoints
    // pointed at the fake server.
    BrowserGoogleSignInClient client(store, *m_f->clock,
                                     *GoogleOAuthEndpoints::loopback(m_f->fake->baseUrl()));
    int pagesOpened = 0;
    // The opener reports success, since the count is 1 and 1 > 0, but visits no page. The client
    // thus believes a browser is open and waits for an answer that never comes.
    client.setBrowserOpener([&](const QUrl &, const auto &) { return ++pagesOpened > 0; });
    m_f->signIn = std::make_unique<GoogleSignInService>(
        client,
        GoogleClientConfiguration{QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s});
    m_f->show().activateWindow();
    // Widgets get the keyboard focus only in an active window, and the focus checks below depend
    // on it.
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    auto *cancel = m_f->find<QPushButton>(u"cancelSignInButton"_s);
    QVERIFY(cancel && !cancel->isVisible());

    // Created after the window has settled and just before the click, so that only what the
    // sign-in causes is counted.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::mouseClick(m_f->find<QPushButton>(u"connectButton"_s), Qt::LeftButton);
    QTRY_COMPARE(pagesOpened, 1);
    QCOMPARE(m_f->signIn->state().kind(), Case::signingIn);
    QCOMPARE(m_f->labelText(u"connectionCheckingText"_s), u"Googleアカウントを確認しています…"_s);
    QVERIFY(cancel->isVisible());
    QCOMPARE(m_f->view->focusWidget(), cancel);
    // The window is refreshed while it waits; the way out is heard once.
    Q_EMIT m_f->context->changed(ModelKind::task);
    QCOMPARE(reader.about(cancel, QAccessible::Focus).size(), 1);

    // Space goes to the button that already has the focus, so this also shows that cancelling
    // needs no mouse.
    QTest::keyClick(cancel, Qt::Key_Space);
    // Cancelling ends in failed, not signedOut, because failed is the state that carries a message
    // for the invitation to show.
    QVERIFY(m_f->waitForState(Case::failed));
    // The expected text is taken from the error type itself, so rewording it there needs no change
    // here.
    const QString cancelled =
        GoogleSignInClientError(GoogleSignInClientError::Case::cancelled).description();
    QCOMPARE(m_f->labelText(u"connectionFailureMessage"_s), cancelled);
    QVERIFY(m_f->find<QPushButton>(u"connectButton"_s)->isVisible());
    QVERIFY(!client.currentUser());
    // The client and store are locals, while the fixture would keep the service until cleanup,
    // after they are gone. The view goes first because it works with the service.
    m_f->view.reset();
    m_f->signIn.reset();
}

void tst_SignInAndSidePanel::connectSyncsAndListsTheAccount()
{
    seedAccountA();
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    ContentView &view = m_f->show();
    // The first passes wait, so that the panel is seen before they end.
    m_f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    m_f->fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::hold());

    signInThroughTheButton();
    QCOMPARE(m_f->settings->string(SettingsKeys::cachedGoogleAccountEmail),
             WindowFixture::accountA);
    QTest::mouseClick(m_f->find<SidebarIcon>(u"sidebarPanelToggle"_s), Qt::LeftButton);
    QVERIFY(view.showingVisibilityPanel());
    QTRY_COMPARE(m_f->labelText(u"sidePanelSyncingText"_s), u"Googleのデータを同期しています…"_s);
    QCOMPARE(m_f->labelText(u"sidePanelEmail"_s), WindowFixture::accountA);

    // Waits until both listings have reached the fake and are parked there, so that the release
    // lets both first passes go on. Releasing earlier could leave one still to come.
    QTRY_COMPARE(m_f->fake->heldCount(), 2);
    m_f->fake->releaseHeld();
    QTRY_VERIFY(!toggles(u"taskListToggle"_s).isEmpty() &&
                toggles(u"calendarToggle"_s).size() == 2);
    QStringList lists;
    for (QCheckBox *box : toggles(u"taskListToggle"_s))
        lists.append(box->text());
    QVERIFY(lists.contains(u"買い物"_s));
    QVERIFY(calendarToggle(u"work@group.calendar.google.com"_s));
    QCOMPARE(m_f->labelText(u"sidePanelSyncingText"_s), QString());
}

// Without a mouse, Space connects at once, and the keys then start on the
// calendar the window shows, on today's first item, not on the month's. On
// the way a reader hears only the connection's own buttons and the grid:
// the screen that went away handed the keys to the window's first button
// for a moment, which a reader heard as a stop.
void tst_SignInAndSidePanel::keysStartOnTheButtonThenTheGrid()
{
    seedAccountA();
    FakeTaskStore &tasks = m_f->fake->tasks(WindowFixture::accountA);
    const QString listID = tasks.taskList(FakeTaskStore::defaultListAlias).id;
    // The task of 25 February falls in the first week of the March grid and so comes before the
    // one of 1 March, the fixture's today. If the keys started on the first item of the grid, the
    // name read below would be 請求書 and not 買い出し.
    tasks.seedTask(listID, {{u"title"_s, u"請求書"_s}, {u"due"_s, u"2025-02-25T00:00:00.000Z"_s}});
    tasks.seedTask(listID,
                   {{u"title"_s, u"買い出し"_s}, {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    ContentView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    auto *button = m_f->find<QPushButton>(u"connectButton"_s);
    // The focus may arrive a few event-loop turns after the state changes, so it is waited for.
    // The Space below goes to whichever widget has it.
    QTRY_COMPARE(QApplication::focusWidget(), button);

    m_f->client->next = m_f->user(WindowFixture::accountA);
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), u"monthCalendarGrid"_s);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    // The grid's items are not widgets of their own but accessible children of the grid, so the
    // item with the keys is found by its focused state. The result is empty when no item has it.
    const auto focusedItem = [grid] {
        for (int index = 0; index < grid->childCount(); ++index) {
            if (grid->child(index)->state().focused)
                return grid->child(index)->text(QAccessible::Name);
        }
        return QString();
    };
    // Both tasks must be listed before the focused item is read; otherwise the check could pass
    // merely because the earlier task had not arrived yet.
    QTRY_COMPARE(grid->childCount(), 2);
    QCOMPARE(focusedItem(), u"買い出し、3月1日 土曜日、未完了"_s);
    auto *connection = view.findChild<ConnectionView *>();
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type != QAccessible::Focus)
            continue;
        // An event whose owner is missing or is not a widget does not count as the connection's
        // own, since isAncestorOf is false for a null child. A focus event from, say, a sidebar
        // icon fails here, and its name is printed.
        const bool ownStop = event.owner && connection &&
                             connection->isAncestorOf(qobject_cast<QWidget *>(event.owner));
        QVERIFY2(ownStop || event.owner == grid->object(), qPrintable(event.name));
    }
}

// Each row pairs an optional all-day event with the listing that is made to answer late, and names
// the one item a reader should hear. The task is due on 1 March in all rows, so the event's day
// decides whether it is laid out before the task or beside it.
void tst_SignInAndSidePanel::theFirstItemIsHeardOnceAfterSignIn_data()
{
    QTest::addColumn<QString>("eventDay");
    // The listing that answers late after the sign-in.
    QTest::addColumn<QString>("lateRoute");
    // The store still holds what an earlier run pulled, whose sign-in was not kept.
    QTest::addColumn<bool>("storeFromEarlierRun");
    QTest::addColumn<QString>("firstItem");
    const QString events = u"calendar.events.list"_s;
    const QString task = u"買い出しを完了にする"_s;
    QTest::newRow("an event the day before") << u"2025-02-28"_s << events << false << task;
    QTest::newRow("an event in the month's first week")
        << u"2025-02-24"_s << events << false << task;
    QTest::newRow("no event") << QString() << events << false << task;
    // Once heard on the event, the keys stay there when the task comes.
    QTest::newRow("an event the same day, the tasks late")
        << u"2025-03-01"_s << u"tasks.tasks.list"_s << false << u"朝会、3月1日 土曜日、終日"_s;
    QTest::newRow("the store of an earlier run") << QString() << events << true << task;
}

// After the sign-in a reader hears the keys land on one item, once: not on
// what the grid showed before it had its size, nor again when new data moves
// the item (the events laid out before it) or puts another before it.
void tst_SignInAndSidePanel::theFirstItemIsHeardOnceAfterSignIn()
{
    QFETCH(QString, eventDay);
    QFETCH(QString, lateRoute);
    QFETCH(bool, storeFromEarlierRun);
    QFETCH(QString, firstItem);
    seedAccountA();
    FakeTaskStore &tasks = m_f->fake->tasks(WindowFixture::accountA);
    const QString listID = tasks.taskList(FakeTaskStore::defaultListAlias).id;
    tasks.seedTask(listID,
                   {{u"title"_s, u"買い出し"_s}, {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    if (!eventDay.isEmpty()) {
        // The end date of an all-day event is exclusive in Google's calendar format, so an event
        // on 2025-02-28 is sent with the end 2025-03-01.
        const QDate day = QDate::fromString(eventDay, Qt::ISODate);
        m_f->fake->calendar(WindowFixture::accountA)
            .insertEvent(
                WindowFixture::accountA,
                {{u"summary"_s, u"朝会"_s},
                 {u"start"_s, QJsonObject{{u"date"_s, eventDay}}},
                 {u"end"_s, QJsonObject{{u"date"_s, day.addDays(1).toString(Qt::ISODate)}}}});
    }
    // This must come before the fault below is set; otherwise the earlier run could use up the
    // late answer meant for the run under test. The number is what the grid should hold: the task,
    // plus the event if there is one.
    if (storeFromEarlierRun)
        runOnceAndQuitSignedOut(eventDay.isEmpty() ? 1 : 2);
    // A failed check inside the helper does not end this function, so it stops here by itself
    // instead of going on with a half-prepared store.
    if (QTest::currentTestFailed())
        return;
    m_f->fake->injectFault(lateRoute, FakeFault::delayed(std::chrono::milliseconds(400)), 1, 0);
    ContentView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    QTRY_COMPARE(QApplication::focusWidget(), m_f->find<QPushButton>(u"connectButton"_s));

    m_f->client->next = m_f->user(WindowFixture::accountA);
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QTRY_VERIFY(QApplication::focusWidget() &&
                QApplication::focusWidget()->objectName() == u"monthCalendarGrid"_s);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    // In rows with an event, the count reaches 2 only after the late listing has answered, so the
    // events heard are read after the new data has moved or joined the items.
    QTRY_COMPARE(grid->childCount(), eventDay.isEmpty() ? 1 : 2);
    // A few more turns of the event loop let queued focus updates come out, so that a second
    // announcement would be in the list when it is compared.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();

    // The items' events; the grid's own, while it shows none yet, may come first.
    QStringList heard;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        // An item's event has the grid as its owner and an id of its own, which is how it is told
        // from an event for the grid as a whole.
        if (event.type == QAccessible::Focus && event.owner == grid->object() &&
            event.id != QAccessible::uniqueId(grid))
            heard.append(event.name);
    }
    // Comparing the whole list checks two things at once: the right item was heard, and nothing
    // was heard before or after it.
    QCOMPARE(heard, QStringList{firstItem});
}

// As a run that pulled everything and quit, its sign-in not kept: the
// store keeps what was pulled, and the next run starts signed out.
void tst_SignInAndSidePanel::runOnceAndQuitSignedOut(int gridItems)
{
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));
    m_f->show();
    auto *grid = m_f->find<QWidget>(u"monthCalendarGrid"_s);
    QVERIFY(grid);
    // Once all the items show, the pulled data has arrived, and the window can go without leaving
    // the store half filled.
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(grid)->childCount(), gridItems);
    m_f->view.reset();
    // With no current user in the client, the next restorePreviousSignIn ends signed out. The
    // service is replaced as well, because the old one is still signed in; the store is left as it
    // is.
    m_f->client->setCurrent(std::nullopt);
    m_f->signIn = std::make_unique<GoogleSignInService>(
        *m_f->client,
        GoogleClientConfiguration{QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s});
}

// Space on 接続 with a browser that answers at once: while the page is open a
// reader hears the way out once, and then the calendar.
void tst_SignInAndSidePanel::theWayOutIsHeardOnceOnTheWayIn()
{
    seedAccountA();
    const QString clientID = u"test.apps.googleusercontent.com"_s;
    // The id and secret registered here must match the configuration given to the service below,
    // as the fake takes the part of Google's OAuth server for this sign-in.
    m_f->fake->oauth().registerClient(clientID, u"secret"_s);
    m_f->fake->oauth().setSignInAccount(WindowFixture::accountA);
    MemorySecretStore store;
    ScriptedBrowser browser;
    BrowserGoogleSignInClient client(store, *m_f->clock,
                                     *GoogleOAuthEndpoints::loopback(m_f->fake->baseUrl()));
    client.setBrowserOpener([&](const QUrl &url, const auto &) { return browser.open(url); });
    m_f->signIn = std::make_unique<GoogleSignInService>(
        client, GoogleClientConfiguration{QJsonValue(clientID), u"secret"_s});
    ContentView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    auto *connect = m_f->find<QPushButton>(u"connectButton"_s);
    QTRY_COMPARE(QApplication::focusWidget(), connect);

    // The connect button gained the focus before this point, so its first focus event is not
    // counted. That is why it is expected 0 times below, and any count above that would mean it
    // was heard again on the way.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    ItemFocusEvents::install();
    QTest::keyClick(connect, Qt::Key_Space);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QTRY_VERIFY(QApplication::focusWidget() &&
                QApplication::focusWidget()->objectName() == u"monthCalendarGrid"_s);
    // One key press opens one page: neither the focus changes nor the window's refreshes may start
    // a second sign-in.
    QCOMPARE(browser.openedPages.size(), 1);
    // Neither button is heard again as it lets the keys go.
    QCOMPARE(reader.about(connect, QAccessible::Focus).size(), 0);
    QCOMPARE(
        reader.about(m_f->find<QPushButton>(u"cancelSignInButton"_s), QAccessible::Focus).size(),
        1);
    m_f->view.reset();
    m_f->signIn.reset();
}

void tst_SignInAndSidePanel::failedPassOffersOneRetryOfEach()
{
    seedAccountA();
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    // Only the first listing of each kind fails. The faults are spent by the time the error shows,
    // so the retry succeeds without clearing them.
    m_f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(500));
    m_f->fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::googleError(500));
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    QVERIFY(m_f->waitForState(Case::signedIn));
    view.setShowingVisibilityPanel(true);

    // Waits for both passes to fail, so that the numbers of pulls taken below are settled and the
    // retry button stands for both.
    QTRY_VERIFY(view.syncScheduler().taskSync().errorMessage() &&
                view.syncScheduler().calendarSync().errorMessage());
    QTRY_COMPARE(m_f->labelText(u"sidePanelSyncErrorTitle"_s), u"同期できませんでした"_s);
    // The label says what happened; Google's status waits behind 「詳細」.
    const QString error = *view.syncScheduler().taskSync().errorMessage();
    QCOMPARE(m_f->labelText(u"sidePanelSyncErrorMessage"_s), mainMessage(error));
    QVERIFY(!mainMessage(error).contains(u"HTTP"_s));
    QCOMPARE(m_f->find<QLabel>(u"sidePanelSyncErrorDetailText"_s)->text(), messageDetail(error));
    QVERIFY(messageDetail(error).contains(u"HTTP 500"_s));

    const int lists = m_f->listPulls();
    const int calendars = m_f->calendarPulls();
    auto *retry = m_f->find<QPushButton>(u"sidePanelRetryButton"_s);
    QVERIFY(retry && retry->isVisible());
    QCOMPARE(retry->text(), u"再試行"_s);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt() &&
                view.syncScheduler().calendarSync().lastSyncedAt());
    QTRY_VERIFY(!toggles(u"calendarToggle"_s).isEmpty());
    // One click runs both kinds of pass, each exactly once: a count of N before the click must be
    // N + 1 after it. A higher number would mean that the retry had set off a further pass.
    QCOMPARE(m_f->listPulls(), lists + 1);
    QCOMPARE(m_f->calendarPulls(), calendars + 1);
}

// Google refuses a token, the refresh gives one, and Google refuses that too:
// the account is disconnected, but the sign-in screen says why, and the edits
// that had not reached Google yet go out after connecting again.
void tst_SignInAndSidePanel::refusedRefreshedTokenSaysWhyAndKeepsUnsentEdits()
{
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    QVERIFY(m_f->waitForState(Case::signedIn));
    // The first passes end before any fault is set, so the faults meet only the edits and the pass
    // this test starts itself.
    QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt() &&
                view.syncScheduler().calendarSync().lastSyncedAt());

    m_f->fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::googleError(503), 1, 0);
    m_f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::googleError(503), 1, 0);
    FakeTaskStore &tasks = m_f->fake->tasks(WindowFixture::accountA);
    const QString listID = tasks.taskList(FakeTaskStore::defaultListAlias).id;
    m_f->taskMutations->createTask(u"請求書を送る"_s, listID, std::nullopt, std::nullopt,
                                   *m_f->signIn, *m_f->context);
    const QDateTime start(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    m_f->calendarMutations->createEvent(u"打ち合わせ"_s, start, start.addSecs(3600), false,
                                        WindowFixture::accountA, std::nullopt, *m_f->signIn,
                                        *m_f->context);
    QTRY_VERIFY(m_f->requests(u"tasks.tasks.insert"_s) == 1 &&
                m_f->requests(u"calendar.events.insert"_s) == 1);
    // A request that was counted may still be waiting for its answer. The queues are inspected
    // only once neither is working, when the failed edit has been put back or lost.
    QTRY_VERIFY(!m_f->taskMutations->isProcessing() && !m_f->calendarMutations->isProcessing());
    // A 503 is no final refusal: both edits stay queued, one in each queue.
    QCOMPARE(m_f->context->count<PendingTaskMutation>(), 1);
    QCOMPARE(m_f->context->count<PendingCalendarMutation>(), 1);

    // All three tries of the pass must be refused: with the first token, with the refreshed one,
    // and once more after the pause. The listing count therefore goes from N to N + 2 before the
    // pause and to N + 3 after it.
    m_f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(401), 1, 3);
    m_f->clock->advance(3s);
    const int listPulls = m_f->requests(u"tasks.tasklists.list"_s);
    // The clock stands still: nothing that sleeps on it wakes meanwhile.
    const int sleepers = m_f->clock->sleeperCount();
    view.syncScheduler().taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
    // Refused with the first token and with a refreshed one, the pass waits
    // before its last try.
    QTRY_COMPARE(m_f->requests(u"tasks.tasklists.list"_s), listPulls + 2);
    QTRY_COMPARE(m_f->clock->sleeperCount(), sleepers + 1);
    // During the pause the account is still connected; two refusals alone must not sign it out.
    QCOMPARE(m_f->signIn->state().kind(), Case::signedIn);
    // Wakes the sleeping pass for its last try, whose refusal is what disconnects the account.
    m_f->clock->advance(GoogleSignInService::refusedTokenPause);

    QVERIFY(m_f->waitForState(Case::failed));
    QCOMPARE(m_f->requests(u"tasks.tasklists.list"_s), listPulls + 3);
    QCOMPARE(m_f->signIn->state().message(), GoogleSignInService::refusedAccessText);
    // A calendar pass that finds the account gone keeps the reason shown.
    view.syncScheduler().calendarSync().syncNow(m_f->signIn.get(), m_f->context.get());
    QTRY_VERIFY(!view.syncScheduler().calendarSync().isSynchronizing());
    QCOMPARE(m_f->signIn->state().message(), GoogleSignInService::refusedAccessText);
    QTRY_COMPARE(m_f->labelText(u"connectionFailureMessage"_s),
                 GoogleSignInService::refusedAccessText);
    QVERIFY(m_f->find<QPushButton>(u"connectButton"_s)->isVisible());
    // Disconnecting must not empty the queues: the edits exist only there, since Google has
    // accepted neither.
    QCOMPARE(m_f->context->count<PendingTaskMutation>(), 1);
    QCOMPARE(m_f->context->count<PendingCalendarMutation>(), 1);

    // Also lifts the 503 on both inserts. Without this, the queued edits would fail again after
    // the new sign-in.
    m_f->fake->clearFaults();
    signInThroughTheButton();
    // The queues retried during the pause; their back-off passes too.
    m_f->clock->advance(std::chrono::minutes(2));
    QTRY_COMPARE(m_f->context->count<PendingTaskMutation>(), 0);
    QTRY_COMPARE(m_f->context->count<PendingCalendarMutation>(), 0);
    // The insert was tried more than once, so exactly one task shows that the retries left no
    // duplicate. The list was not seeded, so the task must be the one created above.
    QCOMPARE(tasks.tasks(listID).size(), 1);
    QCOMPARE(tasks.tasks(listID).constFirst().title, std::optional(u"請求書を送る"_s));
    int meetings = 0;
    for (const QJsonObject &event :
         m_f->fake->calendar(WindowFixture::accountA).listEvents(WindowFixture::accountA, {}))
        meetings += event.value(u"summary"_s).toString() == u"打ち合わせ"_s;
    QCOMPARE(meetings, 1);
}

// In this test work holds the account's own address, which is the id of its primary calendar, and
// not that of the calendar 仕事.
void tst_SignInAndSidePanel::untickedCalendarSurvivesReopening()
{
    seedAccountA();
    // The primary calendar is the one shown at first.
    const QString work = WindowFixture::accountA;
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    view.setShowingVisibilityPanel(true);
    QTRY_VERIFY(calendarToggle(work) && calendarToggle(work)->isChecked());

    calendarToggle(work)->click();
    QTRY_VERIFY(calendarToggle(work) && !calendarToggle(work)->isChecked());
    // The window is closed before the store is opened anew, as it works on the old context.
    // Reading the record before a new window exists shows that the untick was saved and not merely
    // remembered by the view.
    m_f->view.reset();
    m_f->openStore();

    const auto calendar = m_f->context->fetchByKey<CalendarRecord>(work);
    QVERIFY(calendar);
    QVERIFY(!calendar->isVisible());
    ContentView &reopened = m_f->show();
    reopened.setShowingVisibilityPanel(true);
    m_f->clock->advance(std::chrono::seconds(5));
    // The new window has its own scheduler, so a time here means that a pass has run since
    // reopening. Google still lists the calendar, and that pass must not tick it again.
    QTRY_VERIFY(reopened.syncScheduler().calendarSync().lastSyncedAt());
    QVERIFY(calendarToggle(work));
    QVERIFY(!calendarToggle(work)->isChecked());
    QVERIFY(!reopened.queries().visibleCalendarIDs().contains(work));
}

void tst_SignInAndSidePanel::sidebarWorksWhileSignedOut()
{
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    ContentView &view = m_f->show();
    QVERIFY(!m_f->find<SidebarIcon>(u"sidebarPanelToggle"_s)->isEnabled());
    QCOMPARE(view.selectedSection(), AppSection::calendar);
    QTest::mouseClick(m_f->find<SidebarIcon>(u"sidebarTasks"_s), Qt::LeftButton);
    QCOMPARE(view.selectedSection(), AppSection::tasks);
    QVERIFY(m_f->find<SidebarIcon>(u"sidebarTasks"_s)->isSelected());
    QSignalSpy settings(&view, &ContentView::settingsRequested);
    QTest::mouseClick(m_f->find<SidebarIcon>(u"sidebarSettings"_s), Qt::LeftButton);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(m_f->find<SidebarIcon>(u"sidebarSettings"_s)->toolTip(), u"設定"_s);
    // Choosing another section does not take the sign-in screen away while no account is
    // connected.
    QVERIFY(view.findChild<QWidget *>(u"connectionView"_s)->isVisible());
}

void tst_SignInAndSidePanel::selectedIconIgnoresHover()
{
    m_f->show();
    auto *calendar = m_f->find<SidebarIcon>(u"sidebarCalendar"_s);
    auto *tasks = m_f->find<SidebarIcon>(u"sidebarTasks"_s);
    // The enter event is sent straight to the icons, so the test does not depend on where the real
    // pointer is. Both get the same event, and only the calendar icon, selected from the start,
    // ignores it.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(calendar, &enter);
    QApplication::sendEvent(tasks, &enter);
    QVERIFY(calendar->isSelected());
    QVERIFY(!calendar->showsHoverBackground());
    QVERIFY(tasks->showsHoverBackground());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tasks, &leave);
    QVERIFY(!tasks->showsHoverBackground());
}

void tst_SignInAndSidePanel::tickingACalendarSyncsCalendars()
{
    seedAccountA();
    const QString work = u"work@group.calendar.google.com"_s;
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    view.setShowingVisibilityPanel(true);
    QTRY_VERIFY(calendarToggle(work) && !calendarToggle(work)->isChecked());
    QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt() &&
                view.syncScheduler().calendarSync().lastSyncedAt());

    // Within two seconds of the last pass a tick starts none.
    const int pulls = m_f->calendarPulls();
    calendarToggle(work)->click();
    // That no request is sent cannot be polled for, so the test gives a wrong one 100 ms of real
    // time to appear. The fixture's clock does not move meanwhile.
    QTest::qWait(100);
    QCOMPARE(m_f->calendarPulls(), pulls);
    QTRY_VERIFY(calendarToggle(work) && calendarToggle(work)->isChecked());

    // Three seconds take the clock past the two-second limit, so from here on only the kind of
    // click decides. With N pulls so far, the untick leaves N and the next tick gives N + 1.
    m_f->clock->advance(std::chrono::seconds(3));
    calendarToggle(work)->click(); // off: nothing
    QTest::qWait(100);
    QCOMPARE(m_f->calendarPulls(), pulls);
    QTRY_VERIFY(calendarToggle(work) && !calendarToggle(work)->isChecked());
    calendarToggle(work)->click(); // on again: one pass
    QTRY_COMPARE(m_f->calendarPulls(), pulls + 1);
    QVERIFY(view.queries().visibleCalendarIDs().contains(work));
}

void tst_SignInAndSidePanel::choiceMadeWhileUnlistedIsKept_data()
{
    QTest::addColumn<bool>("isCalendar");
    QTest::newRow("task list") << false;
    QTest::newRow("calendar") << true;
}

// A sync unticks what one answer left out and ticks it again when Google
// lists it again; a tick or untick by the user meanwhile replaces that.
void tst_SignInAndSidePanel::choiceMadeWhileUnlistedIsKept()
{
    QFETCH(bool, isCalendar);
    seedAccountA();
    FakeTaskStore &tasks = m_f->fake->tasks(WindowFixture::accountA);
    FakeCalendarStore &calendars = m_f->fake->calendar(WindowFixture::accountA);
    const QString name = isCalendar ? u"calendarToggle"_s : u"taskListToggle"_s;
    const QString route = isCalendar ? u"calendar.calendarList.list"_s : u"tasks.tasklists.list"_s;
    // How far the clock is moved to bring on the next pass of each kind: 60 seconds for calendars,
    // 15 for task lists.
    const std::chrono::seconds pollingDelay = isCalendar ? 60s : 15s;
    QString id = u"work@group.calendar.google.com"_s;
    // Collects the fake's own entries for everything but the item under test, so that the
    // shortened answer differs from a real one in that item alone.
    QJsonArray others;
    if (isCalendar) {
        for (const FakeCalendar *calendar : calendars.calendars()) {
            if (calendar->id != id)
                others.append(calendar->toListEntry());
        }
    } else {
        // The fake gives the new list its id, so it is looked up by the title that seedAccountA
        // used.
        for (const FakeTaskList &list : tasks.taskLists()) {
            if (list.title == u"買い物"_s)
                id = list.id;
            else
                others.append(list.toJson(m_f->fake->baseUrl().toString()));
        }
    }
    const auto lastPass = [&] {
        return isCalendar ? m_f->view->syncScheduler().calendarSync().lastSyncedAt()
                          : m_f->view->syncScheduler().taskSync().lastSyncedAt();
    };
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    view.setShowingVisibilityPanel(true);
    QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt() &&
                view.syncScheduler().calendarSync().lastSyncedAt());
    // A new task list starts ticked, but a calendar other than the primary one starts unticked, so
    // the calendar is ticked first and both rows go on from the same state.
    if (isCalendar) {
        QTRY_VERIFY(toggle(name, id));
        toggle(name, id)->click();
    }
    QTRY_VERIFY(toggle(name, id) && toggle(name, id)->isChecked());

    // One answer leaves it out: the sync unticks it.
    m_f->fake->injectFault(route, FakeFault::jsonBody(200, {{u"items"_s, others}}));
    m_f->clock->advance(pollingDelay);
    // The clock stands still after the advance, so a last pass equal to now can only be one that
    // ended after it. An earlier pass would carry an older time.
    QTRY_COMPARE(lastPass(), m_f->clock->now());
    QTRY_VERIFY(toggle(name, id) && !toggle(name, id)->isChecked());

    // Before Google lists it again, the user ticks it and unticks it.
    toggle(name, id)->click();
    QTRY_VERIFY(toggle(name, id) && toggle(name, id)->isChecked());
    // The box ends as the sync left it, unticked, but now by the user's choice. If the sync still
    // remembered its own untick, the next full answer would tick the box again.
    toggle(name, id)->click();
    QTRY_VERIFY(toggle(name, id) && !toggle(name, id)->isChecked());

    m_f->clock->advance(pollingDelay);
    QTRY_COMPARE(lastPass(), m_f->clock->now());
    QVERIFY(toggle(name, id) && !toggle(name, id)->isChecked());
    // The stored record is checked as well, since a box could look right while the store had
    // already been switched back.
    QVERIFY(isCalendar ? !m_f->context->fetchByKey<CalendarRecord>(id)->isVisible()
                       : !m_f->context->fetchByKey<TaskListRecord>(id)->isVisible());
}

void tst_SignInAndSidePanel::compactBelow900_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("899 is compact") << 899 << true;
    QTest::newRow("900 is regular") << 900 << false;
    QTest::newRow("1200 is regular") << 1200 << false;
}

void tst_SignInAndSidePanel::compactBelow900()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    ContentView &view = m_f->show();
    view.resize(width, 700);
    QCOMPARE(view.isCompactWindow(), compact);
    // The size asked for is below the minimum in both directions, so the window must stop at its
    // declared minimum instead of following.
    view.resize(500, 400);
    QCOMPARE(view.size(), QSize(ContentView::minimumWidth, ContentView::minimumHeight));
}

// QTEST_MAIN creates the application object and runs the slots. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(tst_SignInAndSidePanel)
#include "tst_SignInAndSidePanel.moc"
