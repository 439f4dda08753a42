// The actions the main window hands the calendar screen: moving events and
// task due days, completing tasks, undoing them with Ctrl+Z, retrying and a
// manual sync, on a real store with FakeGoogle on loopback.

#include "CalendarEditFixture.h"

#include "model/CalendarRecurrenceError.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "ui/window/EditMenu.h"
#include "ui/window/EventActions.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"
#include "ui/window/UndoHistory.h"

#include <QAction>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

namespace {

QDateTime local(int year, int month, int day, int hour, int minute)
{
    return CalendarEditFixture::local(year, month, day, hour, minute);
}

} // namespace

// Each test builds a signed-in window, calls one of its actions directly, then compares the
// record, the queued rows, the undo stack and the calendar revision with what they were before.
// QtTest runs init() and cleanup() around each data row, so no store, queue or undo step carries
// over from one row to the next.
class tst_CalendarWindowActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eventMoveReachesTheQueueOnce_data();
    void eventMoveReachesTheQueueOnce();
    void allDayMoveKeepsItsDays_data();
    void allDayMoveKeepsItsDays();
    void eventMoveToItsOwnStartChangesNothing();
    void refusedEventMove_data();
    void refusedEventMove();
    void taskDueMove();
    void taskDueMoveToItsOwnDayChangesNothing();
    void completionToggleAndUndo();
    void undoStepsGuardTheirRecord_data();
    void undoStepsGuardTheirRecord();
    void manualSyncDoublePressRunsOneSyncOfEachKind();

private:
    ContentView &signedInWindow() { return m_f->signedInWindow(); }

    // Owns the window, the store and the fake server of the current row. References taken from it,
    // such as the ContentView, must not outlive cleanup().
    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_CalendarWindowActions::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_CalendarWindowActions::init()
{
    // Set again for each row, because a New York row leaves its own zone behind for the whole
    // process. It comes before the fixture so that nothing is built under the old zone.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
}

void tst_CalendarWindowActions::cleanup()
{
    // QtTest calls this after a failed check too, so the next row starts without the old window.
    m_f.reset();
}

void tst_CalendarWindowActions::eventMoveReachesTheQueueOnce_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("start");

    // Monday 09:00 to 10:30, dropped on Wednesday 14:15.
    QTest::newRow("Tokyo") << "Asia/Tokyo"_ba << local(2026, 3, 9, 9, 0);
    // From Friday, in standard time, to Wednesday, after the clocks went
    // forward on Sunday 8 March.
    QTest::newRow("New York across the DST weekend")
        << "America/New_York"_ba << local(2026, 3, 6, 9, 0);
}

void tst_CalendarWindowActions::eventMoveReachesTheQueueOnce()
{
    QFETCH(QByteArray, zone);
    // Replaces the zone from init() before the window and the event exist, so both live in the
    // row's zone from the start.
    CalendarEditFixture::useTimeZone(zone);
    QFETCH(QDateTime, start);
    ContentView &view = signedInWindow();
    m_f->addCalendar();
    const QDateTime end = start.addSecs(90 * 60);
    const auto event = m_f->addEvent(start, end);
    // Read after the event is added, so that later differences come from the move and its undo
    // alone.
    const int revision = view.state().calendarDataRevision();
    // A leftover notice from an earlier action. The move must clear it, which the check for no
    // notice below proves.
    view.undoHistory().setNotice(u"タスクを削除しました"_s);

    // In New York this is 18:15 UTC, on daylight time, while the event began at 14:00 UTC, on
    // standard time. Adding the wall-clock difference of 5 days 5:15 as plain seconds would land
    // on 15:15 instead of 14:15.
    const QDateTime newStart = local(2026, 3, 11, 14, 15);
    view.eventActions().moveEvent(event, newStart);

    const auto rows = m_f->calendarRows(PendingCalendarKind::update);
    QCOMPARE(rows.size(), 1);
    // The total is one as well, so no row of another kind was queued beside the update.
    QCOMPARE(m_f->calendarRowCount(), 1);
    QCOMPARE(rows.first()->start(), newStart);
    QCOMPARE(rows.first()->start().toLocalTime().time(), QTime(14, 15));
    // The length is kept in elapsed time: 90 minutes from 14:15 puts the end at 15:45.
    QCOMPARE(rows.first()->start().secsTo(rows.first()->end()), 90 * 60);
    QCOMPARE(event->startAt(), newStart);
    QCOMPARE(view.undoHistory().stack().count(), 1);
    QCOMPARE(view.undoHistory().stack().undoText(), EventActions::editActionName);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    // The move itself leaves the revision alone. The undo further down raises it by exactly one.
    QCOMPARE(view.state().calendarDataRevision(), revision);
    QVERIFY(!view.calendarWriteError());

    m_f->pressUndo();

    QCOMPARE(event->startAt(), start);
    QCOMPARE(event->endAt(), end);
    // The undo must bring back the whole event, so a field the move never touched is checked too.
    QCOMPARE(event->notes(), u"議題"_s);
    QVERIFY(!view.undoHistory().stack().canUndo());
    QVERIFY(view.undoHistory().stack().canRedo());
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
}

