// Deleting tasks and events from the calendar and undoing the delete: the
// confirmation, the undo notice and its button, and what an undo may do at
// each stage of the delete's way to FakeGoogle on loopback.

#include "CalendarEditFixture.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "model/PendingTaskKind.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "ui/events/SeriesOperationSheet.h"
#include "ui/window/CalendarScreen.h"
#include "ui/window/EditMenu.h"
#include "ui/window/EventActions.h"
#include "ui/window/EventDeleteConfirmation.h"
#include "ui/window/OperationSheetPresenter.h"
#include "ui/window/TaskActions.h"
#include "ui/window/UndoHistory.h"
#include "ui/window/UndoNoticeBanner.h"
#include "ui/window/WindowPresentations.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One ID serves both sides: FakeGoogle stores the event under it and the cached record builds its
// remote key from it, so a delete made here reaches that same event.
const QString eventID = u"evt00100"_s;

} // namespace

// Each test puts one item in the cache and on FakeGoogle, deletes it through the window and then
// moves the fixture's clock: up to 8 s the notice still offers the undo, and at 9 s the delete has
// gone out. An undo is judged by three things that must agree: the record's deletion mark, the
// window's hidden sets and the rows waiting to be sent. Which of them may change depends on
// whether the delete was still waiting, confirmed, refused or unsettled when the undo came.
class tst_CalendarDeleteUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void deleteHidesAndShowsTheNotice_data();
    void deleteHidesAndShowsTheNotice();
    void undoInTimeRestoresWithoutDelete_data();
    void undoInTimeRestoresWithoutDelete();
    void undoAfterConfirmedDeleteRecreatesOnce_data();
    void undoAfterConfirmedDeleteRecreatesOnce();
    void undoAfterConfirmedDeleteRestoresAnOccurrence();
    void undoAfterConfirmedDeleteKeepsCompletion_data();
    void undoAfterConfirmedDeleteKeepsCompletion();
    void refusedDeleteShowsTheItemAndUndoMakesNoCopy_data();
    void refusedDeleteShowsTheItemAndUndoMakesNoCopy();
    void undoWhileDeleteUnsettledChangesNothing_data();
    void undoWhileDeleteUnsettledChangesNothing();
    void undoUnderAnotherAccountDoesNothing_data();
    void undoUnderAnotherAccountDoesNothing();
    void assignedTaskIsRefused();
    void confirmationShowsHostileTitleVerbatim_data();
    void confirmationShowsHostileTitleVerbatim();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void returnKeyKeepsTheEvent_data();
    void returnKeyKeepsTheEvent();

private:
    // The task or the event, cached and on FakeGoogle.
    void addItem(const QString &kind);
    // The occurrence on 9 March of a daily series of five, cached as a sync
    // would have stored it.
    void addOccurrence();
    void deleteItem(const QString &kind);
    bool isDeletedHere(const QString &kind) const;
    bool isHidden(const QString &kind) const;
    int deleteRequests(const QString &kind) const;
    QString deleteRoute(const QString &kind) const;
    int createRows(const QString &kind) const;
    int deleteRows(const QString &kind) const;
    void clickUndoInNotice();

    // Declared before the records, so it is destroyed after them.
    std::unique_ptr<CalendarEditFixture> m_f;
    // Set by addItem for "task" and null otherwise. The helpers that take a kind read this record
    // or m_event without a null check, so the item must be added first and the same kind passed
    // throughout.
    std::shared_ptr<TaskRecord> m_task;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_CalendarDeleteUndo::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_CalendarDeleteUndo::init()
{
    // Set before the window exists, because the events below are built from local times: 09:00 on
    // 9 March in Tokyo is 00:00 UTC, the instant some tests write out as text.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
}

void tst_CalendarDeleteUndo::cleanup()
{
    // The records go before the fixture whose context they were inserted in, and the next row
    // starts with null pointers instead of the last row's items.
    m_task.reset();
    m_event.reset();
    m_f.reset();
}

