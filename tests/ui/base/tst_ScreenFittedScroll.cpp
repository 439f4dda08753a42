// A scroll area between a window's header and its buttons takes the height
// of its content, up to what the screen leaves, and follows the content as
// it grows and shrinks.

#include "ui/base/ScreenFittedScroll.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

class tst_ScreenFittedScroll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void height_data();
    void height();
    void followsTheContent_data();
    void followsTheContent();
};

void tst_ScreenFittedScroll::height_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("rest");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("expected");
    QTest::newRow("fits whole") << 400 << 100 << 800 << 400;
    QTest::newRow("fills exactly") << 700 << 100 << 800 << 700;
    QTest::newRow("capped by the screen") << 900 << 100 << 800 << 700;
    QTest::newRow("a tiny screen keeps the least") << 900 << 100 << 150 << 120;
    QTest::newRow("short content on a tiny screen") << 60 << 100 << 150 << 60;
}

void tst_ScreenFittedScroll::height()
{
    QFETCH(int, content);
    QFETCH(int, rest);
    QFETCH(int, available);
    QFETCH(int, expected);
    QCOMPARE(ScreenFittedScroll::height(content, rest, available), expected);
}

void tst_ScreenFittedScroll::followsTheContent_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<bool>("fitsWhole");
    QTest::newRow("short") << 100 << true;
    QTest::newRow("taller than the screen") << 3000 << false;
}

void tst_ScreenFittedScroll::followsTheContent()
{
    QFETCH(int, contentHeight);
    QFETCH(bool, fitsWhole);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("header")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *block = new QWidget;
    block->setFixedSize(200, 50);
    column->addWidget(block);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedWidth(200);
    area->setWidget(content);
    layout->addWidget(area);
    layout->addWidget(new QLabel(QStringLiteral("buttons")));
    ScreenFittedScroll::install(*area);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(area->height(), 50);

    block->setFixedHeight(contentHeight);
    QTRY_VERIFY(area->height() > 50);
    QCOMPARE(area->height() == contentHeight, fitsWhole);
    QVERIFY(window.frameGeometry().height() <= screen.height());

    block->setFixedHeight(50);
    QTRY_COMPARE(area->height(), 50);
}

QTEST_MAIN(tst_ScreenFittedScroll)
#include "tst_ScreenFittedScroll.moc"
