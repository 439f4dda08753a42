/*
 * Drives a TaskSyncEngine over real HTTP against an in-process fake of Google's Tasks API and
 * checks both what the engine returns and which requests reached the fake. A test puts its
 * starting state straight into the fake's store, runs an engine coroutine to its end through run
 * or failureOf, then reads the fake's request log and store. Injected faults replace or drop an
 * answer where a test needs an odd status, a bad body or a lost reply. One manual clock serves the
 * fake and the engine, so expected times can be written as constants. Refusal tests compare the
 * error's sentence and then check that no write went out.
 */
#include "GoogleSignInTesting.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "platform/HttpTransport.h"
#include "platform/HttpTransportError.h"
#include "platform/ManualClock.h"
#include "sync/tasks/TaskListManagementError.h"
#include "sync/tasks/TaskSyncEngine.h"
#include "sync/tasks/TaskSyncError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString alice = u"alice@example.com"_s;
// The time the clock shows after init. Expected timestamps in the tests are worked out from it by
// hand, so changing it means changing those strings too.
const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);
// The routes that writeCount adds up. A write route left out of this list would slip past the
// tests that expect zero writes.
const QStringList writeRoutes{u"tasks.tasks.insert"_s,    u"tasks.tasks.patch"_s,
                              u"tasks.tasks.move"_s,      u"tasks.tasks.delete"_s,
                              u"tasks.tasks.clear"_s,     u"tasks.tasklists.insert"_s,
                              u"tasks.tasklists.patch"_s, u"tasks.tasklists.delete"_s};

// Returns the parameter names in the order they were sent, so comparing with a list checks the
// order and also that nothing extra was sent.
QStringList queryNames(const FakeRecordedRequest &request)
{
    QStringList names;
    for (const auto &[name, value] : request.query())
        names.append(name);
    return names;
}

