// Redo of the window's undo steps: Ctrl+Shift+Z makes again, through the
// same queues, exactly what Ctrl+Z took back, so that Google ends with one
// copy of the change; and the "編集" menu names the steps it would run.

#include "HeardEvents.h"
#include "SignedInWindowFixture.h"

#include "ui/tasks/TaskBoardView.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSave.h"
#include "ui/window/EditMenu.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorActions.h"
#include "ui/window/UndoHistory.h"

#include <QLineEdit>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// Shared by the seeding in init() and the editor values in change(), so the edited task and the
// created one belong to the same list.
const QString &listID = SignedInWindowFixture::listID;
// Monday 9 March 2026, 09:00 UTC. The times change() gives to events are offsets from this one, so
// moving it shifts them all together.
const QDateTime eventStart(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);

} // namespace

// Each test starts from a fresh signed-in window holding one task and one event, both synced.
// change() makes a single named step through the window's own actions, and the keys or menu then
// undo and redo it. The outcome is read as two sorted lists of text, inCache() for the store and
// onGoogle() for the server, which share one format so that they can be compared directly.
class tst_WindowRedo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void redoMakesTheChangeAgainOnce_data();
    void redoMakesTheChangeAgainOnce();
    void redoUnderAnotherAccountDoesNothing();
    void stepTheStoreRefusesStaysOffered_data();
    void stepTheStoreRefusesStaysOffered();
    void menuItemsNameTheSteps();
    void keysWithNoStepSaySo_data();
    void keysWithNoStepSaySo();
    void keysSayTheStepTheyRan_data();
    void keysSayTheStepTheyRan();
    void ctrlFFocusesTheTaskSearch();

