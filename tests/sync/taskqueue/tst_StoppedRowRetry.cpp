#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/PendingTaskStop.h"
#include "model/TaskRepeatRule.h"
#include "sync/taskqueue/RepeatCreateStopError.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskStopMessages.h"
#include "sync/tasks/ListedCopyFinder.h"

#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString listRoute = u"tasks.tasks.list"_s;
const QString title = u"水やり"_s;

// How the first send of the new task ends, and what the reads after it show.
struct Trouble
{
    bool repeating = false;
    FakeFault insert;
    // Applied to every listing until 再試行.
    std::optional<FakeFault> listing;
    // Another device adds a task the listing cannot read, which might be the new one.
    bool unreadableNeighbour = false;
};

// Words that promise a send by itself, untrue of a row stopped for the user.
const QStringList untrueOfAStop{u"自動再試行します"_s, u"通信復旧後に再試行してください"_s};

} // namespace

Q_DECLARE_METATYPE(Trouble)

// A new task whose row stopped for the user. 再試行 looks on Google again
// where a read may yet tell what the earlier send did: a copy found is
// taken, and the task is sent again only once a read proves Google has none.
// A refusal stays stopped: the same request would be refused again.
class tst_StoppedRowRetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void retryLooksOnGoogleAgain_data();
    void retryLooksOnGoogleAgain();
    void retryBeforeTheLastSendSettlesLooksThen();
    void stoppedRowPromisesNoSendByItself_data();
    void stoppedRowPromisesNoSendByItself();

private:
    std::shared_ptr<TaskRecord> createInTrouble(const Trouble &trouble);
    // Ten minutes at most, in steps that let each look come when it may.
    bool runUntilStopped();
    QList<FakeTask> googleCopies();
    qsizetype lastHit(const QString &route) const;

    std::unique_ptr<TaskQueueFixture> f;
};

void tst_StoppedRowRetry::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
}

void tst_StoppedRowRetry::cleanup()
{
    f.reset();
}

std::shared_ptr<TaskRecord> tst_StoppedRowRetry::createInTrouble(const Trouble &trouble)
{
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, trouble.insert);
    if (trouble.listing)
        f->fake->injectFault(listRoute, *trouble.listing, 1, 0);
    std::optional<TaskRepeatRule> rule;
    if (trouble.repeating)
        rule = TaskRepeatRule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
    const auto task = f->controller->createTask(title, list, u"2025-03-01"_s, std::nullopt,
                                                *f->signIn, *f->context, std::nullopt, rule);
    [&] { QVERIFY(f->waitUntilIdle()); }();
    if (trouble.unreadableNeighbour) {
        f->clock->advance(1s);
        f->store().insertTask(
            list, {{u"title"_s, u"買い物"_s}, {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    }
    return task;
}

bool tst_StoppedRowRetry::runUntilStopped()
{
    for (int i = 0; i < 120; ++i) {
        if (!f->advance(5s))
            return false;
        const auto rows = f->queue();
        if (!rows.isEmpty() && rows.at(0)->requiresAttention())
            return true;
    }
    return false;
}

QList<FakeTask> tst_StoppedRowRetry::googleCopies()
{
    QList<FakeTask> copies = f->liveRemoteTasks(f->defaultList());
    copies.removeIf([](const FakeTask &task) { return task.title != title; });
    return copies;
}

qsizetype tst_StoppedRowRetry::lastHit(const QString &route) const
{
    const QList<FakeRecordedRequest> &requests = f->fake->requests();
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests.at(i).route == route)
            return i;
    }
    return -1;
}

void tst_StoppedRowRetry::retryLooksOnGoogleAgain_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("stopReason");
    QTest::addColumn<bool>("looksAgain");
    QTest::addColumn<int>("inserts"); // in all, after 再試行

    const FakeFault unlisted = FakeFault::laggingListing(1h);
    QTest::newRow("occurrence cut off before Google made it: sent once more")
        << Trouble{true, FakeFault::dropBeforeApply(), {}, false} << PendingTaskStop::repeatGuard
        << true << 2;
    QTest::newRow("occurrence made, its answer lost, listed late: adopted")
        << Trouble{true, FakeFault::applyThenDrop(), unlisted, false}
        << PendingTaskStop::repeatGuard << true << 1;
    QTest::newRow("occurrence met 503: sent once more")
        << Trouble{true, FakeFault::googleError(503), {}, false} << PendingTaskStop::repeatGuard
        << true << 2;
    QTest::newRow("create of untold outcome, made: adopted")
        << Trouble{false, FakeFault::applyThenDrop(), FakeFault::nullTitles(), false}
        << PendingTaskStop::outcomeUnknown << true << 1;
    QTest::newRow("create of untold outcome, never made: sent once more")
        << Trouble{false, FakeFault::dropBeforeApply(), FakeFault::nullTitles(), true}
        << PendingTaskStop::outcomeUnknown << true << 2;
    QTest::newRow("create refused for good: stays stopped")
        << Trouble{false, FakeFault::googleError(409), {}, false} << PendingTaskStop::refused
        << false << 1;
    QTest::newRow("create into a deleted list: stays stopped")
        << Trouble{false, FakeFault::googleError(404), {}, false} << PendingTaskStop::listDeleted
        << false << 1;
}

