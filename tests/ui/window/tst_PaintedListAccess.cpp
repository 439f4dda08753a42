/*
 * Exercises the painted item lists from outside, through QAccessible interfaces, synthetic keys
 * and a synthetic mouse move, and checks the results in task records, open editor sheets or
 * grabbed pixels. A test starts from the sample that init() stores in the fixture: one event and
 * two tasks dated 1 March 2025. It calls showList() to bring up one of four lists, finds rows by
 * accessible name with rowNamed(), and asks focusedRow() where the keyboard stands. Fixture, tray
 * window and records are shared through members, so init() must precede showList(), and cleanup()
 * removes the tray before the fixture.
 */
#include "CalendarEditFixture.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/PaintedItemList.h"
#include "ui/capture/DorvikMenuBarView.h"
#include "ui/capture/MenuBarTaskOptions.h"
#include "ui/capture/MenuBarTodayList.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/tasks/TaskBoardSettings.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The painted lists of the window and of the tray window, read and driven as
// assistive technology and the keyboard do: every row a reader meets has a
// name and something to do, and each action does what it says, in the store
// or on the screen. Today is Saturday 1 March 2025, 18:00 in Tokyo.
class tst_PaintedListAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so a row that completes or deletes the task leaves nothing behind for the next one.
    void init();
    void cleanup();

    // A slot ending in _data is not a test of its own: Qt Test calls it to fill the table for the
    // slot with the same name without the suffix.
    void everyRowReadsAndActs_data();
    void everyRowReadsAndActs();
    void rowsReadTheirOwnTexts_data();
    void rowsReadTheirOwnTexts();
    void actionsDoWhatTheySay_data();
    void actionsDoWhatTheySay();
    void trayRowsCompleteButNeverReopen();
    void tabThenSpaceCompletesADayPanelTask();
    void arrowsSkipHeadersAndEnterOpens();
    void menuKeyOpensTheRowMenu();
    void rightStepsFromTheMarkOntoTheTask_data();
    void rightStepsFromTheMarkOntoTheTask();
    void cardMovesToACategoryByKeyboard();
    void trayDueDayIsPickedByKeyboard();
    void dayPanelMarkShowsPointingHand();
    void refreshKeepsTheRowButNotTheScrollOfAnUnfocusedList();
    void focusRingShows_data();
    void focusRingShows();
    void everyStopShowsItsWholeRing_data();
    void everyStopShowsItsWholeRing();

private:
    // The list `where` names ("day", "list", "matrix", "tray"), shown.
    PaintedItemList *showList(const QString &where);
    // The child of `list` whose name is `name`, or null.
    static QAccessibleInterface *rowNamed(PaintedItemList *list, const QString &name);
    // The row that has the focus itself or holds the focused button, or null when the focus is in
    // neither.
    static QAccessibleInterface *focusedRow(PaintedItemList *list);
    // The position of the row named `name`, or -1 when there is none. everyRowReadsAndActs checks
    // that the tree has as many children as the model has rows, and this number is used as a model
    // row.
    static int rowIndex(PaintedItemList *list, const QString &name);
    // Stores one more open task dated today. The caller may keep the returned record to watch its
    // status after the lists have changed.
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title);
    bool editorOpened() const;

    // Declared before m_tray, so that even without cleanup() the tray, which is built from objects
    // reached through the fixture, is destroyed first.
    std::unique_ptr<CalendarEditFixture> m_f;
    std::unique_ptr<DorvikMenuBarView> m_tray;
    // How often the tray has asked for the main window, counted by the callback that showList()
    // hands it. init() sets it back to 0, so a test can compare it with exactly 1.
    int m_appRequests = 0;
    // Shared pointers to the two sample tasks: the one shown as 買い物 and the one with an empty
    // title, shown as （無題）. Tests read status and deletion from these records directly, whatever
    // the lists show by then.
    std::shared_ptr<TaskRecord> m_task;
    std::shared_ptr<TaskRecord> m_untitled;
};

void tst_PaintedListAccess::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_PaintedListAccess::init()
{
    // Set before the fixture is built and before the event's local times are worked out, because
    // the row texts expected below, such as 20:00〜21:00, are Tokyo times.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    // The window takes its appearance as it opens.
    if (QByteArray(QTest::currentDataTag()).endsWith("dark"))
        m_f->settings->setValue(SettingsKeys::appearance, u"dark"_s);
    m_f->signedInWindow();
    m_f->fake->clearFaults();
    m_f->addCalendar();
    // At 18:00 this event still lies two hours ahead. The day panel and the tray are both expected
    // to show it.
    m_f->addEvent(CalendarEditFixture::local(2025, 3, 1, 20, 0),
                  CalendarEditFixture::local(2025, 3, 1, 21, 0));
    m_task = m_f->addTask(u"2025-03-01"_s);
    m_task->setOrganizationMetadataSynced(true);
    // An empty title makes the lists fall back to their own wording, which rowsReadTheirOwnTexts
    // compares view by view.
    m_untitled = addTask(u"task-2"_s, QString());
    m_appRequests = 0;
}