private:
    void change(const QString &what);
    void pressRedo()
    {
        QTest::keyClick(m_f->view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // The live tasks and events, as "title|due|status" and "title@start";
    // a copy too many shows as a second entry.
    QStringList onGoogle() const;
    QStringList inCache() const;

    // Declared before the records so that it is destroyed after them, as members go in reverse
    // order; cleanup() keeps the same order by hand.
    std::unique_ptr<SignedInWindowFixture> m_f;
    std::shared_ptr<TaskRecord> m_task;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_WindowRedo::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->tasksOnGoogle().seedTask(listID, {{u"id"_s, u"task-1"_s}, {u"title"_s, u"買い物"_s}});
    m_event = m_f->addSyncedEvent(SignedInWindowFixture::meeting(eventStart));
    QVERIFY(m_event);
    QTRY_VERIFY(m_event->timeZonesSynced());
    // Fetched once, with no retry, unlike the flags around it: the task is seeded before
    // addSyncedEvent() so that it is already in the store here. A failed check in init() makes Qt
    // Test skip the test function, so tests can use m_task and m_event without checking them.
    m_task = m_f->context->fetchByKey<TaskRecord>(u"task-1"_s);
    QVERIFY(m_task);
    QTRY_VERIFY(m_task->organizationMetadataSynced());
}

void tst_WindowRedo::cleanup()
{
    m_task.reset();
    m_event.reset();
    m_f.reset();
}

// Makes one step, chosen by the name used in the data rows. A failed QCOMPARE in here returns from
// this helper alone and the calling test runs on, so callers compare the lists afterwards.
void tst_WindowRedo::change(const QString &what)
{
    ContentView &view = *m_f->view;
    TaskEditorSave taskValues;
    taskValues.opening = {m_task->title(), listID,       std::nullopt,
                          QString(),       std::nullopt, std::nullopt};
    // The edited values start as a copy of the opening ones, so each case below sets just the
    // fields it means to change.
    taskValues.edited = taskValues.opening;
    EventEditorSaveValues eventValues;
    // Built before the case is chosen, so the event needs both a start and an end even when a task
    // is to be changed.
    eventValues.opening = {m_event->title(),    QString(),        QString(), false,
                           *m_event->startAt(), *m_event->endAt()};
    eventValues.edited = eventValues.opening;
    eventValues.calendarID = CalendarEditFixture::calendarID;
    if (what == u"task created") {
        taskValues.edited.title = u"牛乳"_s;
        view.taskEditorActions().createTask(taskValues);
    } else if (what == u"task edited") {
        taskValues.edited.title = u"買い物メモ"_s;
        // Two fields change in one step, so a single undo has to take both back: the entry goes
        // from "買い物|" to "買い物メモ|2026-03-12" and back, with the status after it.
        taskValues.edited.dueDateKey = u"2026-03-12"_s;
        TaskEditorDraft draft;
        draft.task = m_task;
        view.taskEditorActions().saveTaskEditor(draft, taskValues);
    } else if (what == u"task deleted") {
        view.taskActions().deleteTask(m_task);
    } else if (what == u"task due moved") {
        view.taskActions().moveTaskDue(m_task, u"2026-03-11"_s);
    } else if (what == u"task completed") {
        view.taskActions().toggleTaskCompletion(m_task);
    } else if (what == u"event created") {
        eventValues.edited.title = u"打ち合わせ"_s;
        // From 10 March 09:00 to 09:30 UTC, so the new entry reads "打ち合わせ@2026-03-10T09:00:00Z".
        eventValues.edited.start = eventStart.addDays(1);
        eventValues.edited.end = eventStart.addDays(1).addSecs(1800);
        eventValues.timeZoneID = u"Asia/Tokyo"_s;
        QCOMPARE(view.eventEditorActions().createEvent(eventValues), std::nullopt);
    } else if (what == u"event edited") {
        eventValues.edited.title = u"週次定例"_s;
        QCOMPARE(view.eventEditorActions().saveEventEditor(m_event, eventValues), std::nullopt);
    } else if (what == u"event moved") {
        // Two hours later: the entry's time goes from 09:00 to 11:00 UTC, and its title stays.
        view.eventActions().moveEvent(m_event, eventStart.addSecs(2 * 3600));
    } else {
        // A misspelt name in a data row fails here and returns, rather than deleting the event.
        QCOMPARE(what, u"event deleted"_s);
        view.eventActions().deleteEvent(m_event);
    }
}

QStringList tst_WindowRedo::onGoogle() const
{
    return m_f->onGoogle(SignedInWindowFixture::TaskText::titleDueAndStatus);
}

QStringList tst_WindowRedo::inCache() const
{
    QStringList live;
    for (const auto &task : m_f->context->fetch<TaskRecord>()) {
        // Either mark leaves a task out, so one deleted here counts as gone before the queues have
        // told Google.
        if (!task->isDeleted() && !task->localDeletedAt())
            live.append(task->title() + u'|' + task->dueDateKey().value_or(QString()) + u'|' +
                        task->status());
    }
    for (const auto &event : m_f->context->fetch<CalendarEventRecord>()) {
        // Times are put in UTC before they become text, so one instant gives one string whatever
        // zone the record holds it in.
        if (!event->isDeleted() && !event->localDeletedAt())
            live.append(event->title() + u'@' + event->startAt()->toUTC().toString(Qt::ISODate));
    }
    // Sorted so that the order of the fetch does not matter. Tasks and events are mixed in one
    // list, and the result must have the same order as onGoogle().
    live.sort();
    return live;
}

void tst_WindowRedo::redoMakesTheChangeAgainOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sentBetween"); // whether the queues send between the steps
    for (const QString &what : {u"task created"_s, u"task edited"_s, u"task deleted"_s,
                                u"task due moved"_s, u"task completed"_s, u"event created"_s,
                                u"event edited"_s, u"event moved"_s, u"event deleted"_s}) {
        // Nine changes, each unsent and sent, give eighteen rows.
        QTest::addRow("%s, unsent", qPrintable(what)) << what << false;
        QTest::addRow("%s, sent", qPrintable(what)) << what << true;
    }
}

// Whether the change had reached Google or not when it was undone and
// redone, Google ends with the change made once, and nothing else.
void tst_WindowRedo::redoMakesTheChangeAgainOnce()
{
    QFETCH(QString, change);
    QFETCH(bool, sentBetween);
    const QStringList before = onGoogle();
    // Store and server must agree at the start, since the lists taken from one are later compared
    // with the other.
    QCOMPARE(inCache(), before);
    // The fetched string hides the method of the same name, hence the explicit this.
    this->change(change);
    const QStringList changed = inCache();
    // Guards against a change that did nothing: before and changed would then be equal, and the
    // comparisons below could not tell undo from redo.
    QVERIFY(changed != before);
    if (sentBetween) {
        m_f->drainQueues();
        QCOMPARE(onGoogle(), changed);
    }

    m_f->pressUndo();
    QCOMPARE(inCache(), before);
    if (sentBetween) {
        m_f->drainQueues();
        QCOMPARE(onGoogle(), before);
    }
    QVERIFY(m_f->view->undoHistory().stack().canRedo());

    pressRedo();
    // Checked before the queues run, as redo has to show in the store at once; Google is compared
    // after they have drained.
    QCOMPARE(inCache(), changed);
    m_f->drainQueues();

    QCOMPARE(onGoogle(), changed);
    QVERIFY(m_f->view->undoHistory().stack().canUndo());
    QVERIFY(!m_f->view->undoHistory().stack().canRedo());
}

