#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/TaskSyncController.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString listRoute = u"tasks.tasks.list"_s;

// The task of the same title that the list holds besides the user's new one.
enum class Existing {
    pulledOpen,
    pulledCompleted,
    // Pulled open, then completed on another device after the new task's
    // first send was lost.
    completedElsewhereAfterTheSend,
    // Made on another device after the new task was typed, before it was
    // kept in this list; no pull brought it yet.
    madeElsewhereUnpulled,
};

} // namespace

Q_DECLARE_METATYPE(Existing)
Q_DECLARE_METATYPE(FakeFault)

// A new task whose first send Google never received is looked for on Google
// before it goes again. A task of the same title, notes, day and parent that
// was there before is another task: the new one is made beside it, and the
// other keeps its identifier and state.
class tst_TaskCreateLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void likeNamedTaskIsNeverTakenForTheNewOne_data();
    void likeNamedTaskIsNeverTakenForTheNewOne();
    void taskDifferingInOneValueIsNotTheCopy_data();
    void taskDifferingInOneValueIsNotTheCopy();
    void listingThatCannotTellNeverMakesASecondCopy_data();
    void listingThatCannotTellNeverMakesASecondCopy();
    void deletedTaskOfUnknownOutcomeLeavesNothingWaiting_data();
    void deletedTaskOfUnknownOutcomeLeavesNothingWaiting();
    void restartDuringASendWaitsForItsAnswer_data();
    void restartDuringASendWaitsForItsAnswer();
    void sendAppliedPastTheTimeOutIsNeverMadeTwice();

private:
    QList<std::shared_ptr<TaskRecord>> cachedTitled(const QString &listID,
                                                    const QString &title) const;
    QList<FakeTask> googleTitled(const QString &listID, const QString &title);

    std::unique_ptr<TaskQueueFixture> f;
    std::unique_ptr<TaskSyncController> sync;
};

void tst_TaskCreateLookup::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
    sync = std::make_unique<TaskSyncController>(*f->settings, *f->clock, f->root());
}

void tst_TaskCreateLookup::cleanup()
{
    sync.reset();
    f.reset();
}

QList<std::shared_ptr<TaskRecord>> tst_TaskCreateLookup::cachedTitled(const QString &listID,
                                                                      const QString &title) const
{
    FetchDescriptor<TaskRecord> titled;
    titled.predicate = [&](const TaskRecord &task) {
        return task.taskListID() == listID && task.title() == title && !task.isDeleted();
    };
    return f->context->fetch(titled);
}

QList<FakeTask> tst_TaskCreateLookup::googleTitled(const QString &listID, const QString &title)
{
    QList<FakeTask> titled = f->liveRemoteTasks(listID);
    titled.removeIf([&](const FakeTask &task) { return task.title != title; });
    return titled;
}

void tst_TaskCreateLookup::likeNamedTaskIsNeverTakenForTheNewOne_data()
{
    QTest::addColumn<bool>("keptInAnotherList"); // else typed into the list
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<bool>("emptyNotes"); // the quick-add panel's; else none
    QTest::addColumn<bool>("restartBeforeTheRetry");

    const std::pair<Existing, const char *> pulled[] = {
        {Existing::pulledOpen, "pulled open"},
        {Existing::pulledCompleted, "pulled completed"},
        {Existing::completedElsewhereAfterTheSend, "completed elsewhere after the send"},
    };
    for (const bool kept : {false, true}) {
        const char *way = kept ? "kept in another list" : "typed";
        for (const auto &[existing, state] : pulled) {
            for (const bool emptyNotes : {false, true}) {
                QTest::addRow("%s, %s, %s", way, state, emptyNotes ? "empty notes" : "no notes")
                    << kept << existing << emptyNotes << false;
            }
        }
    }
    for (const bool emptyNotes : {false, true}) {
        QTest::addRow("kept in another list, made there unseen before, %s",
                      emptyNotes ? "empty notes" : "no notes")
            << true << Existing::madeElsewhereUnpulled << emptyNotes << false;
    }
    QTest::newRow("kept in another list, made there unseen before, restart before the retry")
        << true << Existing::madeElsewhereUnpulled << false << true;
}

