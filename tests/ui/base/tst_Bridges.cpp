// The window and scrolling bridges: first focus, the completion pointer, the
// two thin scrollers and the link-like button.

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/TaskCompletionPointer.h"
#include "ui/base/TextLinkButton.h"
#include "ui/base/WindowTitleHider.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Exercises small widget helpers through shown windows and events sent by hand, and checks them by
// their public state. Qt Test calls the private slots in turn, and a slot with a `_data` partner
// once for each row, whose columns QFETCH reads back by name. The tests share no state, since each
// builds its own widgets; the two knob tests only share the ScrolledColumn fixture. What arrives
// through the event loop, such as activation or layout, is awaited with the qWait and QTRY
// helpers, while sent events are handled before the call returns and are checked at once.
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
    void taskScrollerDragsItsKnob_data();
    void taskScrollerDragsItsKnob();
    void taskScrollerPagesBesideItsKnob();
    void textLinkButtonReadsAsALink();
};

namespace {

// A scroll area of `size` over 20,000 pixels of content, shown.
struct ScrolledColumn
{
    // Leaves a scroll range of roughly 20,000 - 400 = 19,600, so one pixel of knob movement stands
    // for many pixels of content.
    explicit ScrolledColumn(DorvikTaskScroller::Size size)
    {
        DorvikTaskScroller::configure(area, size);
        auto *content = new QWidget;
        content->setFixedSize(200, 20'000);
        area.setWidget(content);
        area.resize(240, 400);
        area.show();
    }
    // Relies on the constructor having run configure(), which puts a DorvikTaskScroller in as the
    // vertical bar; with another kind of bar the cast gives null. The reference is good only while
    // the area lives.
    DorvikTaskScroller &scroller() const
    {
        return *qobject_cast<DorvikTaskScroller *>(area.verticalScrollBar());
    }

    QScrollArea area;
};

} // namespace

void tst_Bridges::firstFocusIsClearedOnce()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    // Attached before show(), so that it is there when the window is first activated and Qt gives
    // the focus to the field, the one control in it.
    auto *hider = new WindowTitleHider(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(hider->didClearInitialFocus());
    QTRY_VERIFY(!field->hasFocus());
    field->setFocus();
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Gives a second clearing time to arrive; without the wait the comparison could pass before it
    // came.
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
    // Created first and so first in the tab order: Qt's own choice would be the field, which lets
    // the last check tell it from the button.
    auto *field = new QLineEdit(&window);
    auto *button = new QPushButton(u"接続"_s, &window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.layout()->addWidget(button);
    auto *hider = new WindowTitleHider(window);
    // Focus asked for while the window is hidden is remembered and takes effect on activation. The
    // other row asks after show() but before the wait for activation.
    if (beforeShow)
        button->setFocus(Qt::OtherFocusReason);
    window.show();
    if (!beforeShow)
        button->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Turns true here too, although the button keeps the focus, so the flag tells that the first
    // appearance has been dealt with, not that a control lost the focus.
    QTRY_VERIFY(hider->didClearInitialFocus());
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), button);
}

void tst_Bridges::completionPointer()
{
    QCheckBox control(u"完了"_s);
    TaskCompletionPointer *pointer = TaskCompletionPointer::install(control);
    control.show();
    // A hand-made enter event makes the test independent of where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&control, &enter);
    QVERIFY(pointer->isHovering());
    QCOMPARE(control.cursor().shape(), Qt::PointingHandCursor);
    // No leave event is sent here: disabling the control must by itself end the hover and take the
    // hand away.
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
    // Replaces the hand while the control is still hovered. The leave that follows must end the
    // hover without resetting a cursor that someone else has set.
    control.setCursor(Qt::WaitCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control, &leave);
    QVERIFY(!pointer->isHovering());
    QCOMPARE(control.cursor().shape(), Qt::WaitCursor);
}

// The view is 200 tall, and the thumb takes the visible share of it: 200 * 200 / 400 = 100 for
// content of 400. For 20,000 the share would be 2, so the minimum of 28 applies. An excess of a
// single point still counts as fitting. The height is not compared in the rows without a thumb.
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
    // The metrics follow the layout, so the thumb is read only once they report the new content
    // height.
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
    // Lies inside the range of 1000 - 200 = 800, so the value is not clamped and the offset can be
    // compared exactly.
    view.verticalScrollBar()->setValue(400);
    QVERIFY(view.showsIndicator());
    QCOMPARE(view.metrics().offset, 400.0);
    // The indicator has to go away by itself, with no further input, within three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!view.showsIndicator(), 3000);
}

