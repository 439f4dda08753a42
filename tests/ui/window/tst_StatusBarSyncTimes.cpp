// The status bar's sync times against FakeGoogle on loopback, while one side
// cannot bring Google's changes: task creates that keep failing hold the
// Tasks side back, failing pulls stop the Calendar side. Each side's time is
// that of the last pull that brought its data into the window, whatever the
// other side did since. Today is Saturday 1 March 2025 in Tokyo.

#include "SignedInWindowFixture.h"

#include "ui/calendar/WeekCalendarView.h"

#include <QAccessible>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

enum class Side { tasks, calendar };

const QString taskID = u"milk"_s;
const QString oldTaskTitle = u"牛乳を買う"_s;
const QString newTaskTitle = u"牛乳L1"_s;
const QString newEventTitle = u"定例会議（場所変更）"_s;

} // namespace

Q_DECLARE_METATYPE(Side)

class tst_StatusBarSyncTimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }

    void eachSideShowsItsLastAppliedPull_data();
    void eachSideShowsItsLastAppliedPull();
    void waitingCreateHoldsBackNoOtherTask();

private:
    // A click on the status bar's button, past the two seconds in which the
    // syncs take a repeated request for the one just made, run to its end.
    void clickSync();
    // Keeps `side` from bringing Google's changes until resume().
    void stall(Side side);
    void resume();
    // Has a task create meet a server error, so that it waits on Google.
    void createWaitingOnGoogle();
    // Another device renames the task and the event on Google.
    void renameOnGoogle();

    QToolButton *syncButton() const;
    // What the window shows of the task and of the event.
    QString shownTaskTitle() const;
    QString shownEventTitle() const;
    static QString syncText(const QDateTime &tasks, const QDateTime &calendar);

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_StatusBarSyncTimes::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->tasksOnGoogle().seedTask(SignedInWindowFixture::listID,
                                  {{u"id"_s, taskID}, {u"title"_s, oldTaskTitle}});
    m_f->addSyncedEvent(
        SignedInWindowFixture::meeting(CalendarEditFixture::local(2025, 3, 3, 10, 0)));
    QCOMPARE(shownTaskTitle(), oldTaskTitle);
    QCOMPARE(shownEventTitle(), u"定例会議"_s);
}

void tst_StatusBarSyncTimes::clickSync()
{
    SyncScheduler &syncs = m_f->view->syncScheduler();
    const auto idle = [&] {
        return !syncs.isManualSyncing() && !syncs.taskSync().isSynchronizing() &&
               !syncs.calendarSync().isSynchronizing();
    };
    // A pass the queue asked for may still run: the click's pass would wait
    // for it in steps of the test's clock, which moves only when told.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20'000);
    m_f->clock->advance(std::chrono::seconds(3));
    QTest::mouseClick(syncButton(), Qt::LeftButton);
    // Generous: a loaded machine running the sanitized build takes its time.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20'000);
}

void tst_StatusBarSyncTimes::stall(Side side)
{
    if (side == Side::calendar) {
        m_f->fake->injectFault(u"calendar.events.list"_s, FakeFault::googleError(503), 1, 1000);
        return;
    }
    m_f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::googleError(503), 1, 1000);
}

void tst_StatusBarSyncTimes::createWaitingOnGoogle()
{
    m_f->fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::googleError(503), 1, 1000);
    m_f->taskMutations->createTask(u"パン"_s, SignedInWindowFixture::listID, std::nullopt,
                                   std::nullopt, *m_f->signIn, *m_f->context);
    QTRY_VERIFY(m_f->requests(u"tasks.tasks.insert"_s) > 0 && !m_f->taskMutations->isProcessing());
    QCOMPARE(m_f->taskRowCount(), 1);
}

void tst_StatusBarSyncTimes::resume()
{
    m_f->fake->clearFaults();
}

void tst_StatusBarSyncTimes::renameOnGoogle()
{
    m_f->tasksOnGoogle().patchTask(SignedInWindowFixture::listID, taskID,
                                   {{u"title"_s, newTaskTitle}});
    m_f->eventsOnGoogle().patchEvent(CalendarEditFixture::calendarID,
                                     SignedInWindowFixture::eventID,
                                     {{u"summary"_s, newEventTitle}});
}

QToolButton *tst_StatusBarSyncTimes::syncButton() const
{
    return m_f->find<QToolButton>(u"syncStatusButton"_s);
}

QString tst_StatusBarSyncTimes::shownTaskTitle() const
{
    for (const auto &task : m_f->view->weekCalendarView()->inputs().allTasks) {
        if (task->remoteID() == taskID)
            return task->title();
    }
    return {};
}

QString tst_StatusBarSyncTimes::shownEventTitle() const
{
    const auto &events = m_f->view->weekCalendarView()->events();
    return events.size() == 1 ? events.first()->title() : QString();
}

QString tst_StatusBarSyncTimes::syncText(const QDateTime &tasks, const QDateTime &calendar)
{
    const auto clock = [](const QDateTime &at) { return at.toLocalTime().toString(u"H:mm:ss"_s); };
    return u"同期: Tasks %1、Calendar %2"_s.arg(clock(tasks), clock(calendar));
}

void tst_StatusBarSyncTimes::eachSideShowsItsLastAppliedPull_data()
{
    QTest::addColumn<Side>("stalled");
    QTest::newRow("Tasks pulls fail") << Side::tasks;
    QTest::newRow("Calendar pulls fail") << Side::calendar;
}

void tst_StatusBarSyncTimes::eachSideShowsItsLastAppliedPull()
{
    QFETCH(Side, stalled);
    clickSync();
    const QDateTime bothPulled = m_f->clock->now();
    QCOMPARE(syncButton()->text(), syncText(bothPulled, bothPulled));

    stall(stalled);
    renameOnGoogle();
    clickSync();
    const QDateTime otherPulled = m_f->clock->now();
    // The stalled side still shows Google's data as it was, and its time
    // stays that of the pull that brought it.
    const bool tasksStalled = stalled == Side::tasks;
    QCOMPARE(shownTaskTitle(), tasksStalled ? oldTaskTitle : newTaskTitle);
    QCOMPARE(shownEventTitle(), tasksStalled ? newEventTitle : u"定例会議"_s);
    const QString stalledText =
        tasksStalled ? syncText(bothPulled, otherPulled) : syncText(otherPulled, bothPulled);
    QCOMPARE(syncButton()->text(), stalledText);
    QCOMPARE(QAccessible::queryAccessibleInterface(syncButton())->text(QAccessible::Name),
             stalledText);

    // The next pull after the stall brings the change, and the time with it.
    resume();
    clickSync();
    const QDateTime caughtUp = m_f->clock->now();
    QCOMPARE(shownTaskTitle(), newTaskTitle);
    QCOMPARE(shownEventTitle(), newEventTitle);
    QCOMPARE(syncButton()->text(), syncText(caughtUp, caughtUp));
}

// A create waiting on Google after a server error holds back none of its
// list's other tasks: another device's rename arrives with the next pull,
// and the Tasks time moves with it.
void tst_StatusBarSyncTimes::waitingCreateHoldsBackNoOtherTask()
{
    clickSync();
    createWaitingOnGoogle();
    renameOnGoogle();
    clickSync();
    const QDateTime pulled = m_f->clock->now();
    QCOMPARE(shownTaskTitle(), newTaskTitle);
    QCOMPARE(syncButton()->text(), syncText(pulled, pulled));
    QCOMPARE(m_f->taskRowCount(), 1);
}

QTEST_MAIN(tst_StatusBarSyncTimes)
#include "tst_StatusBarSyncTimes.moc"