void tst_WindowRedo::stepTheStoreRefusesStaysOffered_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("redo"); // whether the redo is refused, else the undo
    for (const QString &what : {u"task created"_s, u"task edited"_s, u"task deleted"_s,
                                u"task due moved"_s, u"task completed"_s, u"event created"_s,
                                u"event edited"_s, u"event moved"_s, u"event deleted"_s}) {
        QTest::addRow("undo of %s", qPrintable(what)) << what << false;
        QTest::addRow("redo of %s", qPrintable(what)) << what << true;
    }
}

// On a full disk the store takes nothing: the change stands as it was, and
// the menu offers the same step again, not the one before it, so that it
// can still be run once the disk has room.
void tst_WindowRedo::stepTheStoreRefusesStaysOffered()
{
    QFETCH(QString, change);
    QFETCH(bool, redo);
    QUndoStack &stack = m_f->view->undoHistory().stack();
    const QStringList before = inCache();
    this->change(change);
    const QStringList changed = inCache();
    // One text serves both kinds of row: it belongs to the command, so the stack gives it as
    // undoText() now and as redoText() once the step is undone.
    const QString step = stack.undoText();
    QVERIFY(!step.isEmpty());
    // This undo has to succeed, so it comes before the store is made to fail.
    if (redo)
        m_f->pressUndo();
    const QStringList standing = redo ? before : changed;
    QCOMPARE(inCache(), standing);

    m_f->context->setSaveFailureForTesting(u"ディスクがいっぱいです"_s);
    redo ? pressRedo() : m_f->pressUndo();

    QCOMPARE(inCache(), standing);
    // Which of the three carries the message depends on the change, so one of them is enough.
    QVERIFY(m_f->taskMutations->errorMessage() || m_f->calendarMutations->errorMessage() ||
            m_f->view->calendarWriteError());
    QCOMPARE(redo ? stack.redoText() : stack.undoText(), step);
    // There is one step in the history, so its position is easy to tell: a refused redo must leave
    // nothing to undo, and a refused undo nothing to redo.
    QVERIFY(redo ? !stack.canUndo() : !stack.canRedo());

    m_f->context->setSaveFailureForTesting(std::nullopt);
    redo ? pressRedo() : m_f->pressUndo();
    QCOMPARE(inCache(), redo ? changed : before);
    m_f->drainQueues();
    // Also catches a refused attempt that left something in the queues, as Google would then
    // differ from the store.
    QCOMPARE(onGoogle(), inCache());
}

// A step undone under one account is not redone under another: the task
// is not that account's.
void tst_WindowRedo::redoUnderAnotherAccountDoesNothing()
{
    ContentView &view = *m_f->view;
    view.taskActions().moveTaskDue(m_task, u"2026-03-11"_s);
    m_f->pressUndo();
    m_f->drainQueues();
    // Counted after the queues have drained, so that requests from the move and its undo are not
    // taken for a redo's.
    const int patches = m_f->requests(u"tasks.tasks.patch"_s);
    m_f->switchToAccountB();
    // A check that fails inside the helper returns from the helper alone, so the test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;
    // The switch itself leaves the step in place; it is dropped when the redo is tried, as the
    // check after the trigger shows.
    QVERIFY(view.undoHistory().stack().canRedo());

    view.editMenu().redoAction()->trigger();

    QVERIFY(!view.undoHistory().stack().canRedo());
    QCOMPARE(m_f->taskRowCount(), 0);
    m_f->drainQueues();
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), patches);
}

void tst_WindowRedo::menuItemsNameTheSteps()
{
    EditMenu &menu = m_f->view->editMenu();
    QAction *undo = menu.undoAction();
    QAction *redo = menu.redoAction();
    // Reads both actions afresh at each call: undo's text and state, then redo's.
    const auto state = [&] {
        return QStringList{undo->text(), undo->isEnabled() ? u"on"_s : u"off"_s, redo->text(),
                           redo->isEnabled() ? u"on"_s : u"off"_s};
    };
    QCOMPARE(state(), (QStringList{u"取り消す"_s, u"off"_s, u"やり直す"_s, u"off"_s}));

    m_f->view->taskActions().moveTaskDue(m_task, u"2026-03-11"_s);
    m_f->view->taskActions().deleteTask(m_task);
    QCOMPARE(state(), (QStringList{u"タスクの削除を取り消す"_s, u"on"_s, u"やり直す"_s, u"off"_s}));

    m_f->pressUndo();
    // The deletion was the later step, so it is undone first and the move is next in line.
    QCOMPARE(state(), (QStringList{u"タスクの移動を取り消す"_s, u"on"_s,
                                   u"タスクの削除をやり直す"_s, u"on"_s}));
    undo->trigger();
    QCOMPARE(state(), (QStringList{u"取り消す"_s, u"off"_s, u"タスクの移動をやり直す"_s, u"on"_s}));
    QCOMPARE(m_task->dueDateKey(), std::nullopt);

    redo->trigger();
    QCOMPARE(m_task->dueDateKey(), std::optional(u"2026-03-11"_s));
    // A new step ends what could be redone.
    m_f->view->eventActions().moveEvent(m_event, eventStart.addSecs(3600));
    // Until this move the deletion was still waiting to be redone, since only the due date had
    // been. QUndoStack drops such steps when a new one is pushed.
    QCOMPARE(state(), (QStringList{u"予定の編集を取り消す"_s, u"on"_s, u"やり直す"_s, u"off"_s}));
}