void tst_PaintedListAccess::cleanup()
{
    // The tray goes first: it was given the fixture's context, settings, clock and services, and
    // must not outlive them.
    m_tray.reset();
    m_f.reset();
    // The palette belongs to the application and outlives the window. Without this step "list
    // light" would start right after "day dark" with the dark palette still in place, and the
    // palette check in focusRingShows would fail.
    DorvikTheme::applyColorScheme(std::nullopt);
}

std::shared_ptr<TaskRecord> tst_PaintedListAccess::addTask(const QString &id, const QString &title)
{
    auto task = std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction, u"2025-03-01"_s,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
    task->setOrganizationMetadataSynced(true);
    m_f->context->insert(task);
    m_f->context->save();
    return task;
}

// "day" needs no navigation, since the day panel is expected in the window as it opens; the other
// names first switch the section or build the tray. The waits sit in lambdas called on the spot
// because QTRY_VERIFY leaves its function with a plain return, which would not compile in one that
// returns a pointer.
PaintedItemList *tst_PaintedListAccess::showList(const QString &where)
{
    QString name = u"dayPanelList"_s;
    if (where == u"tray") {
        // Replaces a tray left from an earlier call. The last argument is what the tray calls to
        // bring up the main window; here it just counts, so a test can tell that the request was
        // made without a window having to react.
        m_tray = std::make_unique<DorvikMenuBarView>(
            DorvikMenuBarView::Services{*m_f->context, *m_f->signIn, *m_f->taskMutations,
                                        *m_f->calendarMutations, *m_f->settings, *m_f->clock},
            [this] { ++m_appRequests; });
        m_tray->show();
        return m_tray->todayList();
    }
    if (where == u"list" || where == u"matrix") {
        // The mode is written before the section is selected, so the task board comes up in the
        // layout asked for. List and matrix are two modes of the same section and differ here in
        // the object name searched for.
        m_f->settings->setValue(SettingsKeys::taskBoardViewMode, where == u"matrix"
                                                                     ? TaskBoardSettings::matrixMode
                                                                     : TaskBoardSettings::listMode);
        m_f->view->setSelectedSection(AppSection::tasks);
        // The sample tasks have no category, so in the matrix they are found among the unassigned
        // cards.
        name = where == u"matrix" ? u"unassignedCards"_s : u"taskRows"_s;
    }
    PaintedItemList *list = nullptr;
    [&] { QTRY_VERIFY((list = m_f->find<PaintedItemList>(name)) && list->isVisible()); }();
    [&] { QTRY_VERIFY(list->model()->rowCount() > 0); }();
    return list;
}

// Compares the whole accessible name and returns the first match, so of two rows with the same
// name the later one cannot be reached. The interface stays owned by Qt's accessibility cache and
// must not be deleted. Tests look a row up again after a change instead of holding on to the old
// pointer.
QAccessibleInterface *tst_PaintedListAccess::rowNamed(PaintedItemList *list, const QString &name)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        if (tree->child(index)->text(QAccessible::Name) == name)
            return tree->child(index);
    }
    return nullptr;
}

int tst_PaintedListAccess::rowIndex(PaintedItemList *list, const QString &name)
{
    QAccessibleInterface *row = rowNamed(list, name);
    return row ? QAccessible::queryAccessibleInterface(list)->indexOfChild(row) : -1;
}

QAccessibleInterface *tst_PaintedListAccess::focusedRow(PaintedItemList *list)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        // When a button has the focus, the row's own state need not say so. Asking for the focused
        // child as well finds the row in both cases.
        if (tree->child(index)->state().focused || tree->child(index)->focusChild())
            return tree->child(index);
    }
    return nullptr;
}

// Either sheet counts, so the same "editor" outcome serves task rows and event rows.
bool tst_PaintedListAccess::editorOpened() const
{
    return m_f->view->taskEditor().sheet() || m_f->view->eventEditor().sheet();
}

void tst_PaintedListAccess::everyRowReadsAndActs_data()
{
    QTest::addColumn<QString>("where");
    // Headings and notices besides the rows; the tray has both.
    QTest::addColumn<int>("minimumUnfocusable");
    // The day panel's two are the headings 予定 and 今日のタスク. The number is a lower bound: 0 for the
    // list and the matrix demands no headings there but does not forbid them.
    QTest::newRow("day panel") << u"day"_s << 2;
    QTest::newRow("task list") << u"list"_s << 0;
    QTest::newRow("matrix") << u"matrix"_s << 0;
    QTest::newRow("tray window") << u"tray"_s << 2;
}

