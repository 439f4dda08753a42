#include "model/TaskHierarchyRow.h"
#include "model/TaskRecord.h"

#include <QLocale>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using Text = std::optional<QString>;
using Tasks = QList<std::shared_ptr<TaskRecord>>;

// A task as the tables write it; list "L" unless said otherwise.
struct TaskSeed
{
    QString id;
    Text parent;
    Text position;
    QString title;
    QString list = u"L"_s;
};
Q_DECLARE_METATYPE(TaskSeed)
Q_DECLARE_METATYPE(QList<TaskSeed>)

static std::shared_ptr<TaskRecord> makeTask(const TaskSeed &seed)
{
    auto task = std::make_shared<TaskRecord>(seed.id, seed.list, seed.title, std::nullopt,
                                             TaskRecord::statusNeedsAction, std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    task->setParentTaskID(seed.parent);
    task->setRemotePosition(seed.position);
    return task;
}

static Tasks makeTasks(const QList<TaskSeed> &seeds)
{
    Tasks tasks;
    for (const TaskSeed &seed : seeds)
        tasks.append(makeTask(seed));
    return tasks;
}

// "id/depth" for each row, in order.
static QStringList describe(const QList<TaskHierarchyRow> &rows)
{
    QStringList result;
    for (const TaskHierarchyRow &row : rows)
        result.append(row.task->remoteID() + u'/' + QString::number(row.depth));
    return result;
}

class tst_TaskTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void orderedBefore_data();
    void orderedBefore();
    void orderIsStrictAndTotal();
    void previousSiblingID_data();
    void previousSiblingID();
    void rows_data();
    void rows();
    void depthLimit();
};

void tst_TaskTree::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_TaskTree::orderedBefore_data()
{
    QTest::addColumn<TaskSeed>("a");
    QTest::addColumn<TaskSeed>("b");
    QTest::addColumn<bool>("aFirst");

    const Text none;
    QTest::newRow("padded positions")
        << TaskSeed{u"2"_s, none, u"00000000000000000002"_s, u"z"_s}
        << TaskSeed{u"1"_s, none, u"00000000000000000010"_s, u"a"_s} << true;
    QTest::newRow("positions are text, not numbers")
        << TaskSeed{u"1"_s, none, u"9"_s, u"a"_s} << TaskSeed{u"2"_s, none, u"10"_s, u"a"_s}
        << false;
    QTest::newRow("any position before none")
        << TaskSeed{u"2"_s, none, u"zzz"_s, u"z"_s} << TaskSeed{u"1"_s, none, none, u"a"_s} << true;
    QTest::newRow("no position ties with ~, title decides")
        << TaskSeed{u"1"_s, none, none, u"b"_s} << TaskSeed{u"2"_s, none, u"~"_s, u"a"_s} << false;
    QTest::newRow("small a before capital B")
        << TaskSeed{u"2"_s, none, none, u"a"_s} << TaskSeed{u"1"_s, none, none, u"B"_s} << true;
    QTest::newRow("digit runs by value")
        << TaskSeed{u"2"_s, none, none, u"x2"_s} << TaskSeed{u"1"_s, none, none, u"x10"_s} << true;
    QTest::newRow("digit runs in Japanese titles")
        << TaskSeed{u"2"_s, none, none, u"資料9版"_s} << TaskSeed{u"1"_s, none, none, u"資料10版"_s}
        << true;
    QTest::newRow("case-only difference goes to remote ID")
        << TaskSeed{u"b"_s, none, none, u"memo"_s} << TaskSeed{u"a"_s, none, none, u"MEMO"_s}
        << false;
    QTest::newRow("equal position and title") << TaskSeed{u"a"_s, none, u"1"_s, u"同じ"_s}
                                              << TaskSeed{u"b"_s, none, u"1"_s, u"同じ"_s} << true;
    QTest::newRow("canonically equal titles")
        << TaskSeed{u"b"_s, none, none, u"caf\u00e9"_s}
        << TaskSeed{u"a"_s, none, none, u"cafe\u0301"_s} << false;
}