void tst_WindowRedo::keysWithNoStepSaySo_data()
{
    QTest::addColumn<bool>("redo");
    QTest::addColumn<QString>("said");
    QTest::newRow("Ctrl+Z") << false << EditMenu::nothingToUndoText;
    QTest::newRow("Ctrl+Shift+Z") << true << EditMenu::nothingToRedoText;
}

// A change that registers no step (a task moved to another category) left
// Ctrl+Z silent: with nothing to run, the key says so, and only then.
void tst_WindowRedo::keysWithNoStepSaySo()
{
    QFETCH(bool, redo);
    QFETCH(QString, said);
    ContentView &view = *m_f->view;
    const Qt::KeyboardModifiers keys =
        redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    HeardEvents heard;
    QTest::keyClick(&view, Qt::Key_Z, keys);
    QList<HeardEvents::Event> told = heard.about(&view, QAccessible::ObjectShow);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, said);

    change(u"task created"_s);
    // The redo row needs a step that has been undone; the undo row can use the new task as it is.
    if (redo)
        view.editMenu().undoAction()->trigger();
    // Forgets the first key's message, which would otherwise fail the loop below.
    heard.clear();
    QTest::keyClick(&view, Qt::Key_Z, keys);
    // Other messages are allowed here, such as the name of the step that ran.
    for (const HeardEvents::Event &event : heard.about(&view, QAccessible::ObjectShow))
        QVERIFY(event.name != said);
}

void tst_WindowRedo::keysSayTheStepTheyRan_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("undone");
    QTest::addColumn<QString>("redone");
    QTest::newRow("task completed") << u"task completed"_s << u"タスクの完了状態を取り消しました"_s
                                    << u"タスクの完了状態をやり直しました"_s;
    // Moving an event is announced as an edit, the same wording its menu item uses.
    QTest::newRow("event moved") << u"event moved"_s << u"予定の編集を取り消しました"_s
                                 << u"予定の編集をやり直しました"_s;
}

// Ctrl+Z and Ctrl+Shift+Z say which step they ran, while the keys stay
// where they are: the undone change may be out of sight, or not the one the
// user meant (a category change makes no step, so Ctrl+Z after it took back
// the step before in silence).
void tst_WindowRedo::keysSayTheStepTheyRan()
{
    QFETCH(QString, what);
    QFETCH(QString, undone);
    QFETCH(QString, redone);
    ContentView &view = *m_f->view;
    change(what);
    const auto said = [&](HeardEvents &heard) {
        QStringList names;
        for (const HeardEvents::Event &event : heard.about(&view, QAccessible::ObjectShow))
            names.append(event.name);
        return names;
    };
    HeardEvents heard;
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // The whole list is compared, so a second message fails the test as surely as a wrong one.
    QCOMPARE(said(heard), QStringList{undone});
    heard.clear();
    pressRedo();
    QCOMPARE(said(heard), QStringList{redone});
}

void tst_WindowRedo::ctrlFFocusesTheTaskSearch()
{
    ContentView &view = *m_f->view;
    view.setSelectedSection(AppSection::tasks);
    QTRY_VERIFY(view.taskBoard() && view.taskBoard()->isVisible());
    auto *search = view.taskBoard()->findChild<QLineEdit *>(u"taskSearchField"_s);
    QVERIFY(search);
    search->setFocus();
    QTest::keyClicks(search, u"milk"_s);
    // Focus is taken away first, so that only the shortcut can bring it back.
    view.setFocus();
    QVERIFY(!search->hasFocus());

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);

    QTRY_VERIFY(search->hasFocus());
    // The old text comes back selected, so typing replaces it.
    QCOMPARE(search->selectedText(), u"milk"_s);
    // The key must stay within the tasks section: the calendar is either not there or not showing.
    QVERIFY(!view.weekCalendarView() || !view.weekCalendarView()->isVisible());
}

QTEST_MAIN(tst_WindowRedo)
#include "tst_WindowRedo.moc"