// Turns the outcome of a finished task back into ordinary control flow: the value is moved out, or
// the stored exception is thrown again with its own type, so that tests can catch it by type.
template<typename T> T valueOf(std::variant<T, std::exception_ptr> outcome)
{
    if (auto *failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<T>(std::move(outcome));
}

// Runs `task` to its end and rethrows what it threw.
template<typename T> T run(QCoro::Task<T> task)
{
    return valueOf(settle(std::move(task)));
}

// Tasks without a value need their own overload, because void cannot be an alternative of the
// variant that valueOf takes. The task is wrapped in one that yields a bool, and that call picks
// the template above, which also passes on what the inner task throws.
void run(QCoro::Task<> task)
{
    // The lambda captures nothing and takes the task as a parameter, so the task lives in the
    // coroutine's own frame and does not depend on the lambda object.
    run([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

// The error a task ended with, as the text the user would see.
template<typename Task> QString failureOf(Task task)
{
    // Works for tasks with and without a value, since overload resolution picks the matching run.
    // An exception not derived from std::exception passes through and is not turned into text.
    try {
        run(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    // A text of its own for success, so that an unexpected success shows up as a mismatch against
    // the expected sentence.
    return u"(no error)"_s;
}

// One row of a refusal table: what to try, and the sentence it must fail with.
template<typename Error>
void refusalRow(const char *name, const QString &what, typename Error::Case refusal)
{
    // The expected sentence is built from the error case, so rewording a message needs no change
    // in the tables. The calling _data function must have added two QString columns first, in this
    // order: what to try, then the failure.
    QTest::newRow(name) << what << Error(refusal).description();
}

} // namespace

// The private slots are the tests. Qt Test finds them by name, and a slot ending in _data fills
// the table for the test of the same name, so the two must be renamed together.
class tst_TaskSyncEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and, for a test with a table,
    // around every row. Request counts therefore start from zero and no list or task carries over.
    void init();
    void cleanup();

    void identifiersAreEncodedInThePath();
    void snapshotPagesInQueryOrder();
    void repeatedPageTokenFailsTheRead();
    void singleTaskReadTurnsGoneIntoNoTask_data();
    void singleTaskReadTurnsGoneIntoNoTask();
    void sendJudgesTheStatusOnly_data();
    void sendJudgesTheStatusOnly();
    void rateLimitIsReadFromGooglesReason_data();
    void rateLimitIsReadFromGooglesReason();
    void createSendsOnlyWhatItIsGiven();
    void repeatedWriteAfterLostAnswerSendsNothing_data();
    void repeatedWriteAfterLostAnswerSendsNothing();
    void hierarchyRefusalsSendNothing_data();
    void hierarchyRefusalsSendNothing();
    void dotOrEmptyTaskIDIsNeverDeleted_data();
    void dotOrEmptyTaskIDIsNeverDeleted();
    void reorderPlacesAmongOpenSiblings();
    void listDeletionFollowsThePreview();
    void listDeletionRefusals_data();
    void listDeletionRefusals();
    void cleanupRunsItsGuardLast();
    void listNamesCountGraphemes_data();
    void listNamesCountGraphemes();
    void renameSendsOneTrimmedTitle();

private:
    // The fake's own state for the test account. Reading or changing it here goes around HTTP and
    // leaves no entry in the request log.
    FakeTaskStore &store() { return m_fake->tasks(alice); }
    // Resolves the alias to the real ID, which is what the engine's results and request paths are
    // compared with.
    QString defaultList() { return store().taskList(FakeTaskStore::defaultListAlias).id; }
    QString seed(const QString &listID, const QString &title, const QJsonObject &extra = {},
                 const QString &parent = {});
    // Sums the requests on the routes in writeRoutes. Reads do not count, so a refusal may look
    // things up first and still pass a check for zero.
    int writeCount() const;

    // Declared before the objects that are given a pointer or a reference to it, so it would also
    // be destroyed after them.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<TaskSyncEngine> m_engine;
    QString m_token;
};

void tst_TaskSyncEngine::init()
{
    m_clock = std::make_unique<ManualClock>(start);
    // The fake and the engine get the same clock. Times the fake stamps on tasks and times the
    // engine measures can then be compared exactly, and they move only when a test advances the
    // clock.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    m_token = m_fake->issueAccessToken(alice);
    m_transport = std::make_unique<HttpTransport>();
    // The engine is pointed at the fake's loopback address, so its requests stay on this machine.
    m_engine = std::make_unique<TaskSyncEngine>(*m_transport, *m_clock,
                                                *ApiRoot::loopback(m_fake->baseUrl()));
}

void tst_TaskSyncEngine::cleanup()
{
    // The reverse of the order in init. The engine was given references to the transport and the
    // clock, and the fake a pointer to the clock, so the users go first and the clock last.
    m_engine.reset();
    m_transport.reset();
    m_fake.reset();
    m_clock.reset();
}

QString tst_TaskSyncEngine::seed(const QString &listID, const QString &title,
                                 const QJsonObject &extra, const QString &parent)
{
    // The title is inserted after the copy, so it wins over a title in extra. Other fields, such
    // as id, status, deleted or hidden, pass through to the store as given.
    QJsonObject resource = extra;
    resource.insert(u"title"_s, title);
    return store().seedTask(listID, resource, parent).id;
}

int tst_TaskSyncEngine::writeCount() const
{
    int count = 0;
    for (const QString &route : writeRoutes)
        count += m_fake->requestCount(route);
    return count;
}

// An ID may hold characters that mean something in a URL. A bare slash would split the path and a
// bare question mark would start the query, so the engine has to encode the ID as one path
// segment.
void tst_TaskSyncEngine::identifiersAreEncodedInThePath()
{
    const QString listID = u"あ/?+ x"_s;
    store().insertList(u"記号"_s, listID);
    // Passing an id in the extra fields makes the store use it in place of one it would make up.
    const QString taskID = seed(listID, u"t"_s, {{u"id"_s, u"t/あ?"_s}});

    const QList<RemoteTask> tasks = run(m_engine->fetchTasks(listID, std::nullopt, m_token));
    QCOMPARE(tasks.size(), 1);
    // The list ID put on a task is the plain one the caller gave, not the encoded form used in the
    // path.
    QCOMPARE(tasks.first().taskListID, listID);
    const std::optional<RemoteTask> task = run(m_engine->fetchTask(listID, taskID, m_token));
    QVERIFY(task);
    QCOMPARE(task->taskListID, listID);

    // Compared in raw form, since a decoded path would hide a missing escape. Here あ becomes its
    // three UTF-8 bytes %E3%81%82, the slash %2F, the question mark %3F, the plus %2B and the
    // space %20, while x stays as it is.
    QCOMPARE(m_fake->requests(u"tasks.tasks.list"_s).first().rawPath(),
             "/tasks/v1/lists/%E3%81%82%2F%3F%2B%20x/tasks");
    QCOMPARE(m_fake->requests(u"tasks.tasks.get"_s).first().rawPath(),
             "/tasks/v1/lists/%E3%81%82%2F%3F%2B%20x/tasks/t%2F%E3%81%82%3F");
}

void tst_TaskSyncEngine::snapshotPagesInQueryOrder()
{
    // With 100 tasks to a page, 150 tasks take two pages, which brings the second page's query
    // under test.
    const QString incremental = store().insertList(u"仕事"_s).id;
    for (int i = 0; i < 150; ++i)
        seed(incremental, u"task %1"_s.arg(i));
    seed(defaultList(), u"full"_s);
    // Moves the time off the full second after seeding, so the test can see that the fraction is
    // dropped from the query but kept in fetchedAt.
    m_clock->advance(750ms);

    const QDateTime lastPull = start.addMSecs(750);
    // Two lists have a last pull time: one that exists, and one the account does not have. The
    // default list has none. The unknown entry must cause no request and no error.
    const TaskSyncEngine::Snapshot snapshot =
        run(m_engine->fetchSnapshot(m_token, {{incremental, lastPull}, {u"gone"_s, lastPull}}));
    QCOMPARE(snapshot.fetchedAt, lastPull);
    QCOMPARE(snapshot.taskLists.size(), 2);
    // The 150 tasks of the incremental list and the one in the default list.
    QCOMPARE(snapshot.tasks.size(), 151);

    const QStringList fixed{u"showCompleted"_s, u"showHidden"_s, u"showAssigned"_s,
                            u"showDeleted"_s, u"maxResults"_s};
    const auto listings = m_fake->requests(u"tasks.tasks.list"_s);
    // One listing for the default list and two pages for the other. The stale entry for the
    // missing list adds none.
    QCOMPARE(listings.size(), 3);
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 1);
    // Lists in Google's order: the default list, pulled in full, then the other from its time.
    QVERIFY(listings.at(0).rawPath().contains(QUrl::toPercentEncoding(defaultList())));
    QCOMPARE(queryNames(listings.at(0)), fixed);
    const FakeRecordedRequest firstPage = listings.at(1);
    // The time limit comes after the fixed parameters and is sent just for the list that has a
    // last pull time.
    QCOMPARE(queryNames(firstPage), (fixed + QStringList{u"updatedMin"_s}));
    // The last pull was at 09:00:00.750. Two minutes are taken off and the fraction is dropped,
    // which gives 08:58:00, so changes made shortly before the last pull are read again.
    QCOMPARE(firstPage.request.queryValue(u"updatedMin"_s), u"2025-03-01T08:58:00Z"_s);
    QCOMPARE(firstPage.request.queryValue(u"maxResults"_s), u"100"_s);
    // The second page repeats the whole query, including updatedMin, and adds the page token at
    // the end.
    QCOMPARE(queryNames(listings.at(2)), (fixed + QStringList{u"updatedMin"_s, u"pageToken"_s}));
}

void tst_TaskSyncEngine::repeatedPageTokenFailsTheRead()
{
    // A page without items that names the same next page as before. An engine that merely followed
    // the token would ask for it without end.
    const QJsonObject samePage{{u"items"_s, QJsonArray{}}, {u"nextPageToken"_s, u"again"_s}};
    m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::jsonBody(200, samePage), 1, 0);
    QCOMPARE(failureOf(m_engine->fetchTasks(defaultList(), std::nullopt, m_token)),
             TaskSyncError::sentence(TaskSyncError::Case::repeatedPageToken));
    // The first answer gives the token and the second gives it again. The read must fail there,
    // without a third request.
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.list"_s), 2);
}

void tst_TaskSyncEngine::singleTaskReadTurnsGoneIntoNoTask_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure"); // empty: no task, no error
    QTest::newRow("404") << 404 << QString();
    QTest::newRow("410") << 410 << QString();
    QTest::newRow("403") << 403 << u"Google Tasks API エラー (HTTP 403)"_s;
    QTest::newRow("500") << 500 << u"Google Tasks API エラー (HTTP 500)"_s;
}

void tst_TaskSyncEngine::singleTaskReadTurnsGoneIntoNoTask()
{
    QFETCH(int, status);
    QFETCH(QString, failure);
    // The task does exist in the store, so a result of no task comes from the injected status and
    // not from the lookup.
    const QString taskID = seed(defaultList(), u"t"_s);
    m_fake->injectFault(u"tasks.tasks.get"_s, FakeFault::googleError(status));
    // An empty optional and an error are different outcomes: 404 and 410 must give the first
    // without throwing, and other statuses must still throw.
    if (failure.isEmpty())
        QVERIFY(!run(m_engine->fetchTask(defaultList(), taskID, m_token)));
    else
        QCOMPARE(failureOf(m_engine->fetchTask(defaultList(), taskID, m_token)), failure);
}

// The rows sit on both sides of the edge of success: 299 passes and 300 fails. A 200 with a body
// that is not JSON passes too, so a patch must not try to parse its answer.
void tst_TaskSyncEngine::sendJudgesTheStatusOnly_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("200 with junk") << 200 << QByteArray("not json") << true;
    QTest::newRow("204 empty") << 204 << QByteArray() << true;
    QTest::newRow("299") << 299 << QByteArray() << true;
    QTest::newRow("300") << 300 << QByteArray() << false;
    QTest::newRow("304") << 304 << QByteArray() << false;
    QTest::newRow("401") << 401 << QByteArray(R"({"error":{"message":"x"}})") << false;
    QTest::newRow("404") << 404 << QByteArray() << false;
    QTest::newRow("500") << 500 << QByteArray("oops") << false;
}