// What the default item view offered: a bare title and "Toggle", which only
// selected the row.
void tst_PaintedListAccess::everyRowReadsAndActs()
{
    QFETCH(QString, where);
    QFETCH(int, minimumUnfocusable);
    PaintedItemList *list = showList(where);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    QVERIFY(tree);
    QCOMPARE(tree->role(), QAccessible::List);
    QCOMPARE(tree->childCount(), list->model()->rowCount());
    int rows = 0;
    int unfocusable = 0;
    for (int index = 0; index < tree->childCount(); ++index) {
        QAccessibleInterface *row = tree->child(index);
        const QString name = row->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(u"row %1"_s.arg(index)));
        // Child and index must agree in both directions, and the row must name the list as its
        // parent. Assistive technology walks the tree both ways and would lose its place
        // otherwise.
        QCOMPARE(tree->indexOfChild(row), index);
        QCOMPARE(row->parent(), tree);
        QVERIFY(row->rect().isValid());
        // Headings and notices need a name and a valid rectangle, as checked above, but no action.
        // They are counted and skipped before the checks on actions and buttons.
        if (!row->state().focusable) {
            ++unfocusable;
            continue;
        }
        ++rows;
        QAccessibleActionInterface *actions = row->actionInterface();
        QVERIFY2(actions, qPrintable(name));
        const QStringList names = actions->actionNames();
        QVERIFY2(names.contains(QAccessibleActionInterface::pressAction()), qPrintable(name));
        for (int part = 0; part < row->childCount(); ++part) {
            QAccessibleInterface *button = row->child(part);
            QVERIFY2(!button->text(QAccessible::Name).isEmpty(), qPrintable(name));
            QCOMPARE(button->parent(), row);
            // Both rectangles are in screen coordinates, so they can be compared without mapping.
            // A button reaching outside its row would fail here.
            QVERIFY(row->rect().contains(button->rect()));
            if (!button->state().disabled)
                QVERIFY2(!button->actionInterface()->actionNames().isEmpty(),
                         qPrintable(button->text(QAccessible::Name)));
        }
    }
    // The sample's event and two tasks, or its two tasks where events are not shown.
    QVERIFY2(rows >= 2, qPrintable(QString::number(rows)));
    QVERIFY(unfocusable >= minimumUnfocusable);
}

void tst_PaintedListAccess::rowsReadTheirOwnTexts_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("buttons");
    // The day panel puts time and verb into the event's name, while the tray keeps the bare title
    // as name and the time as description. The same event therefore has to be looked up under a
    // different name in each.
    QTest::newRow("day event") << u"day"_s << u"定例会議（20:00〜21:00）を編集"_s
                               << u"クリックして予定を編集"_s << QStringList();
    QTest::newRow("day task") << u"day"_s << u"買い物"_s << u"クリックしてタスクを編集"_s
                              << QStringList{u"買い物を完了にする"_s, u"買い物を編集"_s};
    // For an untitled task the day panel's buttons speak of 無題のタスク, while list, matrix and tray
    // reuse the placeholder （無題）. The row's own name is the placeholder in all four.
    QTest::newRow("day untitled task")
        << u"day"_s << u"（無題）"_s << u"クリックしてタスクを編集"_s
        << QStringList{u"無題のタスクを完了にする"_s, u"無題のタスクを編集"_s};
    // The list has a subtask button between mark and edit, so edit is button 2 here but button 1
    // in the day panel and the matrix. Tests that address buttons by number depend on this order.
    QTest::newRow("list task") << u"list"_s << u"買い物"_s << u"2025-03-01"_s
                               << QStringList{u"買い物を完了にする"_s,
                                              u"買い物にサブタスクを追加"_s, u"買い物を編集"_s};
    QTest::newRow("list untitled task")
        << u"list"_s << u"（無題）"_s << u"2025-03-01"_s
        << QStringList{u"（無題）を完了にする"_s, u"（無題）にサブタスクを追加"_s,
                       u"（無題）を編集"_s};
    QTest::newRow("matrix card") << u"matrix"_s << u"買い物"_s << u"2025-03-01"_s
                                 << QStringList{u"買い物を完了にする"_s, u"買い物を編集"_s};
    QTest::newRow("matrix untitled card")
        << u"matrix"_s << u"（無題）"_s << u"2025-03-01"_s
        << QStringList{u"（無題）を完了にする"_s, u"（無題）を編集"_s};
    QTest::newRow("tray event") << u"tray"_s << u"定例会議"_s << u"20:00"_s << QStringList();
    QTest::newRow("tray task") << u"tray"_s << u"買い物"_s << u"完了にする"_s
                               << QStringList{u"買い物を完了にする"_s};
    QTest::newRow("tray untitled task")
        << u"tray"_s << u"（無題）"_s << u"完了にする"_s << QStringList{u"（無題）を完了にする"_s};
}

void tst_PaintedListAccess::rowsReadTheirOwnTexts()
{
    QFETCH(QString, where);
    QFETCH(QString, row);
    QFETCH(QString, description);
    QFETCH(QStringList, buttons);
    // The whole list of button names is compared in order, so a missing, extra or swapped button
    // fails. Event rows have no buttons and must yield an empty list.
    QAccessibleInterface *found = rowNamed(showList(where), row);
    QVERIFY(found);
    QCOMPARE(found->text(QAccessible::Description), description);
    QStringList names;
    for (int part = 0; part < found->childCount(); ++part)
        names.append(found->child(part)->text(QAccessible::Name));
    QCOMPARE(names, buttons);
}

