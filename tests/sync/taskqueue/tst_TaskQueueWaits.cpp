#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "platform/SettingsKeys.h"
#include "storefaults/StoreWriteFaults.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString patchRoute = u"tasks.tasks.patch"_s;
const QString moveRoute = u"tasks.tasks.move"_s;
const QString listRoute = u"tasks.tasks.list"_s;

} // namespace

Q_DECLARE_METATYPE(FakeFault)

// How long the task queue waits before it sends a row again, told by the
// manual clock: nothing goes out before the wait ends, and the row goes out
// the moment it has. Too short a wait sends into a failure that has not
// passed, or over a write that may still land; too long a wait keeps the
// user's edit from Google for no reason.
class tst_TaskQueueWaits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StoreWriteFaults::install(); }
    void init();
    void cleanup();

    void unreachableGoogleIsTriedAgainAfterEachBackOff();
    void reachingGoogleEndsOnlyAWaitForTheNetwork_data();
    void reachingGoogleEndsOnlyAWaitForTheNetwork();
    void storeFailureIsLookedAtAgainSoon_data();
    void storeFailureIsLookedAtAgainSoon();
    void lookupsForALostMoveAreSpacedByTheBackOff();

private:
    // The next request of `route` goes out exactly `wait` from now.
    void checkSentOnlyAfter(const QString &route, std::chrono::milliseconds wait);
    // `count` grows by one exactly `wait` from now, and not before.
    void checkNextOnlyAfter(const std::function<int()> &count, std::chrono::milliseconds wait);
    // Fails the rename of a task so many times, with a server error.
    std::shared_ptr<TaskRecord> renameFailing(int failures);

    std::unique_ptr<TaskQueueFixture> f;
};

void tst_TaskQueueWaits::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
}

void tst_TaskQueueWaits::cleanup()
{
    StoreWriteFaults::setFailing(false);
    f.reset();
}

void tst_TaskQueueWaits::checkSentOnlyAfter(const QString &route, std::chrono::milliseconds wait)
{
    checkNextOnlyAfter([&] { return f->fake->requestCount(route); }, wait);
}

void tst_TaskQueueWaits::checkNextOnlyAfter(const std::function<int()> &count,
                                            std::chrono::milliseconds wait)
{
    const int before = count();
    QVERIFY(f->advance(wait - 1ms));
    QCOMPARE(count(), before);
    QVERIFY(f->advance(1ms));
    QCOMPARE(count(), before + 1);
}

std::shared_ptr<TaskRecord> tst_TaskQueueWaits::renameFailing(int failures)
{
    const auto task = f->seedCached(f->defaultList(), u"請求書"_s);
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, failures);
    f->controller->updateTask(task, u"請求書を払う"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    if (!f->waitUntilIdle())
        return nullptr;
    const QList<int> waits{5, 10, 20, 40};
    for (int i = 1; i < failures; ++i) {
        if (!f->advance(std::chrono::seconds(waits.at(i - 1))))
            return nullptr;
    }
    return f->fake->requestCount(patchRoute) == failures ? task : nullptr;
}

