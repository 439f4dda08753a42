/*
 * Feeds JSON bodies to the decoders for pages of task lists and pages of tasks, and checks which
 * fields may be missing, which may be null and which texts must be real times. Qt Test runs a test
 * once for each row of its _data partner, so a new case usually needs just a row. A malformed page
 * is refused as a whole: decode throws JsonDecodeError rather than dropping the bad entry. Two
 * tests skip the page and hand a lone object to RemoteTask::fromJson.
 */
#include "platform/JsonReader.h"
#include "sync/tasks/RemoteTask.h"
#include "sync/tasks/RemoteTaskList.h"
#include "sync/tasks/TaskPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_TaskWireMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listPages_data();
    void listPages();
    void malformedListPageFailsWhole_data();
    void malformedListPageFailsWhole();
    void taskDefaultsAndPresence();
    void taskAssignmentPresence_data();
    void taskAssignmentPresence();
    void fullTaskKeepsGooglesTexts();
    void updatedMustBeATime_data();
    void updatedMustBeATime();
    void dueMustBeATime_data();
    void dueMustBeATime();
    void malformedTaskPageFailsWhole_data();
    void malformedTaskPageFailsWhole();
};

// An empty expectedUpdated or expectedToken stands for an absent value, not for an empty text.
void tst_TaskWireMessages::listPages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expectedIDs"); // "-" marks a page without "items"
    QTest::addColumn<QString>("expectedUpdated");
    QTest::addColumn<QString>("expectedToken");

    QTest::newRow("one list, last page")
        << QByteArray(
               R"({"kind":"tasks#taskLists","items":[{"id":"L1","title":"仕事","updated":"2025-03-01T08:58:00.000Z"}]})")
        << QStringList{u"L1"_s} << u"2025-03-01T08:58:00.000Z"_s << QString();
    // A page may carry a token and no "items" at all. The token holds +, / and =, which must come
    // out of decoding unchanged.
    QTest::newRow("no items, more pages") << QByteArray(R"({"nextPageToken":"a+b/c="})")
                                          << QStringList{u"-"_s} << QString() << u"a+b/c="_s;
    QTest::newRow("null token counts as absent")
        << QByteArray(R"({"nextPageToken":null})") << QStringList{u"-"_s} << QString() << QString();
    // The wrong types of "etag" and "selfLink" do no harm because nothing reads them. The row also
    // shows that an empty title is accepted and that a null "updated" counts as absent.
    QTest::newRow("unknown keys of any type ignored")
        << QByteArray(
               R"({"etag":7,"items":[{"id":"L1","title":"","updated":null,"selfLink":[1]}]})")
        << QStringList{u"L1"_s} << QString() << QString();
}

void tst_TaskWireMessages::listPages()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expectedIDs);
    QFETCH(QString, expectedUpdated);
    QFETCH(QString, expectedToken);

    const TaskListResponse page = TaskListResponse::decode(body);
    // A missing "items" must stay unset. Decoding it to an empty list would fail here, so the two
    // cases remain distinguishable.
    if (expectedIDs == QStringList{u"-"_s}) {
        QVERIFY(!page.items);
    } else {
        QVERIFY(page.items);
        QStringList ids;
        for (const RemoteTaskList &list : *page.items)
            ids.append(list.id);
        QCOMPARE(ids, expectedIDs);
        // value_or turns an absent value into an empty text, so this comparison alone would also
        // pass for a present but empty "updated". The has_value check after it tells the two
        // apart.
        QCOMPARE(page.items->first().updated.value_or(QString()), expectedUpdated);
        QCOMPARE(page.items->first().updated.has_value(), !expectedUpdated.isEmpty());
    }
    QCOMPARE(page.nextPageToken.value_or(QString()), expectedToken);
    QCOMPARE(page.nextPageToken.has_value(), !expectedToken.isEmpty());
}