void tst_TaskTree::orderedBefore()
{
    QFETCH(TaskSeed, a);
    QFETCH(TaskSeed, b);
    QFETCH(bool, aFirst);

    const auto taskA = makeTask(a);
    const auto taskB = makeTask(b);
    QCOMPARE(TaskRecord::orderedBefore(*taskA, *taskB), aFirst);
    QCOMPARE(TaskRecord::orderedBefore(*taskB, *taskA), !aFirst);
}

// std::sort is undefined unless the comparator is a strict weak order; with
// distinct remote IDs it must even be total. Check it over every pair and triple
// of tasks that mix the cases that tie in a naive order.
void tst_TaskTree::orderIsStrictAndTotal()
{
    const Text none;
    const Tasks tasks = makeTasks({
        {u"t1"_s, none, none, u"memo"_s},
        {u"t2"_s, none, u"~"_s, u"MEMO"_s},
        {u"t3"_s, none, none, u"Memo"_s},
        {u"t4"_s, none, u"~"_s, u"a"_s},
        {u"t5"_s, none, none, u"z"_s},
        {u"t6"_s, none, u"00001"_s, u"memo"_s},
        {u"t7"_s, none, u"00001"_s, u"x10"_s},
        {u"t8"_s, none, u"00001"_s, u"x2"_s},
        {u"t9"_s, none, none, u"x2"_s},
    });
    const auto less = [](const std::shared_ptr<TaskRecord> &a,
                         const std::shared_ptr<TaskRecord> &b) {
        return TaskRecord::orderedBefore(*a, *b);
    };
    for (const auto &a : tasks) {
        QVERIFY2(!less(a, a), qPrintable(a->remoteID()));
        for (const auto &b : tasks) {
            if (a != b)
                QVERIFY2(less(a, b) != less(b, a),
                         qPrintable(a->remoteID() + u" "_s + b->remoteID()));
            for (const auto &c : tasks) {
                if (less(a, b) && less(b, c))
                    QVERIFY2(less(a, c), qPrintable(a->remoteID() + b->remoteID() + c->remoteID()));
            }
        }
    }

    Tasks sorted = tasks;
    std::sort(sorted.begin(), sorted.end(), less);
    QStringList ids;
    for (const auto &task : sorted)
        ids.append(task->remoteID());
    QCOMPARE(ids, QStringList({u"t6"_s, u"t8"_s, u"t7"_s, u"t4"_s, u"t1"_s, u"t2"_s, u"t3"_s,
                               u"t9"_s, u"t5"_s}));
}

void tst_TaskTree::previousSiblingID_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<Text>("expected");

    QTest::newRow("first sibling") << u"a"_s << Text();
    QTest::newRow("second sibling") << u"b"_s << Text(u"a"_s);
    QTest::newRow("locally deleted sibling is skipped") << u"c"_s << Text(u"b"_s);
    QTest::newRow("sibling unknown to Google") << u"e"_s << Text();
    QTest::newRow("deleted receiver") << u"gone"_s << Text();
    QTest::newRow("other parent, other list ignored") << u"child2"_s << Text(u"child1"_s);
    QTest::newRow("root of another list") << u"m1"_s << Text();
}

void tst_TaskTree::previousSiblingID()
{
    QFETCH(QString, receiver);
    QFETCH(Text, expected);

    const Text none;
    // Given out of order on purpose: the search sorts them itself.
    Tasks tasks = makeTasks({
        {u"c"_s, none, u"00004"_s, u"c"_s},
        {u"a"_s, none, u"00001"_s, u"a"_s},
        {u"local-9F1C"_s, none, u"00005"_s, u"new"_s},
        {u"e"_s, none, u"00006"_s, u"e"_s},
        {u"b"_s, none, u"00002"_s, u"b"_s},
        {u"x"_s, none, u"00003"_s, u"x"_s},
        {u"gone"_s, none, u"00000"_s, u"gone"_s},
        {u"child2"_s, u"a"_s, u"00002"_s, u"c2"_s},
        {u"child1"_s, u"a"_s, u"00001"_s, u"c1"_s},
        {u"m0"_s, none, u"00000"_s, u"m0"_s, u"M"_s},
        {u"m1"_s, u"a"_s, u"00000"_s, u"m1"_s, u"M"_s},
    });
    for (const auto &task : std::as_const(tasks)) {
        if (task->remoteID() == "x"_L1)
            task->setLocalDeletedAt(QDateTime({2025, 1, 1}, {9, 0}, Qt::UTC));
        if (task->remoteID() == "gone"_L1)
            task->setDeleted(true);
    }
    const auto self = *std::find_if(tasks.cbegin(), tasks.cend(),
                                    [&](const auto &task) { return task->remoteID() == receiver; });
    QCOMPARE(self->previousSiblingID(tasks), expected);
}

