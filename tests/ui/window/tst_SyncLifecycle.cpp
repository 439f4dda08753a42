// When the main window synchronises: polling only while signed in, active and
// with no dialog open; one catch-up pass of each kind on activation or wake.

#include "WindowFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/RetryBackoff.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/calendar/CalendarStatusBar.h"

#include <QDialog>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

Q_DECLARE_METATYPE(PresentationSlot)

namespace {

// Picks the side a helper works on: which pending rows it counts, which record it edits and which
// title it reads back from the fake.
enum class Queue { tasks, events };
// Why the queue's write keeps failing until the test lets it through.
enum class Outage {
    // Every request to Google is cut off: no answer comes.
    network,
    // The access token expired and its refresh cannot reach Google.
    noToken,
    // Google answers the write alone with 429 (its rate limit); reads go.
    rateLimit,
    // Google answers the failing sync's first read (Calendar's list of
    // calendars, Tasks' list of lists) with 503; the rest goes.
    serverError,
};

const QString oldTitle = u"旧タイトル"_s;
const QString newTitle = u"新タイトル"_s;

} // namespace

// Two kinds of time run side by side here. Polls and back-offs follow the fixture's clock, which
// moves when a test calls advance(), while replies from the fake need real time in the event loop.
// So a test steps the clock, then settles, then counts pulls; counting without settling could miss
// a pass still under way.
class tst_SyncLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pollsWhileSignedInAndActive();
    void dialogHoldsPollingBack_data();
    void dialogHoldsPollingBack();
    void catchUp_data();
    void catchUp();
    void inactiveStopsPollingAndActiveResumes();
    void dismissalOfAnOlderIdentityChangesNothing();
    void noSyncBeforeSignedIn();
    void sampleModeNeverSyncs();
    void signOutClosesEverything();
    void queueWaitingForTheNetworkSendsOnceGoogleAnswers_data();
    void queueWaitingForTheNetworkSendsOnceGoogleAnswers();
    void editsReachGoogleAsPromisedAfterAnOutage_data();
    void editsReachGoogleAsPromisedAfterAnOutage();
    void backOffNamesTheNextAttemptAndAClickSyncsNow();
    void syncFailureGoesOnceGoogleAnswersAgain_data();
    void syncFailureGoesOnceGoogleAnswersAgain();

private:
    // Signed in as A, bound, shown, and the first pass of each kind over.
    ContentView &signedInWindow();
    // Both controllers must be started for this to hold, so a false result says that at least one
    // of them is stopped.
    bool isPolling() const;
    // Lets any pass of the current turn begin and end.
    void settle();
    void settleQueues();
    // A task and an event titled oldTitle on Google, for retitle() and the like.
    void seedTaskAndEvent();
    // Retitles the seeded task or event through its queue.
    void retitle(Queue queue);
    void completeTask();
    std::optional<FakeTask> taskOnGoogle() const;
    QString titleOnGoogle(Queue queue) const;
    // Attempts the queue has made at its one row.
    qint64 attempts(Queue queue) const;

    // Both IDs are given out by the fake in seedTaskAndEvent(). They are empty in the tests that
    // do not call it, so retitle(), completeTask() and the lookups on Google need that call first.
    QString m_taskID;
    QString m_eventID;

    std::unique_ptr<WindowFixture> m_f;
};

void tst_SyncLifecycle::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

// Qt Test runs this before each data row, not just before each test function, so faults, request
// counts and the clock of one row do not reach the next.
void tst_SyncLifecycle::init()
{
    m_f = std::make_unique<WindowFixture>();
}

void tst_SyncLifecycle::cleanup()
{
    m_f.reset();
}

// The cached account is set before show(), so that the window opens with a sign-in to restore;
// restore() then lets that sign-in finish. Waiting for both lastSyncedAt() values means the first
// pulls are already counted when a test takes its own starting count.
ContentView &tst_SyncLifecycle::signedInWindow()
{
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountA);
    // QVERIFY and QTRY_VERIFY leave the enclosing function with a bare return, which does not
    // compile in one that returns a reference; hence the lambdas. A failed check is recorded but
    // leaves the lambda alone, and the function still returns the view.
    [&] { QVERIFY(m_f->waitForState(Case::signedIn)); }();
    [&] { QTRY_VERIFY(view.taskSync().lastSyncedAt() && view.calendarSync().lastSyncedAt()); }();
    return view;
}

