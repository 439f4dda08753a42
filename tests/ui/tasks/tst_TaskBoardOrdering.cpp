// The task board's title order: numbers by value, case ignored, and the same
// answers however many titles its key cache has taken in meanwhile.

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

QTEST_GUILESS_MAIN(tst_TaskBoardOrdering)
#include "tst_TaskBoardOrdering.moc"
