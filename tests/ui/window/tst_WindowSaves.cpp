// What the window's own actions make of an editor's save, of a delete it
// must refuse, and of "再試行": on a real store with FakeGoogle on loopback.

#include "SignedInWindowFixture.h"

#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskStop.h"
#include "model/TaskRepeatRule.h"
#include "ui/calendar/CalendarMessageBanner.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSave.h"
#include "ui/window/EventActions.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorActions.h"
#include "ui/window/UndoHistory.h"

#include <QPushButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// These are references, so binding them reads nothing from the fixture's strings, and it does not
// matter whether those are constructed before or after this translation unit's statics.
const QString &listID = SignedInWindowFixture::listID;
const QString &eventID = SignedInWindowFixture::eventID;
// Midnight UTC falls on 9 March both in UTC and in Tokyo, so the all-day rows can name the same
// date as the timed ones.
const QDateTime eventStart(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC); // 09:00 in Tokyo

} // namespace

// Runs the window's save, delete and retry actions and compares what they leave in the local
// record, in the outgoing queue and on the fake Google. Each test first puts a task or event in
// place, calls one action object of the view as the editor or a menu would, and checks the local
// result before waiting for the queue where something is to be sent. The retry tests put the queue
// into a given state instead and then look at the banner. The rows share nothing but the fixture
// type: init() builds a fresh window, store and fake before each row.
class tst_WindowSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void taskEditorSaveApplies_data();
    void taskEditorSaveApplies();
    void eventEditorSaveMovesTheEvent_data();
    void eventEditorSaveMovesTheEvent();
    void eventDeleteGuards_data();
    void eventDeleteGuards();
    void taskRetryOfferedOnlyForChangesToSend_data();
    void taskRetryOfferedOnlyForChangesToSend();
    void eventRetryOfferedOnlyForChangesToSend_data();
    void eventRetryOfferedOnlyForChangesToSend();

private:
    std::shared_ptr<TaskRecord> addSyncedTask(const QString &id, const QString &title,
                                              const std::optional<QString> &due);

    // Null while a _data function runs, because Qt Test calls init() only before each row of the
    // test itself. The _data functions therefore use constants and never the fixture.
    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_WindowSaves::init()
{
    m_f = SignedInWindowFixture::start();
    // The list record is stored before a case adds tasks, which refer to it through listID.
    m_f->cacheList();
}

void tst_WindowSaves::cleanup()
{
    // Qt Test calls cleanup() after a failed row as well, so the window and its store are gone
    // before the next init() builds new ones.
    m_f.reset();
}

// Puts one task on both sides by handing the fixture Google's JSON and the day key for the local
// record, so the two agree before the case changes anything.
std::shared_ptr<TaskRecord> tst_WindowSaves::addSyncedTask(const QString &id, const QString &title,
                                                           const std::optional<QString> &due)
{
    QJsonObject resource{{u"id"_s, id}, {u"title"_s, title}};
    // Google's form of a due day is a timestamp at midnight UTC: "2026-03-10" becomes
    // "2026-03-10T00:00:00.000Z". An undated task gets no "due" key at all.
    if (due)
        resource.insert(u"due"_s, QString(*due + u"T00:00:00.000Z"_s));
    return m_f->addSyncedTask(resource, due);
}

void tst_WindowSaves::taskEditorSaveApplies_data()
{
    // The word picks the branch that edits the form. A new row needs its own branch in the test,
    // because a word that matches none leaves the form as it opened and the comparisons then hold
    // without any change.
    QTest::addColumn<QString>("change");
    QTest::newRow("another due day") << u"due"_s;
    QTest::newRow("due day cleared") << u"no due"_s;
    QTest::newRow("a repeat rule") << u"repeat"_s;
    QTest::newRow("a parent in the same list") << u"parent"_s;
}