bool tst_SyncLifecycle::isPolling() const
{
    return m_f->view->taskSync().isStarted() && m_f->view->calendarSync().isStarted();
}

void tst_SyncLifecycle::settle()
{
    // Passes may start from the event loop. Without this wait the check below could succeed before
    // a pass had even begun.
    QTest::qWait(20);
    QTRY_VERIFY(!m_f->view->taskSync().isSynchronizing() &&
                !m_f->view->calendarSync().isSynchronizing());
}

void tst_SyncLifecycle::pollsWhileSignedInAndActive()
{
    ContentView &view = signedInWindow();
    QVERIFY(isPolling());
    QCOMPARE(m_f->listPulls(), 1);
    QCOMPARE(m_f->calendarPulls(), 1);
    // One Calendar interval is 60 s and one Tasks interval 15 s, as the status bar states. The
    // jump thus brings one more Calendar pull, 1 + 1 = 2, while Tasks may fit in more than one, so
    // its count has only a lower bound.
    m_f->clock->advance(CalendarSyncController::pollingDelay(0));
    QTRY_VERIFY(m_f->listPulls() >= 2 && m_f->calendarPulls() == 2);
    Q_UNUSED(view);
}

void tst_SyncLifecycle::dialogHoldsPollingBack_data()
{
    QTest::addColumn<PresentationSlot>("slot");
    QTest::addColumn<bool>("holds");
    QTest::newRow("series split sheet") << PresentationSlot::seriesSplitSheet << true;
    QTest::newRow("series delete sheet") << PresentationSlot::seriesDeleteSheet << true;
    QTest::newRow("event editor") << PresentationSlot::eventEditorSheet << true;
    QTest::newRow("new task capture") << PresentationSlot::newTaskCapturePanel << true;
    // The one row that keeps polling: a confirmation in this slot does not hold the syncs back.
    // signOutClosesEverything() builds on that.
    QTest::newRow("delete confirmation") << PresentationSlot::eventDeleteConfirmation << false;
}

void tst_SyncLifecycle::dialogHoldsPollingBack()
{
    QFETCH(PresentationSlot, slot);
    QFETCH(bool, holds);
    ContentView &view = signedInWindow();
    // The QPointer turns null when the dialog is destroyed, which lets the last check see that the
    // window deletes a dialog once it is closed.
    QPointer<QDialog> dialog = new QDialog;
    view.present(slot, u"cal|ev1"_s, dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QTRY_COMPARE(isPolling(), !holds);

    const int lists = m_f->listPulls();
    // Twice the usual Tasks interval: a running poll would pull at least once in it, so an
    // unchanged count means that polling really is held.
    m_f->clock->advance(TaskSyncController::pollingDelay(0) * 2);
    settle();
    QCOMPARE(m_f->listPulls() > lists, !holds);

    dialog->reject(); // the user closes it
    // The slot has to be free as soon as reject() returns. Polling and the dialog's deletion may
    // take a turn of the event loop, so those two checks wait.
    QVERIFY(!view.presentedIdentity(slot));
    QTRY_VERIFY(isPolling());
    QTRY_VERIFY(!dialog);
}

// The series sheets pause polling but still let a catch-up pass through, while the event editor
// and the task list sheet hold that back too. The expected number applies to each service
// separately: 1 means one pull of the task lists and one of the calendars.
void tst_SyncLifecycle::catchUp_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<std::optional<PresentationSlot>>("slot");
    QTest::addColumn<int>("passes");
    using Slot = std::optional<PresentationSlot>;
    QTest::newRow("wake, series sheet")
        << u"wake"_s << Slot(PresentationSlot::seriesTrimSheet) << 1;
    QTest::newRow("activation, series sheet")
        << u"activation"_s << Slot(PresentationSlot::seriesMetadataSheet) << 1;
    QTest::newRow("wake, event editor")
        << u"wake"_s << Slot(PresentationSlot::eventEditorSheet) << 0;
    QTest::newRow("activation, task list sheet")
        << u"activation"_s << Slot(PresentationSlot::taskListManagerSheet) << 0;
    QTest::newRow("wake, nothing open") << u"wake"_s << Slot() << 1;
    QTest::newRow("activation, nothing open") << u"activation"_s << Slot() << 1;
}

