/*
 * Checks the delay between retries over the whole qint64 range of attempt counts, and which entry
 * is returned when several date-times name the same instant. The delays are data rows fed to one
 * comparison; the date check stands alone.
 */
#include "model/EarliestDate.h"
#include "model/RetryBackoff.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

// The two time helpers the write queues share.
class tst_QueueTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backoffDoublesUpToFiveMinutes_data();
    void backoffDoublesUpToFiveMinutes();
    void earliestDateIsTheFirstOfTheEarliest();
};

void tst_QueueTiming::backoffDoublesUpToFiveMinutes_data()
{
    QTest::addColumn<qint64>("attempts");
    QTest::addColumn<int>("seconds");

    QTest::newRow("first attempt") << qint64(1) << 5;
    QTest::newRow("second") << qint64(2) << 10;
    QTest::newRow("third") << qint64(3) << 20;
    QTest::newRow("fourth") << qint64(4) << 40;
    QTest::newRow("fifth") << qint64(5) << 80;
    QTest::newRow("sixth") << qint64(6) << 160;
    // Doubling from 5 s would give 5 * 2^6 = 320 s here, so this is the first row where the 300 s
    // ceiling decides the result.
    QTest::newRow("seventh reaches the ceiling") << qint64(7) << 300;
    QTest::newRow("eighth stays there") << qint64(8) << 300;
    QTest::newRow("64 would overflow a shift") << qint64(64) << 300;
    QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << 300;
    QTest::newRow("no attempt counts as one") << qint64(0) << 5;
    QTest::newRow("negative counts as one") << qint64(-3) << 5;
    // Computing attempts - 1 from this value would overflow, so the count has to be clamped before
    // it is reduced.
    QTest::newRow("smallest count cannot wrap") << std::numeric_limits<qint64>::min() << 5;
}

void tst_QueueTiming::backoffDoublesUpToFiveMinutes()
{
    QFETCH(qint64, attempts);
    QFETCH(int, seconds);
    QCOMPARE(retryBackoffDelay(attempts), std::chrono::seconds(seconds));
}

void tst_QueueTiming::earliestDateIsTheFirstOfTheEarliest()
{
    const QDateTime early({2025, 3, 1}, {9, 0}, Qt::UTC);
    // 09:00 UTC becomes 18:00 at +09:00, the same instant under another offset.
    const QDateTime sameInstantElsewhere = early.toOffsetFromUtc(9 * 3600);
    const QDateTime late = early.addSecs(1);

    QVERIFY(!earliestDate({}));
    QCOMPARE(earliestDate({late}), late);
    const std::optional<QDateTime> first = earliestDate({late, sameInstantElsewhere, early});
    QCOMPARE(first, early);
    // QDateTime compares instants, so the comparison above would pass for either entry; the offset
    // shows that the one listed first was returned.
    QCOMPARE(first->offsetFromUtc(), 9 * 3600);
}

QTEST_GUILESS_MAIN(tst_QueueTiming)
#include "tst_QueueTiming.moc"