void tst_TaskSyncEngine::sendJudgesTheStatusOnly()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    const QString taskID = seed(defaultList(), u"t"_s);
    m_fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::textBody(status, body));
    // An empty patch is enough here, since the test is about the answer and not about the fields
    // sent.
    const QString outcome =
        failureOf(m_engine->patchTask(defaultList(), taskID, QJsonObject{}, m_token));
    // The expected text is built from the status alone, so the message inside the 401 body must
    // not show up in it.
    QCOMPARE(outcome, succeeds ? u"(no error)"_s : TaskSyncError::http(status).description());

    // Checked on failing rows as well: the request goes out in the same form whatever the answer
    // turns out to be.
    const FakeRecordedRequest sent = m_fake->requests(u"tasks.tasks.patch"_s).first();
    QCOMPARE(sent.body(), "{}");
    QCOMPARE(sent.header("Content-Type"), "application/json");
    QCOMPARE(sent.header("Authorization"), "Bearer " + m_token.toUtf8());
}

void tst_TaskSyncEngine::rateLimitIsReadFromGooglesReason_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("rateLimited");
    // The text is cut inside the quotes of the reason value, and the tail closes them. The code in
    // the body stays 403 even for the 429 row, so that row also shows that the error takes its
    // status from HTTP and not from the body.
    const auto google = [](const char *reason) -> QByteArray {
        return QByteArray(R"({"error":{"code":403,"errors":[{"domain":"usageLimits","reason":")") +
               reason + R"("}]}})";
    };
    QTest::newRow("403 rateLimitExceeded") << 403 << google("rateLimitExceeded") << true;
    QTest::newRow("403 userRateLimitExceeded") << 403 << google("userRateLimitExceeded") << true;
    QTest::newRow("429 rateLimitExceeded") << 429 << google("rateLimitExceeded") << true;
    // Same status as the rate limited rows but another reason, so the status alone must not
    // decide.
    QTest::newRow("403 forbidden") << 403 << google("forbidden") << false;
    QTest::newRow("403 no body") << 403 << QByteArray() << false;
    // The word appears in the body but not as a reason field. A plain text search would wrongly
    // report a rate limit here.
    QTest::newRow("403 not JSON") << 403 << QByteArray("rateLimitExceeded") << false;
}