// The editor hands over the whole form; the window must find each change
// in it and pass it on.
void tst_WindowSaves::taskEditorSaveApplies()
{
    QFETCH(QString, change);
    const auto parent = addSyncedTask(u"task-0"_s, u"週末の用事"_s, std::nullopt);
    const auto task = addSyncedTask(u"task-1"_s, u"買い物"_s, u"2026-03-10"_s);
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSave values;
    // The save carries the form twice, as it opened and as it was when saved. Both start out equal
    // to the task, so the single branch that runs below makes the only difference the window can
    // find.
    values.opening.title = task->title();
    values.opening.taskListID = listID;
    values.opening.dueDateKey = task->dueDateKey();
    values.edited = values.opening;
    // Kept in a variable so that the series ID on the task can be compared with the one this very
    // rule carries.
    const TaskRepeatRule weekly(TaskRepeatRule::Frequency::weekly, u"2026-03-10"_s);
    if (change == u"due")
        values.edited.dueDateKey = u"2026-03-12"_s;
    if (change == u"no due")
        values.edited.dueDateKey = std::nullopt;
    if (change == u"repeat")
        values.edited.repeatRule = weekly;
    if (change == u"parent")
        values.edited.parentTaskID = parent->remoteID();

    m_f->view->taskEditorActions().saveTaskEditor(draft, values);

    // The record is checked before the queue is drained: the due day and the repeat rule must be
    // there at once, without waiting for Google.
    QCOMPARE(task->dueDateKey(), values.edited.dueDateKey);
    QCOMPARE(task->repeatRule().has_value(), change == u"repeat");
    if (change == u"repeat") {
        QCOMPARE(task->repeatRule()->frequency(), weekly.frequency());
        QCOMPARE(task->repeatRule()->seriesID(), weekly.seriesID());
    }
    // Adds one for each row of the reparent kind. This has to come before the drain, since rows
    // leave the queue once they are sent. Only the parent row may queue a reparent; the other
    // three must give 0.
    int reparents = 0;
    for (const auto &row : m_f->context->fetch<PendingTaskMutation>())
        reparents += row->kind() == PendingTaskKind::reparent;
    QCOMPARE(reparents, change == u"parent" ? 1 : 0);
    m_f->drainTaskQueue();
    QCOMPARE(task->parentTaskID(), values.edited.parentTaskID);
    const FakeTask onGoogle = m_f->tasksOnGoogle().task(listID, task->remoteID());
    // The form keeps the day as text and the fake as a date, so the key is converted first. For
    // the cleared day nullopt is expected, although the task was seeded with 10 March, so the
    // clearing must have been sent. The repeat and parent rows must keep 10 March.
    QCOMPARE(onGoogle.due,
             values.edited.dueDateKey
                 ? std::optional(QDate::fromString(*values.edited.dueDateKey, Qt::ISODate))
                 : std::nullopt);
    // The fake marks a top-level task with an empty parent string where the form has nullopt,
    // hence the fallback to an empty string.
    QCOMPARE(onGoogle.parent, values.edited.parentTaskID.value_or(QString()));
}

void tst_WindowSaves::eventEditorSaveMovesTheEvent_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    // The event runs from 00:00 to 01:00 UTC before the save. This row starts it at 23:30 UTC on 8
    // March, which is 08:30 on 9 March in Tokyo, and leaves the end alone; the next one keeps the
    // start and ends it at 02:00.
    QTest::newRow("earlier start")
        << eventStart.addSecs(-1800) << eventStart.addSecs(3600) << false;
    QTest::newRow("later end") << eventStart << eventStart.addSecs(7200) << false;
    // All-day bounds are midnights in local time and the end is exclusive: an event on 9 March
    // alone ends at the start of 10 March.
    QTest::newRow("all day") << QDateTime(QDate(2026, 3, 9), QTime(0, 0))
                             << QDateTime(QDate(2026, 3, 10), QTime(0, 0)) << true;
}

// Follows one save through three places: the local record right after the call, the queue until it
// is empty, and then the event resource the fake holds.
void tst_WindowSaves::eventEditorSaveMovesTheEvent()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    const auto event = m_f->addSyncedEvent(SignedInWindowFixture::meeting(eventStart));
    QVERIFY(event);
    EventEditorSaveValues values;
    // Filled by position: the title, two texts left empty, the all-day flag, the start and the
    // end. Swapping the two times would still compile.
    values.opening = {event->title(), QString(),  QString(),
                      false,          eventStart, eventStart.addSecs(3600)};
    values.edited = values.opening;
    values.edited.start = start;
    values.edited.end = end;
    values.edited.isAllDay = allDay;
    values.calendarID = CalendarEditFixture::calendarID;

    // No value back means that the save was accepted; the checks below rest on that.
    QCOMPARE(m_f->view->eventEditorActions().saveEventEditor(event, values), std::nullopt);

    QCOMPARE(event->isAllDay(), allDay);
    QCOMPARE(EventActions::currentStart(*event), std::optional(start));
    QCOMPARE(EventActions::currentEnd(*event), std::optional(end));
    // Sending is asynchronous. Waiting for the queue to empty keeps the test from reading Google's
    // copy before the change has arrived.
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    const QJsonObject onGoogle =
        m_f->eventsOnGoogle().event(CalendarEditFixture::calendarID, eventID);
    const QJsonObject googleStart = onGoogle.value(u"start"_s).toObject();
    // Google gives an all-day event a "date" and a timed one a "dateTime". The timed values are
    // parsed before comparing because QDateTime compares instants, so 09:00+09:00 equals 00:00Z.
    if (allDay) {
        QCOMPARE(googleStart.value(u"date"_s).toString(), u"2026-03-09"_s);
    } else {
        QCOMPARE(QDateTime::fromString(googleStart.value(u"dateTime"_s).toString(), Qt::ISODate),
                 start);
        QCOMPARE(
            QDateTime::fromString(
                onGoogle.value(u"end"_s).toObject().value(u"dateTime"_s).toString(), Qt::ISODate),
            end);
    }
}

