// Where popups and new windows open: beside or under what opened them,
// inside the window where there is room, always whole on the screen.

#include "ui/base/ScreenPlacement.h"

#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

using OptionalRect = std::optional<QRect>;

namespace {

const QRect screen(0, 0, 1280, 800);

} // namespace

class tst_ScreenPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void beside_data();
    void beside();
    void besideIsAlwaysOnScreen_data();
    void besideIsAlwaysOnScreen();
    void under_data();
    void under();
    void underInsideTheWindow_data();
    void underInsideTheWindow();
    void atPoint_data();
    void atPoint();
    void centredOn_data();
    void centredOn();
    void newWindowOpensOverItsMainWindow();
};

void tst_ScreenPlacement::beside_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<OptionalRect>("window");
    QTest::addColumn<QPoint>("expected");
    const QSize popover(420, 500);
    const OptionalRect leftHalf = QRect(0, 0, 900, 700);
    QTest::newRow("right of the item")
        << QRect(100, 100, 50, 20) << popover << leftHalf << QPoint(156, 100);
    // The right side has room on the screen, but not in the window.
    QTest::newRow("left inside the window")
        << QRect(700, 100, 50, 20) << popover << leftHalf << QPoint(700 - 6 - 420, 100);
    QTest::newRow("near the window's bottom, moved up inside it")
        << QRect(100, 650, 50, 20) << popover << leftHalf << QPoint(156, 700 - 500);
    // Neither side of a narrow window has room: the screen's room is used.
    QTest::newRow("narrow window, right on the screen")
        << QRect(380, 100, 50, 20) << popover << OptionalRect(QRect(0, 0, 760, 600))
        << QPoint(436, 100);
    QTest::newRow("too tall for the window, on the screen")
        << QRect(100, 500, 50, 20) << QSize(420, 650) << OptionalRect(QRect(0, 0, 760, 600))
        << QPoint(156, 800 - 650);
    QTest::newRow("without a window, left at the screen's edge")
        << QRect(1100, 600, 50, 20) << popover << OptionalRect() << QPoint(1100 - 6 - 420, 300);
    QTest::newRow("window off the screen")
        << QRect(100, 100, 50, 20) << popover << OptionalRect(QRect(2000, 0, 800, 600))
        << QPoint(156, 100);
}

void tst_ScreenPlacement::beside()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(OptionalRect, window);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenPlacement::beside(anchor, size, screen, window), expected);
}

// Wherever the item is, even when no side has room, the popup is whole on
// the screen.
void tst_ScreenPlacement::besideIsAlwaysOnScreen_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::newRow("top left") << QRect(0, 0, 40, 20) << QSize(420, 500);
    QTest::newRow("top right") << QRect(1240, 0, 40, 20) << QSize(420, 500);
    QTest::newRow("bottom left") << QRect(0, 780, 40, 20) << QSize(420, 500);
    QTest::newRow("bottom right") << QRect(1240, 780, 40, 20) << QSize(420, 500);
    QTest::newRow("wide item in the middle") << QRect(200, 300, 880, 20) << QSize(420, 500);
}

void tst_ScreenPlacement::besideIsAlwaysOnScreen()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    const QRect placed(ScreenPlacement::beside(anchor, size, screen, QRect(0, 0, 900, 700)), size);
    QVERIFY2(screen.contains(placed), qPrintable(u"%1,%2"_s.arg(placed.x()).arg(placed.y())));
}

void tst_ScreenPlacement::under_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("under, left edges level")
        << QRect(100, 100, 80, 30) << QSize(300, 280) << QPoint(100, 134);
    QTest::newRow("above near the screen's bottom")
        << QRect(100, 600, 80, 30) << QSize(300, 280) << QPoint(100, 600 - 4 - 280);
    QTest::newRow("moved left at the screen's right edge")
        << QRect(1200, 100, 80, 30) << QSize(300, 280) << QPoint(1280 - 300, 134);
    // No room above either: the larger side, then onto the screen.
    QTest::newRow("taller than both sides")
        << QRect(100, 300, 80, 30) << QSize(300, 700) << QPoint(100, 800 - 700);
}