void tst_PaintedListAccess::actionsDoWhatTheySay_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("row");
    // An action of the row, or "button N" for the press of its Nth button.
    QTest::addColumn<QString>("action");
    // "completed", "deleted", "editor" or "app".
    QTest::addColumn<QString>("outcome");
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    QTest::newRow("day task toggle") << u"day"_s << u"買い物"_s << toggle << u"completed"_s;
    // Buttons are counted from zero: 0 is the completion mark, and in the day panel 1 is the
    // title, which opens the editor.
    QTest::newRow("day task mark") << u"day"_s << u"買い物"_s << u"button 0"_s << u"completed"_s;
    QTest::newRow("day task press") << u"day"_s << u"買い物"_s << press << u"editor"_s;
    QTest::newRow("day task title") << u"day"_s << u"買い物"_s << u"button 1"_s << u"editor"_s;
    // Actions beyond press and toggle are offered under the Japanese text the user reads, so the
    // action name itself is what gets compared.
    QTest::newRow("day task delete") << u"day"_s << u"買い物"_s << u"削除"_s << u"deleted"_s;
    QTest::newRow("day event press")
        << u"day"_s << u"定例会議（20:00〜21:00）を編集"_s << press << u"editor"_s;
    QTest::newRow("list toggle") << u"list"_s << u"買い物"_s << toggle << u"completed"_s;
    QTest::newRow("list mark") << u"list"_s << u"買い物"_s << u"button 0"_s << u"completed"_s;
    QTest::newRow("list press") << u"list"_s << u"買い物"_s << press << u"editor"_s;
    QTest::newRow("list edit") << u"list"_s << u"買い物"_s << u"編集"_s << u"editor"_s;
    QTest::newRow("list add subtask")
        << u"list"_s << u"買い物"_s << u"サブタスクを追加"_s << u"editor"_s;
    QTest::newRow("list delete") << u"list"_s << u"買い物"_s << u"削除"_s << u"deleted"_s;
    QTest::newRow("matrix toggle") << u"matrix"_s << u"買い物"_s << toggle << u"completed"_s;
    QTest::newRow("matrix mark") << u"matrix"_s << u"買い物"_s << u"button 0"_s << u"completed"_s;
    QTest::newRow("matrix press") << u"matrix"_s << u"買い物"_s << press << u"editor"_s;
    QTest::newRow("matrix delete") << u"matrix"_s << u"買い物"_s << u"削除"_s << u"deleted"_s;
    QTest::newRow("tray toggle") << u"tray"_s << u"買い物"_s << toggle << u"completed"_s;
    QTest::newRow("tray mark") << u"tray"_s << u"買い物"_s << u"button 0"_s << u"completed"_s;
    // Pressing a row in the tray opens no editor there; it asks for the main window, for the task
    // and the event alike.
    QTest::newRow("tray task press") << u"tray"_s << u"買い物"_s << press << u"app"_s;
    QTest::newRow("tray event press") << u"tray"_s << u"定例会議"_s << press << u"app"_s;
}

void tst_PaintedListAccess::actionsDoWhatTheySay()
{
    QFETCH(QString, where);
    QFETCH(QString, row);
    QFETCH(QString, action);
    QFETCH(QString, outcome);
    QAccessibleInterface *found = rowNamed(showList(where), row);
    QVERIFY(found);
    if (action.startsWith(u"button ")) {
        // The prefix "button " is seven characters long, so "button 1" leaves "1" and picks the
        // second child.
        QAccessibleInterface *button = found->child(action.mid(7).toInt());
        QVERIFY(button);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QVERIFY2(found->actionInterface()->actionNames().contains(action),
                 qPrintable(found->actionInterface()->actionNames().join(u", "_s)));
        found->actionInterface()->doAction(action);
    }
    // Completion and the editor may arrive after the action returns, so these two are waited for.
    // The deletion mark and the request count must be there at once. Deleting marks the record
    // rather than dropping it, which is why it can be read from m_task.
    if (outcome == u"completed")
        QTRY_COMPARE(m_task->status(), TaskRecord::statusCompleted);
    else if (outcome == u"deleted")
        QVERIFY(m_task->localDeletedAt());
    else if (outcome == u"editor")
        QTRY_VERIFY(editorOpened());
    else
        QCOMPARE(m_appRequests, 1);
    // Opening, deleting or handing over must not complete the task on the way. The completed rows
    // are left out because their status has just been checked.
    if (outcome != u"completed")
        QCOMPARE(m_task->status(), TaskRecord::statusNeedsAction);
}

