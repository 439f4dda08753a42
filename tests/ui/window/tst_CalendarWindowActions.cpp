// The actions the main window hands the calendar screen: moving events and
// task due days, completing tasks, undoing them with Ctrl+Z, retrying and a
// manual sync, on a real store with FakeGoogle on loopback.

#include "WindowFixture.h"

#include "fakegoogle/FakeTaskStore.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/window/EventActions.h"
#include "ui/window/TaskActions.h"

#include <QAction>
#include <QUndoStack>

#include <ctime>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

namespace {

const QString calendarID = u"work@example.com"_s;

void useTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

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
    // Signed in as A, bound, shown, active, and the first pass of each kind
    // over. Writes are held unanswered by the fake, so that queued rows stay.
    ContentView &signedInWindow();
    std::shared_ptr<CalendarRecord> addCalendar(const QString &accessRole = u"owner"_s);
    std::shared_ptr<CalendarEventRecord> addEvent(const QDateTime &start, const QDateTime &end);
    std::shared_ptr<TaskRecord> addTask(const std::optional<QString> &dueDateKey);
    QList<std::shared_ptr<PendingCalendarMutation>> calendarRows(const QString &kind) const;
    int taskRowCount() const;
    int calendarRowCount() const;
    void pressUndo();

    std::unique_ptr<WindowFixture> m_f;
};

void tst_CalendarWindowActions::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_CalendarWindowActions::init()
{
    useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<WindowFixture>();
}

void tst_CalendarWindowActions::cleanup()
{
    m_f.reset();
}

ContentView &tst_CalendarWindowActions::signedInWindow()
{
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountA);
    [&] { QVERIFY(m_f->waitForState(Case::signedIn)); }();
    [&] { QTRY_VERIFY(view.taskSync().lastSyncedAt() && view.calendarSync().lastSyncedAt()); }();
    view.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&view)); }();
    for (const QString &route : {u"calendar.events.patch"_s, u"tasks.tasks.patch"_s})
        m_f->fake->injectFault(route, FakeFault::hold(), 1, 1000);
    return view;
}

std::shared_ptr<CalendarRecord> tst_CalendarWindowActions::addCalendar(const QString &accessRole)
{
    auto calendar =
        std::make_shared<CalendarRecord>(calendarID, u"仕事"_s, u"#1685FF"_s, false, true,
                                         accessRole, true, true, std::nullopt, std::nullopt);
    m_f->context->insert(calendar);
    m_f->context->save();
    return calendar;
}

std::shared_ptr<CalendarEventRecord> tst_CalendarWindowActions::addEvent(const QDateTime &start,
                                                                         const QDateTime &end)
{
    auto event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, u"evt1"_s), calendarID, u"evt1"_s,
        u"定例会議"_s, start, end, std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt);
    event->setRecurrenceSynced(true);
    event->setDetailsSynced(true);
    event->setOptionsSynced(true);
    event->setTimeZonesSynced(true);
    event->setNotes(u"議題"_s);
    m_f->context->insert(event);
    m_f->context->save();
    return event;
}