void tst_TaskWireMessages::malformedListPageFailsWhole_data()
{
    QTest::addColumn<QByteArray>("body");
    // The first list is complete and only L2 lacks a title, so a decoder that kept the good
    // entries and skipped the bad one would fail this row.
    QTest::newRow("list without title")
        << QByteArray(R"({"items":[{"id":"L1","title":"a"},{"id":"L2"}]})");
    QTest::newRow("list without id") << QByteArray(R"({"items":[{"title":"a"}]})");
    QTest::newRow("numeric title") << QByteArray(R"({"items":[{"id":"L1","title":3}]})");
    QTest::newRow("items not an array") << QByteArray(R"({"items":{"id":"L1","title":"a"}})");
    QTest::newRow("item not an object") << QByteArray(R"({"items":["L1"]})");
    // Read as "no lists", a null would hide every list.
    QTest::newRow("null items") << QByteArray(R"({"items":null})");
    QTest::newRow("updated not a time")
        << QByteArray(R"({"items":[{"id":"L1","title":"a","updated":"yesterday"}]})");
    // A null token is accepted as absent, but a token of another type is an error, since taking it
    // as absent would end the paging early.
    QTest::newRow("numeric token") << QByteArray(R"({"nextPageToken":5})");
    // A body that does not parse must raise the same exception type as a body of the wrong shape.
    QTest::newRow("not JSON") << QByteArray("<html>");
}

void tst_TaskWireMessages::malformedListPageFailsWhole()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskListResponse::decode(body));
}

// The first task has nothing but its ID and shows the defaults; the second has explicit nulls and
// a false, to show where null and absent differ.
void tst_TaskWireMessages::taskDefaultsAndPresence()
{
    const TaskResponse page = TaskResponse::decode(R"({"items":[{"id":"t1"},
        {"id":"t2","hidden":null,"deleted":false,"title":null,"updated":null}]})");
    const RemoteTask bare = page.items->at(0);
    QCOMPARE(bare.id, u"t1"_s);
    QVERIFY(!bare.hidden);
    QVERIFY(bare.links.isEmpty());
    QVERIFY(!bare.assignmentInfo);
    QVERIFY(!bare.isAssigned);
    QVERIFY(!bare.deleted);
    QVERIFY(!bare.title && !bare.notes && !bare.status && !bare.due && !bare.updated);
    QVERIFY(!bare.parent && !bare.position && !bare.webViewLink);
    // Left out is not unreadable.
    QVERIFY(bare.unreadableFields.isEmpty());
    // The body names no list, so decoding leaves the list ID empty.
    QVERIFY(bare.taskListID.isEmpty());

    // The nulls for "hidden" and "updated" act like missing keys and are not listed as unreadable;
    // the null title is the one that is.
    const RemoteTask nulls = page.items->at(1);
    QVERIFY(!nulls.hidden);
    QVERIFY(nulls.links.isEmpty());
    QVERIFY(!nulls.title);
    // A null title is no title that can be told from an empty one.
    QCOMPARE(nulls.unreadableFields, QStringList{u"title"_s});
    // "deleted": false is kept apart from a missing "deleted".
    QCOMPARE(nulls.deleted, std::optional(false));
}

void tst_TaskWireMessages::taskAssignmentPresence_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("assigned");
    QTest::newRow("absent") << QByteArray(R"({"id":"t"})") << false;
    // Presence decides, not content: an object without any keys still makes the task an assigned
    // one.
    QTest::newRow("empty object") << QByteArray(R"({"id":"t","assignmentInfo":{}})") << true;
    QTest::newRow("from a document")
        << QByteArray(
               R"({"id":"t","assignmentInfo":{"surfaceType":"DOCUMENT","linkToTask":"https://x"}})")
        << true;
}

void tst_TaskWireMessages::taskAssignmentPresence()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, assigned);
    const RemoteTask task = RemoteTask::fromJson(JsonReader::parse(body).object());
    QCOMPARE(task.isAssigned, assigned);
    // isAssigned and assignmentInfo must agree in every row, so code may test either one.
    QCOMPARE(task.assignmentInfo.has_value(), assigned);
}