// The tray only completes: a task completed there keeps its row while the
// feedback lasts, but offers nothing that would reopen it.
void tst_PaintedListAccess::trayRowsCompleteButNeverReopen()
{
    PaintedItemList *list = showList(u"tray"_s);
    rowNamed(list, u"買い物"_s)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(m_task->status(), TaskRecord::statusCompleted);
    // Looked up again, since completing the task may have refreshed the rows.
    QAccessibleInterface *done = rowNamed(list, u"買い物"_s);
    QVERIFY(done);
    QVERIFY(done->state().checked);
    QVERIFY(!done->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    // The mark is still there as a child, so the row keeps its shape for a reader, but it is
    // disabled and offers no action. everyRowReadsAndActs exempts disabled buttons from having one
    // for this case.
    QVERIFY(done->child(0)->state().disabled);
    QVERIFY(done->child(0)->actionInterface()->actionNames().isEmpty());
}

// From the window's first focus, Tab alone reaches the day panel, and Space
// on a task's completion mark completes it.
void tst_PaintedListAccess::tabThenSpaceCompletesADayPanelTask()
{
    PaintedItemList *list = showList(u"day"_s);
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    // The limit of 100 turns a broken tab chain into a failed comparison below instead of an
    // endless loop. While no widget has the focus, the key goes to the window itself.
    for (int tab = 0; tab < 100 && QApplication::focusWidget() != list; ++tab) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget()
                                                     : static_cast<QWidget *>(m_f->view.get());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), list);
    // The panel's first row is the day's event; the tasks follow it.
    for (int step = 0;
         step < 5 && focusedRow(list) && focusedRow(list)->text(QAccessible::Name) != u"買い物";
         ++step)
        QTest::keyClick(list, Qt::Key_Down);
    // From the event, two Down keys lead over （無題） to 買い物, well within the five allowed. The loop
    // also ends when no row is focused, so that case is caught here before the row is used.
    QVERIFY(focusedRow(list));
    QCOMPARE(focusedRow(list)->text(QAccessible::Name), u"買い物"_s);
    // Arriving on a task row puts the focus on its mark and not on the title, which is what lets
    // Space complete the task without a further key.
    QCOMPARE(focusedRow(list)->focusChild()->text(QAccessible::Name), u"買い物を完了にする"_s);
    QTest::keyClick(list, Qt::Key_Space);
    QTRY_COMPARE(m_task->status(), TaskRecord::statusCompleted);
    // The keyboard stays on the completed task.
    QCOMPARE(focusedRow(list)->text(QAccessible::Name), u"買い物"_s);
    QVERIFY(focusedRow(list)->state().checked);
}

void tst_PaintedListAccess::arrowsSkipHeadersAndEnterOpens()
{
    PaintedItemList *list = showList(u"day"_s);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QStringList visited;
    // The name is noted before the key is sent. Four rounds thus give the event, （無題）, 買い物 and 買い物
    // again: Down on the last row stays there.
    for (int step = 0; step < 4; ++step) {
        visited.append(focusedRow(list) ? focusedRow(list)->text(QAccessible::Name) : QString());
        QTest::keyClick(list, Qt::Key_Down);
    }
    // The headers 予定 and 今日のタスク are read but never stopped at.
    QCOMPARE(visited, (QStringList{u"定例会議（20:00〜21:00）を編集"_s, u"（無題）"_s, u"買い物"_s,
                                   u"買い物"_s}));
    // Up leads from 買い物 back to （無題）, and Right from its mark, part 0, to its title, part 1. The
    // editor and the status checked below therefore belong to the untitled task.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->focusedPart(), 1);
    // Space on the title button opens, as Enter does on the row.
    QTest::keyClick(list, Qt::Key_Space);
    QTRY_VERIFY(m_f->view->taskEditor().sheet());
    QCOMPARE(m_untitled->status(), TaskRecord::statusNeedsAction);
}

void tst_PaintedListAccess::menuKeyOpensTheRowMenu()
{
    PaintedItemList *list = showList(u"list"_s);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(focusedRow(list));
    // keyClick delivers the key synchronously, so the list has to open its menu without waiting
    // inside the handler. A menu run with a blocking exec() would keep the test from going on.
    QTest::keyClick(list, Qt::Key_Menu);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->actions().first()->text(), u"削除"_s);
    // An open popup would go on taking the input meant for other widgets, so it is closed before
    // the test ends.
    menu->close();
}

void tst_PaintedListAccess::rightStepsFromTheMarkOntoTheTask_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("day panel") << u"day"_s;
    // The task list has no row here, because its part 1 is the subtask button and not the edit
    // button expected below.
    QTest::newRow("matrix card") << u"matrix"_s;
}