void tst_TaskCreateLookup::likeNamedTaskIsNeverTakenForTheNewOne()
{
    QFETCH(bool, keptInAnotherList);
    QFETCH(Existing, existing);
    QFETCH(bool, emptyNotes);
    QFETCH(bool, restartBeforeTheRetry);
    const QString title = keptInAnotherList ? u"パン"_s : u"牛乳"_s;
    const std::optional<QString> notes = emptyNotes ? std::optional(u""_s) : std::nullopt;
    const QString list = f->defaultList();
    const QString goneList = f->store().insertList(u"買い物リスト"_s).id;
    FakeTask other;
    if (existing != Existing::madeElsewhereUnpulled)
        other = f->store().seedTask(list, {{u"title"_s, title}});
    if (existing == Existing::pulledCompleted)
        f->store().patchTask(list, other.id, {{u"status"_s, u"completed"_s}});
    QVERIFY(f->pull(*sync));
    QVERIFY(f->advance(1min));

    std::shared_ptr<TaskRecord> task;
    if (keptInAnotherList) {
        // Its own list went on another device before it was sent.
        f->store().deleteList(goneList);
        task = f->controller->createTask(title, goneList, std::nullopt, notes, *f->signIn,
                                         *f->context);
        QVERIFY(f->waitUntilIdle());
        QVERIFY(TaskQueueFailureRules::isCreateIntoDeletedList(*f->queue().at(0)));
        if (existing == Existing::madeElsewhereUnpulled)
            other = f->store().seedTask(list, {{u"title"_s, title}});
        QVERIFY(f->advance(1min));
        f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
        QVERIFY(f->controller->keepStoppedCreateInList(task, list, *f->signIn, *f->context));
    } else {
        f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
        task = f->controller->createTask(title, list, std::nullopt, notes, *f->signIn, *f->context);
    }
    QVERIFY(f->waitUntilIdle());
    const bool completed = existing == Existing::pulledCompleted ||
                           existing == Existing::completedElsewhereAfterTheSend;
    if (existing == Existing::completedElsewhereAfterTheSend)
        f->store().patchTask(list, other.id, {{u"status"_s, u"completed"_s}});
    if (restartBeforeTheRetry) {
        task = f->restart(task->remoteID());
        QVERIFY(task);
        f->controller->retryNow(*f->signIn, *f->context, false);
    }
    // A send cut off on the way is looked for once it can no longer arrive.
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->pull(*sync));

    // Google holds both, the other one as it was.
    QCOMPARE(googleTitled(list, title).size(), 2);
    QCOMPARE(f->store().task(list, other.id).isCompleted(), completed);
    QVERIFY(!LocalIdentifier::isLocal(task->remoteID()));
    QVERIFY(task->remoteID() != other.id);
    QVERIFY(!f->store().task(list, task->remoteID()).isCompleted());
    // So does the store, each under its own identifier.
    QCOMPARE(cachedTitled(list, title).size(), 2);
    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    const auto otherRecord = f->context->fetchByKey<TaskRecord>(other.id);
    QVERIFY(otherRecord);
    QCOMPARE(otherRecord->status() == TaskRecord::statusCompleted, completed);
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskCreateLookup::taskDifferingInOneValueIsNotTheCopy_data()
{
    QTest::addColumn<QString>("difference");
    QTest::newRow("another parent") << u"parent"_s;
    QTest::newRow("at the top level") << u"top level"_s;
    QTest::newRow("another due day") << u"due"_s;
    QTest::newRow("no due day") << u"no due"_s;
    QTest::newRow("other notes") << u"notes"_s;
    QTest::newRow("no notes") << u"no notes"_s;
    QTest::newRow("deleted on Google") << u"deleted"_s;
}