// Takes "task" for a task; any other kind gives the event. The event is written twice, as JSON on
// FakeGoogle and as a cached record with the same times and title, so no sync has to run before
// the delete.
void tst_CalendarDeleteUndo::addItem(const QString &kind)
{
    if (kind == u"task") {
        m_task = m_f->addTask(u"2026-03-09"_s);
        return;
    }
    const QString calendarID = CalendarEditFixture::calendarID;
    FakeCalendar calendar;
    calendar.id = calendarID;
    calendar.summary = u"仕事"_s;
    m_f->fake->calendar(CalendarEditFixture::accountA).addCalendar(calendar);
    m_f->addCalendar();
    // A local time, sent to FakeGoogle in UTC: 09:00 in Tokyo becomes 2026-03-09T00:00:00Z, and
    // the end, 3600 s later, 01:00Z.
    const QDateTime start(QDate(2026, 3, 9), QTime(9, 0));
    m_f->fake->calendar(CalendarEditFixture::accountA)
        .insertEvent(
            calendarID,
            {{u"id"_s, eventID},
             {u"summary"_s, u"定例会議"_s},
             {u"start"_s, QJsonObject{{u"dateTime"_s, start.toUTC().toString(Qt::ISODate)}}},
             {u"end"_s,
              QJsonObject{{u"dateTime"_s, start.addSecs(3600).toUTC().toString(Qt::ISODate)}}}});
    m_event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, eventID), calendarID, eventID, u"定例会議"_s,
        start, start.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt);
    m_event->setRecurrenceSynced(true);
    m_event->setDetailsSynced(true);
    m_event->setOptionsSynced(true);
    m_event->setTimeZonesSynced(true);
    m_event->setStartTimeZoneID(u"Asia/Tokyo"_s);
    m_event->setEndTimeZoneID(u"Asia/Tokyo"_s);
    m_event->setAccessSettingsJSON(u"{}"_s);
    // Only the cached record has notes. The recreate test compares them with the new row, which
    // shows that the copy is made from the record held here.
    m_event->setNotes(u"議題"_s);
    m_f->context->insert(m_event);
    m_f->context->save();
}