void tst_StoppedRowRetry::retryLooksOnGoogleAgain()
{
    QFETCH(Trouble, trouble);
    QFETCH(QString, stopReason);
    QFETCH(bool, looksAgain);
    QFETCH(int, inserts);
    const auto task = createInTrouble(trouble);
    const QString localID = task->remoteID();
    QVERIFY(runUntilStopped());
    const auto row = f->queue().at(0);
    QCOMPARE(row->stopReason(), stopReason);
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    // Stopped, it is sent by nothing but the user's answer.
    QVERIFY(f->advance(10min));
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    const int copiesBefore = int(googleCopies().size());

    f->fake->clearFaults();
    const qsizetype requestsBefore = f->fake->requests().size();
    f->controller->retryNow(*f->signIn, *f->context, true);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));

    QCOMPARE(f->fake->requestCount(insertRoute), inserts);
    const QList<FakeTask> copies = googleCopies();
    if (!looksAgain) {
        QCOMPARE(f->fake->requests().size(), requestsBefore);
        QCOMPARE(copies.size(), copiesBefore);
        QCOMPARE(f->queue().size(), 1);
        QCOMPARE(row->stopReason(), stopReason);
        QCOMPARE(task->remoteID(), localID);
        return;
    }
    QCOMPARE(copies.size(), 1);
    // Looked for before anything was sent again.
    QVERIFY(lastHit(listRoute) >= requestsBefore);
    if (inserts > 1)
        QVERIFY(lastHit(insertRoute) > lastHit(listRoute));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->remoteID(), copies.at(0).id);
    QVERIFY(!task->pendingError());
    QVERIFY(!f->controller->errorMessage());
    const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
    QVERIFY(stored->fetch<PendingTaskMutation>().isEmpty());
    QVERIFY(stored->fetchByKey<TaskRecord>(copies.at(0).id));
    QVERIFY(!stored->fetchByKey<TaskRecord>(localID));
}

// No read can tell until a send cut off on its way can no longer reach
// Google: 再試行 says when it will look, and looks then, not before.
void tst_StoppedRowRetry::retryBeforeTheLastSendSettlesLooksThen()
{
    const auto task =
        createInTrouble(Trouble{false, FakeFault::applyThenDrop(), FakeFault::nullTitles(), false});
    QVERIFY(runUntilStopped());
    const auto row = f->queue().at(0);
    QCOMPARE(row->stopReason(), PendingTaskStop::outcomeUnknown);
    const std::optional<QDateTime> settles = ListedCopyFinder::lastSendSettlesAt(*row);
    QVERIFY(settles);
    QVERIFY(f->clock->now() < *settles);

    f->fake->clearFaults();
    const int reads = f->fake->requestCount(listRoute);
    f->controller->retryNow(*f->signIn, *f->context, true);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(row->notBefore());
    QVERIFY(*row->notBefore() >= *settles);
    QVERIFY(*row->notBefore() < settles->addSecs(60));
    const QString lookAt =
        row->notBefore()->toTimeZone(QTimeZone::systemTimeZone()).toString(u"H:mm"_s);
    QCOMPARE(f->controller->errorMessage(),
             u"タスク「%1」の前回の送信がまだGoogleに届く可能性があるため、%2にGoogle側を確認し直し"
             u"ます。"_s.arg(title, lookAt));
    QVERIFY(!row->requiresAttention());
    QVERIFY(!task->pendingError());

    QVERIFY(f->advance(std::chrono::milliseconds(f->clock->now().msecsTo(*row->notBefore()) - 1)));
    QCOMPARE(f->fake->requestCount(listRoute), reads);
    QVERIFY(f->advance(1s));
    QCOMPARE(f->fake->requestCount(listRoute), reads + 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QCOMPARE(googleCopies().size(), 1);
    QCOMPARE(task->remoteID(), googleCopies().at(0).id);
}

void tst_StoppedRowRetry::stoppedRowPromisesNoSendByItself_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("stopReason");
    QTest::newRow("occurrence stopped by its guard")
        << Trouble{true, FakeFault::dropBeforeApply(), {}, false} << PendingTaskStop::repeatGuard;
    QTest::newRow("create of untold outcome")
        << Trouble{false, FakeFault::applyThenDrop(), FakeFault::nullTitles(), false}
        << PendingTaskStop::outcomeUnknown;
    QTest::newRow("create refused for good")
        << Trouble{false, FakeFault::googleError(409), {}, false} << PendingTaskStop::refused;
}

// What the queue and the stopped row say is true of a row that waits for
// the user: no promise of a send by itself, and no timer that would make one.
void tst_StoppedRowRetry::stoppedRowPromisesNoSendByItself()
{
    QFETCH(Trouble, trouble);
    QFETCH(QString, stopReason);
    const auto task = createInTrouble(trouble);
    QVERIFY(runUntilStopped());
    QCOMPARE(f->queue().at(0)->stopReason(), stopReason);
    QVERIFY(!f->controller->hasRetryTimer());

    const QStringList said{
        f->controller->errorMessage().value_or(QString()),
        TaskStopMessages::stoppedRowMessage(f->queue(), *f->context).value_or(QString()),
        f->queue().at(0)->lastError().value_or(QString()),
        task->pendingError().value_or(QString())};
    QVERIFY(!said.at(0).isEmpty());
    QCOMPARE(said.at(0), said.at(1));
    for (const QString &text : said) {
        for (const QString &untrue : untrueOfAStop)
            QVERIFY2(!text.contains(untrue), qPrintable(text));
    }
    if (stopReason == PendingTaskStop::repeatGuard) {
        QCOMPARE(said.at(0), RepeatCreateStopError().description());
        QVERIFY(said.at(0).contains(u"「再試行」でGoogle側を確認し直し"_s));
    }
}

QTEST_GUILESS_MAIN(tst_StoppedRowRetry)
#include "tst_StoppedRowRetry.moc"
