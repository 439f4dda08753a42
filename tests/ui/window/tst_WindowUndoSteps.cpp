// The window's undo steps and its undo notice: what Ctrl+Z puts back, what
// it leaves to others, when the notice goes, and that a refused change
// leaves no step and no notice behind.

#include "SignedInWindowFixture.h"

#include "model/EventAccessSettings.h"
#include "model/PendingTaskKind.h"
#include "sync/tasks/TaskSyncError.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSave.h"
#include "ui/window/EventActions.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorActions.h"
#include "ui/window/TaskOrderActions.h"
#include "ui/window/UndoHistory.h"

#include <QJsonDocument>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Short names for the fixture's own IDs. The references copy nothing.
const QString &listID = SignedInWindowFixture::listID;
const QString &eventID = SignedInWindowFixture::eventID;
const QDateTime eventStart(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);

} // namespace

// Makes a change through the window's action objects, presses undo or lets the fixture's clock
// run, and checks the record, the notice, the undo stack and what the fake Google holds. Time
// moves only through the fixture's clock, so notices and delayed sends end exactly when a test
// says so. Where undo has to reverse something already sent, the test drains or waits for the
// queue before pressing it; elsewhere undo comes while the change may still be queued.
class tst_WindowUndoSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void noticeEnds_data();
    void noticeEnds();
    void anEarlierNoticesTimerLeavesALaterNotice();
    void undoOfADueMoveRestoresTheDay_data();
    void undoOfADueMoveRestoresTheDay();
    void undoOfAReparentPutsTheTaskBackInItsPlace();
    void undoOfAnAccessEditRestoresOnlyItsField_data();
    void undoOfAnAccessEditRestoresOnlyItsField();
    void recreatedEventKeepsItsTimeZones();
    void refusedDeleteOrReorderLeavesNoStep_data();
    void refusedDeleteOrReorderLeavesNoStep();

private:
    // A task on Google and in the cache, as a sync stored it.
    std::shared_ptr<TaskRecord> addSyncedTask(const QString &id, const QString &title,
                                              const std::optional<QString> &due = std::nullopt);
    // The event on Google, pulled into the cache by a sync.
    std::shared_ptr<CalendarEventRecord>
    addSyncedEvent(const QJsonObject &extra, const QString &startZone, const QString &endZone);

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_WindowUndoSteps::init()
{
    // Writes go through; a case holds them where it needs a row to wait.
    m_f = SignedInWindowFixture::start();
    m_f->cacheList();
}

void tst_WindowUndoSteps::cleanup()
{
    m_f.reset();
}

std::shared_ptr<TaskRecord> tst_WindowUndoSteps::addSyncedTask(const QString &id,
                                                               const QString &title,
                                                               const std::optional<QString> &due)
{
    // Google's copy has no due day: only what the queue sends can give it one.
    return m_f->addSyncedTask({{u"id"_s, id}, {u"title"_s, title}}, due);
}

std::shared_ptr<CalendarEventRecord> tst_WindowUndoSteps::addSyncedEvent(const QJsonObject &extra,
                                                                         const QString &startZone,
                                                                         const QString &endZone)
{
    QJsonObject body = SignedInWindowFixture::meeting(eventStart, startZone, endZone);
    // insert() replaces a key that is already there, so the extra fields win over the meeting's
    // own.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    const auto event = m_f->addSyncedEvent(body);
    // QVERIFY and QTRY_VERIFY leave the enclosing function with a plain return, which does not
    // compile in one that returns a pointer. The lambda returns nothing and so can hold them. A
    // failure leaves only the lambda: the test is marked as failed, but the caller still gets the
    // event, which may be null.
    [&] {
        QVERIFY(event);
        // The sync may fill these three parts in after the record appears. A delete is refused
        // while the access settings or a timed event's zones are missing, so the tests need all of
        // them first.
        QTRY_VERIFY(event->detailsSynced() && event->optionsSynced() && event->timeZonesSynced());
    }();
    return event;
}

void tst_WindowUndoSteps::noticeEnds_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("then");
    QTest::newRow("Ctrl+Z of a task delete") << u"task"_s << u"undo"_s;
    QTest::newRow("Ctrl+Z of an event delete") << u"event"_s << u"undo"_s;
    QTest::newRow("another step registered") << u"task"_s << u"due move"_s;
    QTest::newRow("a completion") << u"task"_s << u"completion"_s;
}