// Fills the optional fields and expects the texts back exactly as sent. Times keep their
// milliseconds, and "position" keeps its leading zeros, which a conversion to a number would lose.
void tst_TaskWireMessages::fullTaskKeepsGooglesTexts()
{
    const RemoteTask task =
        RemoteTask::fromJson(JsonReader::parse(R"({"kind":"tasks#task","id":"t1",
        "title":"企画書","notes":"メモ","status":"completed","due":"2025-03-05T00:00:00.000Z",
        "updated":"2025-03-01T08:58:00.000Z","deleted":true,"parent":"p","position":"00000000000000000002",
        "webViewLink":"https://tasks.example/t1","hidden":true,
        "links":[{"type":"email","description":"件名","link":"https://mail.example/1"}],
        "assignmentInfo":{"surfaceType":"SPACE","spaceInfo":{"space":"spaces/1"}}})")
                                 .object());
    QCOMPARE(task.title, u"企画書"_s);
    QCOMPARE(task.notes, u"メモ"_s);
    QCOMPARE(task.status, u"completed"_s);
    QVERIFY(task.isCompleted());
    QCOMPARE(task.due, u"2025-03-05T00:00:00.000Z"_s);
    QCOMPARE(task.updated, u"2025-03-01T08:58:00.000Z"_s);
    QVERIFY(task.isDeleted());
    QCOMPARE(task.parent, u"p"_s);
    QCOMPARE(task.position, u"00000000000000000002"_s);
    QCOMPARE(task.webViewLink, u"https://tasks.example/t1"_s);
    QVERIFY(task.hidden);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    QCOMPARE(task.links,
             (QList<TaskRelatedLink>{{u"email"_s, u"件名"_s, u"https://mail.example/1"_s}}));
    QCOMPARE(task.assignmentInfo->spaceInfo->space, u"spaces/1"_s);
}

void tst_TaskWireMessages::updatedMustBeATime_data()
{
    QTest::addColumn<QString>("updated");
    QTest::addColumn<bool>("reads");

    QTest::newRow("Google's form") << u"2025-03-01T08:58:00.000Z"_s << true;
    // The same instant as the row above, 17:58 at +09:00 being 08:58 UTC, in another valid
    // spelling.
    QTest::newRow("offset, no fraction") << u"2025-03-01T17:58:00+09:00"_s << true;
    QTest::newRow("300,000 characters") << QString(300'000, u'9') << false;
    // The time is 24 characters long, and 24 + 299,976 makes 300,000. A check that stopped after a
    // valid beginning would let this through.
    QTest::newRow("300,000 characters after a time")
        << u"2025-03-01T08:58:00.000Z"_s + QString(299'976, u'x') << false;
    // The shape is right here, with 20 characters before the fraction, 299,979 digits and the Z,
    // again 300,000 in all. Only the length of the fraction rules it out.
    QTest::newRow("300,000 characters of fraction")
        << u"2025-03-01T08:58:00."_s + QString(299'979, u'1') + u'Z' << false;
    QTest::newRow("blank instead of T") << u"2025-03-01 08:58:00.000Z"_s << false;
    QTest::newRow("no zone") << u"2025-03-01T08:58:00.000"_s << false;
    QTest::newRow("bare date") << u"2025-03-01"_s << false;
    // Every part is in its usual range, but February has no 30th, so matching the digits by
    // pattern is not enough.
    QTest::newRow("no such day") << u"2025-02-30T08:58:00.000Z"_s << false;
    // This is sent as "", a present text, and is refused, unlike the null "updated" that other
    // tests accept.
    QTest::newRow("empty") << QString() << false;
}

// Google's "updated" is compared and kept: a text that is not a time fails the
// whole page, for a task and for a list alike, instead of staying in the cache.
void tst_TaskWireMessages::updatedMustBeATime()
{
    QFETCH(QString, updated);
    QFETCH(bool, reads);
    const QJsonObject task{{u"id"_s, u"t1"_s}, {u"updated"_s, updated}};
    // A list needs a title as well as an ID. Without it the refusal could come from the missing
    // title instead of from "updated".
    const QJsonObject list{{u"id"_s, u"L1"_s}, {u"title"_s, u"仕事"_s}, {u"updated"_s, updated}};
    const auto page = [](const QJsonObject &item) {
        return QJsonDocument(QJsonObject{{u"items"_s, QJsonArray{item}}}).toJson();
    };
    if (!reads) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskResponse::decode(page(task)));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskListResponse::decode(page(list)));
        // Without this return the refused text would be decoded again below, and the exception
        // would escape the test.
        return;
    }
    // The text itself is compared, so 17:58+09:00 must not come back rewritten as 08:58Z.
    QCOMPARE(TaskResponse::decode(page(task)).items->first().updated, updated);
    QCOMPARE(TaskListResponse::decode(page(list)).items->first().updated, updated);
}

