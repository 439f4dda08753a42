/*
 * Checks a split view whose trailing panel keeps a remembered width while the leading grid takes
 * the rest. The first tests call SplitWidthCoordinator with bare numbers; the others drive real
 * widgets through SplitFixture. Width changes are applied later from the event loop, so a test
 * acts, lets the loop turn with settle() and only then measures. The remembered width links the
 * steps: a drag sets it, resizes and collapsing leave it alone, and a new reset request returns it
 * to the preferred value.
 */
#include "ui/calendar/DorvikSplitView.h"
#include "ui/calendar/SmoothSplitView.h"
#include "ui/calendar/SplitWidthCoordinator.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// A grid and a panel in a split view, shown offscreen at a given width.
struct SplitFixture
{
    // Both panes stand before view because members are initialised in declaration order and the
    // constructor passes them to view.
    QWidget *leading = new QWidget;
    QWidget *trailing = new QWidget;
    SmoothSplitView view;

    explicit SplitFixture(int width, double preferred = 280, bool collapsed = false)
        : view(leading, trailing, preferred)
    {
        // Set before show(), so that the first layout already sees the collapsed state.
        view.setTrailingCollapsed(collapsed);
        view.resize(width, 600);
        view.show();
        settle();
    }
    // Runs the deferred applications; nothing waits on a timer.
    static void settle()
    {
        // More than one turn, so that work posted by a deferred application gets its turn too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void resizeTo(int width)
    {
        view.resize(width, 600);
        settle();
    }
    // Turns a panel width into a divider position and constrains it as a drag would. For 100
    // wanted in a 1200 wide view with a 10 thick divider, 1090 becomes 966, which leaves 224.
    void dragTrailingTo(int width)
    {
        DorvikSplitView *split = view.splitView();
        split->placeDivider(
            split->constrainedPosition(split->width() - width - DorvikSplitView::dividerThickness));
        settle();
    }
    int trailingWidth() const { return trailing->width(); }
};

} // namespace

class SmoothSplitViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The panel's limits become positions by width - 10 - panel: at 1000, 420 gives 570 and 224
    // gives 766.
    void dividerPositionIsConstrained_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("proposed");
        QTest::addColumn<double>("expected");
        QTest::newRow("too wide a panel is cut to 420") << 1000.0 << 500.0 << 570.0;
        QTest::newRow("too narrow a panel grows to 224") << 1000.0 << 800.0 << 766.0;
        QTest::newRow("a panel in bounds stays") << 1000.0 << 600.0 << 600.0;
        // 600 cannot hold the grid's 420 beside the panel's 224, so both proposals end at 600 - 10
        // - 224 = 366.
        QTest::newRow("narrow view: panel minimum wins, low") << 600.0 << 0.0 << 366.0;
        QTest::newRow("narrow view: panel minimum wins, high") << 600.0 << 590.0 << 366.0;
        QTest::newRow("wide view: lower limit") << 1200.0 << 100.0 << 770.0;
        QTest::newRow("wide view: upper limit") << 1200.0 << 1100.0 << 966.0;
        // Position 300 would leave a panel of 390, which is in bounds; it is the grid's minimum
        // that moves the divider to 420.
        QTest::newRow("grid keeps 420") << 700.0 << 300.0 << 420.0;
    }
    void dividerPositionIsConstrained()
    {
        QFETCH(double, width);
        QFETCH(double, proposed);
        QFETCH(double, expected);
        QCOMPARE(SplitWidthCoordinator::constrainedDividerPosition(width, 10, proposed), expected);
    }

    void trailingWidthIsClamped_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        QTest::newRow("below") << 100.0 << 224.0;
        QTest::newRow("inside") << 300.0 << 300.0;
        QTest::newRow("above") << 500.0 << 420.0;
        // NaN passes through an ordinary clamp, because its comparisons are false; it has to end
        // at the minimum.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 224.0;
    }
    void trailingWidthIsClamped()
    {
        QFETCH(double, width);
        QFETCH(double, expected);
        QCOMPARE(SplitWidthCoordinator::clampedTrailingWidth(width), expected);
    }

    // A deviation of 0.4 is tolerated as rounding and one of 1 is not. The remembered width is the
    // clamped one in both cases.
    void toleranceDecidesReapplication_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("remembered");
        QTest::addColumn<bool>("reapplies");
        QTest::newRow("420.4 is kept") << 420.4 << 420.0 << false;
        QTest::newRow("421 is set back") << 421.0 << 420.0 << true;
        QTest::newRow("223.6 is kept") << 223.6 << 224.0 << false;
        QTest::newRow("223 is set back") << 223.0 << 224.0 << true;
    }
    void toleranceDecidesReapplication()
    {
        QFETCH(double, width);
        QFETCH(double, remembered);
        QFETCH(bool, reapplies);
        SplitWidthCoordinator coordinator(280);
        // Completes one application first, so that the resize below arrives with none in progress.
        QVERIFY(coordinator.beginApplying(1000, 10));
        coordinator.finishApplying();
        QCOMPARE(coordinator.trailingResized(width), reapplies);
        QCOMPARE(coordinator.trailingWidth(), remembered);
        // A second stray resize before the pending one runs schedules nothing.
        QVERIFY(!coordinator.trailingResized(width));
    }

    void showsPreferredWidthAtFirst_data()
    {
        QTest::addColumn<double>("preferred");
        QTest::newRow("standard") << 280.0;
        QTest::newRow("sample mode") << 224.0;
    }
    void showsPreferredWidthAtFirst()
    {
        QFETCH(double, preferred);
        SplitFixture f(1000, preferred);
        QCOMPARE(f.trailingWidth(), int(preferred));
        // The grid gets what the panel and the divider leave.
        QCOMPARE(f.leading->width(), 1000 - int(preferred) - DorvikSplitView::dividerThickness);
    }

    void dragIsHeldInBounds_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("expected");
        QTest::newRow("too narrow") << 100 << 224;
        QTest::newRow("too wide") << 600 << 420;
        QTest::newRow("inside") << 350 << 350;
    }
    void dragIsHeldInBounds()
    {
        QFETCH(int, wanted);
        QFETCH(int, expected);
        SplitFixture f(1200);
        f.dragTrailingTo(wanted);
        QCOMPARE(f.trailingWidth(), expected);
    }

    void draggedWidthSurvivesResizesAndCollapse()
    {
        SplitFixture f(1200);
        f.dragTrailingTo(350);
        f.resizeTo(1000);
        QCOMPARE(f.trailingWidth(), 350);
        f.resizeTo(1400);
        QCOMPARE(f.trailingWidth(), 350);
        QCOMPARE(f.leading->width(), 1400 - 350 - DorvikSplitView::dividerThickness);

        f.view.setTrailingCollapsed(true);
        f.settle();
        QVERIFY(f.trailing->isHidden());
        QVERIFY(f.view.splitView()->hidesDividerHandle());
        // The grid takes the divider's room as well, not just the panel's.
        QCOMPARE(f.leading->width(), 1400);
        f.view.setTrailingCollapsed(false);
        f.settle();
        // Comes back at the dragged 350, not at the preferred 280.
        QCOMPARE(f.trailingWidth(), 350);
        QVERIFY(!f.view.splitView()->hidesDividerHandle());
    }

    void resetRestoresPreferredWidth_data()
    {
        QTest::addColumn<bool>("whileCollapsed");
        QTest::newRow("shown") << false;
        QTest::newRow("collapsed") << true;
    }
    void resetRestoresPreferredWidth()
    {
        QFETCH(bool, whileCollapsed);
        SplitFixture f(1200);
        f.dragTrailingTo(400);
        if (whileCollapsed)
            f.view.setTrailingCollapsed(true);
        // Follows the collapse without a settle() between, so the reset must also work before the
        // event loop has turned. It must not reopen the panel.
        f.view.setResetRequest(1);
        f.settle();
        if (whileCollapsed) {
            QVERIFY(f.trailing->isHidden());
            f.view.setTrailingCollapsed(false);
            f.settle();
        }
        QCOMPARE(f.trailingWidth(), 280);
        // The same request again changes nothing.
        f.dragTrailingTo(300);
        f.view.setResetRequest(1);
        f.settle();
        // A request counts only when its number changes; otherwise repeating 1 would undo the new
        // drag to 300.
        QCOMPARE(f.trailingWidth(), 300);
    }

    void startsCollapsedInCompactWindow()
    {
        SplitFixture f(800, 280, true);
        QVERIFY(f.trailing->isHidden());
        QCOMPARE(f.leading->width(), 800);
        f.resizeTo(1000);
        f.view.setTrailingCollapsed(false);
        f.settle();
        // The panel had no width on screen before, so its first one comes from the preferred
        // value.
        QCOMPARE(f.trailingWidth(), 280);
    }

    void outOfBoundsPaneIsSetBackOnce()
    {
        SplitFixture f(1200);
        const int before = f.view.applicationCount();
        // Past the constraint, as a layout can leave it.
        f.view.splitView()->setSizes({1200 - 10 - 421, 421});
        // 421 still stands here because the correction waits for the event loop.
        QCOMPARE(f.trailingWidth(), 421);
        f.settle();
        QCOMPARE(f.trailingWidth(), 420);
        // Exactly one application: the resize caused by the correction itself must not schedule
        // another, or the view would keep laying itself out.
        QCOMPARE(f.view.applicationCount(), before + 1);
        QCOMPARE(f.view.rememberedTrailingWidth(), 420.0);
    }
};

// These tests show widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(SmoothSplitViewTest)
#include "tst_SmoothSplitView.moc"