void tst_CalendarWindowActions::allDayMoveKeepsItsDays_data()
{
    QTest::addColumn<int>("days");

    QTest::newRow("one day") << 1;
    QTest::newRow("three days") << 3;
}

void tst_CalendarWindowActions::allDayMoveKeepsItsDays()
{
    QFETCH(int, days);
    signedInWindow();
    m_f->addCalendar();
    const auto event = m_f->addAllDayEvent(QDate(2026, 3, 9), days);

    // An all-day event is moved to local midnight of the target day, not to a time within it.
    m_f->view->eventActions().moveEvent(event, local(2026, 3, 20, 0, 0));

    const auto rows = m_f->calendarRows(PendingCalendarKind::update);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->start(), local(2026, 3, 20, 0, 0));
    // The end is the midnight after the last day: three days from 20 March end at 00:00 on 23
    // March, one day at 00:00 on 21 March.
    QCOMPARE(rows.first()->end(), local(2026, 3, 20 + days, 0, 0));
    QVERIFY(rows.first()->isAllDay());
}

void tst_CalendarWindowActions::eventMoveToItsOwnStartChangesNothing()
{
    ContentView &view = signedInWindow();
    m_f->addCalendar();
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = m_f->addEvent(start, start.addSecs(3600));

    view.eventActions().moveEvent(event, start);

    // A drop on the same start is neither a change nor a refusal: no row, no undo step and no
    // alert.
    QCOMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(view.undoHistory().stack().count(), 0);
    QVERIFY(!view.calendarWriteError());
}

void tst_CalendarWindowActions::refusedEventMove_data()
{
    // The fixture supplies the rows, with the columns "situation" and "alert" that the test
    // fetches.
    CalendarEditFixture::addRefusedMoveRows();
}

void tst_CalendarWindowActions::refusedEventMove()
{
    QFETCH(QString, situation);
    QFETCH(QString, alert);
    ContentView &view = signedInWindow();
    // The "reader" situation gets its role here. The others begin on an owner's calendar and are
    // shaped by makeUnmovable().
    m_f->addCalendar(situation == u"reader" ? u"reader"_s : u"owner"_s);
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = m_f->addEvent(start, start.addSecs(3600));
    m_f->makeUnmovable(situation, event);
    // Counted after makeUnmovable(), so any row that the preparation queues belongs to the
    // baseline and not to the move.
    const int rowsBefore = m_f->calendarRowCount();

    view.eventActions().moveEvent(event, local(2026, 3, 11, 14, 15));

    QCOMPARE(view.calendarWriteError(), std::optional(alert));
    QCOMPARE(m_f->calendarRowCount(), rowsBefore);
    QVERIFY(m_f->calendarRows(PendingCalendarKind::update).isEmpty());
    QCOMPARE(event->startAt(), start);
    // A refused move must leave no step, or Ctrl+Z would offer to undo something that never
    // happened.
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarWindowActions::taskDueMove()
{
    ContentView &view = signedInWindow();
    const auto task = m_f->addTask(u"2026-03-09"_s);
    const int revision = view.state().calendarDataRevision();

    view.taskActions().moveTaskDue(task, u"2026-03-11"_s);

    // One row holding the new day: the move is queued once, and the record in the store already
    // shows the same day.
    const auto rows = m_f->context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->dueDateKey(), u"2026-03-11"_s);
    QCOMPARE(task->dueDateKey(), u"2026-03-11"_s);
    QCOMPARE(view.undoHistory().stack().undoText(), TaskActions::dueMoveActionName);
    // As with an event move, the revision stays put until the undo, which raises it by one.
    QCOMPARE(view.state().calendarDataRevision(), revision);

    m_f->pressUndo();

    QCOMPARE(task->dueDateKey(), u"2026-03-09"_s);
    QVERIFY(!view.undoHistory().stack().canUndo());
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
}

