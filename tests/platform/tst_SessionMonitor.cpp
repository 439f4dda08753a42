#include "platform/SessionMonitor.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

class tst_SessionMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activeNeedsBoth_data();
    void activeNeedsBoth();
    void becameActiveOnlyOnTheTurn();
    void followsTheWindowShownState();
    void wakeIsReported();
};

void tst_SessionMonitor::activeNeedsBoth_data()
{
    QTest::addColumn<bool>("applicationActive");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("active");
    QTest::newRow("both") << true << true << true;
    QTest::newRow("application only") << true << false << false;
    QTest::newRow("window only") << false << true << false;
    QTest::newRow("neither") << false << false << false;
}

void tst_SessionMonitor::activeNeedsBoth()
{
    QFETCH(bool, applicationActive);
    QFETCH(bool, windowShown);
    QFETCH(bool, active);
    SessionMonitor monitor;
    monitor.setApplicationActive(applicationActive);
    monitor.setWindowShown(windowShown);
    QCOMPARE(monitor.isActive(), active);
}

void tst_SessionMonitor::becameActiveOnlyOnTheTurn()
{
    SessionMonitor monitor;
    QSignalSpy changed(&monitor, &SessionMonitor::isActiveChanged);
    QSignalSpy became(&monitor, &SessionMonitor::becameActive);
    monitor.setApplicationActive(true);
    QCOMPARE(became.count(), 0);
    monitor.setWindowShown(true);
    monitor.setWindowShown(true);
    QCOMPARE(became.count(), 1);
    QCOMPARE(changed.count(), 1);
    monitor.setApplicationActive(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(became.count(), 1);
    monitor.setApplicationActive(true);
    QCOMPARE(became.count(), 2);
}

void tst_SessionMonitor::followsTheWindowShownState()
{
    QWindow window;
    SessionMonitor monitor;
    monitor.setApplicationActive(true);
    monitor.watchWindow(window, window.isVisible());
    QVERIFY(!monitor.isActive());
    window.show();
    QTRY_VERIFY(monitor.isActive());
    window.hide();
    QTRY_VERIFY(!monitor.isActive());
}

void tst_SessionMonitor::wakeIsReported()
{
    SessionMonitor monitor;
    QSignalSpy woke(&monitor, &SessionMonitor::woke);
    monitor.reportWake();
    QCOMPARE(woke.count(), 1);
    // A machine without a system bus has nothing to attach to; that is no error.
    monitor.attachToSystem();
    QCOMPARE(woke.count(), 1);
}

QTEST_MAIN(tst_SessionMonitor)
#include "tst_SessionMonitor.moc"
