#include "platform/ManualClock.h"

#include <QTest>

using namespace std::chrono_literals;

class tst_ManualClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sleepersWakeInDeadlineOrderAtTheirOwnTime();
    void chainedSleepsInsideOneAdvance();
    void zeroSleepDoesNotSuspend();
};

static const QDateTime start = QDateTime({2026, 3, 1}, {9, 0}, Qt::UTC);

static QCoro::Task<> recordWake(ManualClock &clock, std::chrono::milliseconds duration,
                                QList<QDateTime> &wakes)
{
    co_await clock.sleep(duration);
    wakes.append(clock.now());
}

void tst_ManualClock::sleepersWakeInDeadlineOrderAtTheirOwnTime()
{
    ManualClock clock(start);
    QList<QDateTime> wakes;
    recordWake(clock, 30s, wakes);
    recordWake(clock, 10s, wakes);
    QCOMPARE(clock.sleeperCount(), 2);
    QCOMPARE(clock.nextDeadline(), start.addSecs(10));

    clock.advance(9s);
    QVERIFY(wakes.isEmpty());
    clock.advance(1s);
    QCOMPARE(wakes, QList<QDateTime>{start.addSecs(10)});
    clock.advance(60s);
    QCOMPARE(wakes, (QList<QDateTime>{start.addSecs(10), start.addSecs(30)}));
    QCOMPARE(clock.now(), start.addSecs(70));
}

void tst_ManualClock::chainedSleepsInsideOneAdvance()
{
    ManualClock clock(start);
    QList<QDateTime> wakes;
    auto loop = [&]() -> QCoro::Task<> {
        for (int i = 0; i < 3; ++i) {
            co_await clock.sleep(15s);
            wakes.append(clock.now());
        }
    };
    loop();
    clock.advance(1min);
    QCOMPARE(wakes, (QList<QDateTime>{start.addSecs(15), start.addSecs(30), start.addSecs(45)}));
    QCOMPARE(clock.sleeperCount(), 0);
}

void tst_ManualClock::zeroSleepDoesNotSuspend()
{
    ManualClock clock(start);
    QList<QDateTime> wakes;
    recordWake(clock, 0ms, wakes);
    QCOMPARE(wakes.size(), 1);
    QCOMPARE(clock.sleeperCount(), 0);
}

QTEST_GUILESS_MAIN(tst_ManualClock)
#include "tst_ManualClock.moc"