void tst_Bridges::taskScrollerIsKept()
{
    QScrollArea area;
    DorvikTaskScroller::configure(area);
    auto *scroller = qobject_cast<DorvikTaskScroller *>(area.verticalScrollBar());
    QVERIFY(scroller);
    // A second call must find the scroller already in place; a new one would change the pointer
    // compared below.
    DorvikTaskScroller::configure(area);
    QCOMPARE(area.verticalScrollBar(), scroller);
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// In both rows the knob is 8 pixels narrower than its scroller, which leaves room to press beside
// the drawn knob.
void tst_Bridges::taskScrollerDragsItsKnob_data()
{
    QTest::addColumn<DorvikTaskScroller::Size>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("knobWidth");
    QTest::newRow("small") << DorvikTaskScroller::Size::small << 11 << 3;
    QTest::newRow("regular") << DorvikTaskScroller::Size::regular << 17 << 9;
}

// The knob is taken where it is drawn, across the scroller's whole width,
// and follows the pointer; the style's own slider sits elsewhere.
void tst_Bridges::taskScrollerDragsItsKnob()
{
    QFETCH(DorvikTaskScroller::Size, size);
    QFETCH(int, width);
    QFETCH(int, knobWidth);
    ScrolledColumn column(size);
    DorvikTaskScroller &scroller = column.scroller();
    QVERIFY(QTest::qWaitForWindowExposed(&column.area));
    QCOMPARE(scroller.width(), width);
    QCOMPARE(scroller.knobRect().width(), knobWidth);
    QCOMPARE(scroller.value(), 0);

    // Near the left edge, in the middle and near the right edge: 1, 5 and 9 for a width of 11.
    for (const int x : {1, width / 2, width - 2}) {
        // The previous pass ended at the maximum. The reset has to come before the grip is
        // computed, which reads the knob's present place.
        scroller.setValue(0);
        const QPoint grip(x, scroller.knobRect().center().y());
        QTest::mousePress(&scroller, Qt::LeftButton, {}, grip);
        QVERIFY(scroller.isSliderDown());
        QTest::mouseMove(&scroller, grip + QPoint(0, 100));
        // The pixels the knob can move through, less 2 for the ends. The value expected after 100
        // pixels is that share of the maximum, multiplied in 64 bits so that the product cannot
        // overflow.
        const int travel = scroller.height() - scroller.knobRect().height() - 2;
        const int expected = int(qint64(scroller.maximum()) * 100 / travel);
        // The knob moves in whole pixels, so the value may be off by one pixel's worth plus one
        // for rounding. With a maximum of 19,600 and a travel of 370 that is 52 + 1 = 53.
        QVERIFY2(std::abs(scroller.value() - expected) <= scroller.maximum() / travel + 1,
                 qPrintable(QString::number(scroller.value())));
        QCOMPARE(column.area.widget()->y(), -scroller.value());
        // The knob stays under the pointer, and stops at the end.
        QVERIFY(std::abs(scroller.knobRect().center().y() - (grip.y() + 100)) <= 1);
        QTest::mouseMove(&scroller, grip + QPoint(0, 10'000));
        QCOMPARE(scroller.value(), scroller.maximum());
        QTest::mouseRelease(&scroller, Qt::LeftButton, {}, grip + QPoint(0, 10'000));
        QVERIFY(!scroller.isSliderDown());
    }
}

void tst_Bridges::taskScrollerPagesBesideItsKnob()
{
    ScrolledColumn column(DorvikTaskScroller::Size::small);
    DorvikTaskScroller &scroller = column.scroller();
    QVERIFY(QTest::qWaitForWindowExposed(&column.area));
    // Far enough from both ends that a page either way is not cut short.
    scroller.setValue(5000);
    const QRect knob = scroller.knobRect();
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(5, knob.bottom() + 20));
    QCOMPARE(scroller.value(), 5000 + scroller.pageStep());
    // The knob has moved with the first click, so its rectangle is read again instead of taken
    // from `knob`.
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(5, scroller.knobRect().top() - 20));
    QCOMPARE(scroller.value(), 5000);
    QVERIFY(!scroller.isSliderDown());
}

// Drawn in the link colour, also after the palette changes, reached by Tab,
// and its text shown as given.
void tst_Bridges::textLinkButtonReadsAsALink()
{
    QWidget window;
    auto *button = new TextLinkButton(u"資料 & 議事録"_s, &window);
    window.show();
    // A single & in a button's text marks a shortcut letter and is not drawn, so the given text is
    // stored with it doubled.
    QCOMPARE(button->text(), u"資料 && 議事録"_s);
    QVERIFY(button->autoRaise());
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    const auto shown = [button] { return button->palette().color(QPalette::ButtonText); };
    QCOMPARE(shown(), button->palette().color(QPalette::Link));

    QPalette changed = window.palette();
    changed.setColor(QPalette::Link, QColor(0x12, 0x34, 0x56));
    // Black tells a button that merely inherits the new palette from one that takes its text
    // colour from Link again.
    changed.setColor(QPalette::ButtonText, Qt::black);
    window.setPalette(changed);
    QCOMPARE(shown(), QColor(0x12, 0x34, 0x56));
}

QTEST_MAIN(tst_Bridges)
#include "tst_Bridges.moc"
