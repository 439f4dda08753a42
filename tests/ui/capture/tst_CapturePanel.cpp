/*
 * Checks the capture panel and its presenter over plain widgets: where the panel opens and how it
 * resizes, which field gets the keys, what closes it, and which input it keeps from the window
 * below. Each test shows a window of its own, puts a presenter over it, presents a panel around a
 * small form and then looks at geometry, focus, signals or the shade. The presenter is declared
 * after its window, so it is destroyed while that window still exists.
 */
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/capture/CaptureDimming.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/CapturePanelGeometry.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A form whose size hint the test sets.
class SizedContent : public QWidget
{
public:
    // An empty or invalid size stands for a form without a wish of its own; the geometry rows show
    // that the panel then opens at 390 × 540.
    explicit SizedContent(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

// Qt Test runs the private slots in turn and pairs them by name: geometry() runs once for each row
// of geometry_data(), a slot without a table just once. The tests share no members, so their order
// does not matter.
class tst_CapturePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void panelInsideSmallWindowScrolls();
    void focus_data();
    void focus();
    void closingPaths_data();
    void closingPaths();
    void lateCloseOfOlderPanelChangesNothing();
    void dimmingSwallowsClicks();
    void keysAimedElsewhereGoToThePanel();
    void otherWindowsStayUsable_data();
    void otherWindowsStayUsable();
};

// Panels open centred: (1100 − 390) / 2 = 355 across and (720 − 540) / 2 = 90 down. A later report
// changes the height but keeps the top edge, unless the panel would then leave the window.
void tst_CapturePanel::geometry_data()
{
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSizeF>("report");
    QTest::addColumn<QRect>("opened");
    QTest::addColumn<QRect>("after");

    // In a 1100 × 720 window.
    QTest::newRow("no hint, no report")
        << QSize(0, 0) << QSizeF() << QRect(355, 90, 390, 540) << QRect(355, 90, 390, 540);
    // The new bottom is 90 + 620 = 710, still inside 720, so the top stays.
    QTest::newRow("grows 80 downwards")
        << QSize(0, 0) << QSizeF(390, 620) << QRect(355, 90, 390, 540) << QRect(355, 90, 390, 620);
    QTest::newRow("half a point is noise") << QSize(0, 0) << QSizeF(390, 540.4)
                                           << QRect(355, 90, 390, 540) << QRect(355, 90, 390, 540);
    // The whole report is dropped: its height of 600 is not taken either.
    QTest::newRow("100 wide is unusable")
        << QSize(0, 0) << QSizeF(100, 600) << QRect(355, 90, 390, 540) << QRect(355, 90, 390, 540);
    // Opens at (720 − 400) / 2 = 160 and keeps that top when it shrinks; centring it again would
    // give 210.
    QTest::newRow("opens at its hint") << QSize(390, 400) << QSizeF(390, 300)
                                       << QRect(355, 160, 390, 400) << QRect(355, 160, 390, 300);
    // 160 + 700 = 860 is 140 too low, so the top moves from 160 to 20 and the bottom meets the
    // window's edge.
    QTest::newRow("moves up at the window's bottom")
        << QSize(390, 400) << QSizeF(390, 700) << QRect(355, 160, 390, 400)
        << QRect(355, 20, 390, 700);
}

void tst_CapturePanel::geometry()
{
    QFETCH(QSize, hint);
    QFETCH(QSizeF, report);
    QFETCH(QRect, opened);
    QFETCH(QRect, after);

    QWidget window;
    window.resize(1100, 720);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    auto *panel = new CapturePanel(new SizedContent(hint));
    presenter.present(panel);
    // Compared without waiting: present() has to place the panel before it returns.
    QCOMPARE(panel->geometry(), opened);
    // A default QSizeF is invalid, so the first row sends no report and checks that the panel
    // stays put.
    if (report.isValid())
        presenter.applyContentSize(report);
    QCOMPARE(panel->geometry(), after);
}

void tst_CapturePanel::panelInsideSmallWindowScrolls()
{
    QWidget window;
    window.resize(760, 600);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    auto *content = new SizedContent(QSize(390, 900));
    // A layout may squeeze a widget below its size hint but not below its minimum, and a squeezed
    // form would leave nothing to scroll.
    content->setMinimumHeight(900);
    auto *panel = new CapturePanel(content);
    presenter.present(panel);
    QCOMPARE(panel->geometry(), QRect(185, 0, 390, 600));
    // A form of 900 in a panel of 600 leaves at least 300 to scroll. The range is set by the
    // layout, which may need a turn of the event loop.
    QTRY_VERIFY(panel->scrollView()->verticalScrollBar()->maximum() >= 300);

    // A shorter window keeps the panel inside it.
    window.resize(760, 500);
    QTRY_COMPARE(panel->geometry(), QRect(185, 0, 390, 500));
}

void tst_CapturePanel::focus_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("hidden container") << u"hidden"_s;
    QTest::newRow("disabled field") << u"disabled"_s;
    QTest::newRow("read-only field") << u"readOnly"_s;
    QTest::newRow("no field at all") << u"none"_s;
}