// Creates the series on FakeGoogle, reads one of its instances back and builds the cached record
// from that answer, so that the instance's ID and its link to the series are the store's own.
void tst_CalendarDeleteUndo::addOccurrence()
{
    const QString calendarID = CalendarEditFixture::calendarID;
    FakeCalendar calendar;
    calendar.id = calendarID;
    calendar.summary = u"仕事"_s;
    FakeCalendarStore &store = m_f->fake->calendar(CalendarEditFixture::accountA);
    store.addCalendar(calendar);
    m_f->addCalendar();
    // The series runs from 7 March at 00:00 UTC for five days, so its instances fall on 7, 8, 9,
    // 10 and 11 March. The one on the 9th, the third, has neighbours on both sides.
    const QDateTime first(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC);
    const auto time = [](const QDateTime &at) {
        return QJsonObject{{u"dateTime"_s, at.toString(Qt::ISODate)}, {u"timeZone"_s, u"UTC"_s}};
    };
    const QString seriesID =
        store
            .insertEvent(calendarID, {{u"summary"_s, u"朝会"_s},
                                      {u"start"_s, time(first)},
                                      {u"end"_s, time(first.addSecs(1800))},
                                      {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;COUNT=5"_s}}})
            .value(u"id"_s)
            .toString();
    // An instance is addressed by its series' ID, an underscore and its original start in UTC. The
    // suffix must therefore follow `first`: moving the series to another hour without changing it
    // would look up an instance that does not exist.
    const RemoteCalendarEvent remote =
        RemoteCalendarEvent::fromJson(store.event(calendarID, seriesID + u"_20260309T000000Z"_s));
    const auto instant = [](const RemoteEventTime &at) {
        return QDateTime::fromString(at.dateTime.value_or(QString()), Qt::ISODate);
    };
    m_event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, remote.id), calendarID, remote.id,
        remote.summary.value_or(QString()), instant(remote.start), instant(remote.end),
        std::nullopt, std::nullopt, false, false, std::nullopt, remote.updated, std::nullopt);
    m_event->setDetailsSynced(true);
    m_event->setOptionsSynced(true);
    CalendarRecordOperations::applyAccessSettings(*m_event, remote);
    CalendarRecordOperations::applyRemoteZonesAndRecurrence(*m_event, remote);
    m_f->context->insert(m_event);
    m_f->context->save();
}

// Starts the delete as the window does once nothing more is to be asked. The task goes through the
// calendar view's input; the event goes straight to the event actions, past the confirmation box,
// which the confirmation tests open by themselves.
void tst_CalendarDeleteUndo::deleteItem(const QString &kind)
{
    WeekCalendarView *screen = m_f->view->weekCalendarView();
    // A failed check in a helper returns from the helper only, and the calling test runs on.
    QVERIFY(screen);
    if (kind == u"task") {
        screen->inputs().deleteTask(m_task);
        return;
    }
    m_f->view->eventActions().deleteEvent(m_event);
}

bool tst_CalendarDeleteUndo::isDeletedHere(const QString &kind) const
{
    return kind == u"task" ? m_task->localDeletedAt().has_value()
                           : m_event->localDeletedAt().has_value();
}

// Looks at the window's own sets, tasks by remote ID and events by remote key. They are kept apart
// from the record's deletion mark, so the tests check both: an item could be marked and still
// painted, or the other way round.
bool tst_CalendarDeleteUndo::isHidden(const QString &kind) const
{
    return kind == u"task"
               ? m_f->view->state().locallyHiddenTaskIDs().contains(m_task->remoteID())
               : m_f->view->state().locallyHiddenEventKeys().contains(m_event->remoteKey());
}

QString tst_CalendarDeleteUndo::deleteRoute(const QString &kind) const
{
    return kind == u"task" ? u"tasks.tasks.delete"_s : u"calendar.events.delete"_s;
}

int tst_CalendarDeleteUndo::deleteRequests(const QString &kind) const
{
    return m_f->requests(deleteRoute(kind));
}

// Counts rows waiting to create an item, which is how a copy made by an undo shows itself. Events
// have a fixture query by kind; task rows are all fetched and filtered here.
int tst_CalendarDeleteUndo::createRows(const QString &kind) const
{
    if (kind == u"event")
        return int(m_f->calendarRows(PendingCalendarKind::create).size());
    int count = 0;
    for (const auto &row : m_f->context->fetch<PendingTaskMutation>())
        count += row->kind() == PendingTaskKind::create;
    return count;
}

int tst_CalendarDeleteUndo::deleteRows(const QString &kind) const
{
    if (kind == u"event")
        return int(m_f->calendarRows(PendingCalendarKind::remove).size());
    int count = 0;
    for (const auto &row : m_f->context->fetch<PendingTaskMutation>())
        count += row->kind() == PendingTaskKind::remove;
    return count;
}

void tst_CalendarDeleteUndo::clickUndoInNotice()
{
    auto *button = m_f->find<QPushButton>(u"undoNoticeUndoButton"_s);
    QVERIFY(button);
    // Checked before the click because QTest would deliver a mouse event to a hidden button too,
    // and the undo would then seem to work without a notice on screen.
    QVERIFY(button->isVisibleTo(m_f->view.get()));
    QCOMPARE(button->text(), UndoNoticeBanner::undoButtonText);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The rows shared by the tests that treat both kinds alike. The notice column is read only where
// the notice itself is tested; the other tests leave it unfetched.
static void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("task") << u"task"_s << TaskActions::deletedNotice;
    QTest::newRow("event") << u"event"_s << EventActions::deletedNotice;
}

void tst_CalendarDeleteUndo::deleteHidesAndShowsTheNotice_data()
{
    addKinds();
}

void tst_CalendarDeleteUndo::deleteHidesAndShowsTheNotice()
{
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    ContentView &view = *m_f->view;
    addItem(kind);
    // Read after the item is added, so that the step of exactly one checked below belongs to the
    // delete alone.
    const int revision = view.state().calendarDataRevision();
    deleteItem(kind);
    QVERIFY(isDeletedHere(kind));
    QVERIFY(isHidden(kind));
    QCOMPARE(deleteRows(kind), 1);
    QCOMPARE(view.undoHistory().notice(), std::optional(notice));
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    // One command for one delete: a single undo takes the whole of it back.
    QCOMPARE(view.undoHistory().stack().count(), 1);
    auto *slot = m_f->find<QWidget>(u"undoBannerSlot"_s);
    QVERIFY(slot->isVisible());
    // A visible slot can still have no height or lie below the window's lower edge, where nobody
    // would see the notice.
    QVERIFY(slot->height() > 0);
    QVERIFY(slot->geometry().bottom() < view.height());
    QCOMPARE(m_f->labelText(u"undoNoticeText"_s), notice);
    // The notice ends on the clock, not on a real timer.
    m_f->clock->advance(7900ms);
    QCOMPARE(view.undoHistory().notice(), std::optional(notice));
    // 7900 ms and 100 ms make 8 s: the notice is still there a tenth of a second before its end
    // and gone on the mark.
    m_f->clock->advance(100ms);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    QVERIFY(!slot->isVisible());
}

void tst_CalendarDeleteUndo::undoInTimeRestoresWithoutDelete_data()
{
    addKinds();
}

void tst_CalendarDeleteUndo::undoInTimeRestoresWithoutDelete()
{
    QFETCH(QString, kind);
    ContentView &view = *m_f->view;
    addItem(kind);
    deleteItem(kind);
    // Late but in time: the notice has 100 ms left, and the delete's row is still waiting to be
    // sent.
    m_f->clock->advance(7900ms);
    clickUndoInNotice();
    QVERIFY(!isDeletedHere(kind));
    QVERIFY(!isHidden(kind));
    QCOMPARE(deleteRows(kind), 0);
    QCOMPARE(createRows(kind), 0);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    QVERIFY(!view.undoHistory().stack().canUndo());
    // Past the delete's wait: nothing is left to send.
    m_f->clock->advance(10s);
    // A request that must not come cannot be polled for. The clock stands at 17.9 s by now, and
    // these 50 ms of real time let a request wrongly sent reach FakeGoogle and be counted.
    QTest::qWait(50);
    QCOMPARE(deleteRequests(kind), 0);
}

void tst_CalendarDeleteUndo::undoAfterConfirmedDeleteRecreatesOnce_data()
{
    addKinds();
}

void tst_CalendarDeleteUndo::undoAfterConfirmedDeleteRecreatesOnce()
{
    QFETCH(QString, kind);
    ContentView &view = *m_f->view;
    addItem(kind);
    deleteItem(kind);
    m_f->clock->advance(9s);
    // The clock releases the delete at once, but the request and its answer travel in real time,
    // so the row's disappearance has to be waited for. With the row gone the delete is settled,
    // and an undo can no longer just withdraw it.
    QTRY_COMPARE(deleteRows(kind), 0);
    QCOMPARE(deleteRequests(kind), 1);
    m_f->pressUndo();
    QCOMPARE(createRows(kind), 1);
    // The old item stays deleted and hidden; the new one carries its content.
    QVERIFY(isDeletedHere(kind));
    QVERIFY(isHidden(kind));
    if (kind == u"task") {
        const auto rows = m_f->context->fetch<PendingTaskMutation>();
        // Unlike the event rows below, these are not filtered by kind: the first row is the new
        // create, since the delete's own row went when Google confirmed it.
        QCOMPARE(rows.first()->title(), std::optional(m_task->title()));
        QCOMPARE(rows.first()->dueDateKey(), m_task->dueDateKey());
    } else {
        const auto row = m_f->calendarRows(PendingCalendarKind::create).first();
        QCOMPARE(row->title(), m_event->title());
        // The start may be absent on a record, as for an all-day event; this one is timed, so
        // reading it directly is sound.
        QCOMPARE(row->start(), *m_event->startAt());
        QCOMPARE(row->notes(), m_event->notes());
    }
    // Nothing is left to undo: a second undo makes no second copy.
    QVERIFY(!view.undoHistory().stack().canUndo());
    m_f->pressUndo();
    QCOMPARE(createRows(kind), 1);
}

void tst_CalendarDeleteUndo::refusedDeleteShowsTheItemAndUndoMakesNoCopy_data()
{
    addKinds();
}

// Google refuses the delete for good: the item is back here as Google keeps
// it, so an undo has nothing to restore and must not make a second one.
void tst_CalendarDeleteUndo::refusedDeleteShowsTheItemAndUndoMakesNoCopy()
{
    QFETCH(QString, kind);
    addItem(kind);
    // Set before the delete, so that its first request already meets the refusal. The row then
    // goes after that one request: an answer of 400 is not tried again.
    m_f->fake->injectFault(deleteRoute(kind), FakeFault::googleError(400, u"invalid"_s));
    deleteItem(kind);
    m_f->clock->advance(9s);
    QTRY_COMPARE(deleteRows(kind), 0);
    QCOMPARE(deleteRequests(kind), 1);
    QVERIFY(!isDeletedHere(kind));
    // What the calendar view was last handed, not the window's state behind it: the item must be
    // back on screen and not merely unmarked in the store.
    const WeekCalendarInputs &shown = m_f->view->weekCalendarView()->inputs();
    if (kind == u"task")
        QVERIFY(!shown.locallyHiddenTaskIDs.contains(m_task->remoteID()));
    else
        QVERIFY(!shown.locallyHiddenEventKeys.contains(m_event->remoteKey()));

    m_f->pressUndo();
    QCOMPARE(createRows(kind), 0);
    QVERIFY(!isDeletedHere(kind));
    QVERIFY(!isHidden(kind));
}

// A deleted occurrence is brought back in its series, not made again as an
// event of its own.
void tst_CalendarDeleteUndo::undoAfterConfirmedDeleteRestoresAnOccurrence()
{
    addOccurrence();
    // The link to the series is what tells an occurrence from a single event. Without it the rest
    // would run through the path that makes a new event.
    QVERIFY(m_event->recurringEventID());
    const QString calendarID = CalendarEditFixture::calendarID;
    const FakeCalendarStore &store = m_f->fake->calendar(CalendarEditFixture::accountA);
    deleteItem(u"event"_s);
    QVERIFY(isHidden(u"event"_s));
    m_f->clock->advance(9s);
    QTRY_COMPARE(deleteRows(u"event"_s), 0);
    // A deleted instance stays in its series as a cancelled one and can still be looked up by its
    // ID, which is what makes restoring it possible.
    QCOMPARE(store.event(calendarID, m_event->remoteID()).value(u"status"_s).toString(),
             u"cancelled"_s);

    m_f->pressUndo();
    // The same record comes back, and at once, before Google has answered. That differs from a
    // deleted single event, whose old record stays hidden while a new one takes its place.
    QVERIFY(!isHidden(u"event"_s));
    QVERIFY(!m_event->localDeletedAt());
    QCOMPARE(createRows(u"event"_s), 0);
    QCOMPARE(m_f->calendarRows(PendingCalendarKind::restoreInstance).size(), 1);
    // The window's fixture holds every PATCH: the restore is one.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);
    m_f->fake->releaseHeld();
    QTRY_COMPARE(store.event(calendarID, m_event->remoteID()).value(u"status"_s).toString(),
                 u"confirmed"_s);
    QTRY_VERIFY(m_f->calendarRows(PendingCalendarKind::restoreInstance).isEmpty());
    // The series itself was put straight into FakeGoogle's store and is not among the requests, so
    // even one insert here would be a copy made by the undo.
    QCOMPARE(m_f->requests(u"calendar.events.insert"_s), 0);
}

void tst_CalendarDeleteUndo::undoAfterConfirmedDeleteKeepsCompletion_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("open") << TaskRecord::statusNeedsAction;
    QTest::newRow("completed") << TaskRecord::statusCompleted;
}