void tst_TaskWireMessages::dueMustBeATime_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("reads");

    QTest::newRow("Google's form") << u"2026-12-21T00:00:00.000Z"_s << true;
    QTest::newRow("markup") << u"<a href=\"j"_s << false;
    // The first ten characters are a real day, so reading just the day part would accept the
    // markup behind it.
    QTest::newRow("markup after a day") << u"2026-12-21<a href=\"j"_s << false;
    // A due day still needs its time and zone; the day alone is refused although it is the part
    // that matters.
    QTest::newRow("bare day") << u"2026-12-21"_s << false;
    QTest::newRow("no such day") << u"2026-02-30T00:00:00.000Z"_s << false;
    QTest::newRow("empty") << QString() << false;
}

// The day of "due" is kept and later sent back: a text that is not a time
// fails the whole page instead of becoming a task's day.
void tst_TaskWireMessages::dueMustBeATime()
{
    QFETCH(QString, due);
    QFETCH(bool, reads);
    const QJsonObject task{{u"id"_s, u"t1"_s}, {u"due"_s, due}};
    const QByteArray page = QJsonDocument(QJsonObject{{u"items"_s, QJsonArray{task}}}).toJson();
    if (!reads) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskResponse::decode(page));
        return;
    }
    // The whole text comes back, not merely its day.
    QCOMPARE(TaskResponse::decode(page).items->first().due, due);
}

void tst_TaskWireMessages::malformedTaskPageFailsWhole_data()
{
    QTest::addColumn<QByteArray>("body");
    // The first task is valid, so this row fails if the decoder returns t1 and leaves out the task
    // without an ID.
    QTest::newRow("task without id") << QByteArray(R"({"items":[{"id":"t1"},{"title":"x"}]})");
    // Booleans are not converted: neither the number 1 nor the text "true" in the next row counts
    // as true.
    QTest::newRow("numeric hidden") << QByteArray(R"({"items":[{"id":"t1","hidden":1}]})");
    QTest::newRow("text deleted") << QByteArray(R"({"items":[{"id":"t1","deleted":"true"}]})");
    QTest::newRow("link without link")
        << QByteArray(R"({"items":[{"id":"t1","links":[{"type":"email"}]}]})");
    // The object is present, but a field inside it has the wrong type. The error must reach the
    // page instead of leaving the task unassigned.
    QTest::newRow("assignment of wrong shape")
        << QByteArray(R"({"items":[{"id":"t1","assignmentInfo":{"surfaceType":4}}]})");
    QTest::newRow("assignment not an object")
        << QByteArray(R"({"items":[{"id":"t1","assignmentInfo":"x"}]})");
    // Google leaves these out when a task has none; it never sends null.
    QTest::newRow("null items") << QByteArray(R"({"items":null})");
    // Null is not treated alike everywhere: "hidden" accepts it as false, while "links" and
    // "assignmentInfo" refuse it.
    QTest::newRow("null links") << QByteArray(R"({"items":[{"id":"t1","links":null}]})");
    QTest::newRow("null assignment")
        << QByteArray(R"({"items":[{"id":"t1","assignmentInfo":null}]})");
}

void tst_TaskWireMessages::malformedTaskPageFailsWhole()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskResponse::decode(body));
}

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_TaskWireMessages)
#include "tst_TaskWireMessages.moc"