void tst_WindowSaves::eventDeleteGuards_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("alert"); // empty: the delete goes ahead
    QTest::newRow("access settings not stored")
        << u"no access"_s << EventActions::detailsNotSyncedText;
    QTest::newRow("time zones not synced") << u"zones"_s << EventActions::timeZonesNotSyncedText;
    // An all-day event has dates and no time of day, so missing time zones must not hold up its
    // delete. This is the one row that goes ahead.
    QTest::newRow("all-day, time zones not synced") << u"all-day zones"_s << QString();
    QTest::newRow("calendar not cached")
        << u"unknown calendar"_s << EventActions::readOnlyCalendarText;
}

// A delete's undo may have to make the event again, so it needs every field
// Google holds, and a calendar it may write.
void tst_WindowSaves::eventDeleteGuards()
{
    QFETCH(QString, situation);
    QFETCH(QString, alert);
    ContentView &view = *m_f->view;
    m_f->addCalendar();
    const auto event = situation == u"all-day zones"
                           ? m_f->addAllDayEvent(QDate(2026, 3, 9), 1)
                           : m_f->addEvent(eventStart, eventStart.addSecs(3600));
    // An empty JSON object counts as stored settings, unlike a value that was never set. Every row
    // but "no access" gets it, so that this guard does not answer for another one.
    if (situation != u"no access")
        event->setAccessSettingsJSON(u"{}"_s);
    // Matches both "zones" and "all-day zones"; the two rows differ only in the kind of event made
    // above.
    if (situation.endsWith(u"zones"_s))
        event->setTimeZonesSynced(false);
    // Only the fixture's own calendar was added, so the cache has no record for this ID and
    // nothing says that it may be written.
    if (situation == u"unknown calendar")
        event->setCalendarID(u"elsewhere@example.com"_s);
    m_f->context->save();

    view.eventActions().deleteEvent(event);

    // One flag drives all the checks, because a delete is all or nothing: the deletion mark, the
    // queue row, the undo step and the notice appear together, or none does and the alert is set.
    // The row is counted without waiting, while it is still queued.
    const bool deleted = alert.isEmpty();
    QCOMPARE(view.calendarWriteError(), deleted ? std::nullopt : std::optional(alert));
    QCOMPARE(event->localDeletedAt().has_value(), deleted);
    QCOMPARE(m_f->calendarRowCount(), deleted ? 1 : 0);
    QCOMPARE(view.undoHistory().stack().count(), deleted ? 1 : 0);
    QCOMPARE(view.undoHistory().notice().has_value(), deleted);
}

void tst_WindowSaves::taskRetryOfferedOnlyForChangesToSend_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("refused for good, stopped") << true;
    QTest::newRow("waiting out its back-off") << false;
}