void tst_CalendarWindowActions::taskDueMoveToItsOwnDayChangesNothing()
{
    ContentView &view = signedInWindow();
    const auto task = m_f->addTask(u"2026-03-09"_s);

    view.taskActions().moveTaskDue(task, u"2026-03-09"_s);

    QCOMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarWindowActions::completionToggleAndUndo()
{
    ContentView &view = signedInWindow();
    // No due date, so completing does not depend on the task having a day.
    const auto task = m_f->addTask(std::nullopt);
    const int revision = view.state().calendarDataRevision();
    view.undoHistory().setNotice(u"タスクを削除しました"_s);

    view.taskActions().toggleTaskCompletion(task);

    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    const auto rows = m_f->context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->status(), TaskRecord::statusCompleted);
    QCOMPARE(view.undoHistory().stack().count(), 1);
    QCOMPARE(view.undoHistory().stack().undoText(), CompletionUndoCommand::actionName);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    // Unlike a move, completing raises the revision at once, before any undo.
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);

    m_f->pressUndo();

    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    QVERIFY(!view.undoHistory().stack().canUndo());
}

void tst_CalendarWindowActions::undoStepsGuardTheirRecord_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("change");

    // Three steps by three changes give nine rows, so each kind of undo step meets each way of
    // losing its record.
    for (const QString &step : {u"task due move"_s, u"completion"_s, u"event move"_s}) {
        for (const QString &change : {u"signed out"_s, u"other account"_s, u"left the store"_s})
            QTest::newRow(qPrintable(step + u", "_s + change)) << step << change;
    }
}

void tst_CalendarWindowActions::undoStepsGuardTheirRecord()
{
    QFETCH(QString, step);
    QFETCH(QString, change);
    ContentView &view = signedInWindow();
    // Both an event and a task are made whatever the step, so the removal and the final checks can
    // treat them alike.
    m_f->addCalendar();
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = m_f->addEvent(start, start.addSecs(3600));
    const auto task = m_f->addTask(u"2026-03-09"_s);

    if (step == u"task due move")
        view.taskActions().moveTaskDue(task, u"2026-03-11"_s);
    else if (step == u"completion")
        view.taskActions().toggleTaskCompletion(task);
    else
        view.eventActions().moveEvent(event, local(2026, 3, 11, 14, 15));
    // Proves that a step was pushed. Without this, the empty stack at the end could also mean that
    // the action did nothing.
    QCOMPARE(view.undoHistory().stack().count(), 1);
    // The queue is sending the change, so an undo could only add a row.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);

    if (change == u"signed out") {
        view.signOut();
        // Waits until the sign-out has finished, since the counts below must describe the state
        // after it.
        QVERIFY(m_f->waitForState(Case::signedOut));
    } else if (change == u"other account") {
        m_f->switchToAccountB();
        // A failed check inside the helper returns from the helper alone, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
    } else {
        // Both records leave the store, but the local handles keep them readable for the
        // comparisons below.
        m_f->context->remove(task);
        m_f->context->remove(event);
        m_f->context->save();
    }
    // The baseline is taken after the change, which may alter rows itself. What follows measures
    // the undo alone.
    const int taskRows = m_f->taskRowCount();
    const int calendarRows = m_f->calendarRowCount();
    const auto due = task->dueDateKey();
    const auto status = task->status();
    const auto eventStart = event->startAt();

    // Triggering a disabled action does nothing, so the test holds whether the menu entry is
    // disabled or the step declines to run.
    view.editMenu().undoAction()->trigger();

    QCOMPARE(m_f->taskRowCount(), taskRows);
    QCOMPARE(m_f->calendarRowCount(), calendarRows);
    QCOMPARE(task->dueDateKey(), due);
    QCOMPARE(task->status(), status);
    QCOMPARE(event->startAt(), eventStart);
    // The step must be gone, not merely skipped, so that it cannot run later against another
    // account or a missing record.
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarWindowActions::manualSyncDoublePressRunsOneSyncOfEachKind()
{
    ContentView &view = signedInWindow();
    // Past the controllers' own two-second absorption of repeated requests.
    m_f->clock->advance(std::chrono::seconds(3));
    // Signing in may already have pulled, so the test compares differences and not absolute
    // counts.
    const int taskPulls = m_f->listPulls();
    const int calendarPulls = m_f->calendarPulls();

    // A QCoro task starts running when called, up to its first suspension, so the syncing flag can
    // be checked on the next line.
    QCoro::Task<> first = view.syncScheduler().runManualSync();
    QVERIFY(view.syncScheduler().isManualSyncing());
    // The second press comes while the first sync is still under way, with no event loop turn
    // between them.
    QCoro::Task<> second = view.syncScheduler().runManualSync();
    QTRY_VERIFY(!view.syncScheduler().isManualSyncing());
    // Waits for both controllers as well as the flag, so that a surplus pull still running is
    // counted below.
    QTRY_VERIFY(!view.syncScheduler().taskSync().isSynchronizing() &&
                !view.syncScheduler().calendarSync().isSynchronizing());

    QCOMPARE(m_f->listPulls(), taskPulls + 1);
    QCOMPARE(m_f->calendarPulls(), calendarPulls + 1);
}

QTEST_MAIN(tst_CalendarWindowActions)
#include "tst_CalendarWindowActions.moc"