void tst_TaskSyncEngine::rateLimitIsReadFromGooglesReason()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, rateLimited);
    const QString taskID = seed(defaultList(), u"t"_s);
    m_fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::textBody(status, body));
    // Caught by type instead of through failureOf, because the rate limit flag is not part of the
    // text. The last check in the handler holds that the description stays that of the plain HTTP
    // error.
    try {
        run(m_engine->patchTask(defaultList(), taskID, QJsonObject{}, m_token));
        QFAIL("the patch succeeded");
    } catch (const TaskSyncError &error) {
        QVERIFY(error.isHttp(status));
        QCOMPARE(error.isRateLimited(), rateLimited);
        QCOMPARE(error.description(), TaskSyncError::http(status).description());
    }
}

void tst_TaskSyncEngine::createSendsOnlyWhatItIsGiven()
{
    // Leaves out notes and due, so the body must hold the title alone. An absent value and an
    // empty one are not the same here.
    const RemoteTask plain =
        run(m_engine->createTask(defaultList(), u"牛乳"_s, std::nullopt, std::nullopt, m_token));
    // A null title and empty notes are both sent as empty strings, and the bare date 2025-03-05
    // becomes midnight UTC in Google's full form.
    const RemoteTask dated =
        run(m_engine->createTask(defaultList(), QString(), u""_s, u"2025-03-05"_s, m_token));
    QCOMPARE(plain.taskListID, defaultList());
    QCOMPARE(dated.due, u"2025-03-05T00:00:00.000Z"_s);

    const auto inserts = m_fake->requests(u"tasks.tasks.insert"_s);
    QCOMPARE(QJsonDocument::fromJson(inserts.at(0).body()).object(),
             (QJsonObject{{u"title"_s, u"牛乳"_s}}));
    QCOMPARE(QJsonDocument::fromJson(inserts.at(1).body()).object(),
             (QJsonObject{{u"title"_s, u""_s},
                          {u"notes"_s, u""_s},
                          {u"due"_s, u"2025-03-05T00:00:00.000Z"_s}}));
    // Without a parent, the insert has no query at all.
    QVERIFY(inserts.at(0).query().isEmpty());

    const RemoteTask child = run(m_engine->createTask(defaultList(), u"子"_s, std::nullopt,
                                                      std::nullopt, m_token, plain.id));
    QCOMPARE(child.parent, plain.id);
    // The parent of a new subtask travels in the query, and it is the sole parameter. This is the
    // third insert of the test, hence index 2.
    QCOMPARE(queryNames(m_fake->requests(u"tasks.tasks.insert"_s).at(2)), QStringList{u"parent"_s});
}

void tst_TaskSyncEngine::repeatedWriteAfterLostAnswerSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    // The route of the operation's write. The fault is injected there and the requests are counted
    // there, and three of the operations share the move route.
    QTest::addColumn<QString>("route");
    QTest::newRow("move to another list") << u"move"_s << u"tasks.tasks.move"_s;
    QTest::newRow("reparent") << u"reparent"_s << u"tasks.tasks.move"_s;
    QTest::newRow("reorder") << u"reorder"_s << u"tasks.tasks.move"_s;
    QTest::newRow("delete") << u"delete"_s << u"tasks.tasks.delete"_s;
}

