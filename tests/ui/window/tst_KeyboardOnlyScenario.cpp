// Working sessions in the real window with the keyboard alone, signed in
// or from a first start that connects the account by keys too. Google ends
// with exactly what the keys changed, once each, and nothing else.

#include "SignedInWindowFixture.h"

#include "model/PendingTaskKind.h"
#include "model/PendingTaskStop.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString &listID = SignedInWindowFixture::listID;
const QString &eventID = SignedInWindowFixture::eventID;
// 20:00 in Tokyo on the fixture's today, Saturday 1 March 2025.
const QDateTime eventStart(QDate(2025, 3, 1), QTime(11, 0), Qt::UTC);
const QString newTitle = u"Weekly sync"_s;
// How the grids read the event out: its day and time in the pinned zone.
const QString meeting = u"定例会議、3月1日 土曜日、20:00〜21:00"_s;

// The widget a user's key goes to: the open popup's focus, else the focus.
QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    if (!target)
        return false;
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
    return true;
}

// Runs what a widget deferred by a turn when it took or gave focus, as the
// time between two of a user's keys would.
void finishDeferredFocus()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Tabs until `reached` holds, at most a hundred times.
template<typename Reached> bool tabUntil(Reached reached)
{
    for (int tab = 0; tab < 100 && !reached(); ++tab) {
        if (!press(Qt::Key_Tab))
            return false;
    }
    return reached();
}

bool focusIsOn(const QString &objectName)
{
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == objectName;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QString focusedGridItem(QWidget &grid)
{
    const auto &items = dynamic_cast<const AccessibleGridItems &>(grid);
    const auto item = items.accessibleItem(items.accessibleFocusedItem());
    return item ? item->name : QString();
}

QAccessibleInterface *focusedRow(PaintedItemList &list)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&list);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        if (tree->child(index)->state().focused || tree->child(index)->focusChild())
            return tree->child(index);
    }
    return nullptr;
}

// "row/button" as a reader hears the keys' place.
QString focusedButton(PaintedItemList &list)
{
    QAccessibleInterface *row = focusedRow(list);
    QAccessibleInterface *button = row ? row->focusChild() : nullptr;
    return row && button ? row->text(QAccessible::Name) + u'/' + button->text(QAccessible::Name)
                         : QString();
}

} // namespace

class tst_KeyboardOnlyScenario : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void editCompleteUndoRedoByKeyboard();
    void sectionsByKeyboard();
    void moveTwiceInManualOrderByKeyboard();
    void moveAfterAnotherListByKeyboard();
    void workdayByKeyboard();
    void firstStartByKeyboard();

private:
    // Whether the case starts from a first start instead of signed in.
    static bool startsUnconnected();
    void connectByKeyboard();
    void workday();
    WeekCalendarView &screen() const { return *m_f->view->weekCalendarView(); }
    void weekByKeyboard();
    void renameEventByKeyboard();
    void completeDayPanelTaskByKeyboard();
    void manualOrderByKeyboard();
    // In the month grid, walks to the item `name` and opens it with Return.
    void openInMonthGrid(const QString &name);
    // The live tasks and events, as "title|status" and "title@start"; a
    // copy too many shows as a second entry.
    QStringList onGoogle() const;
    // The live tasks of the list in Google's order, as "title|status".
    QStringList orderOnGoogle() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
    std::shared_ptr<TaskRecord> m_task;
    std::shared_ptr<CalendarEventRecord> m_event;
};

bool tst_KeyboardOnlyScenario::startsUnconnected()
{
    return QByteArrayView(QTest::currentTestFunction()) == "firstStartByKeyboard";
}