// Google cannot be reached: each attempt waits 5, 10, 20 seconds after the
// one before, and the edit goes out as soon as Google answers again.
void tst_TaskQueueWaits::unreachableGoogleIsTriedAgainAfterEachBackOff()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"請求書"_s);
    f->fake->injectFault(patchRoute, FakeFault::dropBeforeApply(), 1, 3);
    f->controller->updateTask(task, u"請求書を払う"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(f->controller->errorMessage(), TaskMutationController::transientFailureMessage);

    for (const int wait : {5, 10, 20}) {
        checkSentOnlyAfter(patchRoute, std::chrono::seconds(wait));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().task(list, task->remoteID()).title, u"請求書を払う"_s);
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskQueueWaits::reachingGoogleEndsOnlyAWaitForTheNetwork_data()
{
    QTest::addColumn<FakeFault>("failure");
    QTest::addColumn<bool>("goesAtOnce");
    QTest::newRow("Google unreachable") << FakeFault::dropBeforeApply() << true;
    QTest::newRow("server error") << FakeFault::googleError(503) << false;
    QTest::newRow("rate limit") << FakeFault::googleError(429, u"rateLimitExceeded"_s) << false;
}

// Another request reaches Google while the queue waits: a wait for the
// network is over, and the edit goes at once; a wait that Google's own answer
// asked for is kept to its end.
void tst_TaskQueueWaits::reachingGoogleEndsOnlyAWaitForTheNetwork()
{
    QFETCH(FakeFault, failure);
    QFETCH(bool, goesAtOnce);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"請求書"_s);
    f->fake->injectFault(patchRoute, failure);
    f->controller->updateTask(task, u"請求書を払う"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QVERIFY(f->advance(1s));

    f->controller->endNetworkWait(*f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    if (goesAtOnce) {
        QCOMPARE(f->fake->requestCount(patchRoute), 2);
    } else {
        QCOMPARE(f->fake->requestCount(patchRoute), 1);
        checkSentOnlyAfter(patchRoute, 4s);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().task(list, task->remoteID()).title, u"請求書を払う"_s);
}

void tst_TaskQueueWaits::storeFailureIsLookedAtAgainSoon_data()
{
    QTest::addColumn<int>("looksWhileFull");
    QTest::newRow("disk freed before the next look") << 0;
    QTest::newRow("disk still full at the next look") << 1;
    QTest::newRow("disk still full at two looks") << 2;
}

// A rename failed three times, so the next wait after Google's refusal would
// be 20 s; then the disk fills just as it is to leave again. Nothing tells
// when the disk takes writes again: the queue looks every 5 s, however often
// the row failed before, and the rename goes at the first look after.
void tst_TaskQueueWaits::storeFailureIsLookedAtAgainSoon()
{
    QFETCH(int, looksWhileFull);
    const auto task = renameFailing(3);
    QVERIFY(task);
    StoreWriteFaults::setFailing(true);
    QVERIFY(f->advance(20s));
    QCOMPARE(f->fake->requestCount(patchRoute), 3);
    QCOMPARE(f->controller->errorMessage(), TaskMutationController::storeUnwritableMessage);
    for (int look = 0; look < looksWhileFull; ++look)
        QVERIFY(f->advance(5s));
    QCOMPARE(f->fake->requestCount(patchRoute), 3);
    QVERIFY(f->advance(2s));
    StoreWriteFaults::setFailing(false);

    checkSentOnlyAfter(patchRoute, 3s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().task(f->defaultList(), task->remoteID()).title, u"請求書を払う"_s);
    QVERIFY(!f->controller->errorMessage());
}

// A move to another list lost its answer, Google gave the task a new
// identifier, and another device edited it there: no read can tell it apart.
// Each read of the destination waits longer than the one before, as any
// retry would, until the user is asked.
void tst_TaskQueueWaits::lookupsForALostMoveAreSpacedByTheBackOff()
{
    const QString source = f->defaultList();
    const QString destination = f->store().insertList(u"仕事"_s).id;
    f->store().setCrossListMoveGivesNewId(true);
    f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, f->account);
    const auto task = f->seedCached(source, u"移す"_s);
    int reads = 0;
    connect(f->fake.get(), &FakeGoogle::requestReceived, this, [&](const QString &route) {
        if (route == listRoute &&
            f->fake->requests().last().rawPath().contains(destination.toUtf8()))
            ++reads;
    });
    f->fake->injectFault(moveRoute, FakeFault::applyThenDrop());
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 1);
    f->store().patchTask(destination, moved.at(0).id, {{u"notes"_s, u"別の端末のメモ"_s}});
    QCOMPARE(reads, 0);

    // The retry after the lost answer reads first, then each read that
    // cannot tell waits twice as long as the one before.
    for (const int wait : {5, 10, 20, 40, 80}) {
        checkNextOnlyAfter([&] { return reads; }, std::chrono::seconds(wait));
        if (QTest::currentTestFailed())
            return;
    }
    const auto move = f->queue().at(0);
    QVERIFY(move->requiresAttention());
    QCOMPARE(f->controller->errorMessage(),
             TaskQueueFailureRules::moveOutcomeUnknown.arg(u"移す"_s));
    QVERIFY(f->advance(10min));
    QCOMPARE(reads, 5);
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
}

QTEST_GUILESS_MAIN(tst_TaskQueueWaits)
#include "tst_TaskQueueWaits.moc"