void tst_TaskTree::rows_data()
{
    QTest::addColumn<QList<TaskSeed>>("tasks");
    QTest::addColumn<QStringList>("expected");

    const Text none;
    QTest::newRow("nothing") << QList<TaskSeed>() << QStringList();
    QTest::newRow("roots keep the given order, children are sorted")
        << QList<TaskSeed>{{u"r2"_s, none, u"00002"_s, u"r2"_s},
                           {u"c2"_s, u"r1"_s, u"00002"_s, u"c2"_s},
                           {u"r1"_s, none, u"00001"_s, u"r1"_s},
                           {u"g1"_s, u"c1"_s, none, u"g1"_s},
                           {u"c1"_s, u"r1"_s, u"00001"_s, u"c1"_s}}
        << QStringList{u"r2/0"_s, u"r1/0"_s, u"c1/1"_s, u"g1/2"_s, u"c2/1"_s};
    QTest::newRow("parent missing or in another list")
        << QList<TaskSeed>{{u"a"_s, u"missing"_s, none, u"a"_s},
                           {u"p"_s, none, none, u"p"_s, u"M"_s},
                           {u"b"_s, u"p"_s, none, u"b"_s}}
        << QStringList{u"a/0"_s, u"p/0"_s, u"b/0"_s};
    QTest::newRow("two tasks naming each other")
        << QList<TaskSeed>{{u"a"_s, u"b"_s, none, u"a"_s}, {u"b"_s, u"a"_s, none, u"b"_s}}
        << QStringList{u"a/0"_s, u"b/1"_s};
    QTest::newRow("cycle below a root") << QList<TaskSeed>{{u"r"_s, none, none, u"r"_s},
                                                           {u"x"_s, u"y"_s, none, u"x"_s},
                                                           {u"y"_s, u"x"_s, none, u"y"_s},
                                                           {u"z"_s, u"r"_s, none, u"z"_s}}
                                        << QStringList{u"r/0"_s, u"z/1"_s, u"x/0"_s, u"y/1"_s};
    QTest::newRow("task its own parent")
        << QList<TaskSeed>{{u"a"_s, u"a"_s, none, u"a"_s}} << QStringList{u"a/0"_s};
}

void tst_TaskTree::rows()
{
    QFETCH(QList<TaskSeed>, tasks);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(TaskHierarchyRow::rows(makeTasks(tasks))), expected);
}

void tst_TaskTree::depthLimit()
{
    // A chain of 70 nested tasks, parent first: the 66th and deeper are cut off
    // below depth 64 and come back as roots after every row of the first pass.
    QList<TaskSeed> chain;
    for (int i = 0; i < 70; ++i)
        chain.append(
            {u"t%1"_s.arg(i), i ? Text(u"t%1"_s.arg(i - 1)) : Text(), std::nullopt, QString()});

    QStringList expected;
    for (int i = 0; i < 65; ++i)
        expected.append(u"t%1/%2"_s.arg(i).arg(i));
    for (int i = 65; i < 70; ++i)
        expected.append(u"t%1/%2"_s.arg(i).arg(i - 65));
    QCOMPARE(describe(TaskHierarchyRow::rows(makeTasks(chain))), expected);
}

QTEST_GUILESS_MAIN(tst_TaskTree)
#include "tst_TaskTree.moc"
