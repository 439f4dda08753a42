/*
 * Drives a fake Google Tasks service over HTTP and checks its answers: listing filters, paging,
 * ordering, moves, deletion, body checks, injected faults and bearer tokens. Before each test
 * function or data row, init() builds a manual clock, a fake server that reads it, and a client
 * that holds alice's token. Tests usually set up state directly through the FakeTaskStore, then
 * act through the client and compare JSON replies or status codes. Time moves only when a test
 * advances the clock, so timestamps can be compared with fixed text.
 */
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "fakegoogle/FakeWireClient.h"
#include "platform/ManualClock.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString alice = u"alice@example.com"_s;
// The timestamp literals in the updatedMin rows and in taskTextsHaveGoogleForms() are worked out
// from this instant, so they must change along with it.
const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);
// Asks for a listing that filters nothing out; a test that checks one filter must pass its own
// query instead.
const QByteArray allFlags =
    "showCompleted=true&showHidden=true&showAssigned=true&showDeleted=true&maxResults=100";

// Escapes everything except ASCII letters, digits, "-", ".", "_" and "~", so an identifier stays
// one path segment and a "+" survives in a query: "list/with space" becomes "list%2Fwith%20space".
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// Keeps the reply's order and adds an empty string for an item without a string id, so a malformed
// item shows up in a comparison rather than vanishing.
QStringList ids(const QJsonArray &items)
{
    QStringList found;
    for (const QJsonValue &item : items)
        found.append(item.toObject().value(u"id"_s).toString());
    return found;
}

// A null title and a missing one both come out as an empty string here, so a test that must tell
// them apart has to look at the JSON value itself.
QStringList titles(const QJsonArray &items)
{
    QStringList found;
    for (const QJsonValue &item : items)
        found.append(item.toObject().value(u"title"_s).toString());
    return found;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row where a
// function has a matching _data slot. No state passes from one row to the next.
class tst_FakeTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void taskListsAndTheDefaultList();
    void pageTokensRoundTripOnlyWhenEncoded_data();
    void pageTokensRoundTripOnlyWhenEncoded();
    void showFlagsFilterTheListing_data();
    void showFlagsFilterTheListing();
    void updatedMinIsInclusive_data();
    void updatedMinIsInclusive();
    void laggingListingLeavesOutTheLatestWrites();
    void nullTitlesFaultBreaksEveryListedTitle();
    void taskTextsHaveGoogleForms();
    void everyWriteStampsNewEtagAndUpdated();
    void insertPlacesBySiblingAndParent();
    void repeatedInsertsBetweenNeighboursKeepOrder();
    void moveRefusals_data();
    void moveRefusals();
    void moveToAnotherListKeepsIdAndSubtasks();
    void moveToAnotherListMayGiveANewId();
    void deleteMarksDeletedAndClearHides();
    void bodiesAreCheckedLikeGoogle_data();
    void bodiesAreCheckedLikeGoogle();
    void accountsAreSeparateAndTokensChecked();

private:
    QJsonArray listAll(const QString &listId, const QByteArray &query = allFlags);
    // Asks the store directly rather than over HTTP, so calling it adds no request to the traffic
    // under test.
    QString defaultList()
    {
        return m_fake->tasks(alice).taskList(FakeTaskStore::defaultListAlias).id;
    }
    // The identifier is encoded here, so callers pass it raw; encoding it beforehand would escape
    // the percent signs a second time.
    QByteArray tasksPath(const QString &listId) const
    {
        return "/tasks/v1/lists/" + encoded(listId) + "/tasks";
    }

    // The server gets a raw pointer to the clock, so the clock must outlive it. Declaring the
    // clock first also gives that order when the members are destroyed.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FakeWireClient> m_client;
};

// The order matters: the server needs the clock, the token needs an existing account, and the
// client needs the port of a server that is already built.
void tst_FakeTasks::init()
{
    m_clock = std::make_unique<ManualClock>(start);
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    m_client = std::make_unique<FakeWireClient>(m_fake->port());
    m_client->setBearer(m_fake->issueAccessToken(alice));
}

// Tears down in the reverse order of init(), so that the server is gone before the clock it points
// to.
void tst_FakeTasks::cleanup()
{
    m_client.reset();
    m_fake.reset();
    m_clock.reset();
}