void tst_ScreenPlacement::under()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenPlacement::under(anchor, size, screen, 4), expected);
}

// Menus and editor popups keep inside the window that opened them where
// they fit, as the detail popovers do.
void tst_ScreenPlacement::underInsideTheWindow_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("trailing");
    QTest::addColumn<QPoint>("expected");
    // The window: 200..899 across, 100..699 down, on a 1280 x 800 screen.
    QTest::newRow("under, left edges level")
        << QRect(300, 200, 80, 30) << QSize(300, 280) << false << QPoint(300, 234);
    QTest::newRow("moved left at the window's right edge")
        << QRect(860, 130, 28, 28) << QSize(200, 150) << false << QPoint(900 - 200, 162);
    QTest::newRow("trailing, right edges level")
        << QRect(860, 130, 28, 28) << QSize(200, 150) << true << QPoint(888 - 200, 162);
    QTest::newRow("above near the window's bottom")
        << QRect(300, 600, 80, 30) << QSize(300, 280) << false << QPoint(300, 600 - 4 - 280);
    QTest::newRow("taller than the window: the screen's room")
        << QRect(300, 600, 80, 30) << QSize(300, 650) << false << QPoint(300, 0);
}

void tst_ScreenPlacement::underInsideTheWindow()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(bool, trailing);
    QFETCH(QPoint, expected);
    const QRect window(200, 100, 700, 600);
    const QPoint placed = trailing ? ScreenPlacement::underTrailing(anchor, size, screen, 4, window)
                                   : ScreenPlacement::under(anchor, size, screen, 4, window);
    QCOMPARE(placed, expected);
}

// A menu opened at the pointer turns at the pointer where the window ends,
// as it does at the screen's edge.
void tst_ScreenPlacement::atPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    const QSize menu(180, 240);
    // The window: 200..899 across, 100..699 down, on a 1280 x 800 screen.
    QTest::newRow("inside: at the point") << QPoint(300, 200) << menu << QPoint(300, 200);
    QTest::newRow("at the window's right edge: left of the point")
        << QPoint(800, 200) << menu << QPoint(800 - 180, 200);
    QTest::newRow("at the window's bottom edge: above the point")
        << QPoint(300, 600) << menu << QPoint(300, 600 - 240);
    QTest::newRow("in the window's bottom right corner: both")
        << QPoint(850, 650) << menu << QPoint(850 - 180, 650 - 240);
    // Turned, it would leave the window's top: moved up into it instead.
    QTest::newRow("tall menu low in the window")
        << QPoint(300, 300) << QSize(180, 480) << QPoint(300, 700 - 480);
    QTest::newRow("taller than the window: the screen's room")
        << QPoint(300, 300) << QSize(180, 650) << QPoint(300, 800 - 650);
}

void tst_ScreenPlacement::atPoint()
{
    QFETCH(QPoint, point);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenPlacement::atPoint(point, size, screen, QRect(200, 100, 700, 600)), expected);
}

void tst_ScreenPlacement::centredOn_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("centred") << QRect(100, 50, 1000, 700) << QSize(620, 500)
                             << QPoint(100 + 190, 50 + 100);
    QTest::newRow("main window at the bottom left, moved onto the screen")
        << QRect(-200, 500, 400, 600) << QSize(620, 500) << QPoint(0, 300);
    QTest::newRow("larger than the screen keeps its top left on it")
        << QRect(0, 0, 1280, 800) << QSize(1400, 900) << QPoint(0, 0);
}

void tst_ScreenPlacement::centredOn()
{
    QFETCH(QRect, over);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenPlacement::centredOn(over, size, screen), expected);
}

void tst_ScreenPlacement::newWindowOpensOverItsMainWindow()
{
    QWidget main;
    main.setGeometry(40, 30, 500, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QWidget window;
    window.setFixedSize(300, 200);
    ScreenPlacement::centreWindowOn(window, &main);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().center(), main.frameGeometry().center());
}

QTEST_MAIN(tst_ScreenPlacement)
#include "tst_ScreenPlacement.moc"
