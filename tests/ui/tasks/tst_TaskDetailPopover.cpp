/*
 * Drives a task's detail popover as a real window. It checks that long notes scroll inside a
 * window that fits the screen, that the body and the button area have one background colour, and
 * that the completion mark toggles once however it is worked. Each case builds its own TaskRecord
 * and popover, waits until the window is exposed, and finds the parts by object name. In the
 * toggle cases the callback given to setToggle() changes the record and then calls refresh(), so
 * the mark is read back from the record's new status.
 */
#include "model/TaskRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/tasks/TaskDetailPopover.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The completion mark of a task's popover, acted on in every way a user can.
class tst_TaskDetailPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }

    void everyWayOfTickingTheMarkTogglesOnce_data();
    void everyWayOfTickingTheMarkTogglesOnce();
    void longNotesScrollWithinTheScreen_data();
    void longNotesScrollWithinTheScreen();
    void bodyStandsOnThePopoversGround_data();
    void bodyStandsOnThePopoversGround();
};

void tst_TaskDetailPopover::longNotesScrollWithinTheScreen_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shown");
    // A label breaks lines only between words, so a run with no break
    // opportunity scrolls sideways inside the body instead of downwards.
    QTest::addColumn<Qt::Orientation>("scrolls");
    // Six characters and a newline make 7, and 8192 / 7 is 1170: the repeats give 8190 characters
    // and the closing one makes 8191, just within 8192.
    const QString limit = u"買い物のメモ\n"_s.repeated(8192 / 7) + u"末"_s;
    QTest::newRow("Google's limit, one paragraph a line") << limit << limit << Qt::Vertical;
    const QString words = u"長い段落 "_s.repeated(8192 / 5);
    QTest::newRow("Google's limit, one paragraph") << words << words << Qt::Vertical;
    // 15,000 digits without a space. This row expects the text cut at shownLength with an ellipsis
    // after it, while the two rows above expect their notes whole.
    const QString beyond = u"0123456789"_s.repeated(1'500);
    QTest::newRow("longer than an event popover shows")
        << beyond << QString(beyond.left(EventNotesReadOnlyView::shownLength) + u"…"_s)
        << Qt::Horizontal;
}