// Fetches one listing and returns its items. A status other than 200 marks the test as failed, but
// the function still returns, often with an empty array, so a caller's own comparison may fail as
// well.
QJsonArray tst_FakeTasks::listAll(const QString &listId, const QByteArray &query)
{
    const auto reply = m_client->get(tasksPath(listId) + '?' + query);
    // QCOMPARE leaves its function with a bare return on failure, which does not compile in a
    // function that returns a value. The lambda takes that return instead.
    [&] { QCOMPARE(reply.status, 200); }();
    return reply.json().value(u"items"_s).toArray();
}

void tst_FakeTasks::taskListsAndTheDefaultList()
{
    const auto lists = m_client->get("/tasks/v1/users/@me/lists");
    QCOMPARE(lists.status, 200);
    // A fresh account is expected to hold exactly one list, so every list beyond it comes from the
    // test.
    QCOMPARE(titles(lists.json().value(u"items"_s).toArray()), QStringList{u"マイタスク"_s});

    const auto created = m_client->post("/tasks/v1/users/@me/lists", {{u"title"_s, u"買い物"_s}});
    QCOMPARE(created.status, 200);
    const QString listId = created.json().value(u"id"_s).toString();
    QCOMPARE(created.json().value(u"kind"_s).toString(), u"tasks#taskList"_s);
    QCOMPARE(
        m_client->patch("/tasks/v1/users/@me/lists/" + encoded(listId), {{u"title"_s, u"食品"_s}})
            .json()
            .value(u"title"_s)
            .toString(),
        u"食品"_s);

    // The alias must resolve over HTTP to the same identifier that the store gives for it.
    const auto byDefault = m_client->get("/tasks/v1/users/@me/lists/@default");
    QCOMPARE(byDefault.json().value(u"id"_s).toString(), defaultList());
    // The default list cannot be deleted, and the refusal is 400, not 404, because the list does
    // exist.
    QCOMPARE(m_client->deleteResource("/tasks/v1/users/@me/lists/" + encoded(defaultList())).status,
             400);

    // Once deleted, the list must be unknown on both routes: as a list resource and as the
    // container of tasks.
    QCOMPARE(m_client->deleteResource("/tasks/v1/users/@me/lists/" + encoded(listId)).status, 204);
    QCOMPARE(m_client->get("/tasks/v1/users/@me/lists/" + encoded(listId)).status, 404);
    QCOMPARE(m_client->get(tasksPath(listId)).status, 404);

    // An identifier that needs encoding reaches the right list only when encoded.
    m_fake->tasks(alice).insertList(u"週/次"_s, u"list/with space"_s);
    QCOMPARE(m_client->get("/tasks/v1/users/@me/lists/list%2Fwith%20space")
                 .json()
                 .value(u"title"_s)
                 .toString(),
             u"週/次"_s);
    // The raw slash splits the identifier into two path segments, so this path does not name the
    // list.
    QCOMPARE(m_client->get("/tasks/v1/users/@me/lists/list/with%20space").status, 404);
}

// The encoded rows read every page; the raw row shows that a client which forgets to encode the
// token is refused on its second request.
void tst_FakeTasks::pageTokensRoundTripOnlyWhenEncoded_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("encodeToken");

    QTest::newRow("task lists, encoded") << u"tasks.tasklists.list"_s << true;
    QTest::newRow("tasks, encoded") << u"tasks.tasks.list"_s << true;
    QTest::newRow("tasks, token sent raw") << u"tasks.tasks.list"_s << false;
}