std::shared_ptr<TaskRecord> tst_CalendarWindowActions::addTask(const std::optional<QString> &due)
{
    // Completing a task first reads its list on Google for open subtasks.
    m_f->fake->tasks(WindowFixture::accountA).insertList(u"個人"_s, u"list-1"_s);
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-1"_s, u"個人"_s, true, std::nullopt, std::nullopt));
    auto task = std::make_shared<TaskRecord>(
        u"task-1"_s, u"list-1"_s, u"買い物"_s, std::nullopt, TaskRecord::statusNeedsAction, due,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
    m_f->context->insert(task);
    m_f->context->save();
    return task;
}

QList<std::shared_ptr<PendingCalendarMutation>>
tst_CalendarWindowActions::calendarRows(const QString &kind) const
{
    QList<std::shared_ptr<PendingCalendarMutation>> rows;
    for (const auto &row : m_f->context->fetch<PendingCalendarMutation>()) {
        if (row->kind() == kind)
            rows.append(row);
    }
    return rows;
}

int tst_CalendarWindowActions::taskRowCount() const
{
    return int(m_f->context->count<PendingTaskMutation>());
}

int tst_CalendarWindowActions::calendarRowCount() const
{
    return int(m_f->context->count<PendingCalendarMutation>());
}

void tst_CalendarWindowActions::pressUndo()
{
    QTest::keyClick(m_f->view.get(), Qt::Key_Z, Qt::ControlModifier);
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
    useTimeZone(zone);
    QFETCH(QDateTime, start);
    ContentView &view = signedInWindow();
    addCalendar();
    const QDateTime end = start.addSecs(90 * 60);
    const auto event = addEvent(start, end);
    const int revision = view.calendarDataRevision();
    view.setUndoNotice(u"タスクを削除しました"_s);

    const QDateTime newStart = local(2026, 3, 11, 14, 15);
    view.eventActions().moveEvent(event, newStart);

    const auto rows = calendarRows(PendingCalendarKind::update);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(calendarRowCount(), 1);
    QCOMPARE(rows.first()->start(), newStart);
    QCOMPARE(rows.first()->start().toLocalTime().time(), QTime(14, 15));
    QCOMPARE(rows.first()->start().secsTo(rows.first()->end()), 90 * 60);
    QCOMPARE(event->startAt(), newStart);
    QCOMPARE(view.undoStack().count(), 1);
    QCOMPARE(view.undoStack().undoText(), EventActions::editActionName);
    QCOMPARE(view.undoNotice(), std::nullopt);
    QCOMPARE(view.calendarDataRevision(), revision);
    QVERIFY(!view.calendarWriteError());

    pressUndo();

    QCOMPARE(event->startAt(), start);
    QCOMPARE(event->endAt(), end);
    QCOMPARE(event->notes(), u"議題"_s);
    QCOMPARE(view.undoStack().count(), 0);
    QVERIFY(!view.undoStack().canRedo());
    QCOMPARE(view.calendarDataRevision(), revision + 1);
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
    addCalendar();
    const auto event = addEvent(local(2026, 3, 9, 0, 0), local(2026, 3, 9, 0, 0));
    event->setStartAt(std::nullopt);
    event->setEndAt(std::nullopt);
    event->setAllDay(true);
    event->setStartDateKey(u"2026-03-09"_s);
    event->setEndDateKey(QDate(2026, 3, 9).addDays(days).toString(Qt::ISODate));
    m_f->context->save();

    m_f->view->eventActions().moveEvent(event, local(2026, 3, 20, 0, 0));

    const auto rows = calendarRows(PendingCalendarKind::update);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->start(), local(2026, 3, 20, 0, 0));
    QCOMPARE(rows.first()->end(), local(2026, 3, 20 + days, 0, 0));
    QVERIFY(rows.first()->isAllDay());
}

void tst_CalendarWindowActions::eventMoveToItsOwnStartChangesNothing()
{
    ContentView &view = signedInWindow();
    addCalendar();
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = addEvent(start, start.addSecs(3600));

    view.eventActions().moveEvent(event, start);

    QCOMPARE(calendarRowCount(), 0);
    QCOMPARE(view.undoStack().count(), 0);
    QVERIFY(!view.calendarWriteError());
}

void tst_CalendarWindowActions::refusedEventMove_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("alert");

    QTest::newRow("read-only calendar") << u"reader"_s << EventActions::readOnlyCalendarText;
    QTest::newRow("series master")
        << u"series"_s
        << CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description();
    QTest::newRow("pending move") << u"move"_s << EventActions::pendingMutationText;
}

void tst_CalendarWindowActions::refusedEventMove()
{
    QFETCH(QString, situation);
    QFETCH(QString, alert);
    ContentView &view = signedInWindow();
    addCalendar(situation == u"reader" ? u"reader"_s : u"owner"_s);
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = addEvent(start, start.addSecs(3600));
    if (situation == u"series")
        event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
    if (situation == u"move") {
        m_f->context->insert(std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::move, calendarID, event->remoteKey(), event->remoteID(),
            event->title(), start, start.addSecs(3600), false, std::nullopt));
    }
    m_f->context->save();
    const int rowsBefore = calendarRowCount();

    view.eventActions().moveEvent(event, local(2026, 3, 11, 14, 15));

    QCOMPARE(view.calendarWriteError(), std::optional(alert));
    QCOMPARE(calendarRowCount(), rowsBefore);
    QVERIFY(calendarRows(PendingCalendarKind::update).isEmpty());
    QCOMPARE(event->startAt(), start);
    QCOMPARE(view.undoStack().count(), 0);
}

void tst_CalendarWindowActions::taskDueMove()
{
    ContentView &view = signedInWindow();
    const auto task = addTask(u"2026-03-09"_s);
    const int revision = view.calendarDataRevision();

    view.taskActions().moveTaskDue(task, u"2026-03-11"_s);

    const auto rows = m_f->context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->dueDateKey(), u"2026-03-11"_s);
    QCOMPARE(task->dueDateKey(), u"2026-03-11"_s);
    QCOMPARE(view.undoStack().undoText(), TaskActions::dueMoveActionName);
    QCOMPARE(view.calendarDataRevision(), revision);

    pressUndo();

    QCOMPARE(task->dueDateKey(), u"2026-03-09"_s);
    QCOMPARE(view.undoStack().count(), 0);
    QCOMPARE(view.calendarDataRevision(), revision + 1);
}