// Whatever the notes, the popover stays on the screen with its buttons in
// reach; the notes scroll inside it.
void tst_TaskDetailPopover::longNotesScrollWithinTheScreen()
{
    QFETCH(QString, notes);
    QFETCH(QString, shown);
    QFETCH(Qt::Orientation, scrolls);
    auto task = std::make_shared<TaskRecord>(u"g1"_s, u"list"_s, u"買い物"_s, notes,
                                             TaskRecord::statusNeedsAction, std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    TaskDetailPopover popover(task, {}, {}, nullptr);
    const QRect available = popover.screen()->availableGeometry();
    // The anchor is placed 40 pixels inside the usable area of the popover's own screen, so the
    // case does not depend on the screen's size or on where a panel sits.
    popover.showBeside(QRect(available.left() + 40, available.top() + 40, 40, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    // Runs layout work still queued after the window is exposed, so that the sizes measured below
    // are the final ones.
    QCoreApplication::processEvents();

    QVERIFY2(available.contains(popover.geometry()),
             qPrintable(u"%1x%2"_s.arg(popover.width()).arg(popover.height())));
    auto *edit = popover.findChild<QPushButton *>(u"editButton"_s);
    QVERIFY(edit && edit->isVisible());
    // isVisible() stays true for a button that lies beyond the window's edge, so its rectangle is
    // also mapped into the popover's coordinates and must lie wholly inside.
    QVERIFY(popover.rect().contains(QRect(edit->mapTo(&popover, QPoint()), edit->size())));
    auto *body = popover.findChild<QScrollArea *>(u"taskDetailBody"_s);
    QVERIFY(body);
    const QScrollBar *bar =
        scrolls == Qt::Vertical ? body->verticalScrollBar() : body->horizontalScrollBar();
    // A maximum above 0 means the content is larger than the viewport in that direction; with 0
    // the notes would fit and the row would prove nothing about scrolling.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(popover.findChild<QLabel *>(u"taskNotes"_s)->text(), shown);
}

void tst_TaskDetailPopover::bodyStandsOnThePopoversGround_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("the system's") << u"system"_s;
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

// One ground from the title to the buttons: the body with the state and the
// due day does not stand on a band of its own, whose edge the line touched.
void tst_TaskDetailPopover::bodyStandsOnThePopoversGround()
{
    QFETCH(QString, scheme);
    using Scheme = DorvikTheme::ColorScheme;
    // No value stands for the system's own scheme, which is why the choice is an optional and not
    // a third scheme.
    DorvikTheme::applyColorScheme(scheme == u"system"_s ? std::nullopt
                                  : scheme == u"dark"_s ? std::optional(Scheme::dark)
                                                        : std::optional(Scheme::light));
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard still puts the
    // scheme back then, so the next row does not start in this one's colours.
    const auto reset = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    auto task = std::make_shared<TaskRecord>(u"g1"_s, u"list"_s, u"牛乳を買う"_s, std::nullopt,
                                             TaskRecord::statusNeedsAction, u"2026-12-17"_s,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    TaskDetailPopover popover(task, {}, {}, nullptr);
    const QRect available = popover.screen()->availableGeometry();
    popover.showBeside(QRect(available.left() + 40, available.top() + 40, 40, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    QCoreApplication::processEvents();
    const QImage shown = popover.grab().toImage();
    auto *body = popover.findChild<QScrollArea *>(u"taskDetailBody"_s);
    QVERIFY(body);
    // Just inside the body's lower left corner, under the state line, and
    // at the popover's own lower left corner, under the buttons.
    const QPoint underTheLine = body->mapTo(&popover, QPoint(3, body->height() - 2));
    const QPoint underTheButtons(3, popover.height() - 3);
    // Colours are compared by name so that a failure prints two readable values such as #ffffff.
    QCOMPARE(shown.pixelColor(underTheLine).name(), shown.pixelColor(underTheButtons).name());
}

void tst_TaskDetailPopover::everyWayOfTickingTheMarkTogglesOnce_data()
{
    // Holds "click", "space" or the name of an accessibility action; the test treats whatever is
    // not one of the two words as an action name.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("status");

    const QString open = TaskRecord::statusNeedsAction;
    const QString done = TaskRecord::statusCompleted;
    QTest::newRow("click, open task") << u"click"_s << open;
    QTest::newRow("Space, open task") << u"space"_s << open;
    QTest::newRow("assistive Toggle, open task")
        << QAccessibleActionInterface::toggleAction() << open;
    QTest::newRow("assistive Toggle, completed task")
        << QAccessibleActionInterface::toggleAction() << done;
}

void tst_TaskDetailPopover::everyWayOfTickingTheMarkTogglesOnce()
{
    QFETCH(QString, way);
    QFETCH(QString, status);
    auto task =
        std::make_shared<TaskRecord>(u"g1"_s, u"list"_s, u"請求書"_s, std::nullopt, status,
                                     std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    TaskDetailPopover popover(task, {}, {}, nullptr);
    int toggles = 0;
    // As the host does: the record changes, then the popover shows it.
    popover.setToggle([&] {
        ++toggles;
        // Flips whatever the record holds now, so a second toggle would undo the first. The
        // counter is what tells one toggle from three.
        task->setStatus(task->status() == TaskRecord::statusCompleted
                            ? TaskRecord::statusNeedsAction
                            : TaskRecord::statusCompleted);
        popover.refresh();
    });
    popover.showBeside(QRect(10, 10, 10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    auto *mark = popover.findChild<QToolButton *>(u"taskCompletionMark"_s);
    QVERIFY(mark);
    QCOMPARE(mark->isChecked(), status == TaskRecord::statusCompleted);

    if (way == u"click") {
        QTest::mouseClick(mark, Qt::LeftButton);
    } else if (way == u"space") {
        mark->setFocus();
        QTest::keyClick(mark, Qt::Key_Space);
    } else {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(mark);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(way));
        accessible->actionInterface()->doAction(way);
    }
    // Waits for the first toggle, since an action may take effect only in a later turn of the
    // event loop.
    QTRY_COMPARE(toggles, 1);
    // Nothing comes after it, a delayed click included.
    QTest::qWait(300);
    QCOMPARE(toggles, 1);
    const bool completed = status != TaskRecord::statusCompleted;
    QCOMPARE(task->status(),
             completed ? TaskRecord::statusCompleted : TaskRecord::statusNeedsAction);
    // Looked up again instead of reusing the pointer, so the check holds even if refresh() put
    // another button in its place.
    mark = popover.findChild<QToolButton *>(u"taskCompletionMark"_s);
    QVERIFY(mark);
    QCOMPARE(mark->isChecked(), completed);
}

QTEST_MAIN(tst_TaskDetailPopover)
#include "tst_TaskDetailPopover.moc"