// Five entries with a cap of two give pages of 2, 2 and 1 entries. The pages joined together must
// match the expected identifiers in order, with no repeats or gaps.
void tst_FakeTasks::pageTokensRoundTripOnlyWhenEncoded()
{
    QFETCH(QString, route);
    QFETCH(bool, encodeToken);

    FakeTaskStore &store = m_fake->tasks(alice);
    QStringList expected;
    if (route == "tasks.tasklists.list"_L1) {
        // The account's own list already exists and is listed first, so four more make five.
        expected.append(defaultList());
        for (int i = 0; i < 4; ++i)
            expected.append(store.insertList(u"list %1"_s.arg(i)).id);
    } else {
        // Seeded tasks are listed in the order they were seeded, whereas a plain insert puts the
        // newest task first.
        for (int i = 0; i < 5; ++i)
            expected.append(store.seedTask(defaultList(), {{u"title"_s, u"task %1"_s.arg(i)}}).id);
    }
    // The cap must win over maxResults=100 in the path below, or the first page would hold
    // everything and no token would appear.
    m_fake->setPageSizeCap(route, 2);
    // Both forms end in a separator, "?" or "&", so the token parameter can be appended as it is.
    const QByteArray path = route == "tasks.tasklists.list"_L1
                                ? QByteArray("/tasks/v1/users/@me/lists?")
                                : tasksPath(defaultList()) + "?maxResults=100&";

    QStringList seen;
    QString token;
    for (int page = 0; page < 3; ++page) {
        const QByteArray tokenText = encodeToken ? encoded(token) : token.toLatin1();
        const auto reply =
            m_client->get(path + (token.isEmpty() ? QByteArray() : "pageToken=" + tokenText));
        // The first page carries no token and succeeds even in the raw row, so the refusal can
        // only be checked from the second page on.
        if (!encodeToken && page > 0) {
            // "+" in a query means a space, so the token no longer reads.
            QCOMPARE(reply.status, 400);
            return;
        }
        QCOMPARE(reply.status, 200);
        seen += ids(reply.json().value(u"items"_s).toArray());
        token = reply.json().value(u"nextPageToken"_s).toString();
        // The tokens must contain characters that need escaping; with plain letters the raw row
        // would pass and the encoded rows would prove nothing. The last page has no token.
        if (page < 2) {
            QVERIFY(token.contains(u'+') && token.contains(u'/') && token.endsWith(u'='));
        }
    }
    QVERIFY(token.isEmpty());
    QCOMPARE(seen, expected);
}

// Each show flag set to true on its own adds exactly one task to the default listing. The list
// {"400"} is a marker for a refused request, not a title.
void tst_FakeTasks::showFlagsFilterTheListing_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("defaults") << QByteArray() << QStringList{u"open"_s, u"done"_s};
    QTest::newRow("showCompleted=false")
        << QByteArray("showCompleted=false") << QStringList{u"open"_s};
    QTest::newRow("showHidden") << QByteArray("showHidden=true")
                                << QStringList{u"open"_s, u"done"_s, u"cleared"_s};
    QTest::newRow("showDeleted") << QByteArray("showDeleted=true")
                                 << QStringList{u"open"_s, u"done"_s, u"gone"_s};
    QTest::newRow("showAssigned") << QByteArray("showAssigned=true")
                                  << QStringList{u"open"_s, u"done"_s, u"assigned"_s};
    QTest::newRow("all, as the sync asks")
        << allFlags << QStringList{u"open"_s, u"done"_s, u"cleared"_s, u"gone"_s, u"assigned"_s};
    // Only the words true and false count as booleans here; "1" is refused rather than read as
    // true.
    QTest::newRow("not a boolean") << QByteArray("showDeleted=1") << QStringList{u"400"_s};
}

// Seeds one task for each kind the flags tell apart. The seeding order is also the listing order,
// which the expected lists rely on.
void tst_FakeTasks::showFlagsFilterTheListing()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, expected);

    FakeTaskStore &store = m_fake->tasks(alice);
    const QString list = defaultList();
    store.seedTask(list, {{u"title"_s, u"open"_s}});
    store.seedTask(list, {{u"title"_s, u"done"_s}, {u"status"_s, u"completed"_s}});
    // Both completed and hidden, so it needs showHidden on top of the default that shows completed
    // tasks.
    store.seedTask(
        list, {{u"title"_s, u"cleared"_s}, {u"status"_s, u"completed"_s}, {u"hidden"_s, true}});
    store.seedTask(list, {{u"title"_s, u"gone"_s}, {u"deleted"_s, true}});
    // The presence of assignmentInfo is what makes a task count as assigned, and so left out by
    // default.
    store.seedTask(list, {{u"title"_s, u"assigned"_s},
                          {u"assignmentInfo"_s, QJsonObject{{u"surfaceType"_s, u"DOCUMENT"_s}}}});

    const auto reply = m_client->get(tasksPath(list) + '?' + query);
    if (expected == QStringList{u"400"_s}) {
        QCOMPARE(reply.status, 400);
        return;
    }
    QCOMPARE(titles(reply.json().value(u"items"_s).toArray()), expected);
}