// A task answers the same keys in every view: the keys land on its mark,
// → steps onto the task itself, ← back, and Space there opens it.
void tst_PaintedListAccess::rightStepsFromTheMarkOntoTheTask()
{
    QFETCH(QString, where);
    PaintedItemList *list = showList(where);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    for (int step = 0;
         step < 5 && focusedRow(list) && focusedRow(list)->text(QAccessible::Name) != u"買い物";
         ++step)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(focusedRow(list)->text(QAccessible::Name), u"買い物"_s);
    // Parts are checked by number and by accessible name, so what the list believes and what a
    // reader is told must agree.
    QCOMPARE(list->focusedPart(), 0);
    QCOMPARE(focusedRow(list)->focusChild()->text(QAccessible::Name), u"買い物を完了にする"_s);
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->focusedPart(), 1);
    QCOMPARE(focusedRow(list)->focusChild()->text(QAccessible::Name), u"買い物を編集"_s);
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(list->focusedPart(), 0);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Space);
    QTRY_VERIFY(m_f->view->taskEditor().sheet());
    // Space on the mark would have completed the task. The unchanged status shows that the key
    // went to part 1.
    QCOMPARE(m_task->status(), TaskRecord::statusNeedsAction);
}

// Dragging is not the only way between the matrix's columns: the card's menu,
// opened and walked by keys, puts it in a category.
void tst_PaintedListAccess::cardMovesToACategoryByKeyboard()
{
    // Despite its name this is the matrix's list of unassigned cards, not the tray window.
    PaintedItemList *tray = showList(u"matrix"_s);
    const int before = tray->model()->rowCount();
    tray->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tray->hasFocus());
    QVERIFY(focusedRow(tray));
    QTest::keyClick(tray, Qt::Key_Menu);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *move = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == u"分類を変更")
            move = action;
    // Checked before the menu is walked: the loop below ends when this entry becomes active, so
    // the entry has to exist and carry a submenu.
    QVERIFY(move && move->menu());
    // Down to the entry, → into its list, past 未分類 to the first category.
    while (menu->activeAction() != move)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    QMenu *categories = move->menu();
    QTRY_VERIFY(categories->isVisible());
    // Opening by key must already make an entry active. That is 未分類 at index 0, so a single Down
    // reaches index 1, the first category.
    QTRY_VERIFY(categories->activeAction());
    QTest::keyClick(categories, Qt::Key_Down);
    QCOMPARE(categories->activeAction(), categories->actions().at(1));
    QTest::keyClick(categories, Qt::Key_Return);

    // Category lists are numbered without 未分類, so menu entry 1 belongs to the list numbered 0.
    PaintedItemList *firstCategory = m_f->find<PaintedItemList>(u"categoryCards0"_s);
    QVERIFY(firstCategory);
    QTRY_COMPARE(firstCategory->model()->rowCount(), 1);
    // The card must move and not be copied: starting from two unassigned cards, one is left here
    // and one is in the category.
    QCOMPARE(tray->model()->rowCount(), before - 1);
}

// Tab reaches the due-day button, Space opens its month, the arrows walk the
// days across the month's edge and Enter picks one.
void tst_PaintedListAccess::trayDueDayIsPickedByKeyboard()
{
    // The returned list is not needed; the call is made to build and show the tray.
    showList(u"tray"_s);
    m_tray->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tray.get()));
    m_tray->titleField()->setFocus();
    QPushButton *dueButton = m_tray->taskOptions()->dueDateButton();
    for (int tab = 0; tab < 10 && QApplication::focusWidget() != dueButton; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dueButton);
    QTest::keyClick(dueButton, Qt::Key_Space);
    EventDateCalendar *calendar = nullptr;
    QTRY_VERIFY((calendar = m_tray->findChild<EventDateCalendar *>()) && calendar->isVisible());
    // Opening the month must move the focus onto a day button, and with no due day picked yet that
    // is today.
    auto *day = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(day);
    QCOMPARE(day->date(), QDate(2025, 3, 1));
    QTest::keyClick(day, Qt::Key_Left);
    // A month is named by its first day. Left from 1 March crosses the edge, so the calendar has
    // to turn to February.
    QCOMPARE(calendar->month(), QDate(2025, 2, 1));
    // The focused day is asked for again, because after the month has turned another button may
    // hold the focus.
    day = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(day);
    QCOMPARE(day->date(), QDate(2025, 2, 28));
    // Down goes a week on, from 28 February to 7 March, and Up returns to the 28th. Two steps
    // Right give 1 and then 2 March, as February 2025 has 28 days, and Enter picks the 2nd. Keys
    // go to whichever widget has the focus, since the month turns along the way.
    QTest::keyClick(day, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!m_tray->taskOptions()->datePopup());
    // The due date is a point in time, so it is turned into Tokyo time before its day is compared.
    QCOMPARE(m_tray->state().dueDate.toLocalTime().date(), QDate(2025, 3, 2));
}