void tst_KeyboardOnlyScenario::init()
{
    m_f =
        startsUnconnected() ? SignedInWindowFixture::firstStart() : SignedInWindowFixture::start();
    QVERIFY(m_f);
    FakeTaskStore &tasks = m_f->tasksOnGoogle();
    tasks.seedTask(listID, {{u"id"_s, u"task-1"_s},
                            {u"title"_s, u"買い物"_s},
                            {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    tasks.seedTask(listID, {{u"id"_s, u"task-2"_s},
                            {u"title"_s, u"報告書"_s},
                            {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    // Undated: it waits in the list, not in the calendar.
    tasks.seedTask(listID, {{u"id"_s, u"task-3"_s}, {u"title"_s, u"請求書"_s}});
    tasks.seedTask(listID, {{u"id"_s, u"task-4"_s}, {u"title"_s, u"見積書"_s}});
    if (startsUnconnected()) {
        // The first sync after connecting brings everything in.
        m_f->eventsOnGoogle().insertEvent(m_f->eventCalendarID,
                                          SignedInWindowFixture::meeting(eventStart));
        return;
    }
    m_event = m_f->addSyncedEvent(SignedInWindowFixture::meeting(eventStart));
    QVERIFY(m_event);
    QTRY_VERIFY(m_event->timeZonesSynced());
    m_task = m_f->context->fetchByKey<TaskRecord>(u"task-1"_s);
    QVERIFY(m_task);
    QTRY_VERIFY(m_task->organizationMetadataSynced());
    QTRY_VERIFY(m_f->context->fetchByKey<TaskRecord>(u"task-4"_s));
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
}

void tst_KeyboardOnlyScenario::cleanup()
{
    m_task.reset();
    m_event.reset();
    m_f.reset();
}

QStringList tst_KeyboardOnlyScenario::onGoogle() const
{
    return m_f->onGoogle(SignedInWindowFixture::TaskText::titleAndStatus);
}

// The window opens on the month; Tab reaches the switch on 月, and Left
// chooses the week.
void tst_KeyboardOnlyScenario::weekByKeyboard()
{
    auto *month = m_f->view->findChild<QWidget *>(u"displayModeMonth"_s);
    QVERIFY(month);
    QVERIFY(tabUntil([month] { return QApplication::focusWidget() == month; }));
    press(Qt::Key_Left);
    QTRY_COMPARE(screen().navigation().displayMode, CalendarDisplayMode::week);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"displayModeWeek"_s);
}

// Tab to the hour grid, arrows to the event, Enter opens it, Tab reaches
// 編集 and Space presses it; in the editor the title is replaced and
// Return saves.
void tst_KeyboardOnlyScenario::renameEventByKeyboard()
{
    WeekTimeGridCanvas &canvas = *screen().weekTimeGrid()->canvas();
    QVERIFY(tabUntil([&canvas] { return QApplication::focusWidget() == &canvas; }));
    for (int step = 0; step < 7 && focusedGridItem(canvas) != meeting; ++step)
        press(Qt::Key_Right);
    QCOMPARE(focusedGridItem(canvas), meeting);

    press(Qt::Key_Return);
    EventDetailPopover *popover = canvas.popovers().eventPopover();
    QVERIFY(popover && popover->isVisible());
    QCOMPARE(popover->shownEvent()->remoteID(), eventID);
    // The popover takes back the focus its window system gave, one turn late.
    finishDeferredFocus();
    QVERIFY(tabUntil([] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == u"editButton";
    }));
    press(Qt::Key_Space);

    QLineEdit *title = nullptr;
    QTRY_VERIFY((title = qobject_cast<QLineEdit *>(QApplication::focusWidget())) &&
                title->text() == u"定例会議");
    // The editor puts the cursor at the title's start one turn after opening.
    finishDeferredFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(keyTarget(), newTitle);
    QCOMPARE(title->text(), newTitle);
    press(Qt::Key_Return);
    QTRY_COMPARE(m_event->title(), newTitle);
    // The offscreen platform has no window manager to give the main window
    // back its activation when the editor closes; do what one would.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (!QApplication::activeWindow())
        m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
}

// Tab to the day panel, Down to the task's completion mark, Space.
void tst_KeyboardOnlyScenario::completeDayPanelTaskByKeyboard()
{
    auto *list = m_f->view->findChild<PaintedItemList *>(u"dayPanelList"_s);
    QVERIFY(list && list->isVisible());
    QVERIFY(tabUntil([list] { return QApplication::focusWidget() == list; }));
    for (int step = 0; step < 8 && (!focusedRow(*list) ||
                                    focusedRow(*list)->text(QAccessible::Name) != u"買い物");
         ++step)
        press(Qt::Key_Down);
    QVERIFY(focusedRow(*list));
    QCOMPARE(focusedRow(*list)->text(QAccessible::Name), u"買い物"_s);
    QCOMPARE(focusedRow(*list)->focusChild()->text(QAccessible::Name), u"買い物を完了にする"_s);
    press(Qt::Key_Space);
    QTRY_COMPARE(m_task->status(), TaskRecord::statusCompleted);
}

void tst_KeyboardOnlyScenario::editCompleteUndoRedoByKeyboard()
{
    const QStringList before = onGoogle();
    QCOMPARE(before,
             sorted({u"報告書|needsAction"_s, u"買い物|needsAction"_s, u"請求書|needsAction"_s,
                     u"見積書|needsAction"_s, u"定例会議@2025-03-01T11:00:00Z"_s}));
    const int inserts =
        m_f->requests(u"calendar.events.insert"_s) + m_f->requests(u"tasks.tasks.insert"_s);
    const int patches = m_f->requests(u"calendar.events.patch"_s);

    weekByKeyboard();
    if (QTest::currentTestFailed())
        return;
    renameEventByKeyboard();
    if (QTest::currentTestFailed())
        return;
    completeDayPanelTaskByKeyboard();
    if (QTest::currentTestFailed())
        return;

    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_task->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(m_event->title(), newTitle);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_task->status(), TaskRecord::statusCompleted);
    m_f->drainQueues();

    QCOMPARE(onGoogle(),
             sorted({u"Weekly sync@2025-03-01T11:00:00Z"_s, u"報告書|needsAction"_s,
                     u"買い物|completed"_s, u"請求書|needsAction"_s, u"見積書|needsAction"_s}));
    QCOMPARE(m_f->requests(u"calendar.events.insert"_s) + m_f->requests(u"tasks.tasks.insert"_s),
             inserts);
    QCOMPARE(m_f->requests(u"calendar.events.patch"_s), patches + 1);
}

// The side bar's section icons are the only way between the calendar and the
// task screen, so Tab reaches them and Space switches.
void tst_KeyboardOnlyScenario::sectionsByKeyboard()
{
    const auto focusOn = [](const QString &name) {
        return [name] {
            return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name;
        };
    };
    QVERIFY(tabUntil(focusOn(u"sidebarTasks"_s)));
    press(Qt::Key_Space);
    QCOMPARE(m_f->view->selectedSection(), AppSection::tasks);
    QVERIFY(tabUntil(focusOn(u"taskSearchField"_s)));

    QVERIFY(tabUntil(focusOn(u"sidebarCalendar"_s)));
    press(Qt::Key_Space);
    QCOMPARE(m_f->view->selectedSection(), AppSection::calendar);
}

QStringList tst_KeyboardOnlyScenario::orderOnGoogle() const
{
    QList<FakeTask> live;
    for (const FakeTask &task : m_f->tasksOnGoogle().tasks(listID)) {
        if (!task.deleted)
            live.append(task);
    }
    std::sort(live.begin(), live.end(),
              [](const FakeTask &a, const FakeTask &b) { return a.position < b.position; });
    QStringList order;
    for (const FakeTask &task : live)
        order.append(task.title.value_or(QString()) + u'|' + task.status);
    return order;
}

// The task screen's list 個人 in manual order, reached by keyboard: the
// section icon, the list mode, the list in the side bar, 手動順 in the sort picker, then
// the rows, whose first row's completion mark has the keys.
void tst_KeyboardOnlyScenario::manualOrderByKeyboard()
{
    QVERIFY(tabUntil([] { return focusIsOn(u"sidebarTasks"_s); }));
    press(Qt::Key_Space);
    QCOMPARE(m_f->view->selectedSection(), AppSection::tasks);
    QVERIFY(tabUntil([] { return focusIsOn(u"viewModeList"_s); }));
    press(Qt::Key_Space);
    const QString listRow = u"taskListRow:"_s + listID;
    QVERIFY(tabUntil([&listRow] { return focusIsOn(listRow); }));
    press(Qt::Key_Space);
    QVERIFY(tabUntil([] { return focusIsOn(u"taskListSort"_s); }));
    press(Qt::Key_Down);
    auto *sort = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(sort);
    QCOMPARE(sort->currentText(), u"手動順"_s);
    auto *rows = m_f->view->findChild<PaintedItemList *>(u"taskRows"_s);
    QVERIFY(rows);
    QVERIFY(tabUntil([rows] { return QApplication::focusWidget() == rows; }));
    press(Qt::Key_Home);
    QVERIFY(focusedRow(*rows));
    QCOMPARE(focusedRow(*rows)->text(QAccessible::Name), u"買い物"_s);
}

// ∨ pressed twice moves the task down twice: the keys stay on the button
// pressed, on the moved row, also while the move waits for Google.
void tst_KeyboardOnlyScenario::moveTwiceInManualOrderByKeyboard()
{
    QCOMPARE(orderOnGoogle(), (QStringList{u"買い物|needsAction"_s, u"報告書|needsAction"_s,
                                           u"請求書|needsAction"_s, u"見積書|needsAction"_s}));
    manualOrderByKeyboard();
    if (QTest::currentTestFailed())
        return;
    auto *rows = m_f->view->findChild<PaintedItemList *>(u"taskRows"_s);
    const auto focusedButton = [rows] { return ::focusedButton(*rows); };
    // The first task cannot go up: Right skips ∧.
    press(Qt::Key_Right);
    QCOMPARE(focusedButton(), u"買い物/買い物を下へ"_s);
    press(Qt::Key_Space);
    QCOMPARE(focusedButton(), u"買い物/買い物を下へ"_s);
    // At once again, while Google has not had the first move.
    press(Qt::Key_Space);
    QCOMPARE(m_task->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(focusedButton(), u"買い物/買い物を下へ"_s);
    m_f->drainQueues();
    QTRY_VERIFY(!focusedRow(*rows)->focusChild()->state().disabled);
    press(Qt::Key_Space);
    QCOMPARE(focusedButton(), u"買い物/買い物を下へ"_s);
    m_f->drainQueues();

    QCOMPARE(m_task->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(orderOnGoogle(), (QStringList{u"報告書|needsAction"_s, u"請求書|needsAction"_s,
                                           u"買い物|needsAction"_s, u"見積書|needsAction"_s}));
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 2);
}

// The keys stood on a row of another list, which the list chosen next does
// not hold: they act on the row they ring there, and ∨ keeps them on it.
void tst_KeyboardOnlyScenario::moveAfterAnotherListByKeyboard()
{
    m_f->tasksOnGoogle().insertList(u"仕事"_s, u"list-2"_s);
    m_f->tasksOnGoogle().seedTask(u"list-2"_s, {{u"id"_s, u"task-9"_s},
                                                {u"title"_s, u"締め切り"_s},
                                                {u"due"_s, u"2025-02-27T00:00:00.000Z"_s}});
    m_f->syncNow();
    QTRY_VERIFY(m_f->context->fetchByKey<TaskRecord>(u"task-9"_s));
    QVERIFY(tabUntil([] { return focusIsOn(u"sidebarTasks"_s); }));
    press(Qt::Key_Space);
    QVERIFY(tabUntil([] { return focusIsOn(u"viewModeList"_s); }));
    press(Qt::Key_Space);
    auto *rows = m_f->view->findChild<PaintedItemList *>(u"taskRows"_s);
    QVERIFY(rows);
    QVERIFY(tabUntil([rows] { return QApplication::focusWidget() == rows; }));
    press(Qt::Key_Home);
    QVERIFY(focusedRow(*rows));
    QCOMPARE(focusedRow(*rows)->text(QAccessible::Name), u"締め切り"_s);

    manualOrderByKeyboard();
    if (QTest::currentTestFailed())
        return;
    press(Qt::Key_Right);
    QCOMPARE(focusedButton(*rows), u"買い物/買い物を下へ"_s);
    press(Qt::Key_Space);
    QCOMPARE(focusedButton(*rows), u"買い物/買い物を下へ"_s);
    m_f->drainQueues();
    QCOMPARE(orderOnGoogle(), (QStringList{u"報告書|needsAction"_s, u"買い物|needsAction"_s,
                                           u"請求書|needsAction"_s, u"見積書|needsAction"_s}));
    QCOMPARE(m_f->tasksOnGoogle().tasks(u"list-2"_s).constFirst().status, u"needsAction"_s);
}

void tst_KeyboardOnlyScenario::openInMonthGrid(const QString &name)
{
    QWidget *grid = screen().monthGrid();
    QVERIFY(tabUntil([grid] { return QApplication::focusWidget() == grid; }));
    // The keys start on the first item a reader heard, which depends on
    // whether the tasks or the events came first: back to the grid's first
    // item (Left steps onto a task's mark before the day before), then Down
    // through a day and Right to the next day.
    const auto &items = dynamic_cast<const AccessibleGridItems &>(*grid);
    const auto place = [&items] {
        return std::pair(items.accessibleFocusedItem(), items.accessibleFocusIsOnMark());
    };
    for (int turn = 0; turn < 200; ++turn) {
        const auto before = place();
        press(Qt::Key_Up);
        if (place() != before)
            continue;
        press(Qt::Key_Left);
        if (place() == before)
            break;
    }
    if (items.accessibleFocusIsOnMark())
        press(Qt::Key_Right);
    for (int step = 0; step < 60 && focusedGridItem(*grid) != name; ++step) {
        const QString before = focusedGridItem(*grid);
        press(Qt::Key_Down);
        if (focusedGridItem(*grid) == before)
            press(Qt::Key_Right);
    }
    QCOMPARE(focusedGridItem(*grid), name);
    press(Qt::Key_Return);
    QVERIFY(QApplication::activePopupWidget());
    finishDeferredFocus();
}

void tst_KeyboardOnlyScenario::workdayByKeyboard()
{
    workday();
}

// The keys start on the invitation's one button, Space connects, and once
// the first sync has filled the month they are on the calendar.
void tst_KeyboardOnlyScenario::connectByKeyboard()
{
    ContentView &window = *m_f->view;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    finishDeferredFocus();
    auto *button = m_f->find<QPushButton>(u"connectButton"_s);
    QVERIFY(button && button->isVisible());
    QCOMPARE(QApplication::focusWidget(), button);
    QVERIFY(m_f->fake->requests().isEmpty());

    m_f->client->next = m_f->user(SignedInWindowFixture::accountA);
    press(Qt::Key_Space);
    QVERIFY(m_f->waitForState(GoogleSignInService::State::Case::signedIn));
    QTRY_VERIFY(window.syncScheduler().taskSync().lastSyncedAt() &&
                window.syncScheduler().calendarSync().lastSyncedAt());
    QTRY_VERIFY((m_event = m_f->context->fetchByKey<CalendarEventRecord>(
                     CalendarEventRecord::remoteKeyFor(m_f->eventCalendarID, eventID))) &&
                m_event->timeZonesSynced());
    QTRY_VERIFY((m_task = m_f->context->fetchByKey<TaskRecord>(u"task-1"_s)) &&
                m_task->organizationMetadataSynced());
    QTRY_VERIFY(m_f->context->fetchByKey<TaskRecord>(u"task-4"_s));
    QCOMPARE(QApplication::focusWidget(), screen().monthGrid());
}

// A first start by keyboard alone: connect, then the same working session.
void tst_KeyboardOnlyScenario::firstStartByKeyboard()
{
    connectByKeyboard();
    if (QTest::currentTestFailed())
        return;
    workday();
}

// A working session from the signed-in window with the keyboard alone:
// complete a task from its popover in the month grid, read an event's times
// from its popover through the accessible tree, move a task down twice in
// manual order, find another by search, open it, and keep its stopped
// change when the editor asks. Google ends with the completion and the two
// moves, and nothing else.
void tst_KeyboardOnlyScenario::workday()
{
    const QStringList before = onGoogle();
    const int patches = m_f->requests(u"tasks.tasks.patch"_s);

    // The month grid: 報告書's popover starts on its mark; Space completes.
    QCOMPARE(screen().navigation().displayMode, CalendarDisplayMode::month);
    openInMonthGrid(u"報告書、3月1日 土曜日、未完了"_s);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QApplication::focusWidget()->objectName(), u"taskCompletionMark"_s);
    press(Qt::Key_Space);
    const auto report = m_f->context->fetchByKey<TaskRecord>(u"task-2"_s);
    QTRY_COMPARE(report->status(), TaskRecord::statusCompleted);
    // Manual moves wait for the list's queued changes to reach Google.
    m_f->drainQueues();
    press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), screen().monthGrid());

    // The event's popover is a dialog of the application that reads its times.
    openInMonthGrid(meeting);
    if (QTest::currentTestFailed())
        return;
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *dialog = application->child(application->childCount() - 1);
    QVERIFY(dialog);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), u"定例会議"_s);
    QStringList texts;
    const std::function<void(QAccessibleInterface *)> read = [&](QAccessibleInterface *node) {
        for (int index = 0; index < node->childCount(); ++index) {
            texts.append(node->child(index)->text(QAccessible::Name));
            read(node->child(index));
        }
    };
    read(dialog);
    QVERIFY2(texts.contains(u"20:00"_s) && texts.contains(u"21:00"_s),
             qPrintable(texts.join(u'|')));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // 買い物 down twice, waiting for Google between the moves.
    manualOrderByKeyboard();
    if (QTest::currentTestFailed())
        return;
    auto *rows = m_f->view->findChild<PaintedItemList *>(u"taskRows"_s);
    press(Qt::Key_Right);
    QCOMPARE(focusedRow(*rows)->focusChild()->text(QAccessible::Name), u"買い物を下へ"_s);
    press(Qt::Key_Space);
    m_f->drainQueues();
    QTRY_VERIFY(!focusedRow(*rows)->focusChild()->state().disabled);
    press(Qt::Key_Space);
    m_f->drainQueues();

    // Meanwhile Google refused an edit of 見積書 for good; it waits for the user.
    auto refused = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, u"task-4"_s, listID, u"見積書（改）"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt);
    refused->setStopReason(PendingTaskStop::refused);
    m_f->context->insert(refused);
    m_f->context->save();

    // Ctrl+F, the name pasted, Down into the results, Return opens the
    // undated task in its editor.
    QVERIFY(tabUntil([] { return focusIsOn(u"sidebarCalendar"_s); }));
    press(Qt::Key_Space);
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(tabUntil([] { return focusIsOn(u"searchQueryField"_s); }));
    QGuiApplication::clipboard()->setText(u"見積"_s);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Down);
    QVERIFY(focusIsOn(u"searchResultList"_s));
    press(Qt::Key_Return);
    TaskEditorSheet *editor = nullptr;
    QTRY_VERIFY((editor = m_f->view->taskEditor().sheet()) && editor->isVisible());
    finishDeferredFocus();

    // The editor offers to drop the refused change; Return keeps it.
    QVERIFY(tabUntil([] { return focusIsOn(u"taskEditorDiscardStopped"_s); }));
    press(Qt::Key_Space);
    QMessageBox *question = editor->discardQuestion();
    QVERIFY(question);
    QTRY_VERIFY(QApplication::activeModalWidget() == question);
    press(Qt::Key_Return);
    QTRY_VERIFY(!editor->discardQuestion());
    QVERIFY(editor->isVisible());
    // No window manager gives the editor back its activation here.
    if (!QApplication::activeWindow())
        editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!m_f->view->taskEditor().sheet());

    QStringList expected = before;
    expected.replace(expected.indexOf(u"報告書|needsAction"_s), u"報告書|completed"_s);
    QCOMPARE(onGoogle(), expected);
    QCOMPARE(orderOnGoogle(), (QStringList{u"報告書|completed"_s, u"請求書|needsAction"_s,
                                           u"見積書|needsAction"_s, u"買い物|needsAction"_s}));
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), patches + 1);
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 2);
    QCOMPARE(m_f->requests(u"tasks.tasks.insert"_s), 0);
    QCOMPARE(m_f->requests(u"calendar.events.patch"_s), 0);
    QVERIFY(refused->requiresAttention());
    QCOMPARE(m_f->taskRowCount(), 1);
}

QTEST_MAIN(tst_KeyboardOnlyScenario)
#include "tst_KeyboardOnlyScenario.moc"