// The two writes happen at 09:00:01 and 09:00:02 UTC. A bound equal to a write's time keeps that
// write, and one millisecond more drops it.
void tst_FakeTasks::updatedMinIsInclusive_data()
{
    QTest::addColumn<QByteArray>("updatedMin");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("exactly the second write, no fraction")
        << QByteArray("2025-03-01T09:00:02Z") << QStringList{u"second"_s};
    // 18:00:02 at +09:00 is 09:00:02 UTC. The plus sign is written as %2B because a bare "+" in a
    // query means a space.
    QTest::newRow("same instant in another offset")
        << QByteArray("2025-03-01T18:00:02%2B09:00") << QStringList{u"second"_s};
    QTest::newRow("one millisecond later")
        << QByteArray("2025-03-01T09:00:02.001Z") << QStringList{};
    QTest::newRow("exactly the first write")
        << QByteArray("2025-03-01T09:00:01.000Z") << QStringList{u"first"_s, u"second"_s};
    QTest::newRow("one millisecond after the first")
        << QByteArray("2025-03-01T09:00:01.001Z") << QStringList{u"second"_s};
    QTest::newRow("no zone") << QByteArray("2025-03-01T09:00:00") << QStringList{u"400"_s};
}

void tst_FakeTasks::updatedMinIsInclusive()
{
    QFETCH(QByteArray, updatedMin);
    QFETCH(QStringList, expected);

    // The clock moves before each write, so the two tasks get times a full second apart and the
    // rows can place a bound between them.
    m_clock->advance(1s);
    m_fake->tasks(alice).seedTask(defaultList(), {{u"title"_s, u"first"_s}});
    m_clock->advance(1s);
    m_fake->tasks(alice).seedTask(defaultList(), {{u"title"_s, u"second"_s}});

    const auto reply = m_client->get(tasksPath(defaultList()) + "?updatedMin=" + updatedMin);
    if (expected == QStringList{u"400"_s}) {
        QCOMPARE(reply.status, 400);
        return;
    }
    QCOMPARE(titles(reply.json().value(u"items"_s).toArray()), expected);
}

// The writes fall at 0 s and 30 s and the listing at 40 s. With a lag of 20 s the listing shows
// the state as of 20 s, which holds only the first task.
void tst_FakeTasks::laggingListingLeavesOutTheLatestWrites()
{
    const QString list = defaultList();
    m_fake->tasks(alice).insertTask(list, {{u"title"_s, u"古い"_s}});
    m_clock->advance(30s);
    m_fake->tasks(alice).insertTask(list, {{u"title"_s, u"新しい"_s}});
    m_clock->advance(10s);
    m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::laggingListing(20s));

    QCOMPARE(titles(listAll(list)), QStringList{u"古い"_s});
    // The fault applied to one listing only, so the second is complete, newest insert first. The
    // extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(titles(listAll(list)), (QStringList{u"新しい"_s, u"古い"_s}));
}

void tst_FakeTasks::nullTitlesFaultBreaksEveryListedTitle()
{
    const QString list = defaultList();
    m_fake->tasks(alice).insertTask(list, {{u"title"_s, u"牛乳"_s}});
    m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::nullTitles());

    const QJsonArray items = listAll(list);
    QCOMPARE(items.size(), 1);
    // isNull() is false for a missing member, so this proves that the title is present and
    // explicitly null.
    QVERIFY(items.at(0).toObject().value(u"title"_s).isNull());
    // The next listing has the title back: the fault alters a single reply, not the stored task.
    QCOMPARE(titles(listAll(list)), QStringList{u"牛乳"_s});
}