// The notice offers to undo one delete; once anything else happened in the
// window it would offer the wrong thing.
void tst_WindowUndoSteps::noticeEnds()
{
    QFETCH(QString, deleted);
    QFETCH(QString, then);
    ContentView &view = *m_f->view;
    const auto task = addSyncedTask(u"task-1"_s, u"買い物"_s);
    // The later action is done to this second task, so that it has nothing to do with the delete
    // the notice speaks of.
    const auto other = addSyncedTask(u"task-2"_s, u"掃除"_s);
    if (deleted == u"task") {
        view.taskActions().deleteTask(task);
        QCOMPARE(view.undoHistory().notice(), std::optional(TaskActions::deletedNotice));
    } else {
        const auto event = addSyncedEvent({}, u"Asia/Tokyo"_s, u"Asia/Tokyo"_s);
        view.eventActions().deleteEvent(event);
        QCOMPARE(view.undoHistory().notice(), std::optional(EventActions::deletedNotice));
    }
    auto *slot = m_f->find<QWidget>(u"undoBannerSlot"_s);
    // Makes sure that the banner was up; without this the check for a hidden banner at the end
    // would prove nothing.
    QVERIFY(slot->isVisible());

    if (then == u"undo")
        m_f->pressUndo();
    else if (then == u"due move")
        view.taskActions().moveTaskDue(other, u"2026-03-11"_s);
    else
        view.taskActions().toggleTaskCompletion(other);

    // The clock has not been advanced, so it is the action and not the notice's timer that ended
    // it.
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
    QVERIFY(!slot->isVisible());
    // The delete was the only step, and undoing it leaves nothing further to undo. The other two
    // actions are not checked for this.
    if (then == u"undo")
        QVERIFY(!view.undoHistory().stack().canUndo());
}

// Each notice ends on its own timer; an earlier notice's timer ends only
// its own text.
void tst_WindowUndoSteps::anEarlierNoticesTimerLeavesALaterNotice()
{
    ContentView &view = *m_f->view;
    const auto task = addSyncedTask(u"task-1"_s, u"買い物"_s);
    const auto event = addSyncedEvent({}, u"Asia/Tokyo"_s, u"Asia/Tokyo"_s);
    view.taskActions().deleteTask(task);
    // The task's notice starts at 0 s and the event's at 5 s.
    m_f->clock->advance(5s);
    view.eventActions().deleteEvent(event);
    QCOMPARE(view.undoHistory().notice(), std::optional(EventActions::deletedNotice));

    // Now at 8 s, when the first notice's time is up. Its timer must leave the newer text alone.
    m_f->clock->advance(3s);
    QCOMPARE(view.undoHistory().notice(), std::optional(EventActions::deletedNotice));
    // At 12.9 s the event's notice is 7.9 s old and still stands. The last 100 ms bring it to 8 s,
    // where it must go, so the pair pins the length down from both sides.
    m_f->clock->advance(4900ms);
    QCOMPARE(view.undoHistory().notice(), std::optional(EventActions::deletedNotice));
    m_f->clock->advance(100ms);
    QCOMPARE(view.undoHistory().notice(), std::nullopt);
}

void tst_WindowUndoSteps::undoOfADueMoveRestoresTheDay_data()
{
    QTest::addColumn<std::optional<QString>>("day");
    // Undo has to take the day away again here, not write an earlier one.
    QTest::newRow("a day given to an undated task") << std::optional<QString>();
    QTest::newRow("a day moved") << std::optional(u"2026-03-09"_s);
}

void tst_WindowUndoSteps::undoOfADueMoveRestoresTheDay()
{
    QFETCH(std::optional<QString>, day);
    const auto task = addSyncedTask(u"task-1"_s, u"買い物"_s, day);
    m_f->view->taskActions().moveTaskDue(task, u"2026-03-11"_s);
    QCOMPARE(task->dueDateKey(), std::optional(u"2026-03-11"_s));

    // Undo is pressed before the queue is drained, so the record must show the old day at once,
    // whatever has been sent by then.
    m_f->pressUndo();

    QCOMPARE(task->dueDateKey(), day);
    m_f->drainTaskQueue();
    // For the moved day Google must end with 9 March. Its copy was seeded without a day and the
    // move sent 11 March at most, so only the undo can have brought the 9th there.
    QCOMPARE(m_f->tasksOnGoogle().task(listID, task->remoteID()).due,
             day ? std::optional(QDate::fromString(*day, Qt::ISODate)) : std::nullopt);
}