void tst_PaintedListAccess::dayPanelMarkShowsPointingHand()
{
    PaintedItemList *list = showList(u"day"_s);
    QWidget *viewport = list->viewport();
    const QRect mark = rowNamed(list, u"買い物"_s)->child(0)->rect();
    // Accessible rectangles are in screen coordinates, while the viewport wants its own, so the
    // point is mapped back. The event is sent straight to the viewport and the real pointer stays
    // where it is.
    const auto hover = [viewport](const QPoint &global) {
        const QPoint at = viewport->mapFromGlobal(global);
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    hover(mark.center());
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Over the title the row is no completion mark.
    hover(rowNamed(list, u"買い物"_s)->child(1)->rect().center());
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
}

// A row the pointer made current stays current across a refresh, but the
// list is not scrolled back to it: only the keyboard's list follows its row.
void tst_PaintedListAccess::refreshKeepsTheRowButNotTheScrollOfAnUnfocusedList()
{
    // Thirty extra tasks, まとめ00 to まとめ29, make the panel longer than its height. They are stored
    // before the list is looked up.
    for (int n = 0; n < 30; ++n)
        addTask(u"bulk-%1"_s.arg(n), u"まとめ%1"_s.arg(n, 2, 10, QChar(u'0')));
    PaintedItemList *list = showList(u"day"_s);
    QTRY_VERIFY(list->model()->rowCount() > 30);
    // The case depends on this: with the focus the list would be allowed to follow its current
    // row.
    QVERIFY(!list->hasFocus());
    const int first = rowIndex(list, u"（無題）"_s);
    list->setCurrentIndex(list->model()->index(first, 0));
    QScrollBar *scroll = list->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    // Done after setting the current row, because that may itself scroll the list to the row. From
    // here on, row and scroll position are deliberately apart.
    scroll->setValue(scroll->maximum());
    m_task->setTitle(u"買い物メモ"_s);
    m_f->context->save();
    // The new title showing up proves that the refresh has happened. Checking row and scroll
    // position earlier could pass on the old contents.
    QTRY_VERIFY(rowNamed(list, u"買い物メモ"_s));
    // The row number is looked up anew, since the refresh may have moved the task. What has to
    // stay is the task, not its position.
    QCOMPARE(list->currentIndex().row(), rowIndex(list, u"（無題）"_s));
    QCOMPARE(scroll->value(), scroll->maximum());
}

void tst_PaintedListAccess::focusRingShows_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("appearance");
    for (const QString &where : {u"day"_s, u"list"_s, u"matrix"_s, u"tray"_s}) {
        // The tag ends in the appearance, as in "day dark", and init() reads that ending to choose
        // the setting before the window opens. Changing the tag's format would silently leave the
        // dark rows in the default look.
        for (const QString &appearance : {u"light"_s, u"dark"_s})
            QTest::addRow("%s %s", qPrintable(where), qPrintable(appearance))
                << where << appearance;
    }
}

// The focused button of the focused row is ringed in the accent, on light
// and on dark, with no second ring round the row; the pictures are kept
// under the build folder to look at.
void tst_PaintedListAccess::focusRingShows()
{
    QFETCH(QString, where);
    QFETCH(QString, appearance);
    QCOMPARE(DorvikPalette::isDark(QApplication::palette()), appearance == u"dark");
    PaintedItemList *list = showList(where);
    QWidget *window = list->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Taken before the list gets the focus, so a comparison pixel by pixel shows what the focus
    // has added.
    const QImage unfocused = list->grab().toImage();
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_End);
    const QImage focused = list->grab().toImage();
    const AccessibleListItem row = list->describeRow(list->currentIndex().row());
    QVERIFY(row.isFocusable);
    // With no button focused, value() yields an empty item instead of failing, and so an empty
    // rectangle, which the checks below take as the row itself being focused.
    const QRect part = row.parts.value(list->focusedPart()).rect;
    const QColor accent = list->palette().color(QPalette::Highlight);
    // Counts pixels that changed with the focus and now have exactly the accent colour; accent
    // already on screen and blended edges do not count. The 4 × 14 = 56 asked for below is one
    // pixel along four sides, about half of what a two-pixel ring holds.
    int ringPixels = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != unfocused.pixel(x, y) &&
                QColor(focused.pixel(x, y)).rgb() == accent.rgb())
                ++ringPixels;
        }
    }
    // A two-pixel ring around a button of at least 14 × 14.
    QVERIFY2(ringPixels >= 4 * 14, qPrintable(QString::number(ringPixels)));
    // A row that has buttons must have the focus on one of them. Just a row without buttons may
    // take the ring itself.
    QVERIFY(!part.isEmpty() || row.parts.isEmpty());
    // One ring: round the focused button, none round its row as well.
    if (!part.isEmpty()) {
        // Part rectangles are relative to the viewport but the picture shows the whole list, hence
        // the shift. The five pixels on each side leave room for the ring itself.
        const QRect around = part.adjusted(-5, -5, 5, 5).translated(list->viewport()->pos());
        int elsewhere = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                // Here a similar hue is enough, not the exact accent, so that a paler or blended
                // second ring is found too. The saturation limit leaves out greys, whose hue says
                // nothing.
                const QColor pixel = focused.pixelColor(x, y);
                if (focused.pixel(x, y) != unfocused.pixel(x, y) && !around.contains(x, y) &&
                    std::abs(pixel.hslHue() - accent.hslHue()) < 15 && pixel.hslSaturation() > 60)
                    ++elsewhere;
            }
        }
        QVERIFY2(elsewhere == 0, qPrintable(QString::number(elsewhere)));
    }
    // The pictures land next to the test program, one for each data row, for instance
    // focus-ring-day-dark.png. They show the whole window, not just the list.
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots/"_s;
    QDir().mkpath(folder);
    QVERIFY(window->grab().save(folder + u"focus-ring-%1-%2.png"_s.arg(where, appearance)));
}