void tst_FakeTasks::taskTextsHaveGoogleForms()
{
    const QJsonArray links{QJsonObject{{u"type"_s, u"email"_s},
                                       {u"description"_s, u"件名"_s},
                                       {u"link"_s, u"https://mail.google.com/mail/#all/1"_s}}};
    const QJsonObject assignment{{u"linkToTask"_s, u"https://docs.google.com/d/1"_s},
                                 {u"surfaceType"_s, u"DOCUMENT"_s}};
    m_fake->tasks(alice).seedTask(
        defaultList(),
        {{u"title"_s, u"seeded"_s}, {u"links"_s, links}, {u"assignmentInfo"_s, assignment}});
    // The due time is sent with a time of day and an offset, yet only its date is kept, written as
    // midnight UTC.
    const auto created =
        m_client->post(tasksPath(defaultList()), {{u"title"_s, u"牛乳"_s},
                                                  {u"due"_s, u"2025-03-05T15:30:00+09:00"_s},
                                                  {u"status"_s, u"completed"_s}});
    QCOMPARE(created.status, 200);
    const QJsonObject task = created.json();
    QCOMPARE(task.value(u"due"_s).toString(), u"2025-03-05T00:00:00.000Z"_s);
    // The fraction is left open because updated times must grow even while the clock stands still,
    // and the seeded task was already written at this same instant.
    QVERIFY(QRegularExpression(u"^2025-03-01T09:00:00\\.\\d{3}Z$"_s)
                .match(task.value(u"updated"_s).toString())
                .hasMatch());
    QCOMPARE(task.value(u"completed"_s).toString(), u"2025-03-01T09:00:00.000Z"_s);
    // Positions are zero-padded to a fixed width, so comparing them as text gives the same order
    // as comparing them as numbers.
    QVERIFY(
        QRegularExpression(u"^\\d{20}$"_s).match(task.value(u"position"_s).toString()).hasMatch());
    QVERIFY(task.value(u"webViewLink"_s).toString().startsWith(u"https://"_s));
    QVERIFY(task.value(u"etag"_s).toString().startsWith(u'"'));
    // A live task leaves the member out altogether instead of sending false.
    QVERIFY(!task.contains(u"deleted"_s));

    const QJsonArray all = listAll(defaultList());
    // The posted task was inserted without a previous sibling and so comes first, which leaves the
    // seeded one at index 1.
    const QJsonObject seeded = all.at(1).toObject();
    QCOMPARE(seeded.value(u"title"_s).toString(), u"seeded"_s);
    QCOMPARE(seeded.value(u"links"_s).toArray(), links);
    QCOMPARE(seeded.value(u"assignmentInfo"_s).toObject(), assignment);
}

// Runs a patch, a move and a delete on one task and compares each result with the one before. Sync
// code that relies on etag or updated would miss a change if either stayed the same.
void tst_FakeTasks::everyWriteStampsNewEtagAndUpdated()
{
    const QString list = defaultList();
    QJsonObject last = m_client->post(tasksPath(list), {{u"title"_s, u"a"_s}}).json();
    const QByteArray path = tasksPath(list) + '/' + encoded(last.value(u"id"_s).toString());
    const QList<std::function<QJsonObject()>> writes{
        [&] {
            return m_client->patch(path, {{u"notes"_s, u"n"_s}}).json();
        },
        [&] { return m_client->send("POST", path + "/move").json(); },
        [&] {
            // The delete reply carries no task, so the new state is read back with a GET, which
            // still finds a deleted task. This write must stay last, as the final check expects
            // the task to be deleted.
            m_client->deleteResource(path);
            return m_client->get(path).json();
        },
    };
    for (const auto &write : writes) {
        const QJsonObject next = write(); // the clock stands still meanwhile
        QVERIFY(next.value(u"etag"_s).toString() != last.value(u"etag"_s).toString());
        // Both texts are UTC in the same fixed-width form, so a later text is also a later time.
        QVERIFY(next.value(u"updated"_s).toString() > last.value(u"updated"_s).toString());
        last = next;
    }
    QCOMPARE(last.value(u"deleted"_s).toBool(), true);
}

// Without a previous sibling a task goes first on its level; with one it goes right after it. So
// b, then a, then c after b gives a, b, c, and c2 lands ahead of c1 under c. Subtasks are listed
// straight after their parent.
void tst_FakeTasks::insertPlacesBySiblingAndParent()
{
    const QString list = defaultList();
    // Returns only the new identifier; a refused insert gives an empty one, which then shows up in
    // the order check.
    const auto insert = [&](const QString &title, const QByteArray &query = {}) {
        const auto reply =
            m_client->post(tasksPath(list) + (query.isEmpty() ? QByteArray() : "?" + query),
                           {{u"title"_s, title}});
        return reply.json().value(u"id"_s).toString();
    };
    const QString b = insert(u"b"_s);
    insert(u"a"_s); // no previous: first
    const QString c = insert(u"c"_s, "previous=" + encoded(b));
    insert(u"c1"_s, "parent=" + encoded(c));
    const QString c2 = insert(u"c2"_s, "parent=" + encoded(c));
    Q_UNUSED(c2);
    QCOMPARE(titles(listAll(list)), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"c2"_s, u"c1"_s}));

    const QJsonArray all = listAll(list);
    QCOMPARE(all.at(3).toObject().value(u"parent"_s).toString(), c);
    QVERIFY(!all.at(2).toObject().contains(u"parent"_s));
}