void tst_TaskSyncEngine::repeatedWriteAfterLostAnswerSendsNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, route);
    // The task under test is seeded last, so asking for it to be first in the reorder case is a
    // real change that needs a write.
    const QString list = defaultList();
    const QString other = store().insertList(u"別"_s).id;
    const QString parent = seed(list, u"親"_s);
    const QString sibling = seed(list, u"兄"_s);
    const QString task = seed(list, u"対象"_s);

    // Run twice below. Each call makes a new coroutine with the same arguments, so the second run
    // has nothing but the store's state to tell it that the edit is already done.
    const auto attempt = [&]() -> QCoro::Task<> {
        if (operation == "move"_L1)
            co_await m_engine->moveTaskToList(list, task, other, m_token);
        else if (operation == "reparent"_L1)
            co_await m_engine->reparentTask(list, task, parent, std::nullopt, m_token);
        else if (operation == "reorder"_L1)
            co_await m_engine->reorderTask(list, task, std::nullopt, std::nullopt, m_token);
        else
            co_await m_engine->deleteTask(list, task, m_token);
    };

    // Google applies the write, and the answer never arrives.
    m_fake->injectFault(route, FakeFault::applyThenDrop());
    // The transport reports a lost answer as an unknown outcome, which is neither success nor
    // plain failure. The engine must pass that error on as it is.
    try {
        run(attempt());
        QFAIL("the lost answer was not reported");
    } catch (const HttpTransportError &error) {
        QCOMPARE(error.errorCase(), HttpTransportError::Case::outcomeUnknown);
    }
    // The engine must not retry by itself after an unknown outcome.
    QCOMPARE(m_fake->requestCount(route), 1);

    // The same edit again, as a queue would resend it once the user agrees.
    run(attempt());
    // The second run ended without an error and the count did not rise, so the engine found the
    // wanted state in place and did not write again.
    QCOMPARE(m_fake->requestCount(route), 1);

    int liveCopies = 0;
    for (const FakeTaskList &taskList : store().taskLists()) {
        // Tasks marked deleted are left out, since a list may still hold such an entry. The
        // condition adds 1 for a live copy and 0 otherwise.
        for (const FakeTask &copy : store().tasks(taskList.id))
            liveCopies += copy.id == task && !copy.deleted;
    }
    // Searching across the lists catches a move that lost the task as well as one that left it
    // live in both places.
    QCOMPARE(liveCopies, operation == "delete"_L1 ? 0 : 1);
    if (operation == "reparent"_L1)
        QCOMPARE(store().task(list, task).parent, parent);
    if (operation == "reorder"_L1)
        QCOMPARE(store().tasks(list).first().id, task);
    // The move keeps the task's ID, so it is found under the same one in the other list.
    if (operation == "move"_L1)
        QCOMPARE(store().task(other, task).title, u"対象"_s);
}

void tst_TaskSyncEngine::hierarchyRefusalsSendNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("failure");

    using E = TaskSyncError::Case;
    // A pointer to one instance of the template, so that the rows can name the bare case. The rows
    // split by error as well: moveUnavailable is for a deleted task or a task placed after itself,
    // moveHierarchy for the other moves and creations.
    const auto row = &refusalRow<TaskSyncError>;
    row("create under a subtask", u"createUnderSubtask"_s, E::moveHierarchy);
    row("create under a completed task", u"createUnderCompleted"_s, E::moveHierarchy);
    row("create under a missing task", u"createUnderMissing"_s, E::moveHierarchy);
    row("move a subtask to another list", u"moveSubtask"_s, E::moveHierarchy);
    row("move a parent to another list", u"moveParent"_s, E::moveHierarchy);
    row("move an assigned task", u"moveAssigned"_s, E::moveHierarchy);
    row("move a task only deleted", u"moveDeleted"_s, E::moveUnavailable);
    row("reparent a parent under another", u"reparentParent"_s, E::moveHierarchy);
    row("reparent a completed task", u"reparentCompleted"_s, E::moveHierarchy);
    row("reparent under itself", u"reparentSelf"_s, E::moveHierarchy);
    row("reorder after itself", u"reorderAfterSelf"_s, E::moveUnavailable);
    row("reorder a completed task", u"reorderCompleted"_s, E::moveHierarchy);
    row("delete a parent", u"deleteParent"_s, E::parentHasChildren);
    row("delete an assigned task", u"deleteAssigned"_s, E::assignedTask);
    row("complete a parent with an open child", u"completeParent"_s, E::parentHasOpenChildren);
    row("complete a parent with an untold child", u"completeParentStatusless"_s,
        E::parentHasOpenChildren);
}