void tst_SyncLifecycle::catchUp()
{
    QFETCH(QString, trigger);
    QFETCH(std::optional<PresentationSlot>, slot);
    QFETCH(int, passes);
    ContentView &view = signedInWindow();
    if (slot) {
        view.present(*slot, u"cal|ev1"_s, new QDialog);
        // With polling stopped, a pull counted under a series sheet can come only from the
        // catch-up itself.
        QTRY_VERIFY(!isPolling());
    }
    if (trigger == u"activation") {
        // Going inactive first makes the later setApplicationActive(true) a real change of state.
        // The pulls are counted after this, so whatever going inactive sets off stays out of the
        // result.
        m_f->session->setApplicationActive(false);
        settle();
    }
    // Past the controllers' two seconds between passes, short of a polling wait.
    m_f->clock->advance(std::chrono::seconds(3));
    settle();
    const int lists = m_f->listPulls();
    const int calendars = m_f->calendarPulls();

    if (trigger == u"wake")
        m_f->session->reportWake();
    else
        m_f->session->setApplicationActive(true);
    settle();
    // A second look, for passes that begin late. Without it a surplus pass could start after the
    // counts were compared, and a row expecting 0 or 1 would succeed too early.
    QTest::qWait(50);
    settle();
    QCOMPARE(m_f->listPulls() - lists, passes);
    QCOMPARE(m_f->calendarPulls() - calendars, passes);
}

// Hiding the window must stop polling at once, before the event loop runs, and showing it again
// must resume it just as directly. Three Tasks intervals go by in between with no pull.
void tst_SyncLifecycle::inactiveStopsPollingAndActiveResumes()
{
    ContentView &view = signedInWindow();
    m_f->session->setWindowShown(false);
    QVERIFY(!isPolling());
    const int lists = m_f->listPulls();
    m_f->clock->advance(TaskSyncController::pollingDelay(0) * 3);
    settle();
    QCOMPARE(m_f->listPulls(), lists);
    // Focus moving elsewhere does not count: only the shown window and the
    // application state do.
    m_f->session->setWindowShown(true);
    QVERIFY(isPolling());
    Q_UNUSED(view);
}

void tst_SyncLifecycle::dismissalOfAnOlderIdentityChangesNothing()
{
    ContentView &view = signedInWindow();
    QPointer<QDialog> first = new QDialog;
    view.present(PresentationSlot::seriesSplitSheet, u"cal|ev1"_s, first);
    // The same slot with another identity: the second dialog replaces the first, which is then
    // deleted.
    view.present(PresentationSlot::seriesSplitSheet, u"cal|ev2"_s, new QDialog);
    QTRY_VERIFY(!first);
    // The slot now belongs to ev2, so a dismissal naming ev1 must leave it alone. Otherwise a late
    // dismissal meant for the replaced dialog would close its successor.
    view.dismiss(PresentationSlot::seriesSplitSheet, u"cal|ev1"_s);
    QCOMPARE(view.presentedIdentity(PresentationSlot::seriesSplitSheet), u"cal|ev2"_s);
    view.dismiss(PresentationSlot::seriesSplitSheet, u"cal|ev2"_s);
    QCOMPARE(view.presentedIdentity(PresentationSlot::seriesSplitSheet), std::nullopt);
}

void tst_SyncLifecycle::noSyncBeforeSignedIn()
{
    // The restore waits for its refresh: no token may be asked before it ends.
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    // The state stays at restoring until restore() is called further down. Wake, activation and a
    // direct catch-up are each tried in that gap, and none may send Google a request.
    QCOMPARE(m_f->signIn->state().kind(), Case::restoring);
    m_f->session->reportWake();
    m_f->session->setApplicationActive(false);
    m_f->session->setApplicationActive(true);
    view.catchUpAfterActivation();
    settle();
    QVERIFY(m_f->fake->requests().isEmpty());
    QVERIFY(!isPolling());
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QTRY_VERIFY(isPolling());
}