void tst_CalendarWindowActions::taskDueMoveToItsOwnDayChangesNothing()
{
    ContentView &view = signedInWindow();
    const auto task = addTask(u"2026-03-09"_s);

    view.taskActions().moveTaskDue(task, u"2026-03-09"_s);

    QCOMPARE(taskRowCount(), 0);
    QCOMPARE(view.undoStack().count(), 0);
}

void tst_CalendarWindowActions::completionToggleAndUndo()
{
    ContentView &view = signedInWindow();
    const auto task = addTask(std::nullopt);
    const int revision = view.calendarDataRevision();
    view.setUndoNotice(u"タスクを削除しました"_s);

    view.taskActions().toggleTaskCompletion(task);

    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    const auto rows = m_f->context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->status(), TaskRecord::statusCompleted);
    QCOMPARE(view.undoStack().count(), 1);
    QCOMPARE(view.undoStack().undoText(), CompletionUndoCommand::actionName);
    QCOMPARE(view.undoNotice(), std::nullopt);
    QCOMPARE(view.calendarDataRevision(), revision + 1);

    pressUndo();

    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(view.undoStack().count(), 0);
}

void tst_CalendarWindowActions::undoStepsGuardTheirRecord_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("change");

    for (const QString step : {u"task due move"_s, u"completion"_s, u"event move"_s}) {
        for (const QString change : {u"signed out"_s, u"other account"_s, u"left the store"_s})
            QTest::newRow(qPrintable(step + u", "_s + change)) << step << change;
    }
}

void tst_CalendarWindowActions::undoStepsGuardTheirRecord()
{
    QFETCH(QString, step);
    QFETCH(QString, change);
    ContentView &view = signedInWindow();
    addCalendar();
    const QDateTime start = local(2026, 3, 9, 9, 0);
    const auto event = addEvent(start, start.addSecs(3600));
    const auto task = addTask(u"2026-03-09"_s);

    if (step == u"task due move")
        view.taskActions().moveTaskDue(task, u"2026-03-11"_s);
    else if (step == u"completion")
        view.taskActions().toggleTaskCompletion(task);
    else
        view.eventActions().moveEvent(event, local(2026, 3, 11, 14, 15));
    QCOMPARE(view.undoStack().count(), 1);
    // The queue is sending the change, so an undo could only add a row.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);

    if (change == u"signed out") {
        view.signOut();
        QVERIFY(m_f->waitForState(Case::signedOut));
    } else if (change == u"other account") {
        view.signOut();
        QVERIFY(m_f->waitForState(Case::signedOut));
        m_f->client->next = m_f->user(WindowFixture::accountB);
        view.connectAccount();
        QVERIFY(m_f->waitForState(Case::signedIn));
        QCOMPARE(m_f->signIn->state().email(), WindowFixture::accountB);
    } else {
        m_f->context->remove(task);
        m_f->context->remove(event);
        m_f->context->save();
    }
    const int taskRows = taskRowCount();
    const int calendarRows = calendarRowCount();
    const auto due = task->dueDateKey();
    const auto status = task->status();
    const auto eventStart = event->startAt();

    view.undoAction()->trigger();

    QCOMPARE(taskRowCount(), taskRows);
    QCOMPARE(calendarRowCount(), calendarRows);
    QCOMPARE(task->dueDateKey(), due);
    QCOMPARE(task->status(), status);
    QCOMPARE(event->startAt(), eventStart);
    QCOMPARE(view.undoStack().count(), 0);
}

void tst_CalendarWindowActions::manualSyncDoublePressRunsOneSyncOfEachKind()
{
    ContentView &view = signedInWindow();
    // Past the controllers' own two-second absorption of repeated requests.
    m_f->clock->advance(std::chrono::seconds(3));
    const int taskPulls = m_f->listPulls();
    const int calendarPulls = m_f->calendarPulls();

    QCoro::Task<> first = view.runManualSync();
    QVERIFY(view.isManualSyncing());
    QCoro::Task<> second = view.runManualSync();
    QTRY_VERIFY(!view.isManualSyncing());
    QTRY_VERIFY(!view.taskSync().isSynchronizing() && !view.calendarSync().isSynchronizing());

    QCOMPARE(m_f->listPulls(), taskPulls + 1);
    QCOMPARE(m_f->calendarPulls(), calendarPulls + 1);
}

QTEST_MAIN(tst_CalendarWindowActions)
#include "tst_CalendarWindowActions.moc"