void tst_TaskSyncEngine::hierarchyRefusalsSendNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, failure);
    // One tree serves every row: a parent with an open child, then a completed, an assigned, a
    // plain and a deleted task at the top level. A row picks what to do with it.
    const QString list = defaultList();
    const QString other = store().insertList(u"別"_s).id;
    const QString parent = seed(list, u"親"_s);
    const QString child = seed(list, u"子"_s, {}, parent);
    const QString completed = seed(list, u"済"_s, {{u"status"_s, u"completed"_s}});
    // What makes a task assigned here is its assignmentInfo field.
    const QString assigned = seed(
        list, u"割当"_s, {{u"assignmentInfo"_s, QJsonObject{{u"surfaceType"_s, u"DOCUMENT"_s}}}});
    const QString plain = seed(list, u"普通"_s);
    const QString gone = seed(list, u"削除済"_s, {{u"deleted"_s, true}});
    const QJsonObject complete{{u"status"_s, u"completed"_s}};

    // Named, so that the captures outlive the coroutine.
    const auto attempt = [&]() -> QCoro::Task<> {
        TaskSyncEngine &e = *m_engine;
        const QString &t = m_token;
        if (operation == "createUnderSubtask"_L1)
            co_await e.createTask(list, u"x"_s, std::nullopt, std::nullopt, t, child);
        else if (operation == "createUnderCompleted"_L1)
            co_await e.createTask(list, u"x"_s, std::nullopt, std::nullopt, t, completed);
        else if (operation == "createUnderMissing"_L1)
            co_await e.createTask(list, u"x"_s, std::nullopt, std::nullopt, t, u"nope"_s);
        else if (operation == "moveSubtask"_L1)
            co_await e.moveTaskToList(list, child, other, t);
        else if (operation == "moveParent"_L1)
            co_await e.moveTaskToList(list, parent, other, t);
        else if (operation == "moveAssigned"_L1)
            co_await e.moveTaskToList(list, assigned, other, t);
        else if (operation == "moveDeleted"_L1)
            co_await e.moveTaskToList(list, gone, other, t);
        else if (operation == "reparentParent"_L1)
            co_await e.reparentTask(list, parent, plain, std::nullopt, t);
        else if (operation == "reparentCompleted"_L1)
            co_await e.reparentTask(list, completed, plain, std::nullopt, t);
        else if (operation == "reparentSelf"_L1)
            co_await e.reparentTask(list, plain, plain, std::nullopt, t);
        else if (operation == "reorderAfterSelf"_L1)
            co_await e.reorderTask(list, plain, std::nullopt, plain, t);
        else if (operation == "reorderCompleted"_L1)
            co_await e.reorderTask(list, completed, std::nullopt, std::nullopt, t);
        else if (operation == "deleteParent"_L1)
            co_await e.deleteTask(list, parent, t);
        else if (operation == "deleteAssigned"_L1)
            co_await e.deleteTask(list, assigned, t);
        else if (operation == "completeParent"_L1)
            co_await e.patchTask(list, parent, complete, t);
        else if (operation == "completeParentStatusless"_L1) {
            // A child whose status Google leaves out counts as open.
            m_fake->injectFault(
                u"tasks.tasks.list"_s,
                FakeFault::jsonBody(
                    200, {{u"items"_s,
                           QJsonArray{QJsonObject{{u"id"_s, parent}},
                                      QJsonObject{{u"id"_s, u"c"_s}, {u"parent"_s, parent}}}}}));
            // Completing a task makes the engine read the list to look for open children, so the
            // injected page is what it judges by.
            co_await e.patchTask(list, parent, complete, t);
        }
    };
    // An operation name that matches no branch does nothing, which gives the no error text, so a
    // misspelled row fails instead of passing unseen.
    QCOMPARE(failureOf(attempt()), failure);
    // The refusal must come from the engine before it writes, not from an answer by Google. Reads
    // made to find out are allowed.
    QCOMPARE(writeCount(), 0);
}

// Percent encoding is no help with these IDs. Dots are unreserved characters and stay as they are,
// and an empty ID leaves nothing to encode, so the engine has to refuse them outright.
void tst_TaskSyncEngine::dotOrEmptyTaskIDIsNeverDeleted_data()
{
    QTest::addColumn<QString>("taskID");
    QTest::newRow("..") << u".."_s;
    QTest::newRow(".") << u"."_s;
    QTest::newRow("empty") << QString();
}

void tst_TaskSyncEngine::dotOrEmptyTaskIDIsNeverDeleted()
{
    QFETCH(QString, taskID);
    const QString list = defaultList();
    seed(list, u"残る"_s);

    // Sent as it is, the path would name the list, or the list's tasks.
    QCOMPARE(failureOf(m_engine->deleteTask(list, taskID, m_token)),
             TaskSyncError(TaskSyncError::Case::invalidURL).description());
    // Only the read of the list's tasks, which looks for children, went out.
    QCOMPARE(m_fake->requests().size(), 1);
    // The one request is a read, so the refusal came after the look for children and before a
    // delete was sent.
    QCOMPARE(m_fake->requests().first().route, u"tasks.tasks.list"_s);
    QCOMPARE(store().tasks(list).size(), 1);
}