// A row stopped because Google refused it for good would only be refused
// again: neither the automatic start nor the banner sends it. A row waiting
// out its back-off goes at once when the user asks.
void tst_WindowSaves::taskRetryOfferedOnlyForChangesToSend()
{
    QFETCH(bool, stopped);
    ContentView &view = *m_f->view;
    const auto task = addSyncedTask(u"task-1"_s, u"買い物"_s, std::nullopt);
    // The row is stored directly and not made by an edit, so that its state is exactly the one
    // under test. Its title differs from the task's, which lets the last check tell that this row
    // reached Google.
    auto row = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, task->remoteID(), listID, u"買い物に行く"_s, std::nullopt,
        std::nullopt, false, std::nullopt, std::nullopt, m_f->clock->now());
    if (stopped)
        row->setStopReason(PendingTaskStop::refused);
    // Five minutes ahead on the fixture's clock, so the automatic start below finds the row not
    // yet due.
    row->setNotBefore(m_f->clock->now().addSecs(300));
    row->setLastError(u"送信できませんでした"_s);
    m_f->context->insert(row);
    m_f->context->save();
    // No send has failed in this test, so the message that the banner shows is set on the
    // controller by hand.
    m_f->taskMutations->setErrorMessage(u"送信できませんでした"_s);
    view.syncScheduler().catchUpAfterActivation();
    QTRY_VERIFY(!m_f->taskMutations->isProcessing());
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 0);

    auto *retry = m_f->find<QPushButton>(u"taskMutationBannerRetry"_s);
    QVERIFY(retry);
    // The button exists in both rows and is only hidden in one. isVisibleTo() asks about the
    // button within the view, whatever the state of the window itself.
    QCOMPARE(retry->isVisibleTo(&view), !stopped);
    if (stopped) {
        // A hidden button cannot be clicked, so the action behind it is called directly. It too
        // must send nothing and leave the row in the queue.
        view.taskActions().retryTaskMutations();
        QTRY_VERIFY(!m_f->taskMutations->isProcessing());
        QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 0);
        QCOMPARE(m_f->taskRowCount(), 1);
        return;
    }
    QCOMPARE(retry->text(), u"再試行"_s);
    row->setNotBefore(std::nullopt);
    m_f->context->save();
    QTest::mouseClick(retry, Qt::LeftButton);
    // An empty queue, exactly one patch and the row's title on Google together show that the click
    // sent the change once.
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 1);
    QCOMPARE(m_f->tasksOnGoogle().task(listID, task->remoteID()).title,
             std::optional(u"買い物に行く"_s));
}

void tst_WindowSaves::eventRetryOfferedOnlyForChangesToSend_data()
{
    // "situation" picks how the queue gets into its state, "message" is how the banner's text must
    // begin, and "offered" says whether the retry button shows.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offered");
    QTest::newRow("send failed, the change waits in the queue")
        << u"send failed"_s << CalendarMutationController::createOutcomeUnknownMessage << true;
    QTest::newRow("create not saved, nothing queued")
        << u"create not saved"_s << CalendarMutationController::createSaveFailedMessage << false;
    QTest::newRow("series edit held for the user")
        << u"series edit held"_s << u"シリーズ全体の編集結果を確認してください"_s << false;
}

// The event queue's banner offers "予定送信を再試行" only while a retry would
// send something.
void tst_WindowSaves::eventRetryOfferedOnlyForChangesToSend()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(bool, offered);
    ContentView &view = *m_f->view;
    const QString &account = SignedInWindowFixture::accountA;
    const QDateTime start = eventStart.addDays(1);
    // Shared by the two branches that create an event. Each arranges its failure first, because
    // the create would otherwise go through.
    const auto createEvent = [&] {
        m_f->calendarMutations->createEvent(u"打ち合わせ"_s, start, start.addSecs(3600), false,
                                            account, std::nullopt, *m_f->signIn, *m_f->context);
    };
    if (situation == u"send failed") {
        m_f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::googleError(503), 1, 0);
        createEvent();
    } else if (situation == u"create not saved") {
        // This fails the next save of the context, so the create has to follow directly; a save in
        // between would use the failure up.
        m_f->context->failNextSaveForTesting(u"disk full"_s);
        createEvent();
    } else {
        // The held series edit is stored as a queue row, and the retry call then makes the
        // controller go over the queue and report it.
        m_f->context->insert(std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::seriesUpdate, account,
            CalendarEventRecord::remoteKeyFor(account, eventID), eventID, u"定例"_s, start,
            start.addSecs(3600), false, std::nullopt));
        m_f->context->save();
        view.syncScheduler().retryCalendarMutations();
    }
    QTRY_VERIFY(!m_f->calendarMutations->isProcessing());

    auto *banner = m_f->find<CalendarMessageBanner>(u"calendarMutationBanner"_s);
    QTRY_VERIFY(banner->isVisibleTo(&view));
    // Only the beginning is compared, so the banner may add to the message. On a failure the whole
    // text is printed.
    QVERIFY2(banner->message().startsWith(message), qPrintable(banner->message()));
    auto *retry = m_f->find<QPushButton>(u"calendarMutationBannerRetry"_s);
    QCOMPARE(retry->isVisibleTo(&view), offered);
}

QTEST_MAIN(tst_WindowSaves)
#include "tst_WindowSaves.moc"