// Ctrl+Z of an editor save that gave a task a parent in its own list puts
// it back at top level where it stood, not first among its siblings.
void tst_WindowUndoSteps::undoOfAReparentPutsTheTaskBackInItsPlace()
{
    // Four tasks, with C in third place, so that it has neighbours on both sides. Put back first
    // it would give C, A, B, D, and put back last A, B, D, C.
    for (const QString &title : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        m_f->tasksOnGoogle().seedTask(
            listID, QJsonObject{{u"id"_s, QString(u"task-"_s + title)}, {u"title"_s, title}});
    // The tasks come in through a real sync, so the records carry the places that Google gave
    // them.
    m_f->syncNow();
    const auto task = m_f->context->fetchByKey<TaskRecord>(u"task-C"_s);
    QVERIFY(task);
    QVERIFY(task->organizationMetadataSynced());
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSave values;
    values.opening.title = task->title();
    values.opening.taskListID = listID;
    values.opening.dueDateKey = task->dueDateKey();
    values.edited = values.opening;
    // The parent is the only difference between the two forms, so the save makes a single step: C
    // goes under A.
    values.edited.parentTaskID = u"task-A"_s;
    m_f->view->taskEditorActions().saveTaskEditor(draft, values);
    // Drained before the undo so that C really sits under A on Google. Undo then has to move it
    // back there and cannot merely drop an unsent row.
    m_f->drainTaskQueue();
    QCOMPARE(m_f->tasksOnGoogle().task(listID, u"task-C"_s).parent, u"task-A"_s);

    m_f->pressUndo();
    m_f->drainTaskQueue();

    QVERIFY(!task->parentTaskID());
    // Collects the titles of tasks without a parent in the order the fake lists them. A task still
    // under A would be missing, and a wrong place would show in the order.
    QStringList topLevel;
    for (const FakeTask &onGoogle : m_f->tasksOnGoogle().tasks(listID)) {
        if (onGoogle.parent.isEmpty())
            topLevel.append(onGoogle.title.value_or(QString()));
    }
    QCOMPARE(topLevel, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
}

void tst_WindowUndoSteps::undoOfAnAccessEditRestoresOnlyItsField_data()
{
    QTest::addColumn<QString>("edit");      // what the editor saved
    QTest::addColumn<QString>("meanwhile"); // what a sync brought afterwards
    QTest::addColumn<QString>("afterUndo");
    // The editor turns public into private, and afterwards a sync brings "transparent". Undo must
    // put back public and keep "transparent", which an undo that restored the whole old JSON would
    // lose.
    QTest::newRow("visibility edited") << u"{\"visibility\":\"private\"}"_s
                                       << u"{\"transparency\":\"transparent\",\"visibility\":"
                                          "\"private\"}"_s
                                       << u"{\"transparency\":\"transparent\",\"visibility\":"
                                          "\"public\"}"_s;
    // The mirror case. The event starts without a transparency, which Google treats as opaque, so
    // undo writes "opaque" and keeps the "confidential" that came later.
    QTest::newRow("free/busy edited") << u"{\"transparency\":\"transparent\"}"_s
                                      << u"{\"transparency\":\"transparent\",\"visibility\":"
                                         "\"confidential\"}"_s
                                      << u"{\"transparency\":\"opaque\",\"visibility\":"
                                         "\"confidential\"}"_s;
}

void tst_WindowUndoSteps::undoOfAnAccessEditRestoresOnlyItsField()
{
    QFETCH(QString, edit);
    QFETCH(QString, meanwhile);
    QFETCH(QString, afterUndo);
    const auto event =
        addSyncedEvent({{u"visibility"_s, u"public"_s}}, u"Asia/Tokyo"_s, u"Asia/Tokyo"_s);
    // The edit can only be undone to what was there, so the starting value is confirmed first.
    QCOMPARE(EventAccessSettings::decode(event->accessSettingsJSON())->visibility,
             std::optional(u"public"_s));
    // Opening and edited form are the same, which leaves the access settings as the only thing
    // this save changes. The start and end are dereferenced because the event is a timed one.
    const EventEditorSaveValues::Fields fields{event->title(), QString(),         QString(),
                                               false,          *event->startAt(), *event->endAt()};
    EventEditorSaveValues values;
    values.opening = fields;
    values.edited = fields;
    values.calendarID = CalendarEditFixture::calendarID;
    values.accessSettingsJSON = edit;
    QCOMPARE(m_f->view->eventEditorActions().saveEventEditor(event, values), std::nullopt);
    // Waits until the edit has been sent, so that the settings written next are truly later than
    // the save.
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    // The record is written directly, with what a sync would have stored.
    event->setAccessSettingsJSON(meanwhile);
    m_f->context->save();

    m_f->pressUndo();

    // Both sides are decoded first, so the order of the JSON keys does not matter.
    QCOMPARE(EventAccessSettings::decode(event->accessSettingsJSON()),
             EventAccessSettings::decode(afterUndo));
}

// Undo after Google deleted a timed event makes it again in the zones it
// was kept in, not in the user's.
void tst_WindowUndoSteps::recreatedEventKeepsItsTimeZones()
{
    // Start and end get different zones, so a swap, a shared zone or the user's own would each
    // show.
    const auto event = addSyncedEvent({}, u"America/New_York"_s, u"Europe/London"_s);
    QCOMPARE(event->startTimeZoneID(), std::optional(u"America/New_York"_s));
    m_f->view->eventActions().deleteEvent(event);
    // Nine seconds outlast the time the delete is held back. It is then sent, and undo can no
    // longer withdraw it but must create the event anew.
    m_f->clock->advance(9s);
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(m_f->requests(u"calendar.events.delete"_s), 1);

    m_f->pressUndo();

    // The create row is read right after the undo, before the event loop has had a turn to send
    // it. The size check also guards first(), since a mismatch ends the test there.
    const auto rows = m_f->calendarRows(PendingCalendarKind::create);
    QCOMPARE(rows.size(), 1);
    const auto created =
        m_f->context->fetchByKey<CalendarEventRecord>(rows.first()->eventRemoteKey());
    // The new event is a record of its own with its own key; the deleted one is not brought back
    // to life.
    QVERIFY(created && created != event);
    QCOMPARE(created->startTimeZoneID(), std::optional(u"America/New_York"_s));
    QCOMPARE(created->endTimeZoneID(), std::optional(u"Europe/London"_s));
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(m_f->requests(u"calendar.events.insert"_s), 1);
    // The request itself is checked too, because a correct local record does not show that the
    // zones were sent.
    const QJsonObject sent =
        QJsonDocument::fromJson(m_f->fake->requests(u"calendar.events.insert"_s).first().body())
            .object();
    QCOMPARE(sent.value(u"start"_s).toObject().value(u"timeZone"_s).toString(),
             u"America/New_York"_s);
    QCOMPARE(sent.value(u"end"_s).toObject().value(u"timeZone"_s).toString(), u"Europe/London"_s);
}

void tst_WindowUndoSteps::refusedDeleteOrReorderLeavesNoStep_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refusal");
    // The refusal text is taken from the error itself, so this row follows a change of its
    // wording.
    QTest::newRow("delete of a task with a subtask")
        << u"delete"_s << TaskSyncError(TaskSyncError::Case::parentHasChildren).description();
    QTest::newRow("reorder behind an unsent edit")
        << u"reorder"_s << u"このリストの未送信変更が同期されてから、並べ替えてください。"_s;
}

// The controller says why; the window must not then act as if the change
// had been made.
void tst_WindowUndoSteps::refusedDeleteOrReorderLeavesNoStep()
{
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    ContentView &view = *m_f->view;
    const auto first = addSyncedTask(u"task-1"_s, u"買い物"_s);
    const auto second = addSyncedTask(u"task-2"_s, u"掃除"_s);
    const QString earlier = u"予定を削除しました"_s;
    // A notice is put up beforehand so that either mistake shows: a refused action that sets its
    // own notice, or one that clears the notice already there.
    view.undoHistory().setNotice(earlier);
    if (action == u"delete") {
        // The subtask exists only in the cache, which is enough: the link to the parent's remote
        // ID is what makes the delete refused.
        auto child = std::make_shared<TaskRecord>(u"task-3"_s, listID, u"卵"_s, std::nullopt,
                                                  TaskRecord::statusNeedsAction, std::nullopt,
                                                  std::nullopt, false, std::nullopt, std::nullopt);
        child->setParentTaskID(first->remoteID());
        m_f->context->insert(child);
        m_f->context->save();
        view.taskActions().deleteTask(first);
        // Neither the record nor the view may treat the task as gone.
        QVERIFY(!first->localDeletedAt());
        QVERIFY(!view.state().locallyHiddenTaskIDs().contains(first->remoteID()));
    } else {
        // Google's answer to the patch is held, so the due move below stays in the queue as the
        // unsent edit that the reorder runs into.
        m_f->fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::hold(), 1, 100);
        view.taskActions().moveTaskDue(second, u"2026-03-11"_s);
        // Only what the reorder leaves is looked at.
        view.undoHistory().stack().clear();
        // The due move is a step of its own and ended the first notice, so the notice is put up
        // again.
        view.undoHistory().setNotice(earlier);
        view.taskOrderActions().reorderTask(first, second->remoteID());
        // The refusal must come before anything is queued; a reorder row left here would be sent
        // later.
        for (const auto &row : m_f->context->fetch<PendingTaskMutation>())
            QVERIFY(row->kind() != PendingTaskKind::reorder);
    }

    // Both branches end with the same three facts: the controller gives the reason, no step was
    // added, and the earlier notice is untouched.
    QCOMPARE(m_f->taskMutations->errorMessage(), std::optional(refusal));
    QCOMPARE(view.undoHistory().stack().count(), 0);
    QCOMPARE(view.undoHistory().notice(), std::optional(earlier));
}

QTEST_MAIN(tst_WindowUndoSteps)
#include "tst_WindowUndoSteps.moc"