void tst_TaskSyncEngine::reorderPlacesAmongOpenSiblings()
{
    const QString list = defaultList();
    // Tasks are appended in the order they are seeded, so the list starts as a, done, b, c.
    const QString a = seed(list, u"a"_s);
    seed(list, u"done"_s, {{u"status"_s, u"completed"_s}});
    const QString b = seed(list, u"b"_s);
    const QString c = seed(list, u"c"_s);

    // Already first, or already after the asked sibling: nothing is sent.
    QCOMPARE(run(m_engine->reorderTask(list, a, std::nullopt, std::nullopt, m_token)).id, a);
    // With nothing to send, the engine still returns the task, so a caller can treat this like a
    // completed move.
    QCOMPARE(run(m_engine->reorderTask(list, c, std::nullopt, b, m_token)).id, c);
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.move"_s), 0);

    const RemoteTask moved = run(m_engine->reorderTask(list, a, std::nullopt, c, m_token));
    QVERIFY(moved.position);
    const FakeRecordedRequest sent = m_fake->requests(u"tasks.tasks.move"_s).first();
    // At the top level no parent parameter is sent, just the sibling to follow.
    QCOMPARE(queryNames(sent), QStringList{u"previous"_s});
    QCOMPARE(sent.request.queryValue(u"previous"_s), c);

    // A subtask moving to the top level drops a previous sibling that is not on that level.
    const QString sub = seed(list, u"sub"_s, {}, b);
    // Both subtasks belong to b. Naming this one as the previous sibling makes no sense once the
    // other leaves b for the top level.
    const QString subSibling = seed(list, u"sub2"_s, {}, b);
    run(m_engine->reparentTask(list, sub, std::nullopt, subSibling, m_token));
    // With both parameters gone, the request asks for the first place at the top level.
    QVERIFY(m_fake->requests(u"tasks.tasks.move"_s).last().query().isEmpty());
    QCOMPARE(store().task(list, sub).parent, QString());
}

void tst_TaskSyncEngine::listDeletionFollowsThePreview()
{
    const QString list = store().insertList(u"旅行"_s).id;
    const QString open = seed(list, u"切符"_s);
    seed(list, u"宿"_s, {{u"status"_s, u"completed"_s}});
    // A deleted task is in neither count, and the fingerprint size of 2 shows that it is left out
    // there too.
    seed(list, u"古い"_s, {{u"deleted"_s, true}});

    const TaskListDeletionPreview preview = run(m_engine->taskListDeletionPreview(list, m_token));
    QCOMPARE(preview.title, u"旅行"_s);
    QCOMPARE(preview.openCount, 1);
    QCOMPARE(preview.completedCount, 1);
    // The fingerprint describes the tasks as the user saw them. Deletion reads the list again and
    // goes ahead just when they still match.
    QCOMPARE(preview.fingerprint.size(), 2);

    // Changed on Google after the user looked: nothing is deleted.
    m_clock->advance(1s);
    store().patchTask(list, open, {{u"title"_s, u"切符を買う"_s}});
    QCOMPARE(failureOf(m_engine->deleteTaskList(preview, m_token)),
             TaskListManagementError::sentence(TaskListManagementError::Case::changedSincePreview));
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.delete"_s), 0);

    // The old preview stays refused, so a new one is taken, which includes the changed title.
    const TaskListDeletionPreview fresh = run(m_engine->taskListDeletionPreview(list, m_token));
    run(m_engine->deleteTaskList(fresh, m_token));
    const auto deletes = m_fake->requests(u"tasks.tasklists.delete"_s);
    QCOMPARE(deletes.size(), 1);
    QVERIFY(deletes.first().body().isEmpty());
    // What remains is the default list.
    QCOMPARE(store().taskLists().size(), 1);
}

void tst_TaskSyncEngine::listDeletionRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("failure");
    using E = TaskListManagementError::Case;
    // The rows name situations that the test builds up itself. Where two reasons would apply, the
    // expected case also fixes which one is reported.
    const auto row = &refusalRow<TaskListManagementError>;
    row("last list", u"lastList"_s, E::lastList);
    row("default list", u"defaultList"_s, E::defaultList);
    row("default unreadable", u"defaultUnverified"_s, E::defaultUnverified);
    row("missing list", u"listMissing"_s, E::listMissing);
    row("assigned task", u"assignedTasks"_s, E::assignedTasks);
}

void tst_TaskSyncEngine::listDeletionRefusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, failure);
    // In the lastList row this is the sole list and also the default one, and the answer must be
    // that it is the last. A second list has to exist before the default list is refused for being
    // the default.
    QString list = defaultList();
    if (situation != "lastList"_L1) {
        const QString second = store().insertList(u"二つ目"_s).id;
        if (situation != "defaultList"_L1)
            list = second;
    }
    // If the default list cannot be read, the engine cannot tell whether the chosen list is the
    // default. It must refuse with that reason and not with the HTTP error.
    if (situation == "defaultUnverified"_L1)
        m_fake->injectFault(u"tasks.tasklists.get"_s, FakeFault::googleError(503));
    if (situation == "listMissing"_L1)
        list = u"nope"_s;
    // An empty assignmentInfo object on a completed task is enough: presence counts, not content
    // or status.
    if (situation == "assignedTasks"_L1)
        seed(list, u"割当"_s,
             {{u"status"_s, u"completed"_s}, {u"assignmentInfo"_s, QJsonObject{}}});

    QCOMPARE(failureOf(m_engine->taskListDeletionPreview(list, m_token)), failure);
    // These two refusals are settled by the lists alone, so the tasks must not be read.
    if (situation == "defaultUnverified"_L1 || situation == "lastList"_L1)
        QCOMPARE(m_fake->requestCount(u"tasks.tasks.list"_s), 0);
}

