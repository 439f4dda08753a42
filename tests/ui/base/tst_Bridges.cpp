// The window and scrolling bridges: first focus, the completion pointer and
// the two thin scrollers.

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/TaskCompletionPointer.h"
#include "ui/base/WindowTitleHider.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class tst_Bridges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstFocusIsClearedOnce();
    void focusGivenByTheContentIsKept_data();
    void focusGivenByTheContentIsKept();
    void completionPointer();
    void completionPointerLeavesAForeignCursor();
    void overlayThumb_data();
    void overlayThumb();
    void overlayThumbShowsOnlyAfterAScroll();
    void taskScrollerIsKept();
};

void tst_Bridges::firstFocusIsClearedOnce()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    auto *hider = new WindowTitleHider(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(hider->didClearInitialFocus());
    QTRY_VERIFY(!field->hasFocus());
    field->setFocus();
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(20);
    QCOMPARE(window.focusWidget(), field); // only the first appearance
}

void tst_Bridges::focusGivenByTheContentIsKept_data()
{
    QTest::addColumn<bool>("beforeShow");
    QTest::newRow("before the window is shown") << true;
    QTest::newRow("before the window is activated") << false;
}

// Only the focus Qt hands out is undone: a control the content chose keeps
// the keys, so that the first key reaches it.
void tst_Bridges::focusGivenByTheContentIsKept()
{
    QFETCH(bool, beforeShow);
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *button = new QPushButton(u"接続"_s, &window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.layout()->addWidget(button);
    auto *hider = new WindowTitleHider(window);
    if (beforeShow)
        button->setFocus(Qt::OtherFocusReason);
    window.show();
    if (!beforeShow)
        button->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(hider->didClearInitialFocus());
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), button);
}

void tst_Bridges::completionPointer()
{
    QCheckBox control(u"完了"_s);
    TaskCompletionPointer *pointer = TaskCompletionPointer::install(control);
    control.show();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&control, &enter);
    QVERIFY(pointer->isHovering());
    QCOMPARE(control.cursor().shape(), Qt::PointingHandCursor);
    control.setEnabled(false);
    QVERIFY(!pointer->isHovering());
    QCOMPARE(control.cursor().shape(), Qt::ArrowCursor);
    QApplication::sendEvent(&control, &enter);
    QVERIFY(!pointer->isHovering()); // disabled: no hand
}

void tst_Bridges::completionPointerLeavesAForeignCursor()
{
    QCheckBox control(u"完了"_s);
    TaskCompletionPointer *pointer = TaskCompletionPointer::install(control);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&control, &enter);
    control.setCursor(Qt::WaitCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control, &leave);
    QVERIFY(!pointer->isHovering());
    QCOMPARE(control.cursor().shape(), Qt::WaitCursor);
}

void tst_Bridges::overlayThumb_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<double>("height");
    QTest::newRow("fits") << 200 << false << 0.0;
    QTest::newRow("one point taller") << 201 << false << 0.0;
    QTest::newRow("twice as tall") << 400 << true << 100.0;
    QTest::newRow("very long keeps 28") << 20000 << true << 28.0;
}

void tst_Bridges::overlayThumb()
{
    QFETCH(int, contentHeight);
    QFETCH(bool, shown);
    QFETCH(double, height);
    DorvikOverlayScrollView view;
    auto *content = new QWidget;
    content->setMinimumHeight(contentHeight);
    view.setContent(content);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.metrics().contentHeight, double(contentHeight));
    const QRectF thumb = view.thumbRect();
    QCOMPARE(!thumb.isEmpty(), shown);
    if (shown)
        QCOMPARE(thumb.height(), height);
}

void tst_Bridges::overlayThumbShowsOnlyAfterAScroll()
{
    DorvikOverlayScrollView view;
    auto *content = new QWidget;
    content->setMinimumHeight(1000);
    view.setContent(content);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.showsIndicator());
    view.verticalScrollBar()->setValue(400);
    QVERIFY(view.showsIndicator());
    QCOMPARE(view.metrics().offset, 400.0);
    QTRY_VERIFY_WITH_TIMEOUT(!view.showsIndicator(), 3000);
}

void tst_Bridges::taskScrollerIsKept()
{
    QScrollArea area;
    DorvikTaskScroller::configure(area);
    auto *scroller = qobject_cast<DorvikTaskScroller *>(area.verticalScrollBar());
    QVERIFY(scroller);
    DorvikTaskScroller::configure(area);
    QCOMPARE(area.verticalScrollBar(), scroller);
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

QTEST_MAIN(tst_Bridges)
#include "tst_Bridges.moc"