void tst_FakeTasks::repeatedInsertsBetweenNeighboursKeepOrder()
{
    // Each insert halves the room between two neighbours until the level must
    // be renumbered; the order has to survive that.
    const QString list = defaultList();
    FakeTaskStore &store = m_fake->tasks(alice);
    const QString first = store.insertTask(list, {{u"title"_s, u"000"_s}}).id;
    // The empty argument is the parent, meaning top level, and the last one is the previous
    // sibling.
    store.insertTask(list, {{u"title"_s, u"999"_s}}, {}, first);
    QStringList expected{u"000"_s, u"999"_s};
    for (int i = 1; i <= 40; ++i) {
        // Titles count down from 999 to 960 while each task goes right after "000", so the list
        // ends up ascending: 000, 960, 961 and so on up to 999, which appears twice.
        const QString title = u"%1"_s.arg(1000 - i, 3, 10, QLatin1Char('0'));
        store.insertTask(list, {{u"title"_s, title}}, {}, first);
        expected.insert(1, title);
    }
    QCOMPARE(titles(listAll(list)), expected);
    // A set drops duplicates, so equal sizes, 42 here, mean that no two tasks share a position
    // even after the renumbering.
    QSet<QString> positions;
    for (const FakeTask &task : store.tasks(list))
        positions.insert(FakeTask::positionText(task.position));
    QCOMPARE(positions.size(), expected.size());
}

// Nesting is one level deep and assigned tasks stay out of it on either side. A breach of these
// rules gives 400, while an identifier that does not exist gives 404.
void tst_FakeTasks::moveRefusals_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("status");

    QTest::newRow("under a subtask") << u"loose"_s << u"child"_s << QString() << 400;
    QTest::newRow("a parent under another task") << u"parent"_s << u"loose"_s << QString() << 400;
    QTest::newRow("under itself") << u"loose"_s << u"loose"_s << QString() << 400;
    QTest::newRow("an assigned task under a parent")
        << u"assigned"_s << u"parent"_s << QString() << 400;
    QTest::newRow("under an assigned task") << u"loose"_s << u"assigned"_s << QString() << 400;
    // With no parent given the move targets the top level, where "child" is not a sibling.
    QTest::newRow("previous on another level") << u"loose"_s << QString() << u"child"_s << 400;
    QTest::newRow("unknown parent") << u"loose"_s << u"nope"_s << QString() << 404;
    QTest::newRow("allowed: top-level reorder") << u"loose"_s << QString() << u"parent"_s << 200;
    QTest::newRow("allowed: into a parent") << u"loose"_s << u"parent"_s << u"child"_s << 200;
}

void tst_FakeTasks::moveRefusals()
{
    QFETCH(QString, task);
    QFETCH(QString, parent);
    QFETCH(QString, previous);
    QFETCH(int, status);

    FakeTaskStore &store = m_fake->tasks(alice);
    const QString list = defaultList();
    // The tasks are seeded with fixed identifiers so that the rows can name them directly.
    store.seedTask(list, {{u"id"_s, u"parent"_s}});
    store.seedTask(list, {{u"id"_s, u"child"_s}}, u"parent"_s);
    store.seedTask(list, {{u"id"_s, u"loose"_s}});
    // An empty assignmentInfo object is enough to make the task count as assigned.
    store.seedTask(list, {{u"id"_s, u"assigned"_s}, {u"assignmentInfo"_s, QJsonObject()}});

    QByteArrayList query;
    if (!parent.isEmpty())
        query.append("parent=" + encoded(parent));
    if (!previous.isEmpty())
        query.append("previous=" + encoded(previous));
    const auto reply =
        m_client->send("POST", tasksPath(list) + '/' + encoded(task) + "/move?" + query.join('&'));
    QCOMPARE(reply.status, status);
    if (status == 200) {
        // At the top level the reply has no parent, which reads as an empty string and equals the
        // row's empty parent.
        QCOMPARE(reply.json().value(u"parent"_s).toString(), parent);
        QStringList level; // the moved task's siblings in listing order
        for (const QJsonValue &item : listAll(list)) {
            if (item.toObject().value(u"parent"_s).toString() == parent)
                level.append(item.toObject().value(u"id"_s).toString());
        }
        // Moving "loose" after "child" gives the level child, loose: 1 equals 0 + 1. With no
        // previous, indexOf() would return -1, and the task would be expected at index 0.
        QCOMPARE(level.indexOf(task), level.indexOf(previous) + 1);
    }
}