// The first field sits in a container and is made unusable in the row's way; the second, outside
// it, is the one that should get the keys.
void tst_CapturePanel::focus()
{
    QFETCH(QString, blocker);

    QWidget window;
    window.resize(1100, 720);
    window.show();
    window.activateWindow();
    // Without an active window QApplication::focusWidget() would not report the field.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *container = new QWidget(content);
    auto *inner = new QVBoxLayout(container);
    auto *first = new QLineEdit(container);
    first->setObjectName(u"first"_s);
    inner->addWidget(first);
    column->addWidget(container);
    // Only the container is hidden, so the search must heed a field's ancestors and not just its
    // own hidden flag.
    if (blocker == u"hidden")
        container->hide();
    else if (blocker == u"disabled")
        first->setEnabled(false);
    else if (blocker == u"readOnly")
        first->setReadOnly(true);
    // Stays null in the row without a field, where null is also the expected search result.
    QLineEdit *second = nullptr;
    if (blocker != u"none") {
        second = new QLineEdit(content);
        second->setObjectName(u"second"_s);
        column->addWidget(second);
    } else {
        container->hide();
    }

    TopAnchoredCapturePresenter presenter(window);
    auto *panel = new CapturePanel(content);
    presenter.present(panel);
    // Two turns, so that work queued during the first runs as well. The row without a field needs
    // this most: its check does not wait, and a focus given late would go unnoticed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(TopAnchoredCapturePresenter::firstEditableTextField(content), second);
    if (second)
        QTRY_COMPARE(QApplication::focusWidget(), second);
    else
        QVERIFY(!panel->isAncestorOf(QApplication::focusWidget()));
}

void tst_CapturePanel::closingPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("Ctrl+.") << u"period"_s;
    QTest::newRow("form's dismissal twice") << u"dismiss"_s;
    QTest::newRow("reject from outside") << u"reject"_s;
}

void tst_CapturePanel::closingPaths()
{
    QFETCH(QString, path);

    QWidget window;
    window.resize(1100, 720);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    auto *panel = new CapturePanel(new SizedContent(QSize()));
    QSignalSpy finished(panel, &QDialog::finished);
    presenter.present(panel);
    QCOMPARE(window.findChildren<CaptureDimming *>().size(), 1);

    // The last two branches ask for closing twice, and the second request must not emit finished()
    // again.
    if (path == u"escape")
        QTest::keyClick(panel, Qt::Key_Escape);
    else if (path == u"period")
        QTest::keyClick(panel, Qt::Key_Period, Qt::ControlModifier);
    else if (path == u"dismiss") {
        panel->closeCapture();
        panel->closeCapture();
    } else {
        panel->reject();
        panel->closeCapture();
    }
    QCOMPARE(finished.size(), 1);
    QVERIFY(!panel->isVisible());
    // A shade only scheduled for deletion would still be a child of the window and be found here.
    QVERIFY(window.findChildren<CaptureDimming *>().isEmpty());
    QVERIFY(!presenter.panel());
}

void tst_CapturePanel::lateCloseOfOlderPanelChangesNothing()
{
    QWidget window;
    window.resize(1100, 720);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    QPointer<CapturePanel> older = new CapturePanel(new SizedContent(QSize()));
    presenter.present(older);
    auto *newer = new CapturePanel(new SizedContent(QSize()));
    presenter.present(newer);
    // The older panel must be closing by now but still exist, as it is called once more below.
    QVERIFY(older->isClosing());
    // Its late close must neither clear the presenter's current panel nor take away the newer
    // panel's shade.
    older->closeCapture();
    QCOMPARE(presenter.panel(), newer);
    QVERIFY(newer->isVisible());
    QCOMPARE(window.findChildren<CaptureDimming *>().size(), 1);
}