// The task that comes back for one Google deleted is in the state it was
// deleted in, here and on Google.
void tst_CalendarDeleteUndo::undoAfterConfirmedDeleteKeepsCompletion()
{
    QFETCH(QString, status);
    addItem(u"task"_s);
    // Removes the fixture's standing faults, its hold on PATCH among them, so that what the undo
    // sends can run to its end here.
    m_f->fake->clearFaults();
    FakeTaskStore &google = m_f->fake->tasks(CalendarEditFixture::accountA);
    const QString list = m_task->taskListID();
    // The status is set on Google and on the record alike, so both sides agree on the state the
    // task is deleted in.
    google.patchTask(list, m_task->remoteID(), {{u"status"_s, status}});
    m_task->setStatus(status);
    m_f->context->save();
    deleteItem(u"task"_s);
    m_f->clock->advance(9s);
    QTRY_COMPARE(deleteRows(u"task"_s), 0);

    m_f->pressUndo();
    FetchDescriptor<TaskRecord> others;
    // The deleted record is still in the context. It is left out by address, since the new one may
    // match it in title, list and status.
    others.predicate = [old = m_task](const TaskRecord &task) { return &task != old.get(); };
    const auto recreated = m_f->context->fetch(others);
    QCOMPARE(recreated.size(), 1);
    // Checked before anything is sent, and again after the queue is empty: Google's answer to the
    // create must not reset a completed task to open.
    QCOMPARE(recreated.first()->status(), status);
    // Sends the waiting rows now instead of moving the clock on to their turn.
    m_f->view->taskActions().retryTaskMutations();
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(recreated.first()->status(), status);
    QList<FakeTask> live;
    // The store keeps a deleted task and flags it, so the old one is listed as well and has to be
    // skipped to see that exactly one is live.
    for (const FakeTask &task : google.tasks(list)) {
        if (!task.deleted)
            live.append(task);
    }
    QCOMPARE(live.size(), 1);
    // Ties the two sides together: the record made by the undo now carries the ID of the task that
    // Google made for it.
    QCOMPARE(live.first().id, recreated.first()->remoteID());
    QCOMPARE(live.first().title, std::optional(m_task->title()));
    QCOMPARE(live.first().status, status);
}