// A move to another list takes the subtasks along and keeps the identifier, so the old path must
// give 404 while the same identifier lives on in the target list.
void tst_FakeTasks::moveToAnotherListKeepsIdAndSubtasks()
{
    FakeTaskStore &store = m_fake->tasks(alice);
    const QString source = defaultList();
    const QString target = store.insertList(u"移動先"_s).id;
    const QString staying = store.seedTask(target, {{u"title"_s, u"staying"_s}}).id;
    const QString moving = store.seedTask(source, {{u"title"_s, u"moving"_s}}).id;
    store.seedTask(source, {{u"title"_s, u"sub"_s}}, moving);

    // The previous sibling is looked up in the destination list, not in the one the task leaves.
    const auto reply = m_client->send("POST", tasksPath(source) + '/' + encoded(moving) +
                                                  "/move?destinationTasklist=" + encoded(target) +
                                                  "&previous=" + encoded(staying));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().value(u"id"_s).toString(), moving);
    QVERIFY(reply.json()
                .value(u"selfLink"_s)
                .toString()
                .contains(QString::fromLatin1(encoded(target))));
    QCOMPARE(titles(listAll(target)), (QStringList{u"staying"_s, u"moving"_s, u"sub"_s}));
    QCOMPARE(listAll(source).size(), 0);
    QCOMPARE(m_client->get(tasksPath(source) + '/' + encoded(moving)).status, 404);
}

void tst_FakeTasks::moveToAnotherListMayGiveANewId()
{
    FakeTaskStore &store = m_fake->tasks(alice);
    // Must be set before the move; the test above relies on the default, where the identifier is
    // kept.
    store.setCrossListMoveGivesNewId(true);
    const QString source = defaultList();
    const QString target = store.insertList(u"移動先"_s).id;
    const QString moving = store.seedTask(source, {{u"title"_s, u"moving"_s}}).id;
    store.seedTask(source, {{u"title"_s, u"sub"_s}}, moving);

    const auto reply = m_client->send("POST", tasksPath(source) + '/' + encoded(moving) +
                                                  "/move?destinationTasklist=" + encoded(target));
    QCOMPARE(reply.status, 200);
    const QString newId = reply.json().value(u"id"_s).toString();
    QVERIFY(!newId.isEmpty() && newId != moving);
    const QList<FakeTask> moved = store.tasks(target);
    QCOMPARE(titles(listAll(target)), (QStringList{u"moving"_s, u"sub"_s}));
    // The subtask has to point at its parent's new identifier, or it would be orphaned by the
    // move.
    QCOMPARE(moved.at(1).parent, newId);
    QCOMPARE(m_client->get(tasksPath(target) + '/' + encoded(moving)).status, 404);
    // Within one list a move keeps the identifier.
    const auto within = m_client->send("POST", tasksPath(target) + '/' + encoded(newId) + "/move");
    QCOMPARE(within.json().value(u"id"_s).toString(), newId);
}