void tst_SyncLifecycle::sampleModeNeverSyncs()
{
    GoogleSignInService sample(*m_f->client, GoogleClientConfiguration{}, true);
    sample.restorePreviousSignIn();
    QCOMPARE(sample.state().kind(), Case::signedIn);
    // A window of its own rather than m_f->show(), because it needs the sample service and sample
    // mode. settle() and isPolling() read m_f->view, so this test waits by plain time and asks its
    // own view's controllers.
    ContentView view({*m_f->context, sample, *m_f->taskMutations, *m_f->calendarMutations,
                      *m_f->settings, *m_f->clock, *m_f->session},
                     ContentViewRoots{m_f->tasksRoot(), m_f->calendarRoot()}, true);
    view.show();
    m_f->session->reportWake();
    // Opening and closing a sheet takes the path on which a normal window resumes polling; here it
    // must start nothing.
    view.present(PresentationSlot::seriesSplitSheet, u"k"_s, new QDialog);
    view.dismiss(PresentationSlot::seriesSplitSheet, u"k"_s);
    QTest::qWait(50);
    QVERIFY(m_f->fake->requests().isEmpty());
    QVERIFY(!view.taskSync().isStarted());
    // Signing in to the sample must not leave a cached account behind for a later start to
    // restore.
    QVERIFY(!m_f->settings->contains(SettingsKeys::cachedGoogleAccountEmail));
    view.signOut();
    QCOMPARE(sample.state().kind(), Case::signedOut);
}

void tst_SyncLifecycle::signOutClosesEverything()
{
    ContentView &view = signedInWindow();
    QPointer<QDialog> sheet = new QDialog;
    // This slot does not pause polling, so when polling is found stopped below, it is the sign-out
    // that stopped it and not the open dialog.
    view.present(PresentationSlot::eventDeleteConfirmation, u"cal|ev1"_s, sheet);
    view.setShowingVisibilityPanel(true);
    view.signOut();
    QVERIFY(!view.presentedIdentity(PresentationSlot::eventDeleteConfirmation));
    QVERIFY(!view.showingVisibilityPanel());
    QVERIFY(!isPolling());
    QTRY_VERIFY(!sheet);
    QVERIFY(view.findChild<QWidget *>(u"connectionView"_s)->isVisible());
}

// Queues first, then syncs, since a queue that has finished may ask for a pass. A queue merely
// waiting out its back-off counts as idle; the loops that step the clock through an outage depend
// on that, as the row is still pending there.
void tst_SyncLifecycle::settleQueues()
{
    QTRY_VERIFY(!m_f->taskMutations->isProcessing() && !m_f->calendarMutations->isProcessing());
    settle();
}

