#include "platform/JsonReader.h"
#include "sync/tasks/RemoteTaskList.h"
#include "sync/tasks/TaskPage.h"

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
};

void tst_TaskWireMessages::listPages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expectedIDs"); // "-" marks a page without "items"
    QTest::addColumn<QString>("expectedUpdated");
    QTest::addColumn<QString>("expectedToken");

    QTest::newRow("one list, last page")
        << QByteArray(R"({"kind":"tasks#taskLists","items":[{"id":"L1","title":"仕事","updated":"2025-03-01T08:58:00.000Z"}]})")
        << QStringList{u"L1"_s} << u"2025-03-01T08:58:00.000Z"_s << QString();
    QTest::newRow("no items, more pages")
        << QByteArray(R"({"nextPageToken":"a+b/c="})") << QStringList{u"-"_s} << QString()
        << u"a+b/c="_s;
    QTest::newRow("nulls count as absent")
        << QByteArray(R"({"items":null,"nextPageToken":null})") << QStringList{u"-"_s} << QString()
        << QString();
    QTest::newRow("unknown keys of any type ignored")
        << QByteArray(R"({"etag":7,"items":[{"id":"L1","title":"","updated":null,"selfLink":[1]}]})")
        << QStringList{u"L1"_s} << QString() << QString();
}

void tst_TaskWireMessages::listPages()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expectedIDs);
    QFETCH(QString, expectedUpdated);
    QFETCH(QString, expectedToken);

    const TaskListResponse page = TaskListResponse::decode(body);
    if (expectedIDs == QStringList{u"-"_s}) {
        QVERIFY(!page.items);
    } else {
        QVERIFY(page.items);
        QStringList ids;
        for (const RemoteTaskList &list : *page.items)
            ids.append(list.id);
        QCOMPARE(ids, expectedIDs);
        QCOMPARE(page.items->first().updated.value_or(QString()), expectedUpdated);
        QCOMPARE(page.items->first().updated.has_value(), !expectedUpdated.isEmpty());
    }
    QCOMPARE(page.nextPageToken.value_or(QString()), expectedToken);
    QCOMPARE(page.nextPageToken.has_value(), !expectedToken.isEmpty());
}

void tst_TaskWireMessages::malformedListPageFailsWhole_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("list without title") << QByteArray(R"({"items":[{"id":"L1","title":"a"},{"id":"L2"}]})");
    QTest::newRow("list without id") << QByteArray(R"({"items":[{"title":"a"}]})");
    QTest::newRow("numeric title") << QByteArray(R"({"items":[{"id":"L1","title":3}]})");
    QTest::newRow("items not an array") << QByteArray(R"({"items":{"id":"L1","title":"a"}})");
    QTest::newRow("item not an object") << QByteArray(R"({"items":["L1"]})");
    QTest::newRow("numeric token") << QByteArray(R"({"nextPageToken":5})");
    QTest::newRow("not JSON") << QByteArray("<html>");
}

void tst_TaskWireMessages::malformedListPageFailsWhole()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, TaskListResponse::decode(body));
}

QTEST_GUILESS_MAIN(tst_TaskWireMessages)
#include "tst_TaskWireMessages.moc"