// A create cut off before Google took it, while another device made a task
// in the list that shares all but one of its values after the send: that
// task is not the new one. The create is sent again, and both stay.
void tst_TaskCreateLookup::taskDifferingInOneValueIsNotTheCopy()
{
    QFETCH(QString, difference);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"買い物"_s);
    const auto otherParent = f->seedCached(list, u"掃除"_s);
    f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    const auto task = f->controller->createTask(u"牛乳"_s, list, u"2025-03-10"_s, u"低脂肪"_s,
                                                *f->signIn, *f->context, parent->remoteID());
    QVERIFY(task);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(insertRoute), 1);

    QVERIFY(f->advance(1s));
    QJsonObject values{{u"title"_s, u"牛乳"_s},
                       {u"notes"_s, u"低脂肪"_s},
                       {u"due"_s, u"2025-03-10T00:00:00.000Z"_s}};
    if (difference == u"due"_s)
        values[u"due"_s] = u"2025-03-11T00:00:00.000Z"_s;
    if (difference == u"no due"_s)
        values.remove(u"due"_s);
    if (difference == u"notes"_s)
        values[u"notes"_s] = u"無脂肪"_s;
    if (difference == u"no notes"_s)
        values.remove(u"notes"_s);
    QString underParent = parent->remoteID();
    if (difference == u"parent"_s)
        underParent = otherParent->remoteID();
    if (difference == u"top level"_s)
        underParent.clear();
    const FakeTask other = f->store().insertTask(list, values, underParent);
    if (difference == u"deleted"_s)
        f->store().deleteTask(list, other.id);

    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->fake->requestCount(insertRoute), 2);
    QVERIFY(!LocalIdentifier::isLocal(task->remoteID()));
    QVERIFY(task->remoteID() != other.id);
    const FakeTask made = f->store().task(list, task->remoteID());
    QCOMPARE(made.title, std::optional(u"牛乳"_s));
    QCOMPARE(made.parent, parent->remoteID());
    const FakeTask otherNow = f->store().task(list, other.id);
    QCOMPARE(otherNow.title, std::optional(u"牛乳"_s));
    QCOMPARE(otherNow.deleted, difference == u"deleted"_s);
}

void tst_TaskCreateLookup::listingThatCannotTellNeverMakesASecondCopy_data()
{
    QTest::addColumn<FakeFault>("listing");
    QTest::addColumn<int>("faultyListings"); // 0: every one
    QTest::addColumn<bool>("stops");
    QTest::addColumn<bool>("restarts"); // after every read
    QTest::newRow("listing lags behind the write")
        << FakeFault::laggingListing(30s) << 0 << false << false;
    QTest::newRow("title listed as null, then readable")
        << FakeFault::nullTitles() << 2 << false << false;
    QTest::newRow("title listed as null for good") << FakeFault::nullTitles() << 0 << true << false;
    QTest::newRow("title listed as null for good, restarted after every read")
        << FakeFault::nullTitles() << 0 << true << true;
}

// Google makes the new task but its answer is lost, and its listing cannot
// show whether it made it: the listing lags behind its writes, or lists a
// task whose title cannot be read. The task is never made twice; when no
// listing can tell, the user decides, and 破棄 keeps what Google has.
void tst_TaskCreateLookup::listingThatCannotTellNeverMakesASecondCopy()
{
    QFETCH(FakeFault, listing);
    QFETCH(int, faultyListings);
    QFETCH(bool, stops);
    QFETCH(bool, restarts);
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    f->fake->injectFault(listRoute, listing, 1, faultyListings);
    auto task = f->controller->createTask(u"牛乳"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                          *f->context);
    const QString localID = task->remoteID();
    QVERIFY(f->waitUntilIdle());
    // Ten minutes, past every wait and back-off, in steps that let each look
    // come as early as the queue allows. A restart starts no count afresh.
    int reads = 0;
    for (int i = 0; i < 120; ++i) {
        QVERIFY(f->advance(5s));
        if (!restarts || f->fake->requestCount(listRoute) == reads)
            continue;
        reads = f->fake->requestCount(listRoute);
        task = f->restart(localID);
        QVERIFY(task);
        f->controller->retryNow(*f->signIn, *f->context, false);
        QVERIFY(f->waitUntilIdle());
    }

    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QCOMPARE(googleTitled(list, u"牛乳"_s).size(), 1);
    if (!stops) {
        QVERIFY(f->queue().isEmpty());
        QCOMPARE(task->remoteID(), googleTitled(list, u"牛乳"_s).at(0).id);
        QVERIFY(!f->controller->errorMessage());
        return;
    }
    QCOMPARE(f->fake->requestCount(listRoute), TaskMutationController::inconclusiveLookupLimit);
    const QString unknown = TaskQueueFailureRules::createOutcomeUnknown.arg(u"牛乳"_s);
    QCOMPARE(f->controller->errorMessage(), unknown);
    QCOMPARE(task->pendingError(), unknown);
    // Meanwhile a pull shows the task once: the one the user typed.
    QVERIFY(f->pull(*sync));
    QCOMPARE(f->context->fetch<TaskRecord>().size(), 1);

    QVERIFY(f->controller->discardStoppedChanges(task, *f->context));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->context->fetchByKey<TaskRecord>(localID));
    f->fake->clearFaults();
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitled(list, u"牛乳"_s).size(), 1);
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
}

