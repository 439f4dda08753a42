/*
 * Runs the real sign-in, sync controllers and mutation queues against a fake Google on a manually
 * driven clock, and checks how they recover from refused access tokens. Before each data row,
 * init() seeds one account, signs it in and builds the controllers; cleanup() tears them down
 * afterwards. One test injects a refusal, runs a single pass and compares token requests, log,
 * cache and sign-in state. The other syncs first, revokes the token, queues an edit and moves the
 * clock to release the retry. Helpers taking a Side let both tests treat tasks and calendar alike.
 */
#include "GoogleSignInTesting.h"
#include "ScriptedBrowser.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "platform/BrowserGoogleSignInClient.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleOAuthEndpoints.h"
#include "platform/ManualClock.h"
#include "platform/MemorySecretStore.h"
#include "platform/Settings.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

using State = GoogleSignInService::State;

namespace {

const QString clientID = u"1234-abc.apps.googleusercontent.com"_s;
const QString clientSecret = u"GOCSPX-secret"_s;
const QString alice = u"alice@example.com"_s;
// The sign-in client's one keyring entry.
const QString storeKey = u"google-sign-in"_s;
// The first two titles are seeded on the fake and compared again after sync. newTitle must differ
// from both, or the queue test could not tell a finished edit from the untouched item.
const QString taskTitle = u"牛乳を買う"_s;
const QString eventTitle = u"定例会議"_s;
const QString newTitle = u"新しい題"_s;

enum class Side { tasks, calendar };

// What the sign-in logged while a test ran.
QStringList signInLog;

// qInstallMessageHandler takes a plain function pointer, so the lines go to a namespace-level list
// instead of a member. Messages from other categories are dropped while this is installed, as
// nothing is passed on to the previous handler.
void recordSignInLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category pointer can be null, hence the check before the copy. The prefix match also
    // takes in subcategories.
    if (context.category && QByteArray(context.category).startsWith("dorvik.signin"))
        signInLog.append(message);
}

// How Google turns down the pass's token.
enum class Rejection {
    // The access token was revoked before it expired: every call answers 401
    // until a new one is fetched.
    accessTokenRevoked,
    // One answer 401, then clean answers.
    oneUnauthorizedAnswer,
    // The user withdrew the grant: 401, and the refresh answers invalid_grant.
    grantRevoked,
    // 401 to the pass and again to its repeat, then clean answers.
    twoUnauthorizedAnswers,
    // 401 to the pass, to its repeat and to its last try after a pause.
    threeUnauthorizedAnswers,
};

// The first request of a pass whose failure ends it: the calendar pass goes
// on without colours.
QString firstRoute(Side side)
{
    return side == Side::tasks ? u"tasks.tasklists.list"_s : u"calendar.calendarList.list"_s;
}

} // namespace

// What the task and calendar sync and the two queues do when Google refuses
// their access token while the grant may still be good.
class tst_RejectedAccessToken : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rejectedTokenIsRefreshedOnceBeforeSigningOut_data();
    void rejectedTokenIsRefreshedOnceBeforeSigningOut();
    void queueRetriesARejectedTokenWithANewOne_data();
    void queueRetriesARejectedTokenWithANewOne();

private:
    void syncOnce(Side side);
    bool isCached(Side side) const;
    QString titleOnGoogle(Side side) const;
    bool queueIsBusy(Side side) const;

    // Later members are built from references or pointers to earlier ones, so a new member belongs
    // after everything it uses, and in the mirrored place in cleanup().
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<MemorySecretStore> m_store;
    std::unique_ptr<ScriptedBrowser> m_browser;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<BrowserGoogleSignInClient> m_client;
    std::unique_ptr<GoogleSignInService> m_signIn;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<TaskSyncController> m_tasks;
    std::unique_ptr<CalendarSyncController> m_calendar;
    std::unique_ptr<TaskMutationController> m_taskQueue;
    std::unique_ptr<CalendarMutationController> m_eventQueue;
    // The id the fake gave the seeded event. Both the cache key and the lookup on the fake are
    // built from it.
    QString m_eventID;
};