void tst_CapturePanel::dimmingSwallowsClicks()
{
    QWidget window;
    window.resize(1100, 720);
    auto *below = new QLineEdit(&window);
    below->setGeometry(10, 10, 100, 30);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    presenter.present(new CapturePanel(new SizedContent(QSize())));
    // The point (20, 20) lies inside the line edit, and childAt() returns the topmost child there.
    // The click goes to that widget because QTest delivers it to whichever widget it is given,
    // whatever lies above.
    QCOMPARE(window.childAt(20, 20), window.findChild<CaptureDimming *>());
    QTest::mouseClick(window.childAt(20, 20), Qt::LeftButton);
    QVERIFY(!below->hasFocus());
}

// Before the panel's field takes the keyboard, or with no field at all, the
// keys are the panel's: nothing under the shade is typed into, and Escape
// still closes the panel.
void tst_CapturePanel::keysAimedElsewhereGoToThePanel()
{
    QWidget window;
    window.resize(1100, 720);
    auto *below = new QLineEdit(&window);
    below->setGeometry(10, 10, 100, 30);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    below->setFocus();
    TopAnchoredCapturePresenter presenter(window);
    // This form has no field to take the focus, so it stays on the line edit below, as the check
    // after present() confirms. The keys that follow are thus really aimed under the shade.
    auto *panel = new CapturePanel(new SizedContent(QSize()));
    QSignalSpy finished(panel, &QDialog::finished);
    presenter.present(panel);
    QCOMPARE(QApplication::focusWidget(), below);

    QTest::keyClicks(below, u"abc"_s);
    QCOMPARE(below->text(), QString());
    QTest::keyClick(below, Qt::Key_Escape);
    QCOMPARE(finished.size(), 1);

    // Closed, the panel leaves the window its keys again.
    QTest::keyClicks(below, u"abc"_s);
    QCOMPARE(below->text(), u"abc"_s);
}

void tst_CapturePanel::otherWindowsStayUsable_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("typing") << u"typing"_s;
    QTest::newRow("click") << u"click"_s;
    QTest::newRow("shortcut") << u"shortcut"_s;
}

// The panel is modal to its own window only: the settings window or the
// tray's window beside it takes keys, clicks and shortcuts as ever, while
// the panel's window still takes none.
void tst_CapturePanel::otherWindowsStayUsable()
{
    QFETCH(QString, input);
    QWidget window;
    window.resize(1100, 720);
    auto *below = new QLineEdit(&window);
    below->setGeometry(10, 10, 100, 30);
    window.show();
    TopAnchoredCapturePresenter presenter(window);
    auto *panel = new CapturePanel(new SizedContent(QSize()));
    presenter.present(panel);

    // Has no parent, so it is a top-level window of its own and not part of the one the panel
    // covers.
    QWidget other;
    other.resize(400, 300);
    auto *field = new QLineEdit(&other);
    field->setGeometry(10, 10, 200, 30);
    auto *button = new QPushButton(u"OK"_s, &other);
    button->setGeometry(10, 60, 100, 30);
    // A shortcut has the window as its context by default: it works only once the action is added
    // to a widget and while that widget's window is active.
    auto *action = new QAction(&other);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    other.addAction(action);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy triggered(action, &QAction::triggered);

    if (input == u"typing") {
        QTest::keyClicks(field, u"abc"_s);
        QCOMPARE(field->text(), u"abc"_s);
    } else if (input == u"click") {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    } else {
        QTest::keyClick(&other, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(triggered.size(), 1);
    }
    // Input to the other window must not close the panel, and the line edit under the shade must
    // still refuse keys while that other window is active.
    QVERIFY(panel->isVisible() && !panel->isClosing());
    QTest::keyClicks(below, u"abc"_s);
    QCOMPARE(below->text(), QString());
}

// Supplies main() with a QApplication. The moc include has to follow because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(tst_CapturePanel)
#include "tst_CapturePanel.moc"
