// The task board's list mode in the real window: manual moves and their
// undo, completion feedback, deleting from the board, deep trees, and the
// compact layout, against FakeGoogle on loopback and a manual clock.

#include "HeardEvents.h"
#include "PixelInk.h"
#include "TaskBoardFixture.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/KeyboardMenus.h"
#include "ui/tasks/TaskSiblingMoves.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskOrderActions.h"
#include "ui/window/UndoHistory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Button = TaskRowDelegate::Button;

namespace {

// The pointer moving over `widget` with no button down, as hovering does.
void hover(QWidget *widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class tst_TaskBoardList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void viewModeSegmentsRead_data();
    void viewModeSegmentsRead();
    void moveGivesOneReorderAndOneMove_data();
    void moveGivesOneReorderAndOneMove();
    void undoRestoresTheOrder();
    void undoAfterParentChangeIsRefused();
    void localSiblingHoldsItsGroup();
    void searchOrPendingRowDisablesAll_data();
    void searchOrPendingRowDisablesAll();
    void escapeClearsTheSearch();
    void completionStaysBrieflyThenLeaves();
    void completionMarkShowsPointingHand_data();
    void completionMarkShowsPointingHand();
    void deleteFromBoardAndUndoInTime();
    void deleteUndoWhileDeleteHeldIsRefused();
    void assignedTaskCannotBeDeleted();
    void deepChainAndCycleShowEveryTaskOnce();
    void siblingsAtDepthLimitSwap();
    void compactWindowShowsListMode();
    void sidebarFollowsTheScheme_data();
    void sidebarFollowsTheScheme();
    void errorLineNeverMovesTheRows_data();
    void errorLineNeverMovesTheRows();
    void errorLineLeavesNoBandBehind_data();
    void errorLineLeavesNoBandBehind();
    void errorLineIsHeardOnceAsItComes();
    void errorLineLeavesNoBandInTheMatrix_data();
    void errorLineLeavesNoBandInTheMatrix();
    void filterIsHeardWithTheListChosen();

private:
    // A, B, C under no parent, in that order, in manual order of the one list.
    void addThreeSiblings();
    void chooseManualOrderOfTheList();
    // Shows or clears the board's send error, and lets the layouts run.
    void setMutationError(bool present);

    std::unique_ptr<TaskBoardFixture> m_f;
    std::shared_ptr<TaskRecord> m_a, m_b, m_c;
};

void tst_TaskBoardList::initTestCase()
{
    DorvikTheme::installApplicationLook();
    // As the application does: its menus answer the keys the same everywhere.
    KeyboardMenus::install(*qApp);
}

void tst_TaskBoardList::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<TaskBoardFixture>();
    m_f->openBoard();
    QVERIFY(m_f->board);
}

void tst_TaskBoardList::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_c.reset();
    m_f.reset();
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_TaskBoardList::viewModeSegmentsRead_data()
{
    QTest::addColumn<std::optional<DorvikTheme::ColorScheme>>("scheme");
    QTest::newRow("light") << std::optional(DorvikTheme::ColorScheme::light);
    QTest::newRow("dark") << std::optional(DorvikTheme::ColorScheme::dark);
    QTest::newRow("system") << std::optional<DorvikTheme::ColorScheme>();
}

// 「リスト」 and 「マトリックス」, chosen or not, read on the switch's plate.
void tst_TaskBoardList::viewModeSegmentsRead()
{
    QFETCH(std::optional<DorvikTheme::ColorScheme>, scheme);
    DorvikTheme::applyColorScheme(scheme);
    const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    const QStringList names{u"viewModeList"_s, u"viewModeMatrix"_s};
    for (const QString &chosen : names) {
        m_f->board->findChild<QToolButton *>(chosen)->click();
        m_f->settle();
        for (const QString &name : names) {
            auto *segment = m_f->board->findChild<QToolButton *>(name);
            QVERIFY(segment && segment->isVisible());
            QCOMPARE(segment->isChecked(), name == chosen);
            // The words beside the symbol.
            const int words = segment->iconSize().width() + 10;
            const double measured = inkContrast(shownPart(
                *segment, QRect(words, 4, segment->width() - words - 4, segment->height() - 8)));
            QVERIFY2(measured >= DorvikPalette::minimumTextContrast,
                     qPrintable(u"%1: %2 to 1"_s.arg(segment->text()).arg(measured, 0, 'f', 2)));
        }
    }
}