void tst_CalendarDeleteUndo::undoWhileDeleteUnsettledChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    // Two kinds by three faults give six rows, named like "task, held".
    for (const QString &kind : {u"task"_s, u"event"_s}) {
        for (const QString &fault : {u"held"_s, u"answer dropped"_s, u"cut off by a stop"_s})
            QTest::newRow(qPrintable(kind + u", "_s + fault)) << kind << fault;
    }
}

void tst_CalendarDeleteUndo::undoWhileDeleteUnsettledChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    ContentView &view = *m_f->view;
    addItem(kind);
    // "held" and "cut off by a stop" share one fault and differ only in what follows. "answer
    // dropped" is the opposite case: Google carries the delete out, and only the answer is lost.
    m_f->fake->injectFault(deleteRoute(kind), fault == u"answer dropped"
                                                  ? FakeFault::applyThenDrop()
                                                  : FakeFault::hold());
    deleteItem(kind);
    m_f->clock->advance(9s);
    if (fault == u"held") {
        QTRY_COMPARE(m_f->fake->heldCount(), 1);
    } else if (fault == u"cut off by a stop") {
        // As a sign-out does: the request is on its way and the pass ends,
        // leaving the row's count at 0.
        QTRY_COMPARE(m_f->fake->heldCount(), 1);
        if (kind == u"task")
            m_f->taskMutations->reset();
        else
            m_f->calendarMutations->stop();
    } else {
        QTRY_COMPARE(deleteRequests(kind), 1);
        // The request is counted when it arrives, before its lost answer is noticed here, so the
        // attempt count is waited for separately. Between them the cases cover a count above 0 and
        // a count of 0 for a request already on its way: the count alone cannot tell an undo that
        // nothing was sent.
        QTRY_VERIFY(kind == u"task"
                        ? m_f->context->fetch<PendingTaskMutation>().first()->attemptCount() > 0
                        : m_f->calendarRows(PendingCalendarKind::remove).first()->attemptCount() >
                              0);
    }
    m_f->pressUndo();
    // The two kinds report in different places, tasks through their mutation queue and events
    // through the window, but with the same text.
    if (kind == u"task")
        QCOMPARE(m_f->taskMutations->errorMessage(),
                 std::optional(UndoHistory::unsettledDeleteText));
    else
        QCOMPARE(view.calendarWriteError(), std::optional(UndoHistory::unsettledDeleteText));
    QVERIFY(isDeletedHere(kind));
    QVERIFY(isHidden(kind));
    QCOMPARE(createRows(kind), 0);
    // The delete's row must survive the undo. Dropping it would bring the item back here while
    // Google may already have deleted it, and adding a create could leave two.
    QCOMPARE(deleteRows(kind), 1);
    if (fault == u"held") {
        // Once Google answers, the item is gone there and nothing replaced it.
        m_f->fake->releaseHeld();
        QTRY_COMPARE(deleteRows(kind), 0);
        QCOMPARE(createRows(kind), 0);
        if (kind == u"task") {
            QVERIFY(m_f->fake->tasks(CalendarEditFixture::accountA)
                        .task(m_task->taskListID(), m_task->remoteID())
                        .deleted);
        }
    }
}