// Deletion keeps the task readable and marks it, along with its subtasks; clearing only hides
// completed tasks. Both leave traces that a sync can pick up.
void tst_FakeTasks::deleteMarksDeletedAndClearHides()
{
    FakeTaskStore &store = m_fake->tasks(alice);
    const QString list = defaultList();
    const QString parent = store.seedTask(list, {{u"title"_s, u"parent"_s}}).id;
    store.seedTask(list, {{u"title"_s, u"child"_s}}, parent);
    const QString done =
        store.seedTask(list, {{u"title"_s, u"done"_s}, {u"status"_s, u"completed"_s}}).id;

    QCOMPARE(m_client->deleteResource(tasksPath(list) + '/' + encoded(parent)).status, 204);
    const auto gone = m_client->get(tasksPath(list) + '/' + encoded(parent));
    QCOMPARE(gone.status, 200);
    QCOMPARE(gone.json().value(u"deleted"_s).toBool(), true);
    // The child was never deleted by name, yet it is missing from the listing without showDeleted,
    // so the mark passed down from its parent.
    QCOMPARE(titles(listAll(list, "showDeleted=true")),
             (QStringList{u"parent"_s, u"child"_s, u"done"_s}));
    QCOMPARE(titles(listAll(list, "showCompleted=true")), QStringList{u"done"_s});

    // Taken as text before the clear so that it can be compared afterwards; the clock does not
    // move, yet the time must still grow.
    const QString before = store.task(list, done).updated.toString(Qt::ISODateWithMs);
    QCOMPARE(m_client->send("POST", "/tasks/v1/lists/" + encoded(list) + "/clear").status, 204);
    QCOMPARE(listAll(list, "showCompleted=true").size(), 0);
    const QJsonObject hidden = listAll(list, "showHidden=true").at(0).toObject();
    QCOMPARE(hidden.value(u"hidden"_s).toBool(), true);
    QVERIFY(store.task(list, done).updated.toString(Qt::ISODateWithMs) > before);
}

void tst_FakeTasks::bodiesAreCheckedLikeGoogle_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("title only") << QByteArray(R"({"title":"x"})") << 200;
    // These members are accepted but have no effect: the new task must not take the identifier
    // "mine".
    QTest::newRow("output-only members are ignored")
        << QByteArray(R"({"title":"x","id":"mine","position":"1"})") << 200;
    QTest::newRow("unknown member") << QByteArray(R"({"title":"x","colour":"red"})") << 400;
    QTest::newRow("title of the wrong type") << QByteArray(R"({"title":5})") << 400;
    QTest::newRow("unknown status") << QByteArray(R"({"status":"done"})") << 400;
    QTest::newRow("due without a zone") << QByteArray(R"({"due":"2025-03-05"})") << 400;
    QTest::newRow("not JSON") << QByteArray("title=x") << 400;
    // An empty body is valid and creates a task without a title.
    QTest::newRow("empty body") << QByteArray() << 200;
}

void tst_FakeTasks::bodiesAreCheckedLikeGoogle()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Sends raw bytes because some rows are not valid JSON and so could not be passed as a JSON
    // object.
    const auto reply = m_client->send("POST", tasksPath(defaultList()), body,
                                      {{"Content-Type", "application/json"}});
    QCOMPARE(reply.status, status);
    if (status == 200)
        QVERIFY(reply.json().value(u"id"_s).toString() != u"mine"_s);
    else
        QCOMPARE(reply.json().value(u"error"_s).toObject().value(u"code"_s).toInt(), 400);
}

void tst_FakeTasks::accountsAreSeparateAndTokensChecked()
{
    m_fake->addAccount(u"bob@example.com"_s);
    const QString aliceList = defaultList();
    FakeWireClient bob(m_fake->port());
    bob.setBearer(m_fake->issueAccessToken(u"bob@example.com"_s));
    // Another account's list is answered with 404, as if it did not exist, rather than with a
    // permission error.
    QCOMPARE(bob.get(tasksPath(aliceList)).status, 404);
    QVERIFY(bob.get("/tasks/v1/users/@me/lists/@default").json().value(u"id"_s).toString() !=
            aliceList);

    // No bearer is set on this client, so the request must be refused before the list is even
    // considered.
    FakeWireClient anonymous(m_fake->port());
    const auto refused = anonymous.get(tasksPath(aliceList));
    QCOMPARE(refused.status, 401);
    QCOMPARE(refused.json().value(u"error"_s).toObject().value(u"status"_s).toString(),
             u"UNAUTHENTICATED"_s);
    // Reads the last recorded listing request, so it must follow the anonymous call directly. The
    // empty header confirms that the client sent no token.
    QCOMPARE(m_fake->requests(u"tasks.tasks.list"_s).last().header("Authorization"), QByteArray());
}

// No GUI application is needed, so the test also runs without a display. The moc include must
// follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_FakeTasks)
#include "tst_FakeTasks.moc"