void tst_TaskSyncEngine::cleanupRunsItsGuardLast()
{
    const QString list = defaultList();
    const QString done = seed(list, u"済"_s, {{u"status"_s, u"completed"_s}});
    // Completed but already hidden, so clearing has nothing to do for it. It is missing from the
    // preview's task IDs and still part of the fingerprint, which covers the three seeded tasks.
    seed(list, u"隠れ済"_s, {{u"status"_s, u"completed"_s}, {u"hidden"_s, true}});
    seed(list, u"未"_s);

    const CompletedCleanupPreview preview = run(m_engine->completedCleanupPreview(list, m_token));
    QCOMPARE(preview.taskIDs, QSet<QString>{done});
    QCOMPARE(preview.fingerprint.size(), 3);

    int guardCalls = 0;
    // The guard refuses by throwing. Its error must reach the caller unchanged and must stop the
    // clear request from going out.
    const auto refusing = [&] {
        ++guardCalls;
        throw TaskListManagementError(TaskListManagementError::Case::pendingWrites);
    };
    QCOMPARE(failureOf(m_engine->clearCompletedTasks(preview, m_token, refusing)),
             TaskListManagementError::sentence(TaskListManagementError::Case::pendingWrites));
    QCOMPARE(guardCalls, 1);
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.clear"_s), 0);

    // The same preview is still good, because the refused attempt changed nothing.
    run(m_engine->clearCompletedTasks(preview, m_token, [&] { ++guardCalls; }));
    QCOMPARE(guardCalls, 2);
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.clear"_s), 1);

    // Nothing left to clear: neither the guard nor a request.
    const CompletedCleanupPreview empty = run(m_engine->completedCleanupPreview(list, m_token));
    QVERIFY(empty.taskIDs.isEmpty());
    // The guard would raise the count to 3 if it were called, so the unchanged 2 shows that an
    // empty preview returns before it.
    run(m_engine->clearCompletedTasks(empty, m_token, [&] { ++guardCalls; }));
    QCOMPARE(guardCalls, 2);
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.clear"_s), 1);
}

void tst_TaskSyncEngine::listNamesCountGraphemes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Three emoji of two UTF-16 units each and two joiners make 8 units, so 1,024 families are
    // 8,192 units in a QString. A limit checked with size() would refuse a name that must be
    // accepted.
    const QString family =
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s; // one grapheme, five code points
    QTest::newRow("1,024 letters") << QString(1024, u'あ') << true;
    QTest::newRow("1,025 letters") << QString(1025, u'あ') << false;
    QTest::newRow("1,024 families") << family.repeated(1024) << true;
    QTest::newRow("1,025 families") << family.repeated(1025) << false;
    // The string has 1,029 characters, but the five around the letters are white space. The name
    // is trimmed before it is counted.
    QTest::newRow("spaces around 1,024") << u"  \n"_s + QString(1024, u'a') + u"\t "_s << true;
    // U+3000 is the ideographic space, which trimming removes too. What is left is empty and is
    // refused as a name.
    QTest::newRow("only white space") << u" \n\u3000"_s << false;
}

void tst_TaskSyncEngine::listNamesCountGraphemes()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString outcome = failureOf(m_engine->createTaskList(name, m_token));
    // A refused name has no request to look at, so the row ends here once zero writes are
    // confirmed.
    if (!accepted) {
        QCOMPARE(outcome,
                 TaskListManagementError::sentence(TaskListManagementError::Case::invalidName));
        QCOMPARE(writeCount(), 0);
        return;
    }
    // Sent: whatever Google then says of its length is Google's answer, not our refusal.
    QVERIFY(outcome !=
            TaskListManagementError::sentence(TaskListManagementError::Case::invalidName));
    const QJsonObject body =
        QJsonDocument::fromJson(m_fake->requests(u"tasks.tasklists.insert"_s).first().body())
            .object();
    // The title goes out trimmed but otherwise complete, and it is the sole field.
    QCOMPARE(body, (QJsonObject{{u"title"_s, name.trimmed()}}));
}

void tst_TaskSyncEngine::renameSendsOneTrimmedTitle()
{
    const QString listID = store().insertList(u"旧名"_s).id;
    // The space and the line break around the name must be gone in the request, in the returned
    // list and in the store.
    const RemoteTaskList renamed = run(m_engine->renameTaskList(listID, u" 新名\n"_s, m_token));
    QCOMPARE(renamed.id, listID);
    QCOMPARE(renamed.title, u"新名"_s);
    QCOMPARE(writeCount(), 1);
    const FakeRecordedRequest sent = m_fake->requests(u"tasks.tasklists.patch"_s).first();
    QCOMPARE(QJsonDocument::fromJson(sent.body()).object(), (QJsonObject{{u"title"_s, u"新名"_s}}));
    QCOMPARE(store().taskList(listID).title, u"新名"_s);
}

// Gives the tests an application object and event loop without a GUI. The moc include below is
// needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_TaskSyncEngine)
#include "tst_TaskSyncEngine.moc"