void tst_TaskBoardList::addThreeSiblings()
{
    m_a = m_f->addTask(u"task-a"_s, u"A"_s);
    m_b = m_f->addTask(u"task-b"_s, u"B"_s);
    m_c = m_f->addTask(u"task-c"_s, u"C"_s);
}

void tst_TaskBoardList::chooseManualOrderOfTheList()
{
    m_f->board->setSelectedListID(TaskBoardFixture::listID);
    m_f->board->setListSort(TaskListPanel::manualSort);
    m_f->settle();
}

void tst_TaskBoardList::moveGivesOneReorderAndOneMove_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("B up") << u"B"_s << true << QStringList{u"B"_s, u"A"_s, u"C"_s};
    QTest::newRow("C up") << u"C"_s << true << QStringList{u"A"_s, u"C"_s, u"B"_s};
    QTest::newRow("A down") << u"A"_s << false << QStringList{u"B"_s, u"A"_s, u"C"_s};
}

void tst_TaskBoardList::moveGivesOneReorderAndOneMove()
{
    QFETCH(QString, moved);
    QFETCH(bool, up);
    QFETCH(QStringList, order);
    addThreeSiblings();
    chooseManualOrderOfTheList();
    QCOMPARE(m_f->shownTitles(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(m_f->labelText(u"taskListHint"_s), TaskListPanel::enabledHint);
    const auto task = moved == u"A" ? m_a : moved == u"B" ? m_b : m_c;
    m_f->click(*task, up ? Button::moveUp : Button::moveDown);
    QCOMPARE(m_f->rowsOfKind(PendingTaskKind::reorder), 1);
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 1);
    QCOMPARE(m_f->googleOrder(), order);
    QCOMPARE(m_f->view->undoHistory().stack().undoText(), TaskOrderActions::reorderActionName);
}

void tst_TaskBoardList::undoRestoresTheOrder()
{
    addThreeSiblings();
    chooseManualOrderOfTheList();
    m_f->click(*m_c, Button::moveUp);
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->googleOrder(), (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    m_f->pressUndo();
    QCOMPARE(m_f->rowsOfKind(PendingTaskKind::reorder), 1);
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 2);
    QCOMPARE(m_f->googleOrder(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    m_f->settle();
    QCOMPARE(m_f->shownTitles(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

void tst_TaskBoardList::undoAfterParentChangeIsRefused()
{
    addThreeSiblings();
    chooseManualOrderOfTheList();
    m_f->click(*m_c, Button::moveUp);
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    // Another client made C a subtask of A; a sync brought that in.
    m_c->setParentTaskID(m_a->remoteID());
    m_f->context->save();
    m_f->pressUndo();
    QCOMPARE(m_f->taskRowCount(), 0);
    m_f->settle();
    QCOMPARE(m_f->labelText(u"taskBoardError"_s), TaskOrderActions::parentChangedText);
}

void tst_TaskBoardList::localSiblingHoldsItsGroup()
{
    addThreeSiblings();
    const auto parent = m_f->addTask(u"task-p"_s, u"P"_s);
    const auto child1 = m_f->addTask(u"task-p1"_s, u"P1"_s, parent->remoteID());
    const auto child2 = m_f->addTask(u"task-p2"_s, u"P2"_s, parent->remoteID());
    // Not on Google yet: its place is unknown there, and so its siblings'.
    const auto local = m_f->addTask(u"local-x"_s, u"X"_s, std::nullopt, false);
    chooseManualOrderOfTheList();
    for (const auto &task : {m_a, m_b, m_c, parent, local}) {
        QVERIFY(!m_f->rowOf(*task)->canMoveUp);
        QVERIFY(!m_f->rowOf(*task)->canMoveDown);
    }
    QVERIFY(m_f->rowOf(*child1)->canMoveDown);
    QVERIFY(m_f->rowOf(*child2)->canMoveUp);
    // A disabled arrow does nothing when pressed.
    m_f->click(*m_b, Button::moveUp);
    QCOMPARE(m_f->rowsOfKind(PendingTaskKind::reorder), 0);
}

void tst_TaskBoardList::searchOrPendingRowDisablesAll_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("search text") << u"search"_s;
    QTest::newRow("one space searched") << u"space"_s;
    QTest::newRow("pending row of the list") << u"pending"_s;
    QTest::newRow("completed switch") << u"completed"_s;
    QTest::newRow("no list chosen") << u"all"_s;
}

void tst_TaskBoardList::searchOrPendingRowDisablesAll()
{
    QFETCH(QString, situation);
    m_a = m_f->addTask(u"task-a"_s, u"A 1"_s);
    m_b = m_f->addTask(u"task-b"_s, u"A 2"_s);
    chooseManualOrderOfTheList();
    QVERIFY(m_f->rowOf(*m_a)->canMoveDown);
    if (situation == u"search")
        QTest::keyClicks(m_f->find<QLineEdit>(u"taskSearchField"_s), u"A"_s);
    if (situation == u"space")
        QTest::keyClicks(m_f->find<QLineEdit>(u"taskSearchField"_s), u" "_s);
    if (situation == u"pending")
        m_f->view->taskActions().moveTaskDue(m_a, u"2025-03-09"_s);
    if (situation == u"completed")
        m_f->find<QCheckBox>(u"showsCompletedSwitch"_s)->click();
    if (situation == u"all")
        m_f->board->setSelectedListID(std::nullopt);
    m_f->settle();
    QCOMPARE(m_f->rows().rows().size(), 2);
    for (const TaskRow &row : m_f->rows().rows())
        QVERIFY(!row.canMoveUp && !row.canMoveDown);
    QCOMPARE(m_f->labelText(u"taskListHint"_s), TaskListPanel::disabledHint);
}

// Escape in the search field shows every task again.
void tst_TaskBoardList::escapeClearsTheSearch()
{
    m_a = m_f->addTask(u"task-a"_s, u"牛乳を買う"_s);
    m_b = m_f->addTask(u"task-b"_s, u"Report"_s);
    m_f->settle();
    auto *field = m_f->find<QLineEdit>(u"taskSearchField"_s);
    field->setFocus();
    QTest::keyClicks(field, u"Rep"_s);
    m_f->settle();
    QCOMPARE(m_f->rows().rows().size(), 1);
    QTest::keyClick(field, Qt::Key_Escape);
    m_f->settle();
    QCOMPARE(field->text(), QString());
    QCOMPARE(m_f->rows().rows().size(), 2);
}

void tst_TaskBoardList::completionStaysBrieflyThenLeaves()
{
    m_a = m_f->addTask(u"task-a"_s, u"牛乳を買う"_s);
    m_f->settle();
    m_f->click(*m_a, Button::complete);
    // A second click straight after is a double tap and changes nothing.
    m_f->settle();
    m_f->click(*m_a, Button::complete);
    QCOMPARE(m_a->status(), TaskRecord::statusCompleted);
    m_f->settle();
    QVERIFY(m_f->rowOf(*m_a));
    QCOMPARE(m_f->shownTitles(), QStringList{u"牛乳を買う"_s});
    m_f->clock->advance(340ms);
    m_f->settle();
    QVERIFY(m_f->rowOf(*m_a));
    m_f->clock->advance(10ms);
    QTRY_VERIFY(!m_f->rowOf(*m_a));
    m_f->pressUndo();
    QCOMPARE(m_a->status(), TaskRecord::statusNeedsAction);
    m_f->settle();
    QVERIFY(m_f->rowOf(*m_a));
}

void tst_TaskBoardList::completionMarkShowsPointingHand_data()
{
    QTest::addColumn<QString>("listSort");
    QTest::newRow("date order") << TaskListPanel::dateSort;
    QTest::newRow("manual order") << TaskListPanel::manualSort;
}

void tst_TaskBoardList::completionMarkShowsPointingHand()
{
    QFETCH(QString, listSort);
    addThreeSiblings();
    m_f->board->setListSort(listSort);
    m_f->settle();
    QWidget *viewport = m_f->panel().rowsView()->viewport();
    const QRect mark = m_f->buttonRect(*m_b, Button::complete);
    QVERIFY(!mark.isEmpty());

    hover(viewport, mark.center());
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Beside the mark, over the title, the row is no button.
    hover(viewport, mark.center() + QPoint(mark.width() * 2, 0));
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
}

void tst_TaskBoardList::deleteFromBoardAndUndoInTime()
{
    m_a = m_f->addTask(u"task-a"_s, u"A"_s);
    m_f->settle();
    QMenu *menu =
        m_f->panel().makeContextMenu(m_f->rows().index(m_f->rows().rowOf(*m_a)), m_f->board);
    auto *remove = menu->findChild<QAction *>(u"taskRowDelete"_s);
    QVERIFY(remove && remove->isEnabled());
    remove->trigger();
    delete menu;
    m_f->settle();
    QVERIFY(!m_f->rowOf(*m_a));
    QCOMPARE(m_f->view->undoHistory().notice(), std::optional(TaskActions::deletedNotice));
    m_f->clock->advance(7900ms);
    QTest::mouseClick(m_f->find<QPushButton>(u"undoNoticeUndoButton"_s), Qt::LeftButton);
    m_f->settle();
    QVERIFY(m_f->rowOf(*m_a));
    QCOMPARE(m_f->rowOf(*m_a)->task, m_a);
    m_f->clock->advance(10s);
    QTest::qWait(50);
    QCOMPARE(m_f->requests(u"tasks.tasks.delete"_s), 0);
}

void tst_TaskBoardList::deleteUndoWhileDeleteHeldIsRefused()
{
    m_a = m_f->addTask(u"task-a"_s, u"A"_s);
    m_f->fake->injectFault(u"tasks.tasks.delete"_s, FakeFault::hold(), 1, 1000);
    m_f->settle();
    QMenu *menu =
        m_f->panel().makeContextMenu(m_f->rows().index(m_f->rows().rowOf(*m_a)), m_f->board);
    menu->findChild<QAction *>(u"taskRowDelete"_s)->trigger();
    delete menu;
    m_f->clock->advance(9s);
    QTRY_COMPARE(m_f->requests(u"tasks.tasks.delete"_s), 1);
    QTest::mouseClick(m_f->find<QPushButton>(u"undoNoticeUndoButton"_s), Qt::LeftButton);
    m_f->settle();
    QCOMPARE(m_f->labelText(u"taskBoardError"_s), UndoHistory::unsettledDeleteText);
    QCOMPARE(m_f->rowsOfKind(PendingTaskKind::create), 0);
    QVERIFY(!m_f->rowOf(*m_a));
}

void tst_TaskBoardList::assignedTaskCannotBeDeleted()
{
    m_a = m_f->addTask(u"task-a"_s, u"A"_s);
    m_a->setAssigned(true);
    m_f->context->save();
    m_f->settle();
    QMenu *menu =
        m_f->panel().makeContextMenu(m_f->rows().index(m_f->rows().rowOf(*m_a)), m_f->board);
    QVERIFY(!menu->findChild<QAction *>(u"taskRowDelete"_s)->isEnabled());
    delete menu;
    QVERIFY(!m_f->rowOf(*m_a)->showsAddSubtask);
}

void tst_TaskBoardList::deepChainAndCycleShowEveryTaskOnce()
{
    std::optional<QString> parent;
    QList<std::shared_ptr<TaskRecord>> chain;
    for (int i = 0; i < 66; ++i) {
        chain.append(m_f->addTask(u"deep-%1"_s.arg(i), u"深さ%1"_s.arg(i), parent, false));
        parent = chain.last()->remoteID();
    }
    const auto x = m_f->addTask(u"cycle-x"_s, u"X"_s, u"cycle-y"_s, false);
    const auto y = m_f->addTask(u"cycle-y"_s, u"Y"_s, u"cycle-x"_s, false);
    m_f->settle();
    QCOMPARE(m_f->rows().rows().size(), 68);
    QSet<const TaskRecord *> seen;
    for (const TaskRow &row : m_f->rows().rows()) {
        QVERIFY(!seen.contains(row.task.get()));
        seen.insert(row.task.get());
        QVERIFY(TaskRowDelegate::indent(row.depth) <= 60);
    }
    QCOMPARE(TaskRowDelegate::indent(m_f->rowOf(*chain.at(1))->depth), 20);
    QCOMPARE(TaskRowDelegate::indent(m_f->rowOf(*chain.at(64))->depth), 60);
    // Past the deepest level a task starts a tree of its own, still shown.
    QCOMPARE(m_f->rowOf(*chain.at(65))->depth, 0);
    QVERIFY(m_f->rowOf(*x) && m_f->rowOf(*y));
}

void tst_TaskBoardList::siblingsAtDepthLimitSwap()
{
    std::optional<QString> parent;
    for (int i = 0; i < 64; ++i)
        parent = m_f->addTask(u"deep-%1"_s.arg(i), u"深さ%1"_s.arg(i), parent, false)->remoteID();
    m_a = m_f->addTask(u"leaf-a"_s, u"葉A"_s, parent, false);
    m_b = m_f->addTask(u"leaf-b"_s, u"葉B"_s, parent, false);
    chooseManualOrderOfTheList();
    QCOMPARE(m_f->rowOf(*m_a)->depth, 64);
    QVERIFY(m_f->rowOf(*m_b)->canMoveUp);
    std::optional<QString> previous = u"unset"_s;
    TaskBoardInputs inputs = m_f->board->inputs();
    inputs.reorder = [&previous](const auto &, const std::optional<QString> &p) { previous = p; };
    m_f->board->setInputs(inputs);
    m_f->settle();
    m_f->click(*m_b, Button::moveUp);
    QCOMPARE(previous, std::nullopt);
    m_f->click(*m_a, Button::moveDown);
    QCOMPARE(previous, std::optional(m_b->remoteID()));
}

void tst_TaskBoardList::compactWindowShowsListMode()
{
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
    m_f->settle();
    QVERIFY(m_f->board->isMatrixMode());
    m_f->view->resize(850, 720);
    m_f->settle();
    QVERIFY(!m_f->board->isMatrixMode());
    auto *indicator = m_f->find<QToolButton>(u"compactListIndicator"_s);
    QVERIFY(indicator->isVisibleTo(m_f->view.get()));
    QCOMPARE(indicator->text(), TaskBoardView::compactIndicatorText);
    QVERIFY(!indicator->isEnabled());
    QVERIFY(!m_f->find<QLineEdit>(u"taskSearchField"_s)->isVisibleTo(m_f->view.get()));
    QCOMPARE(m_f->settings->string(SettingsKeys::taskBoardViewMode), std::optional(u"matrix"_s));
    m_f->view->resize(1100, 720);
    m_f->settle();
    QVERIFY(m_f->board->isMatrixMode());
}

void tst_TaskBoardList::sidebarFollowsTheScheme_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QTest::newRow("dark") << DorvikTheme::ColorScheme::dark;
    QTest::newRow("light") << DorvikTheme::ColorScheme::light;
}

// The lists' column, already on screen, turns with the rest of the board:
// rows left on the old background lose their text to it.
void tst_TaskBoardList::sidebarFollowsTheScheme()
{
    QFETCH(DorvikTheme::ColorScheme, scheme);
    using Scheme = DorvikTheme::ColorScheme;
    DorvikTheme::applyColorScheme(scheme == Scheme::dark ? Scheme::light : Scheme::dark);
    QCoreApplication::processEvents();
    DorvikTheme::applyColorScheme(scheme);
    QCoreApplication::processEvents();

    auto *sidebar = m_f->view->findChild<QWidget *>(u"taskListSidebar"_s);
    QVERIFY(sidebar);
    // Below the last row, where only the column's own background shows.
    const QImage shown = sidebar->grab().toImage();
    const QColor below = shown.pixelColor(shown.width() / 2, shown.height() - 4);
    QCOMPARE(below.name(), DorvikPalette::canvas(QApplication::palette()).name());
}

void tst_TaskBoardList::errorLineNeverMovesTheRows_data()
{
    QTest::addColumn<bool>("appears");
    QTest::newRow("appears") << true;
    QTest::newRow("vanishes") << false;
}

// A failed send is reported while the pointer rests on a task: the task
// stays where it was, so the next click still lands on it.
void tst_TaskBoardList::errorLineNeverMovesTheRows()
{
    QFETCH(bool, appears);
    addThreeSiblings();
    const auto setError = [&](bool present) {
        TaskBoardInputs inputs = m_f->board->inputs();
        inputs.mutationError =
            present ? std::optional<QString>(u"タスクを送信できませんでした。"_s) : std::nullopt;
        m_f->board->setInputs(inputs);
        m_f->settle();
        // Whatever the line moves, it moves once the layouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_f->settle();
    };
    setError(!appears);
    auto *errorLine = m_f->find<QWidget>(u"taskBoardErrorLine"_s);
    QCOMPARE(errorLine->isVisible(), !appears);
    QListView *list = m_f->panel().rowsView();
    const QPoint onB = list->visualRect(m_f->rows().index(m_f->rows().rowOf(*m_b))).center();
    const QPoint bOnScreen = list->viewport()->mapToGlobal(onB);
    QTest::mouseMove(list->viewport(), onB);

    setError(appears);
    QCOMPARE(errorLine->isVisible(), appears);
    QCOMPARE(list->indexAt(onB), m_f->rows().index(m_f->rows().rowOf(*m_b)));
    QCOMPARE(list->viewport()->mapToGlobal(onB), bOnScreen);

    // Away from the tasks, the line takes its own room below them.
    QTest::mouseMove(m_f->find<QWidget>(u"taskBoardHeader"_s), QPoint(5, 5));
    auto *room = m_f->board->findChild<QWidget *>(u"bannerRoom"_s);
    QTRY_COMPARE(room->height(),
                 appears ? m_f->board->findChild<QWidget *>(u"bannerOverlay"_s)->height() : 0);
    QTRY_VERIFY(!errorLine->isVisible() || errorLine->mapToGlobal(QPoint(0, 0)).y() >=
                                               list->mapToGlobal(QPoint(0, list->height())).y());
}

void tst_TaskBoardList::setMutationError(bool present)
{
    TaskBoardInputs inputs = m_f->board->inputs();
    inputs.mutationError =
        present ? std::optional<QString>(u"タスクを送信できませんでした。"_s) : std::nullopt;
    m_f->board->setInputs(inputs);
    m_f->settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_f->settle();
}

// A failed send is told to a reader as the line shows it, while the keys
// stay in the list; a refresh with the same failure, such as after another
// task is completed, says nothing, and a failure that comes back after it
// went is told again.
void tst_TaskBoardList::errorLineIsHeardOnceAsItComes()
{
    addThreeSiblings();
    HeardEvents reader;
    const auto said = [] {
        int times = 0;
        for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
            if (event.type == QAccessible::ObjectShow &&
                event.name == u"タスクを送信できませんでした。"_s)
                ++times;
        }
        return times;
    };
    setMutationError(true);
    QCOMPARE(said(), 1);
    m_f->board->setInputs(m_f->board->inputs());
    m_f->settle();
    QCOMPARE(said(), 1);
    setMutationError(false);
    setMutationError(true);
    QCOMPARE(said(), 2);
}

void tst_TaskBoardList::errorLineLeavesNoBandBehind_data()
{
    QTest::addColumn<int>("taskCount");
    QTest::addColumn<bool>("atTheEnd");
    QTest::newRow("short list") << 3 << false;
    QTest::newRow("long list, from its top") << 60 << false;
    QTest::newRow("long list, scrolled to its end") << 60 << true;
}

// The error goes while the pointer rests on a task: its room goes with it
// as soon as that moves no task, at once where the list hangs from its top;
// at the list's end, where the rows would move down, once the user scrolls.
void tst_TaskBoardList::errorLineLeavesNoBandBehind()
{
    QFETCH(int, taskCount);
    QFETCH(bool, atTheEnd);
    for (int index = 0; index < taskCount; ++index)
        m_f->addTask(u"task-%1"_s.arg(index), u"タスク%1"_s.arg(index, 2, 10, QChar(u'0')));
    m_f->settle();
    QListView *list = m_f->panel().rowsView();
    QTest::mouseMove(list->viewport(), QPoint(5, 5));
    setMutationError(true);
    // Away from the tasks, the line takes its own room below them.
    QTest::mouseMove(m_f->find<QWidget>(u"taskBoardHeader"_s), QPoint(5, 5));
    auto *room = m_f->board->findChild<QWidget *>(u"bannerRoom"_s);
    QTRY_VERIFY(room->height() > 0);
    QScrollBar *bar = list->verticalScrollBar();
    QCOMPARE(bar->maximum() > 0, taskCount > 3);
    if (atTheEnd)
        bar->setValue(bar->maximum());
    m_f->settle();
    const QModelIndex aimed = list->indexAt(list->viewport()->rect().center());
    QVERIFY(aimed.isValid());
    const QPoint spot = list->visualRect(aimed).center();
    const QPoint spotOnScreen = list->viewport()->mapToGlobal(spot);
    QTest::mouseMove(list->viewport(), spot);

    setMutationError(false);
    QVERIFY(!m_f->find<QWidget>(u"taskBoardErrorLine"_s)->isVisible());
    QCOMPARE(list->viewport()->mapToGlobal(spot), spotOnScreen);
    QCOMPARE(list->indexAt(spot), aimed);
    if (atTheEnd) {
        QVERIFY(room->height() > 0);
        bar->setValue(bar->value() - room->height() - 10);
        m_f->settle();
    }
    QCOMPARE(room->height(), 0);
    QVERIFY(list->underMouse());
}

void tst_TaskBoardList::errorLineLeavesNoBandInTheMatrix_data()
{
    QTest::addColumn<QString>("pointed");
    QTest::addColumn<bool>("goesAtOnce");
    // The tray hangs from its top; a lower category moves with the edge.
    QTest::newRow("on the tray") << u"unassignedTray"_s << true;
    QTest::newRow("on a lower category") << u"categoryColumn2"_s << false;
}

namespace {

// The pointer moved there, as the screen's own cursor: Qt also looks for it
// there when widgets show or hide under it.
void pointAt(QWidget *widget, const QPoint &position)
{
    QCursor::setPos(widget->mapToGlobal(position));
    QCoreApplication::processEvents();
}

} // namespace

// In the matrix, the room goes with the error where that moves nothing under
// the pointer; else once the pointer is where it does.
void tst_TaskBoardList::errorLineLeavesNoBandInTheMatrix()
{
    QFETCH(QString, pointed);
    QFETCH(bool, goesAtOnce);
    addThreeSiblings();
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
    m_f->settle();
    QVERIFY(m_f->board->isMatrixMode());
    auto *target = m_f->find<QWidget>(pointed);
    pointAt(target, QPoint(5, 5));
    setMutationError(true);
    auto *header = m_f->find<QWidget>(u"taskBoardHeader"_s);
    pointAt(header, QPoint(5, 5));
    auto *room = m_f->board->findChild<QWidget *>(u"bannerRoom"_s);
    QTRY_VERIFY(room->height() > 0);
    auto *tray = m_f->board->findChild<QListView *>(u"unassignedCards"_s);
    const QRect firstCard = tray->visualRect(tray->model()->index(0, 0));
    const QPoint cardOnScreen = tray->viewport()->mapToGlobal(firstCard.topLeft());
    const QPoint targetOnScreen = target->mapToGlobal(QPoint(0, 0));
    pointAt(target, target->rect().center());

    setMutationError(false);
    QCOMPARE(target->mapToGlobal(QPoint(0, 0)), targetOnScreen);
    QCOMPARE(tray->viewport()->mapToGlobal(tray->visualRect(tray->model()->index(0, 0)).topLeft()),
             cardOnScreen);
    QCOMPARE(room->height() == 0, goesAtOnce);
    // On to the tray, where nothing moves.
    pointAt(m_f->find<QWidget>(u"unassignedTray"_s), QPoint(5, 5));
    QTRY_COMPARE(room->height(), 0);
    QCOMPARE(tray->viewport()->mapToGlobal(tray->visualRect(tray->model()->index(0, 0)).topLeft()),
             cardOnScreen);
}

// A list chosen in the filter by keys: the keys come back to the filter,
// as the menu closes, named after that list. Named after the list it
// showed before, a reader heard that one and then a rename.
void tst_TaskBoardList::filterIsHeardWithTheListChosen()
{
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
    m_f->settle();
    auto *filter = m_f->find<QToolButton>(u"taskListFilterMenu"_s);
    QVERIFY(filter->isVisibleTo(m_f->view.get()));
    filter->setFocus(Qt::TabFocusReason);

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QMenu *menu = filter->menu();
    QString readAtClose;
    connect(menu, &QMenu::aboutToHide, filter, [filter, &readAtClose] {
        readAtClose = QAccessible::queryAccessibleInterface(filter)->text(QAccessible::Name);
    });
    QString chosen;
    // The menu runs a loop of its own once open: the keys go to it there.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, menu, [menu, &chooser, &chosen] {
        if (!menu->isVisible())
            return;
        chooser.stop();
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Down);
        chosen = menu->activeAction()->text();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    chooser.start(10);
    QTest::keyClick(filter, Qt::Key_Space);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(filter->text(), chosen);

    QCOMPARE(readAtClose, chosen);
    // Named once, before the menu closed.
    QCOMPARE(reader.namesTold(filter), QStringList{chosen});
}

QTEST_MAIN(tst_TaskBoardList)
#include "tst_TaskBoardList.moc"
