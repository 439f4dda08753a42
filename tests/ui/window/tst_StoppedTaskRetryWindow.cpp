/*
 * Drives a signed-in window against FakeGoogle through one daily repeat task whose create request
 * is dropped before Google applies it. The pending row has to end up stopped with repeatGuard,
 * with no copy on Google and a retry on offer; calling that retry must empty the queue and leave
 * one copy. The test reads three places: the pending rows in the context, the fake's tasks and
 * request counts, and the inputs the calendar view's banner is fed from.
 */
#include "SignedInWindowFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/PendingTaskStop.h"
#include "model/TaskRepeatRule.h"
#include "sync/taskqueue/RepeatCreateStopError.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/calendar/WeekCalendarView.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString title = u"水やり"_s;

} // namespace

// The banner's 再試行 as the user meets it: a repeat occurrence whose send
// was cut off before Google made it stops for the user, and 再試行 makes it
// once, after a read shows that Google has none.
class tst_StoppedTaskRetryWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void bannersRetryMakesAStoppedOccurrenceOnce();

private:
    int copiesOnGoogle() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_StoppedTaskRetryWindow::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->cacheList();
}

void tst_StoppedTaskRetryWindow::cleanup()
{
    m_f.reset();
}

// Counts by title, since Google's ID for the task is not known beforehand. Deleted tasks are left
// out, so a second create would show as 2.
int tst_StoppedTaskRetryWindow::copiesOnGoogle() const
{
    int copies = 0;
    for (const FakeTask &task : m_f->tasksOnGoogle().tasks(SignedInWindowFixture::listID))
        copies += !task.deleted && task.title == title ? 1 : 0;
    return copies;
}

void tst_StoppedTaskRetryWindow::bannersRetryMakesAStoppedOccurrenceOnce()
{
    // Meets the first insert alone: the second one, sent by the retry, has to land.
    m_f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    const auto task = m_f->taskMutations->createTask(
        title, SignedInWindowFixture::listID, u"2025-03-01"_s, std::nullopt, *m_f->signIn,
        *m_f->context, std::nullopt,
        TaskRepeatRule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s));
    QVERIFY(task->isInContext());
    const auto isStopped = [&] {
        const auto rows = m_f->context->fetch<PendingTaskMutation>();
        return rows.size() == 1 && rows.at(0)->stopReason() == PendingTaskStop::repeatGuard;
    };
    // At most 120 steps of 5 s, ten minutes on the test's clock. The 20 ms of real time let
    // replies arrive between steps. Running out of steps fails nothing here; the check below
    // decides.
    for (int step = 0; step < 120 && !isStopped(); ++step) {
        m_f->clock->advance(5s);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(), 10'000);
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(copiesOnGoogle(), 0);

    WeekCalendarView *screen = m_f->view->weekCalendarView();
    QVERIFY(screen);
    QTRY_COMPARE(screen->inputs().mutationError, RepeatCreateStopError().description());
    QVERIFY(!screen->inputs().mutationError->contains(u"自動再試行します"_s));
    // The banner offers 再試行 for it.
    QVERIFY(screen->inputs().canRetryTaskMutation);

    screen->inputs().retry();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->taskRowCount(), 0, 10'000);
    QCOMPARE(m_f->fake->requestCount(insertRoute), 2);
    QCOMPARE(copiesOnGoogle(), 1);
    QVERIFY(!task->remoteID().startsWith(u"local-"_s));
    QTRY_VERIFY(!screen->inputs().mutationError);
}

QTEST_MAIN(tst_StoppedTaskRetryWindow)
#include "tst_StoppedTaskRetryWindow.moc"
