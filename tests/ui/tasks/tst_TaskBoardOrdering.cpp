// The task board's title order: numbers by value, case ignored, and the same
// answers however many titles its key cache has taken in meanwhile; and its
// sorts, which keep tasks that compare equal in the order they came.

#include "model/TaskRecord.h"
#include "ui/tasks/TaskBoardOrdering.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_TaskBoardOrdering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }
    void titlesCompareAsFileBrowsersOrderThem_data();
    void titlesCompareAsFileBrowsersOrderThem();
    void cachedKeyOutlivesTheCacheGrowing();
    void sortsKeepEqualTasksInOrder_data();
    void sortsKeepEqualTasksInOrder();
};

void tst_TaskBoardOrdering::titlesCompareAsFileBrowsersOrderThem_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::newRow("numbers by value") << u"タスク 9"_s << u"タスク 10"_s;
    QTest::newRow("case ignored") << u"apple"_s << u"Banana"_s;
    QTest::newRow("upper case first letter") << u"Apple"_s << u"banana"_s;
    QTest::newRow("prefix first") << u"見積"_s << u"見積書"_s;
}

void tst_TaskBoardOrdering::titlesCompareAsFileBrowsersOrderThem()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    TaskBoardOrdering ordering;
    QVERIFY(ordering.compareTitles(earlier, later) < 0);
    QVERIFY(ordering.compareTitles(later, earlier) > 0);
    QCOMPARE(ordering.compareTitles(later, later), 0);
}

// Each comparison below adds one new title to the cache while the first
// title's key is in use, and the cache grows many times over. A key read
// after its storage moved can still look right unless freed memory is
// scrubbed, as the test environment does.
void tst_TaskBoardOrdering::cachedKeyOutlivesTheCacheGrowing()
{
    TaskBoardOrdering ordering;
    const QString first = u"タスク 0"_s;
    for (int i = 1; i <= 10'000; ++i) {
        const QString title = u"タスク %1"_s.arg(i);
        QVERIFY2(ordering.compareTitles(first, title) < 0, qPrintable(title));
    }
}

void tst_TaskBoardOrdering::sortsKeepEqualTasksInOrder_data()
{
    QTest::addColumn<QString>("sortName"); // empty: the list's date order
    QTest::newRow("date order of the list") << QString();
    QTest::newRow("category by date, latest first") << TaskBoardOrdering::dueDescendingName;
    QTest::newRow("category by title") << TaskBoardOrdering::titleName;
}

// Tasks of one day and one title (a copy made twice, a repeating task's
// occurrences) must not swap places on every refresh. Enough of them that
// an unstable sort does not happen to keep them.
void tst_TaskBoardOrdering::sortsKeepEqualTasksInOrder()
{
    QFETCH(QString, sortName);
    const QStringList days{u"2025-03-02"_s, u"2025-03-01"_s};
    const QStringList titles{u"牛乳"_s, u"Milk"_s, u"milk"_s};
    TaskBoardOrdering::TaskList tasks;
    for (int i = 0; i < 96; ++i) {
        // A fixed mix of days and titles, in no sorted order.
        const QString day = days.at((i * 7 / 3) % days.size());
        const QString title = titles.at((i * 5 / 2) % titles.size());
        tasks.append(std::make_shared<TaskRecord>(
            u"t%1"_s.arg(i, 3, 10, QChar(u'0')), u"L"_s, title, std::nullopt,
            TaskRecord::statusNeedsAction, day, std::nullopt, false, std::nullopt, std::nullopt));
    }
    TaskBoardOrdering ordering;
    TaskBoardOrdering::TaskList sorted = tasks;
    if (sortName.isEmpty())
        ordering.sortByDue(sorted);
    else
        sorted = ordering.sortedForCategory(tasks, sortName);

    // Tasks that the sort calls equal ("Milk" and "milk" are, case ignored)
    // come out in the order they went in.
    const auto equal = [&](const TaskRecord &a, const TaskRecord &b) {
        const bool sameTitle = ordering.compareTitles(a.title(), b.title()) == 0;
        return sortName == TaskBoardOrdering::titleName
                   ? sameTitle
                   : a.dueDateKey() == b.dueDateKey() && sameTitle;
    };
    QCOMPARE(sorted.size(), tasks.size());
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const TaskRecord &before = *sorted.at(i - 1);
        const TaskRecord &after = *sorted.at(i);
        if (equal(before, after))
            QVERIFY2(before.remoteID() < after.remoteID(),
                     qPrintable(before.remoteID() + u" before "_s + after.remoteID()));
    }
}

QTEST_GUILESS_MAIN(tst_TaskBoardOrdering)
#include "tst_TaskBoardOrdering.moc"
