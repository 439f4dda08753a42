// A layout change waits while a mouse button is down, however the press ends.

#include "ui/base/PointerPressHold.h"

#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class tst_PointerPressHold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeWaitsForTheEndOfThePress_data();
    void changeWaitsForTheEndOfThePress();
};

void tst_PointerPressHold::changeWaitsForTheEndOfThePress_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("release") << u"release"_s;
    // A release outside the window: only the next move tells.
    QTest::newRow("move without a button") << u"move"_s;
}

void tst_PointerPressHold::changeWaitsForTheEndOfThePress()
{
    QFETCH(QString, end);
    QWidget widget;
    widget.resize(200, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    PointerPressHold hold;
    QStringList applied;
    hold.apply([&] { applied << u"at rest"_s; });
    QCOMPARE(applied, QStringList{u"at rest"_s});

    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(hold.isHolding());
    hold.apply([&] { applied << u"first"_s; });
    hold.apply([&] { applied << u"second"_s; });
    QCoreApplication::processEvents();
    QCOMPARE(applied, QStringList{u"at rest"_s});

    if (end == u"release") {
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(50, 50));
    } else {
        QMouseEvent move(QEvent::MouseMove, QPointF(70, 70), widget.mapToGlobal(QPointF(70, 70)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &move);
    }
    QVERIFY(!hold.isHolding());
    // Only after the event that ended the press has reached its widget.
    QCOMPARE(applied, QStringList{u"at rest"_s});
    QCoreApplication::processEvents();
    QCOMPARE(applied, (QStringList{u"at rest"_s, u"second"_s}));
    // The test's own record of the button goes up too.
    if (end != u"release")
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(50, 50));
}

QTEST_MAIN(tst_PointerPressHold)
#include "tst_PointerPressHold.moc"