void tst_TaskCreateLookup::deletedTaskOfUnknownOutcomeLeavesNothingWaiting_data()
{
    QTest::addColumn<bool>("made"); // else the insert never reached Google
    QTest::addColumn<bool>("laterReadTells");
    QTest::newRow("made, a later read tells") << true << true;
    QTest::newRow("not made, a later read tells") << false << true;
    QTest::newRow("made, no read ever tells") << true << false;
}

// No read could tell whether Google made the new task, so it stopped for the
// user, who then deletes it. The delete must not wait for ever behind a
// create the window no longer shows: what Google is proven to hold of it is
// deleted, nothing is sent again, and what no read can tell is left as
// Google has it.
void tst_TaskCreateLookup::deletedTaskOfUnknownOutcomeLeavesNothingWaiting()
{
    QFETCH(bool, made);
    QFETCH(bool, laterReadTells);
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute,
                         made ? FakeFault::applyThenDrop() : FakeFault::dropBeforeApply());
    const auto task = f->controller->createTask(u"牛乳"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // Another device's task, made after the send, that no listing can read:
    // it may be the new one.
    if (!made)
        f->store().insertTask(list, {{u"title"_s, u"パン"_s}});
    f->fake->injectFault(listRoute, FakeFault::nullTitles(), 1, 0);
    for (int i = 0; i < 120; ++i)
        QVERIFY(f->advance(5s));
    QCOMPARE(task->pendingError(), TaskQueueFailureRules::createOutcomeUnknown.arg(u"牛乳"_s));

    f->controller->deleteTask(task, *f->signIn, *f->context);
    if (laterReadTells)
        f->fake->clearFaults();
    for (int i = 0; i < 480; ++i)
        QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    // What a read proved to be the user's task is deleted; a copy no read
    // could tell apart stays, and shows as Google's.
    const int left = made && !laterReadTells ? 1 : 0;
    QCOMPARE(googleTitled(list, u"牛乳"_s).size(), left);
    f->fake->clearFaults();
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitled(list, u"牛乳"_s).size(), left);
}

void tst_TaskCreateLookup::restartDuringASendWaitsForItsAnswer_data()
{
    QTest::addColumn<bool>("applied"); // else it never reaches Google
    QTest::newRow("applied late, within the time-out") << true;
    QTest::newRow("never applied") << false;
}

// The application ends while Google holds its create unanswered. The next
// run neither looks for the task before the answer could have come nor
// sends it again before the send could have arrived; then it takes the
// task Google made, or makes it once.
void tst_TaskCreateLookup::restartDuringASendWaitsForItsAnswer()
{
    QFETCH(bool, applied);
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const auto task = f->controller->createTask(u"手紙"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QVERIFY(f->restart(task->remoteID()));
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(30s));
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QCOMPARE(f->fake->requestCount(listRoute), 0);

    if (applied)
        f->fake->releaseHeld();
    else
        f->fake->dropHeld();
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));

    QCOMPARE(f->fake->requestCount(insertRoute), applied ? 1 : 2);
    const QList<FakeTask> remote = googleTitled(list, u"手紙"_s);
    QCOMPARE(remote.size(), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->context->fetch<TaskRecord>().size(), 1);
    QCOMPARE(f->context->fetch<TaskRecord>().at(0)->remoteID(), remote.at(0).id);
}

// The application ends 7 s into a send that Google holds for 90 s, longer
// than the transfer time-out, and then applies. Whatever the next run
// concludes from its reads meanwhile, Google ends with one copy, and the
// window shows one.
void tst_TaskCreateLookup::sendAppliedPastTheTimeOutIsNeverMadeTwice()
{
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const auto task = f->controller->createTask(u"はがき"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    // The send is still out: nothing to wait for but the clock.
    f->clock->advance(7s);
    QVERIFY(f->restart(task->remoteID()));
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    for (int i = 0; i < 83; ++i)
        QVERIFY(f->advance(1s));
    f->fake->releaseHeld();
    for (int i = 0; i < 120; ++i)
        QVERIFY(f->advance(5s));
    QVERIFY(f->pull(*sync));

    QCOMPARE(googleTitled(list, u"はがき"_s).size(), 1);
    QCOMPARE(cachedTitled(list, u"はがき"_s).size(), 1);
}

QTEST_GUILESS_MAIN(tst_TaskCreateLookup)
#include "tst_TaskCreateLookup.moc"