// Has to run before signedInWindow(): the first pull then brings both records into the context,
// where retitle() and completeTask() look them up.
void tst_SyncLifecycle::seedTaskAndEvent()
{
    FakeTaskStore &tasks = m_f->fake->tasks(WindowFixture::accountA);
    m_taskID =
        tasks.seedTask(tasks.taskList(FakeTaskStore::defaultListAlias).id, {{u"title"_s, oldTitle}})
            .id;
    m_eventID =
        m_f->fake->calendar(WindowFixture::accountA)
            .insertEvent(WindowFixture::accountA,
                         {{u"summary"_s, oldTitle},
                          {u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T10:00:00Z"_s}}},
                          {u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T11:00:00Z"_s}}}})
            .value(u"id"_s)
            .toString();
}

// Needs the records from the first pull. The event keeps its own start and end, so the title is
// what changes. A failed check here returns from this helper alone, and the calling test runs on.
void tst_SyncLifecycle::retitle(Queue queue)
{
    if (queue == Queue::tasks) {
        const auto task = m_f->context->fetchByKey<TaskRecord>(m_taskID);
        QVERIFY(task);
        m_f->taskMutations->updateTask(task, newTitle, std::nullopt, false, std::nullopt,
                                       std::nullopt, *m_f->signIn, *m_f->context);
        return;
    }
    const auto event = m_f->context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(WindowFixture::accountA, m_eventID));
    QVERIFY(event);
    QVERIFY(m_f->calendarMutations->updateEvent(event, newTitle, *event->startAt(), *event->endAt(),
                                                false, *m_f->signIn, *m_f->context));
}

void tst_SyncLifecycle::completeTask()
{
    const auto task = m_f->context->fetchByKey<TaskRecord>(m_taskID);
    QVERIFY(task);
    QVERIFY(m_f->taskMutations->toggleCompletion(task, *m_f->signIn, *m_f->context, nullptr, 1.0));
}

// The default list's alias is resolved to its real ID first, since tasks() is asked by list ID.
// Gives nullopt when the seeded task is not in that list.
std::optional<FakeTask> tst_SyncLifecycle::taskOnGoogle() const
{
    const FakeTaskStore &store = m_f->fake->tasks(WindowFixture::accountA);
    for (const FakeTask &task : store.tasks(store.taskList(FakeTaskStore::defaultListAlias).id)) {
        if (task.id == m_taskID)
            return task;
    }
    return std::nullopt;
}

// A missing task, event or title gives an empty string, which equals neither oldTitle nor
// newTitle, so a comparison fails with a readable message.
QString tst_SyncLifecycle::titleOnGoogle(Queue queue) const
{
    if (queue == Queue::events)
        return m_f->fake->calendar(WindowFixture::accountA)
            .event(WindowFixture::accountA, m_eventID)
            .value(u"summary"_s)
            .toString();
    const std::optional<FakeTask> task = taskOnGoogle();
    return task ? task->title.value_or(QString()) : QString();
}

// Gives -1 unless the queue holds exactly one row. After a single edit, -1 therefore means that
// the row is gone because the write went through, which is how the tests check for an emptied
// queue.
qint64 tst_SyncLifecycle::attempts(Queue queue) const
{
    if (queue == Queue::tasks) {
        const auto rows = m_f->context->fetch<PendingTaskMutation>();
        return rows.size() == 1 ? rows.constFirst()->attemptCount() : -1;
    }
    const auto rows = m_f->context->fetch<PendingCalendarMutation>();
    return rows.size() == 1 ? rows.constFirst()->attemptCount() : -1;
}

void tst_SyncLifecycle::queueWaitingForTheNetworkSendsOnceGoogleAnswers_data()
{
    QTest::addColumn<Queue>("queue");
    QTest::addColumn<Outage>("outage");
    QTest::addColumn<bool>("sendsAtOnce");
    QTest::newRow("task queue, network down") << Queue::tasks << Outage::network << true;
    QTest::newRow("event queue, network down") << Queue::events << Outage::network << true;
    QTest::newRow("task queue, no token to be had") << Queue::tasks << Outage::noToken << true;
    QTest::newRow("event queue, no token to be had") << Queue::events << Outage::noToken << true;
    // In these rows the syncs go on reaching Google while the write is refused, so a successful
    // pull must not be taken as a sign that the write may go.
    QTest::newRow("task queue, rate limited") << Queue::tasks << Outage::rateLimit << false;
    QTest::newRow("event queue, rate limited") << Queue::events << Outage::rateLimit << false;
}

// A queue backs off for minutes while Google cannot be reached. Once another
// request gets through, the network is back and the queued write goes at
// once; a back-off that Google itself asked for (its rate limit) is kept.
void tst_SyncLifecycle::queueWaitingForTheNetworkSendsOnceGoogleAnswers()
{
    QFETCH(Queue, queue);
    QFETCH(Outage, outage);
    QFETCH(bool, sendsAtOnce);
    seedTaskAndEvent();
    ContentView &view = signedInWindow();

    if (outage == Outage::network) {
        // Every route is cut, so the polls fail along with the write and no request gets through
        // to wake the queue early. The fault has to outlast all five attempts, up to
        // clearFaults().
        m_f->fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    } else if (outage == Outage::noToken) {
        m_f->client->refreshFails = true;
    } else {
        const QString write =
            queue == Queue::tasks ? u"tasks.tasks.patch"_s : u"calendar.events.patch"_s;
        m_f->fake->injectFault(write, FakeFault::googleError(429, u"rateLimitExceeded"_s), 1, 0);
    }
    retitle(queue);
    settleQueues();
    QCOMPARE(attempts(queue), 1);
    // In steps, with the polls failing or going on meanwhile, until the
    // queue waits 80 s for its next attempt.
    while (attempts(queue) < 5) {
        // Steps of 5 s stop the loop soon after the fifth attempt, with most of its 80 s wait
        // still ahead.
        m_f->clock->advance(std::chrono::seconds(5));
        settleQueues();
    }
    QCOMPARE(retryBackoffDelay(attempts(queue)), std::chrono::seconds(80));
    QCOMPARE(titleOnGoogle(queue), oldTitle);

    // Google can be reached again, and lets the write through.
    m_f->fake->clearFaults();
    m_f->client->refreshFails = false;
    // With the last step of the loop this uses up at most 5 + 3 = 8 s of the 80 s back-off. A
    // write that lands now was woken by the pull and did not simply come due.
    m_f->clock->advance(std::chrono::seconds(3));
    settleQueues();
    const QDateTime syncedAt = m_f->clock->now();
    const int pullsBefore = m_f->listPulls();
    view.taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
    // The clock stands still from here, so a lastSyncedAt() equal to syncedAt proves that this
    // very pass succeeded.
    QTRY_COMPARE(view.taskSync().lastSyncedAt(), syncedAt);
    QCOMPARE(m_f->listPulls(), pullsBefore + 1);
    settleQueues();

    if (sendsAtOnce) {
        QTRY_COMPARE(titleOnGoogle(queue), newTitle);
        // No time has passed on the clock, so the write did not wait for its next attempt.
        QCOMPARE(m_f->clock->now(), syncedAt);
    } else {
        QTest::qWait(50);
        settleQueues();
        QCOMPARE(titleOnGoogle(queue), oldTitle);
        // Advancing by the whole delay passes the due time however much of the wait was already
        // over.
        m_f->clock->advance(retryBackoffDelay(attempts(queue)));
        QTRY_COMPARE(titleOnGoogle(queue), newTitle);
    }
    settleQueues();
    QCOMPARE(attempts(queue), -1);
}

void tst_SyncLifecycle::editsReachGoogleAsPromisedAfterAnOutage_data()
{
    QTest::addColumn<int>("outageSeconds");
    QTest::addColumn<bool>("tokenExpires");
    QTest::newRow("two minutes without network") << 120 << false;
    QTest::newRow("seven minutes, the token expiring meanwhile") << 400 << true;
}

// The status bar states how often the window syncs. A sync that cannot reach
// Google must not stretch that: once the network is back, each sync and the
// edits made meanwhile reach Google within the stated figures, each edit once.
void tst_SyncLifecycle::editsReachGoogleAsPromisedAfterAnOutage()
{
    QFETCH(int, outageSeconds);
    QFETCH(bool, tokenExpires);
    const std::chrono::seconds tasksPromise(15);
    const std::chrono::seconds calendarPromise(60);
    seedTaskAndEvent();
    ContentView &view = signedInWindow();
    // Ties the two figures above to what the user reads: 15 s for Tasks and one minute for
    // Calendar. If the text changes, tasksPromise and calendarPromise have to change with it.
    QCOMPARE(m_f->find<QLabel>(u"syncIntervalsText"_s)->text(),
             u"Tasksは15秒ごと、Calendarは1分ごとに同期"_s);

    m_f->fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    m_f->client->refreshFails = tokenExpires;
    // One edit in each queue, made while nothing can be sent, so both have to survive the outage
    // and neither may hold the other up.
    completeTask();
    retitle(Queue::events);
    for (int second = 0; second < outageSeconds; second += 5) {
        m_f->clock->advance(std::chrono::seconds(5));
        settleQueues();
    }
    // More than one attempt each shows that both queues had already retried and were backing off
    // when the network returned. Without that, the prompt delivery below would prove little.
    QVERIFY(attempts(Queue::tasks) > 1 && attempts(Queue::events) > 1);
    QVERIFY(!taskOnGoogle().value().isCompleted());
    QCOMPARE(titleOnGoogle(Queue::events), oldTitle);

    m_f->fake->clearFaults();
    m_f->client->refreshFails = false;
    // Attempts made during the outage are dropped from the count, so the totals at the end cover
    // what was sent after it: one patch for each edit, with no repeat.
    m_f->fake->clearRequests();
    const QDateTime back = m_f->clock->now();
    // Measured from the end of the outage, not from the call: after advanceUntil(15 s),
    // advanceUntil(60 s) moves on by another 45 s. One-second steps let each due poll or retry run
    // close to its own time.
    const auto advanceUntil = [&](std::chrono::seconds sinceBack) {
        while (m_f->clock->now() < back.addSecs(sinceBack.count())) {
            m_f->clock->advance(std::chrono::seconds(1));
            settleQueues();
        }
    };
    advanceUntil(tasksPromise);
    // The clock stands still while the woken queues send.
    QTRY_VERIFY(taskOnGoogle().value().isCompleted());
    QVERIFY(view.taskSync().lastSyncedAt() > back);
    advanceUntil(calendarPromise);
    QTRY_COMPARE(titleOnGoogle(Queue::events), newTitle);
    QVERIFY(view.calendarSync().lastSyncedAt() > back);
    settleQueues();

    QCOMPARE(m_f->fake->requestCount(u"tasks.tasks.patch"_s), 1);
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 1);
    QVERIFY(m_f->context->fetch<PendingTaskMutation>().isEmpty());
    QVERIFY(m_f->context->fetch<PendingCalendarMutation>().isEmpty());
}

// While Google's errors stretch the Tasks poll, the status bar names the
// instant of the next attempt instead of the usual interval; a click on it
// syncs at once and brings the usual interval back.
void tst_SyncLifecycle::backOffNamesTheNextAttemptAndAClickSyncsNow()
{
    ContentView &view = signedInWindow();
    auto *intervals = m_f->find<QLabel>(u"syncIntervalsText"_s);
    const QString usual = intervals->text();
    QCOMPARE(usual, u"Tasksは15秒ごと、Calendarは1分ごとに同期"_s);

    // Covers two requests: the next two polls fail, and the pull from the click is the first to
    // get through.
    m_f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(503), 1, 2);
    for (int failures = 0; failures < 2; ++failures) {
        // The wait before each poll depends on the failures so far: pollingDelay(0) leads to the
        // first failure and pollingDelay(1) to the second. Waiting for the count keeps the clock
        // from moving on before the reply is in.
        m_f->clock->advance(TaskSyncController::pollingDelay(failures));
        QTRY_COMPARE(view.taskSync().consecutiveFailureCount(), failures + 1);
    }
    settle();
    // The clock has not moved since the second failure, so now plus pollingDelay(2) is exactly the
    // instant the controller should name.
    const QDateTime next = m_f->clock->now().addMSecs(TaskSyncController::pollingDelay(2).count());
    QTRY_COMPARE(view.taskSync().backOffUntil(), std::optional(next));
    // Calendar has met no error, so it has no back-off instant to pass.
    QTRY_COMPARE(intervals->text(), CalendarStatusBar::intervalsText(next, std::nullopt));
    QVERIFY(intervals->text().contains(next.toLocalTime().toString(u"H:mm:ss"_s)));

    const int pulls = m_f->listPulls();
    QTest::mouseClick(intervals, Qt::LeftButton);
    QTRY_COMPARE(m_f->listPulls(), pulls + 1);
    QTRY_COMPARE(view.taskSync().consecutiveFailureCount(), 0);
    QTRY_COMPARE(intervals->text(), usual);
    settle();

    // The next poll keeps the usual interval from the click, not the back-off.
    m_f->clock->advance(TaskSyncController::pollingDelay(0));
    QTRY_COMPARE(m_f->listPulls(), pulls + 2);
}

void tst_SyncLifecycle::syncFailureGoesOnceGoogleAnswersAgain_data()
{
    QTest::addColumn<Queue>("failing");
    QTest::addColumn<Outage>("outage");
    QTest::addColumn<Queue>("answered");
    QTest::addColumn<bool>("goes");
    // Each side gets the same four rows, eight in all. After a network outage, either queue's
    // success shows that Google can be reached, so the failed sync tries again. After a server
    // error, only the failing service's own answer counts: a Calendar error stays when a task edit
    // lands.
    for (const auto &[failing, sync, service, other] :
         {std::tuple(Queue::events, "calendar sync", "Calendar", Queue::tasks),
          std::tuple(Queue::tasks, "task sync", "Tasks", Queue::events)}) {
        const Queue own = failing;
        QTest::addRow("%s: no network, then an event edit lands", sync)
            << failing << Outage::network << Queue::events << true;
        QTest::addRow("%s: no network, then a task edit lands", sync)
            << failing << Outage::network << Queue::tasks << true;
        QTest::addRow("%s: %s's server error, then its own edit lands", sync, service)
            << failing << Outage::serverError << own << true;
        // The other service answering says nothing of this one's own
        // trouble: its poll tells.
        QTest::addRow("%s: %s's server error, then the other's edit lands", sync, service)
            << failing << Outage::serverError << other << false;
    }
}

// A sync failed, and now Google takes the edits again. Its message must not
// stand beside edits that visibly reach Google until its next poll, a minute
// or, backing off, minutes away: a pass of its own goes at once, and its
// success takes the message away.
void tst_SyncLifecycle::syncFailureGoesOnceGoogleAnswersAgain()
{
    QFETCH(Queue, failing);
    QFETCH(Outage, outage);
    QFETCH(Queue, answered);
    QFETCH(bool, goes);
    seedTaskAndEvent();
    ContentView &view = signedInWindow();
    const bool tasks = failing == Queue::tasks;
    const auto failure = [&] {
        return tasks ? view.taskSync().errorMessage() : view.calendarSync().errorMessage();
    };
    const auto pulls = [&] { return tasks ? m_f->listPulls() : m_f->calendarPulls(); };
    if (outage == Outage::network)
        m_f->fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    else
        m_f->fake->injectFault(tasks ? u"tasks.tasklists.list"_s : u"calendar.calendarList.list"_s,
                               FakeFault::googleError(503), 1, 0);
    // Past the two seconds between passes, so the sync asked for next is not skipped as a repeat
    // of the first one.
    m_f->clock->advance(std::chrono::seconds(3));
    if (tasks)
        view.taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
    else
        view.calendarSync().syncNow(m_f->signIn.get(), m_f->context.get());
    QTRY_VERIFY(failure());
    settle();
    auto *banner = m_f->find<QWidget>(tasks ? u"taskSyncBanner"_s : u"calendarSyncBanner"_s);
    QTRY_VERIFY(banner->isVisible());
    // Taken after the failed pass has ended, so the comparison below counts only what the landed
    // edit sets off.
    const int pullsBefore = pulls();

    m_f->fake->clearFaults();
    // The fault is gone before the edit is made, so its first attempt lands without any back-off.
    // The clock is not moved again in this test, which rules out a regular poll as the source of a
    // further pull.
    retitle(answered);
    settleQueues();
    QTRY_COMPARE(titleOnGoogle(answered), newTitle);
    if (goes) {
        QTRY_VERIFY(!failure());
        QTRY_VERIFY(!banner->isVisible());
        // Exactly one more: the landed edit asks for a single pass, not one for each thing that
        // noticed Google's answer.
        QCOMPARE(pulls(), pullsBefore + 1);
    } else {
        // Gives an unwanted pass time to show itself before the message and the pull count are
        // found unchanged.
        QTest::qWait(50);
        settle();
        QVERIFY(failure());
        QCOMPARE(pulls(), pullsBefore);
    }
}

QTEST_MAIN(tst_SyncLifecycle)
#include "tst_SyncLifecycle.moc"
