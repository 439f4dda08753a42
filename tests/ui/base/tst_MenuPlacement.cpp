// A context menu opened near an edge of its window turns inward to stay in
// the window, though the screen beside the window would have room for it.

#include "ui/base/MenuPlacement.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class tst_MenuPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contextMenuTurnsInward_data();
    void contextMenuTurnsInward();
};

void tst_MenuPlacement::contextMenuTurnsInward_data()
{
    QTest::addColumn<QPoint>("fromBottomRight");
    QTest::addColumn<bool>("turnsLeft");
    QTest::addColumn<bool>("turnsUp");
    // Measured from the window's bottom-right corner, inside it.
    QTest::newRow("well inside: at the point") << QPoint(-300, -250) << false << false;
    QTest::newRow("near the right edge: left of the point") << QPoint(-20, -250) << true << false;
    QTest::newRow("near the bottom edge: above the point") << QPoint(-300, -10) << false << true;
    QTest::newRow("near the bottom right corner: both") << QPoint(-20, -10) << true << true;
}

void tst_MenuPlacement::contextMenuTurnsInward()
{
    QFETCH(QPoint, fromBottomRight);
    QFETCH(bool, turnsLeft);
    QFETCH(bool, turnsUp);
    // A small window in the screen's top-left corner: the screen has room
    // right of it and below it.
    QWidget window;
    window.setGeometry(40, 40, 420, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(screen.right() > window.geometry().right() + 250);
    QVERIFY(screen.bottom() > window.geometry().bottom() + 200);

    auto *menu = new QMenu(&window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &text : {u"削除"_s, u"複製"_s, u"編集"_s, u"別のカレンダーへ移動"_s})
        menu->addAction(text);
    const QPoint point = window.geometry().bottomRight() + fromBottomRight;
    MenuPlacement::popupAt(*menu, point);
    QTRY_VERIFY(menu->isVisible());

    const QRect placed = menu->geometry();
    QVERIFY2(window.geometry().contains(placed), qPrintable(u"%1,%2 %3x%4"_s.arg(placed.x())
                                                                .arg(placed.y())
                                                                .arg(placed.width())
                                                                .arg(placed.height())));
    QCOMPARE(placed.left() == point.x(), !turnsLeft);
    if (turnsLeft)
        QCOMPARE(placed.right(), point.x() - 1);
    QCOMPARE(placed.top() == point.y(), !turnsUp);
    if (turnsUp)
        QCOMPARE(placed.bottom(), point.y() - 1);
    menu->close();
}

QTEST_MAIN(tst_MenuPlacement)
#include "tst_MenuPlacement.moc"
