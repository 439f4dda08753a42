// A scroll view between a window's header and its buttons takes the height
// of its content, up to what the screen leaves, and follows the content as
// it grows and shrinks. The layouts around it see its height at once.

#include "ui/base/ScreenFittedScroll.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

class tst_ScreenFittedScroll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heightFor_data();
    void heightFor();
    void followsTheContent_data();
    void followsTheContent();
    void embeddedShowsItsWholeContent();

private:
    // A window of a header, the view and a row of buttons, as the editors are.
    struct Window
    {
        Window();
        QWidget window;
        QWidget *block;
        ScreenFittedScroll *area;
    };
};

tst_ScreenFittedScroll::Window::Window() : block(new QWidget), area(new ScreenFittedScroll(window))
{
    auto *layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("header")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    block->setFixedSize(200, 50);
    column->addWidget(block);
    area->setFixedWidth(200);
    area->setContent(content);
    layout->addWidget(area);
    layout->addWidget(new QLabel(QStringLiteral("buttons")));
    area->fit();
}

void tst_ScreenFittedScroll::heightFor_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("expected");
    QTest::newRow("fits whole") << 400 << 700 << 400;
    QTest::newRow("fills exactly") << 700 << 700 << 700;
    QTest::newRow("capped by the screen") << 900 << 700 << 700;
    QTest::newRow("a tiny screen keeps the least") << 900 << 50 << 120;
    QTest::newRow("no room at all keeps the least") << 900 << -40 << 120;
    QTest::newRow("short content on a tiny screen") << 60 << 50 << 60;
}

void tst_ScreenFittedScroll::heightFor()
{
    QFETCH(int, content);
    QFETCH(int, room);
    QFETCH(int, expected);
    QCOMPARE(ScreenFittedScroll::heightFor(content, room), expected);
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
    Window fixture;
    const QRect screen = fixture.window.screen()->availableGeometry();
    fixture.window.move(screen.topLeft());
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    QCOMPARE(fixture.area->height(), 50);

    fixture.block->setFixedHeight(contentHeight);
    QTRY_VERIFY(fixture.area->height() > 50);
    QCOMPARE(fixture.area->height() == contentHeight, fitsWhole);
    QVERIFY(fixture.window.frameGeometry().height() <= screen.height());

    fixture.block->setFixedHeight(50);
    QTRY_COMPARE(fixture.area->height(), 50);
}

// In another window's form, that form fits the screen: the view asks for
// its whole content, already when the form first measures it.
void tst_ScreenFittedScroll::embeddedShowsItsWholeContent()
{
    Window fixture;
    const int tall = 2 * fixture.window.screen()->availableGeometry().height();
    fixture.block->setFixedHeight(tall);
    fixture.area->fit();
    QVERIFY(fixture.window.sizeHint().height() < tall);

    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fixture.window.setParent(&form);
    fixture.window.setWindowFlags(Qt::Widget);
    layout->addWidget(&fixture.window);
    QCOMPARE(fixture.area->sizeHint().height(), tall);
    form.show();
    QCOMPARE(form.height(), form.sizeHint().height());
    QVERIFY(form.height() > tall);
    fixture.window.setParent(nullptr);
}

QTEST_MAIN(tst_ScreenFittedScroll)
#include "tst_ScreenFittedScroll.moc"