void tst_CalendarDeleteUndo::undoUnderAnotherAccountDoesNothing_data()
{
    addKinds();
}

void tst_CalendarDeleteUndo::undoUnderAnotherAccountDoesNothing()
{
    QFETCH(QString, kind);
    ContentView &view = *m_f->view;
    addItem(kind);
    deleteItem(kind);
    m_f->switchToAccountB();
    // A check that failed while switching ended only the fixture's method, and the counts below
    // would then be taken under the first account.
    if (QTest::currentTestFailed())
        return;
    // Counted after the switch, so that rows the switch itself removes or keeps do not pass for
    // the undo's work.
    const int taskRows = m_f->taskRowCount();
    const int calendarRows = m_f->calendarRowCount();
    // Triggers the menu's action directly. Qt ignores a trigger on a disabled action, so this
    // holds whether the command is greyed out or finds nothing to undo.
    view.editMenu().undoAction()->trigger();
    QCOMPARE(m_f->taskRowCount(), taskRows);
    QCOMPARE(m_f->calendarRowCount(), calendarRows);
    QCOMPARE(createRows(kind), 0);
    // The count includes commands already undone, so 0 means that nothing of the first account is
    // left to redo either.
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarDeleteUndo::assignedTaskIsRefused()
{
    ContentView &view = *m_f->view;
    addItem(u"task"_s);
    m_task->setAssigned(true);
    m_f->context->save();
    deleteItem(u"task"_s);
    QCOMPARE(m_f->taskMutations->errorMessage(),
             std::optional(TaskActions::assignedTaskDeleteText));
    QVERIFY(!isDeletedHere(u"task"_s));
    // The refusal comes before anything is recorded: no row to send, no mark on the task and,
    // below, no notice or undo step for a delete that never took place.
    QCOMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarDeleteUndo::confirmationShowsHostileTitleVerbatim_data()
{
    QTest::addColumn<bool>("recurring");
    QTest::addColumn<QString>("title");
    // The full set of buttons in each form. An occurrence has four, since it can also be deleted
    // with its series or used to trim it; a single event has two.
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("single") << false << EventDeleteConfirmation::singleTitle
                            << QStringList{EventDeleteConfirmation::deleteText,
                                           EventDeleteConfirmation::cancelText};
    QTest::newRow("occurrence") << true << EventDeleteConfirmation::recurringTitle
                                << QStringList{EventDeleteConfirmation::trimText,
                                               EventDeleteConfirmation::seriesText,
                                               EventDeleteConfirmation::deleteOccurrenceText,
                                               EventDeleteConfirmation::cancelText};
}

void tst_CalendarDeleteUndo::confirmationShowsHostileTitleVerbatim()
{
    QFETCH(bool, recurring);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    ContentView &view = *m_f->view;
    addItem(u"event"_s);
    // Holds tags and an ampersand, which a label that guesses its format would take for rich text,
    // showing bold type and an image in place of the characters.
    const QString hostile = u"<b>全社</b> & <img src=x>打合せ"_s;
    m_event->setTitle(hostile);
    if (recurring)
        m_event->setRecurringEventID(u"series00100"_s);
    // Enters where the calendar view does, so the request is noted in the window's state and the
    // box is presented for this event's key. Nothing is deleted yet.
    view.weekCalendarView()->inputs().deleteEvent(m_event);
    QCOMPARE(view.state().calendarRequests().eventToDelete, m_event);
    QCOMPARE(view.presentations().presentedIdentity(PresentationSlot::eventDeleteConfirmation),
             std::optional(m_event->remoteKey()));
    auto *box = m_f->find<QMessageBox>(u"eventDeleteConfirmation"_s);
    QVERIFY(box);
    QCOMPARE(box->text(), title);
    QCOMPARE(box->informativeText(),
             recurring ? hostile + u'\n' + EventDeleteConfirmation::recurringNote : hostile);
    bool shown = false;
    for (const QLabel *label : box->findChildren<QLabel *>()) {
        // Goes through every label in the box, not only the one with the title. Qt's default is to
        // guess between plain and rich text from the content, so each has to be set to plain.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        shown = shown || label->text().startsWith(hostile);
    }
    // Without this the loop would pass on a box that shows the title in no label. The test is for
    // a beginning because the recurring form adds its note on a new line.
    QVERIFY(shown);
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts.append(button->text());
    for (const QString &text : buttons)
        QVERIFY2(texts.contains(text), qPrintable(text));
    // Every expected text is present and the numbers are equal, so there is no extra button; their
    // order is left open.
    QCOMPARE(texts.size(), buttons.size());
}

void tst_CalendarDeleteUndo::confirmationAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("delete") << EventDeleteConfirmation::deleteOccurrenceText;
    QTest::newRow("trim") << EventDeleteConfirmation::trimText;
    QTest::newRow("whole series") << EventDeleteConfirmation::seriesText;
    QTest::newRow("cancel") << EventDeleteConfirmation::cancelText;
}

void tst_CalendarDeleteUndo::confirmationAnswers()
{
    QFETCH(QString, answer);
    ContentView &view = *m_f->view;
    addItem(u"event"_s);
    // A known occurrence: its original start tells the series which one it is.
    m_event->setRecurringEventID(u"series00100"_s);
    // The same instant as the cached start, 09:00 in Tokyo.
    m_event->setOriginalStartJSON(u"{\"dateTime\":\"2026-03-09T00:00:00Z\"}"_s);
    m_f->context->save();
    view.calendarScreen().requestEventDeletion(m_event);
    auto *box = m_f->find<QMessageBox>(u"eventDeleteConfirmation"_s);
    QVERIFY(box);
    QAbstractButton *chosen = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == answer)
            chosen = button;
    }
    QVERIFY(chosen);
    chosen->click();
    const auto &requests = view.state().calendarRequests();
    // The request is cleared as soon as the button is clicked, whatever the answer; the box itself
    // closes through the event loop and is waited for.
    QVERIFY(!requests.eventToDelete);
    QTRY_VERIFY(!view.presentations().presentedIdentity(PresentationSlot::eventDeleteConfirmation));
    OperationSheetPresenter &sheets = view.operationSheets();
    // Each sheet must hold the event for its own answer and nothing for the other three, so an
    // answer wired to the wrong sheet fails on both comparisons.
    QCOMPARE(sheets.event(PresentationSlot::seriesTrimSheet),
             answer == EventDeleteConfirmation::trimText ? m_event
                                                         : std::shared_ptr<CalendarEventRecord>());
    QCOMPARE(sheets.event(PresentationSlot::seriesDeleteSheet),
             answer == EventDeleteConfirmation::seriesText
                 ? m_event
                 : std::shared_ptr<CalendarEventRecord>());
    // A sheet that opened loads its series; the case ends once it has.
    for (const PresentationSlot slot :
         {PresentationSlot::seriesTrimSheet, PresentationSlot::seriesDeleteSheet}) {
        const QPointer<SeriesOperationSheet> sheet = sheets.sheet(slot);
        // A slot counts as presented exactly when it has a sheet. For the answers that open none
        // the pointer is null, and the wait below ends at once.
        QCOMPARE(view.presentations().presentedIdentity(slot).has_value(), bool(sheet));
        QTRY_VERIFY(!sheet || !sheet->isBusy());
    }
    // Trimming and deleting the series only open a sheet, so of the four answers just this one
    // deletes here and brings up the undo notice.
    const bool deleted = answer == EventDeleteConfirmation::deleteOccurrenceText;
    QCOMPARE(isDeletedHere(u"event"_s), deleted);
    QCOMPARE(view.undoHistory().notice().has_value(), deleted);
}