void tst_PaintedListAccess::everyStopShowsItsWholeRing_data()
{
    // The appearance has no column of its own: it is in the tag, where init() finds it.
    QTest::addColumn<QString>("where");
    for (const QString &where : {u"day"_s, u"list"_s, u"matrix"_s}) {
        for (const QString &appearance : {u"light"_s, u"dark"_s})
            QTest::addRow("%s %s", qPrintable(where), qPrintable(appearance)) << where;
    }
}

// Every stop the arrows reach, row by row and button by button, is ringed
// on all four sides, in the part of the list in view: no stop the keys can
// rest on is hidden, nor its ring cut off at the list's edge.
void tst_PaintedListAccess::everyStopShowsItsWholeRing()
{
    QFETCH(QString, where);
    PaintedItemList *list = showList(where);
    list->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list->window()));
    QWidget *viewport = list->viewport();
    // Just the viewport is grabbed, so row and part rectangles fit the picture without a shift.
    // This one picture is the baseline for all the stops.
    const QImage unfocused = viewport->grab().toImage();
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Home);
    const QRgb accent = list->palette().color(QPalette::Highlight).rgb();
    // Accent pixels that the focus added inside `band`.
    const auto ringAlong = [&](const QImage &focused, const QRect &band) {
        int count = 0;
        // The bands reach a few pixels beyond the stop, so at the list's edge they would leave the
        // picture. Clamping keeps the pixel reads inside it; a ring that is cut off there simply
        // yields too few pixels.
        for (int y = std::max(band.top(), 0); y <= std::min(band.bottom(), focused.height() - 1);
             ++y) {
            for (int x = std::max(band.left(), 0); x <= std::min(band.right(), focused.width() - 1);
                 ++x) {
                if (focused.pixel(x, y) != unfocused.pixel(x, y) &&
                    QColor(focused.pixel(x, y)).rgb() == accent)
                    ++count;
            }
        }
        return count;
    };
    int stops = 0;
    // Starting at -1 lets the first row in. The walk ends when Down no longer changes the current
    // row, which is how the last row is recognised.
    for (int row = -1; row != list->currentIndex().row();) {
        row = list->currentIndex().row();
        // Five Left keys go back to the first stop of the row, wherever Down arrived.
        for (int left = 0; left < 5; ++left)
            QTest::keyClick(list, Qt::Key_Left);
        // focusedPart() is negative when the row itself has the focus, so -2 serves as a start
        // that differs from -1 and from the button numbers. For two buttons the loop checks 0,
        // then 1, and ends when a further Right stays on 1.
        for (int part = -2; part != list->focusedPart();) {
            part = list->focusedPart();
            const AccessibleListItem item = list->describeRow(row);
            // Cut to the visible area, so a stop scrolled out of view becomes empty and fails
            // below, and a row reaching beyond the edge is measured where it can be seen.
            const QRect stop =
                (part >= 0 ? item.parts.at(part).rect : item.rect).intersected(viewport->rect());
            QVERIFY(!stop.isEmpty());
            const QImage focused = viewport->grab().toImage();
            const QString name = part >= 0 ? item.parts.at(part).name : item.name;
            const int least = 4;
            // Each band is eight pixels wide and lies across the edge, so a ring drawn just inside
            // or just outside is found. For a stop from x = 10 to 23, the left band covers 6 to 13
            // and the right one 20 to 27, as right() is the last pixel within the rectangle.
            QVERIFY2(ringAlong(focused, QRect(stop.left() - 4, stop.top(), 8, stop.height())) >=
                         least,
                     qPrintable(name + u" left"_s));
            QVERIFY2(ringAlong(focused, QRect(stop.right() - 3, stop.top(), 8, stop.height())) >=
                         least,
                     qPrintable(name + u" right"_s));
            QVERIFY2(ringAlong(focused, QRect(stop.left(), stop.top() - 4, stop.width(), 8)) >=
                         least,
                     qPrintable(name + u" top"_s));
            QVERIFY2(ringAlong(focused, QRect(stop.left(), stop.bottom() - 3, stop.width(), 8)) >=
                         least,
                     qPrintable(name + u" bottom"_s));
            ++stops;
            QTest::keyClick(list, Qt::Key_Right);
        }
        QTest::keyClick(list, Qt::Key_Down);
    }
    // Without a current row the loops would not run and nothing would be checked, so a minimum
    // number of stops is required.
    QVERIFY(stops >= 2);
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_PaintedListAccess)
#include "tst_PaintedListAccess.moc"