void tst_RejectedAccessToken::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_clock = std::make_unique<ManualClock>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    // The fake and the client side share one clock, so a single advance moves time for both.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    QVERIFY(m_fake->isListening());
    m_fake->addAccount(alice);
    m_fake->oauth().registerClient(clientID, clientSecret);
    FakeTaskStore &tasks = m_fake->tasks(alice);
    // titleOnGoogle() reads the first task of this list, so it has to be this one.
    tasks.seedTask(tasks.taskList(FakeTaskStore::defaultListAlias).id, {{u"title"_s, taskTitle}});
    m_eventID =
        m_fake->calendar(alice)
            .insertEvent(alice,
                         {{u"summary"_s, eventTitle},
                          {u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T10:00:00Z"_s}}},
                          {u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T11:00:00Z"_s}}}})
            .value(u"id"_s)
            .toString();

    m_store = std::make_unique<MemorySecretStore>();
    m_browser = std::make_unique<ScriptedBrowser>();
    m_window = std::make_unique<QWindow>();
    m_window->show();
    m_client = std::make_unique<BrowserGoogleSignInClient>(
        *m_store, *m_clock, *GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
    // The lambda looks up m_browser only when called, so the browser has to outlive the client;
    // cleanup() resets the client first.
    m_client->setBrowserOpener(
        [this](const QUrl &url, const auto &) { return m_browser->open(url); });
    m_signIn = std::make_unique<GoogleSignInService>(
        *m_client, GoogleClientConfiguration{clientID, clientSecret});
    m_signIn->signIn();
    // Sign-in finishes through the event loop, so this waits for it. The tests read currentUser()
    // without a check and depend on this state having been reached.
    QTRY_COMPARE(m_signIn->state(), State::signedIn(alice));

    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    // The cache lives in the row's own temporary folder, so records from an earlier row can't make
    // isCached() true.
    m_context = ModelContext::openFile(m_folder->filePath(u"cache.sqlite"_s));
    const ApiRoot root = *ApiRoot::loopback(m_fake->baseUrl());
    m_tasks = std::make_unique<TaskSyncController>(*m_settings, *m_clock, root);
    m_calendar = std::make_unique<CalendarSyncController>(*m_settings, *m_clock, root);
    m_taskQueue = std::make_unique<TaskMutationController>(*m_settings, *m_clock, root);
    m_eventQueue = std::make_unique<CalendarMutationController>(*m_settings, *m_clock, root);
}

void tst_RejectedAccessToken::cleanup()
{
    // Reverse order of construction: the controllers go before the settings, the sign-in before
    // its client, and the clock last because the fake and the controllers were given it.
    m_eventQueue.reset();
    m_taskQueue.reset();
    m_calendar.reset();
    m_tasks.reset();
    m_context.reset();
    m_settings.reset();
    m_signIn.reset();
    m_client.reset();
    m_window.reset();
    m_browser.reset();
    m_store.reset();
    m_fake.reset();
    m_clock.reset();
}

void tst_RejectedAccessToken::syncOnce(Side side)
{
    // The test and side are parameters, not captures: a coroutine copies its parameters into its
    // own frame, while captures stay in the lambda object and would dangle if the coroutine
    // outlived it. The clock is handed over because a pass may pause before its last try, and a
    // manual clock doesn't move by itself.
    settleAdvancing(
        [](tst_RejectedAccessToken *test, Side synced) -> QCoro::Task<bool> {
            if (synced == Side::tasks)
                co_await test->m_tasks->requestSync(test->m_signIn.get(), test->m_context.get());
            else
                co_await test->m_calendar->syncNow(test->m_signIn.get(), test->m_context.get());
            co_return true;
        }(this, side),
        *m_clock);
}

bool tst_RejectedAccessToken::isCached(Side side) const
{
    // The event has a known id and is fetched by key. No id was kept for the task, so it is
    // recognised by its seeded title.
    if (side == Side::calendar)
        return m_context->fetchByKey<CalendarEventRecord>(
                   CalendarEventRecord::remoteKeyFor(alice, m_eventID)) != nullptr;
    const auto tasks = m_context->fetch<TaskRecord>();
    return std::any_of(tasks.cbegin(), tasks.cend(),
                       [](const auto &task) { return task->title() == taskTitle; });
}

QString tst_RejectedAccessToken::titleOnGoogle(Side side) const
{
    if (side == Side::calendar)
        return m_fake->calendar(alice).event(alice, m_eventID).value(u"summary"_s).toString();
    const FakeTaskStore &tasks = m_fake->tasks(alice);
    return tasks.tasks(tasks.taskList(FakeTaskStore::defaultListAlias).id)
        .constFirst()
        .title.value_or(QString());
}

bool tst_RejectedAccessToken::queueIsBusy(Side side) const
{
    return side == Side::tasks ? m_taskQueue->isProcessing() : m_eventQueue->isProcessing();
}

void tst_RejectedAccessToken::rejectedTokenIsRefreshedOnceBeforeSigningOut_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<Rejection>("rejection");
    // Counts requests to the token endpoint, including one that is turned down, so the
    // invalid_grant rows expect 1 and not 0.
    QTest::addColumn<int>("refreshes");
    // The reason the sign-in shows once signed out; empty: still signed in.
    QTest::addColumn<QString>("reason");

    const QString refused = GoogleSignInService::refusedAccessText;
    const QString revoked = GoogleSignInService::revokedGrantText;
    // Five rejections for each of two sides give ten rows. The names are C strings because
    // addRow() formats them with %s.
    for (const auto &[side, name] :
         {std::pair(Side::tasks, "task sync"), std::pair(Side::calendar, "calendar sync")}) {
        QTest::addRow("%s: access token revoked early", name)
            << side << Rejection::accessTokenRevoked << 1 << QString();
        QTest::addRow("%s: one 401", name)
            << side << Rejection::oneUnauthorizedAnswer << 1 << QString();
        QTest::addRow("%s: refresh answered invalid_grant", name)
            << side << Rejection::grantRevoked << 1 << revoked;
        // The first 401 leads to one refresh, the second 401 to another, and the third try
        // succeeds: two refreshes, still signed in.
        QTest::addRow("%s: 401 twice in a row", name)
            << side << Rejection::twoUnauthorizedAnswers << 2 << QString();
        // Also two refreshes, since the third 401 ends in a sign-out and not in a further token
        // request.
        QTest::addRow("%s: 401 three times in a row", name)
            << side << Rejection::threeUnauthorizedAnswers << 2 << refused;
    }
}

void tst_RejectedAccessToken::rejectedTokenIsRefreshedOnceBeforeSigningOut()
{
    QFETCH(Side, side);
    QFETCH(Rejection, rejection);
    QFETCH(int, refreshes);
    QFETCH(QString, reason);
    const bool staysSignedIn = reason.isEmpty();
    // Taken after init(), so token requests made while signing in don't count towards the row.
    const int tokenRequestsBefore = m_fake->requestCount(u"oauth.token"_s);
    switch (rejection) {
    case Rejection::accessTokenRevoked:
        m_fake->oauth().revokeAccessToken(m_client->currentUser()->accessToken);
        break;
    case Rejection::oneUnauthorizedAnswer:
        m_fake->injectFault(firstRoute(side), FakeFault::googleError(401));
        break;
    case Rejection::grantRevoked:
        m_fake->oauth().revokeGrants(alice);
        break;
    case Rejection::twoUnauthorizedAnswers:
        // The last argument is the number of refused answers in a row: 2 here, 3 in the next case.
        m_fake->injectFault(firstRoute(side), FakeFault::googleError(401), 1, 2);
        break;
    case Rejection::threeUnauthorizedAnswers:
        m_fake->injectFault(firstRoute(side), FakeFault::googleError(401), 1, 3);
        break;
    }

    // Read before the pass, because a refresh replaces this token and a sign-out leaves no current
    // user to ask.
    const QString firstToken = m_client->currentUser()->accessToken;
    signInLog.clear();
    // Swapped in for the pass alone and put back before the checks, so that a failing check
    // reports through the usual handler.
    const QtMessageHandler previousHandler = qInstallMessageHandler(recordSignInLog);
    syncOnce(side);
    qInstallMessageHandler(previousHandler);

    // With a count of 1 before the pass, the row with two 401s has to end at 3.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), tokenRequestsBefore + refreshes);
    // A sign-out says why in the log, and no log line holds a token.
    QCOMPARE(signInLog.filter(u"signed out"_s).size(), staysSignedIn ? 0 : 1);
    QVERIFY2(signInLog.filter(firstToken).isEmpty(), qPrintable(signInLog.join(u'\n')));
    // In the signed-out rows the pass ends at its first decisive request, so nothing may have
    // reached the cache.
    QCOMPARE(isCached(side), staysSignedIn);
    if (staysSignedIn) {
        QCOMPARE(m_signIn->state(), State::signedIn(alice));
        QVERIFY(m_store->contains(storeKey));
        // A 401 that was recovered from must leave no error behind. The controller that didn't run
        // is checked too.
        QCOMPARE(m_tasks->errorMessage(), std::nullopt);
        QCOMPARE(m_calendar->errorMessage(), std::nullopt);
        return;
    }
    QCOMPARE(m_signIn->state(), State::failed(reason));
    // The stored entry has to go along with the state, or the refused sign-in could be picked up
    // again later.
    QVERIFY(!m_store->contains(storeKey));
    QVERIFY(!m_client->currentUser());
}

void tst_RejectedAccessToken::queueRetriesARejectedTokenWithANewOne_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("task queue") << Side::tasks;
    QTest::newRow("event queue") << Side::calendar;
}

// A queue that meets a 401 retries after its back-off with a new token, not
// with the refused one until it expires, and never signs out on its own.
void tst_RejectedAccessToken::queueRetriesARejectedTokenWithANewOne()
{
    QFETCH(Side, side);
    // The edits below need a cached record to work on, so one pass runs while the token is still
    // good.
    syncOnce(side);
    QVERIFY(isCached(side));
    // Counted after that pass and before the revocation, so only what the queue causes is
    // measured.
    const int tokenRequestsBefore = m_fake->requestCount(u"oauth.token"_s);
    m_fake->oauth().revokeAccessToken(m_client->currentUser()->accessToken);

    if (side == Side::tasks) {
        const auto task = m_context->fetch<TaskRecord>().constFirst();
        m_taskQueue->updateTask(task, newTitle, std::nullopt, false, std::nullopt, std::nullopt,
                                *m_signIn, *m_context);
    } else {
        const auto event = m_context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(alice, m_eventID));
        // The event's own times are handed back, so the title is what changes.
        m_eventQueue->updateEvent(event, newTitle, *event->startAt(), *event->endAt(), false,
                                  *m_signIn, *m_context);
    }
    // The queue stops being busy once its first attempt has been refused, while the retry still
    // waits for the clock.
    QTRY_VERIFY(!queueIsBusy(side));
    // The old title shows that the refused write changed nothing and that no retry ran ahead of
    // the back-off.
    QCOMPARE(titleOnGoogle(side), side == Side::tasks ? taskTitle : eventTitle);
    // Time stands still until this call, so the retry can't come earlier. Five seconds must cover
    // the queue's first back-off.
    m_clock->advance(std::chrono::seconds(5));
    QTRY_COMPARE(titleOnGoogle(side), newTitle);

    // Exactly one new token: the retry neither reuses the revoked one nor asks twice.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), tokenRequestsBefore + 1);
    QCOMPARE(m_signIn->state(), State::signedIn(alice));
    QVERIFY(m_store->contains(storeKey));
}

// init() shows a QWindow, which needs a GUI application object, so the guiless variant of this
// macro would not do.
QTEST_MAIN(tst_RejectedAccessToken)
#include "tst_RejectedAccessToken.moc"