void tst_CalendarDeleteUndo::returnKeyKeepsTheEvent_data()
{
    QTest::addColumn<bool>("recurring");
    QTest::newRow("single") << false;
    QTest::newRow("occurrence") << true;
}

// Return answers with the default button: deleting must take a deliberate
// click or Tab, never a key pressed out of habit.
void tst_CalendarDeleteUndo::returnKeyKeepsTheEvent()
{
    QFETCH(bool, recurring);
    ContentView &view = *m_f->view;
    addItem(u"event"_s);
    if (recurring) {
        m_event->setRecurringEventID(u"series00100"_s);
        m_event->setOriginalStartJSON(u"{\"dateTime\":\"2026-03-09T00:00:00Z\"}"_s);
        m_f->context->save();
    }
    view.calendarScreen().requestEventDeletion(m_event);
    auto *box = m_f->find<QMessageBox>(u"eventDeleteConfirmation"_s);
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // Checked for null first, as its text is read on the next line.
    QVERIFY(box->defaultButton());
    QCOMPARE(box->defaultButton()->text(), EventDeleteConfirmation::cancelText);
    // The key goes to the box and not to a button, so it is the dialog that picks its default
    // button, as it does for a user who has not moved the focus.
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!view.presentations().presentedIdentity(PresentationSlot::eventDeleteConfirmation));
    QVERIFY(!isDeletedHere(u"event"_s));
    QVERIFY(!view.undoHistory().notice().has_value());
}

QTEST_MAIN(tst_CalendarDeleteUndo)
#include "tst_CalendarDeleteUndo.moc"
