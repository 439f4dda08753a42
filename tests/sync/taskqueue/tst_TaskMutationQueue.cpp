/*
 * Drives the queue of local task edits against a fake of Google Tasks and a hand-moved clock, and
 * checks what Google ends up holding, what stays queued and what the user is told. A test queues
 * edits through the fixture's controller, often with a fault injected for a route first, lets the
 * pass run until idle, then moves the clock to reach back-offs and waiting times. A fault must be
 * in place before the pass that should meet it. Request counts show repeated sends; the store,
 * queue rows and cached records show where an edit ended.
 */
#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/PendingTaskStop.h"
#include "model/TaskRepeatRule.h"

#include "platform/SettingsKeys.h"
#include "sync/taskqueue/RepeatCreateStopError.h"
#include "sync/taskqueue/TaskBoardAssignments.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/TaskSyncError.h"
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These names select which requests a fault hits and which ones requestCount adds up, so a
// misspelt one would make a count of zero pass for the wrong reason.
const QString insertRoute = u"tasks.tasks.insert"_s;
const QString patchRoute = u"tasks.tasks.patch"_s;
const QString moveRoute = u"tasks.tasks.move"_s;
const QString deleteRoute = u"tasks.tasks.delete"_s;

} // namespace

// The road of queued edits to Google: order, back-off, adoption, the guards.
Q_DECLARE_METATYPE(FakeFault)

class tst_TaskMutationQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, and around each data row of one, so
    // no row sees the queue or the faults of the row before it.
    void init();
    void cleanup();

    void offlineCreateReachesGoogleOnce();
    void createAfterUnknownOutcome_data();
    void createAfterUnknownOutcome();
    void deletedOccurrenceStoppedByItsGuardLeaves_data();
    void deletedOccurrenceStoppedByItsGuardLeaves();
    void deletedTaskWhoseCreateIsRefusedLeavesNothing_data();
    void deletedTaskWhoseCreateIsRefusedLeavesNothing();
    void editAfterUnknownCreateOutcomeMakesOneCopy_data();
    void editAfterUnknownCreateOutcomeMakesOneCopy();
    void subtaskQueuedUnderAMovingTaskFollowsIt();
    void reparentOfAStoppedUnknownCreateMakesOneCopy();
    void createLeftByAnEndedRunIsLookedForFirst();
    void createCutOffWhileHeldMakesOneCopy_data();
    void createCutOffWhileHeldMakesOneCopy();
    void editCutOffWhileHeldIsNotAppliedOverANewerOne();
    void repeatCreateFlagIsStoredBeforeItsRequest();
    void statusFollowUpFailingLeavesAPatchUnderGooglesID_data();
    void statusFollowUpFailingLeavesAPatchUnderGooglesID();
    void latestOfTwoListedCopiesIsAdopted_data();
    void latestOfTwoListedCopiesIsAdopted();
    void rowsOfATaskWaitBehindItsWaitingOrStoppedRow_data();
    void rowsOfATaskWaitBehindItsWaitingOrStoppedRow();
    void deleteUndoneWithinEightSecondsNeverReachesGoogle();
    void crossListMoveWithNewIdentifierIsFollowedEverywhere();
    void confirmedCreateKeepsItsBoardCategory();
    void resetDuringHeldSendLeavesTheRowAndArmsNothing();
    void controllerGoneDuringHeldSendLeavesTheRow();
    void transientFailuresBackOffUpToFiveMinutes();
    void transientFailureKeepsTheWaitingWakeUp();
    void wakeUpCancelledByRetryNowStartsNothing();
    void moveRefusedWith404IsGivenUp();
    void moveMeetingARateLimitIsRetried_data();
    void moveMeetingARateLimitIsRetried();
    void undoingADeleteKeepsAnotherRowsTimer();
    void waitingDeleteOutlivesAPassThatCannotReadTheQueue_data();
    void waitingDeleteOutlivesAPassThatCannotReadTheQueue();
    void failedAdoptionSaveStillRepointsEverything();
    void retryNowLeavesARefusedRowStopped_data();
    void retryNowLeavesARefusedRowStopped();
    void sampleModeAppliesRowsLocally();
    void failedSaveAfterASendNeverSendsItAgain();
    void patchSendsWhatTheRowHolds_data();
    void patchSendsWhatTheRowHolds();
    void refusalsSettleOrStopTheRow_data();
    void refusalsSettleOrStopTheRow();

private:
    // Owns the controller, the context, the fake and the clock. Some tests destroy or replace the
    // controller or the context inside it to play the end of a run.
    std::unique_ptr<TaskQueueFixture> f;
};

void tst_TaskMutationQueue::init()
{
    f = std::make_unique<TaskQueueFixture>();
    // Signing in finishes through the event loop. The test bodies hand this sign-in to the
    // controller straight away, so they must not start before it is done.
    QTRY_VERIFY(f->isSignedIn());
}

void tst_TaskMutationQueue::cleanup()
{
    f.reset();
}

void tst_TaskMutationQueue::offlineCreateReachesGoogleOnce()
{
    const QString list = f->defaultList();
    // The first insert is applied and loses its answer; after it the wildcard fault drops requests
    // on every route until clearFaults. Google therefore has the parent while the application
    // can't tell, and can't look either.
    f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    f->fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    auto &queue = *f->controller;
    const auto parent = queue.createTask(u"旅行の準備"_s, list, std::nullopt, std::nullopt,
                                         *f->signIn, *f->context);
    // The parent has no identifier from Google yet, so the subtask is tied to a local placeholder.
    // That link has to be rewritten once the parent's real identifier is known.
    const auto child = queue.createTask(u"切符"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                        *f->context, parent->remoteID());
    // The subtask is completed before its parent, since a completion over an open subtask is
    // refused. Its completion merges into its own unsent create, so four actions leave three rows:
    // two creates and the parent's patch.
    QVERIFY(queue.toggleCompletion(child, *f->signIn, *f->context, nullptr, 1.0));
    QVERIFY(queue.toggleCompletion(parent, *f->signIn, *f->context, nullptr, 1.0));
    // The parent's completion waits behind the subtask's create.
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::create,
                                            PendingTaskKind::patch}));

    QVERIFY(f->waitUntilIdle());
    // One insert in all: the subtask's create did not leave while the outcome of its parent's
    // create was unknown, as it would have had to name a parent Google does not know.
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    // These steps match the first two back-off delays, 5 s and 10 s, and the network is still down
    // in both. The minute after clearFaults leaves room for the 20 s step that would follow.
    QVERIFY(f->advance(5s));
    QVERIFY(f->advance(10s));
    f->fake->clearFaults();
    QVERIFY(f->advance(1min));

    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    // The order of the listing is not relied on: the task without a parent is taken as the parent.
    // If neither had one, the comparison of the subtask's parent with that identifier would fail.
    const FakeTask remoteParent = remote.at(0).parent.isEmpty() ? remote.at(0) : remote.at(1);
    const FakeTask remoteChild = remote.at(0).parent.isEmpty() ? remote.at(1) : remote.at(0);
    QCOMPARE(remoteChild.parent, remoteParent.id);
    QVERIFY(remoteParent.isCompleted());
    QVERIFY(remoteChild.isCompleted());
    // The cached records must carry Google's identifiers too, including the subtask's link to its
    // parent, or later edits would name placeholders.
    QCOMPARE(parent->remoteID(), remoteParent.id);
    QCOMPARE(child->remoteID(), remoteChild.id);
    QCOMPARE(child->parentTaskID(), remoteParent.id);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskMutationQueue::editAfterUnknownCreateOutcomeMakesOneCopy_data()
{
    // To the sender both cases look the same, a request without an answer, so the queue has to
    // reach the same end without knowing which one it met.
    QTest::addColumn<bool>("applied");

    QTest::newRow("applied, answer lost") << true;
    QTest::newRow("dropped before apply") << false;
}

// The retried create looks for the copy its first send may have left by the
// values that send carried; an edit made meanwhile must not change them.
void tst_TaskMutationQueue::editAfterUnknownCreateOutcomeMakesOneCopy()
{
    QFETCH(bool, applied);

    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute,
                         applied ? FakeFault::applyThenDrop() : FakeFault::dropBeforeApply());
    auto &queue = *f->controller;
    const auto task =
        queue.createTask(u"買い物"_s, list, std::nullopt, std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // The arguments after the task are title, due day, whether to clear the due day, notes and
    // status; std::nullopt leaves a value as it is. Here title and notes change while the first
    // create, sent as 買い物, has an unknown outcome.
    queue.updateTask(task, u"買い物と郵便"_s, std::nullopt, false, u"切手"_s, std::nullopt,
                     *f->signIn, *f->context);
    // A send cut off on the way is looked for once it can no longer arrive.
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));

    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    // If the lookup had used the edited title, the applied case would find no match for 買い物と郵便 and
    // send a second create, leaving two tasks here.
    QCOMPARE(remote.size(), 1);
    QCOMPARE(remote.at(0).title, u"買い物と郵便"_s);
    QCOMPARE(remote.at(0).notes, u"切手"_s);
    QCOMPARE(task->remoteID(), remote.at(0).id);
    QVERIFY(f->queue().isEmpty());
}

// A subtask queued under a task whose move reaches Google first goes to the
// list the task went to.
void tst_TaskMutationQueue::subtaskQueuedUnderAMovingTaskFollowsIt()
{
    const QString source = f->defaultList();
    const QString destination = f->store().insertList(u"仕事"_s).id;
    const auto parent = f->seedCached(source, u"引っ越し"_s);
    // The 503 keeps the move queued for its back-off, so the parent is still in the source list,
    // here and on Google, when the subtask is added.
    f->fake->injectFault(moveRoute, FakeFault::googleError(503));
    auto &queue = *f->controller;
    QVERIFY(queue.moveTaskToList(parent, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    // Queued with the source list, which is where the cache has the parent. The move's success
    // must rewrite the list of this waiting create, or it would name a parent that is no longer in
    // that list.
    const auto child = queue.createTask(u"荷造り"_s, source, std::nullopt, std::nullopt, *f->signIn,
                                        *f->context, parent->remoteID());
    QVERIFY(f->waitUntilIdle());
    // The first back-off step is 5 s: the move goes out again, and the subtask's create follows it
    // in the same stretch.
    QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved.at(1).id, child->remoteID());
    QCOMPARE(moved.at(1).parent, parent->remoteID());
    // The cached subtask has to change lists as well, not just its queued request.
    QCOMPARE(child->taskListID(), destination);
    QVERIFY(!parent->pendingError());
    QVERIFY(!child->pendingError());
}

// The subtask's create may be on Google, and the read looking for it was
// refused, which stops the row as refused. A new parent chosen meanwhile must
// not send it again under that parent, nor may 再試行.
void tst_TaskMutationQueue::reparentOfAStoppedUnknownCreateMakesOneCopy()
{
    const QString list = f->defaultList();
    const auto first = f->seedCached(list, u"親1"_s);
    const auto second = f->seedCached(list, u"親2"_s);
    // Google creates the subtask under the first parent, but the answer is lost, so the create has
    // to be looked for before anything else may happen to it.
    f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    auto &queue = *f->controller;
    const auto child = queue.createTask(u"子"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                        *f->context, first->remoteID());
    QVERIFY(f->waitUntilIdle());
    // The refused read leaves the question open whether the subtask exists. The row therefore
    // stops for the user instead of being sent again.
    f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::googleError(403, u"forbidden"_s));
    QVERIFY(f->advance(1min));
    QVERIFY(f->queue().at(0)->requiresAttention());

    // The new parent is accepted but becomes a row of its own. Merged into the create, it would
    // change the request whose outcome is still unknown.
    QVERIFY(queue.setParent(child, second->remoteID(), std::nullopt, *f->signIn, *f->context));
    // The last argument re-arms stopped rows, as the user's own retry does; the tests that merely
    // start a pass hand over false.
    queue.retryNow(*f->signIn, *f->context, true);
    QVERIFY(f->waitUntilIdle());
    // Five minutes is the longest back-off step, so a resend that was merely delayed would show up
    // in the counts below.
    QVERIFY(f->advance(5min));

    int copies = 0;
    // Counted by title, because both parents are in the same list and would blur a plain count of
    // its tasks.
    for (const FakeTask &task : f->liveRemoteTasks(list))
        copies += task.title == u"子"_s ? 1 : 0;
    QCOMPARE(copies, 1);
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    // The re-parenting waits behind the stopped create, since it needs the identifier that the
    // create has not yet brought back.
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::reparent}));
    QCOMPARE(f->queue().at(0)->stopReason(), PendingTaskStop::parentRefused);
}

// The application ends while its create is held; Google applies it later.
// The next run waits for the answer it could not have, then finds that copy
// instead of sending.
void tst_TaskMutationQueue::createLeftByAnEndedRunIsLookedForFirst()
{
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const auto task = f->controller->createTask(u"手紙"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    // Spins the real event loop until the request has arrived at the fake; ending the controller
    // earlier would test a create that had not left.
    QTRY_COMPARE(f->fake->heldCount(), 1);
    // Destroys the controller while its request is out. The row stays in the context, which goes
    // on living and is all that the next controller learns about the create.
    f->controller.reset();
    f->fake->releaseHeld();
    f->controller = std::make_unique<TaskMutationController>(*f->settings, *f->clock, f->root());
    // A new controller does not look at the queue by itself in this test; retryNow starts its
    // first pass, here without re-arming stopped rows.
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(1min));

    // One insert over both runs: the second run identified the task in Google's listing and took
    // over its identifier.
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 1);
    QCOMPARE(task->remoteID(), remote.at(0).id);
    QVERIFY(f->queue().isEmpty());
}

// Varies how the pass is cut off, whether the user edits afterwards and when Google applies the
// held create. The name of a row says what Google must hold in the end.
void tst_TaskMutationQueue::createCutOffWhileHeldMakesOneCopy_data()
{
    QTest::addColumn<bool>("restart"); // else a reset: sign-out, account switch
    QTest::addColumn<bool>("editAfter");
    QTest::addColumn<bool>("appliedLate"); // after the next pass has started

    QTest::newRow("reset, run at once: adopted") << false << false << false;
    QTest::newRow("reset, new title, 10 s on: one task, new title") << false << true << false;
    QTest::newRow("restart, new title, 10 s on: one task, new title") << true << true << false;
    QTest::newRow("reset, run at once, applied later: adopted") << false << false << true;
    QTest::newRow("reset, new title, applied later: one task, new title") << false << true << true;
}

// Google applies a create whose pass was cut off while it waited for the
// answer, before the next pass or while it runs. However soon that pass
// runs, and whatever the user changed meanwhile, Google ends with one copy.
void tst_TaskMutationQueue::createCutOffWhileHeldMakesOneCopy()
{
    QFETCH(bool, restart);
    QFETCH(bool, editAfter);
    QFETCH(bool, appliedLate);

    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const auto task = f->controller->createTask(u"手紙"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    // The create must be on its way before the cut. A row that had not been sent could simply be
    // sent by the next pass and would prove nothing.
    QTRY_COMPARE(f->fake->heldCount(), 1);
    if (restart) {
        // The old controller is destroyed before the new one is built. With the assignment alone,
        // make_unique would run first and two controllers would exist side by side for a moment.
        f->controller.reset();
        f->controller =
            std::make_unique<TaskMutationController>(*f->settings, *f->clock, f->root());
    } else {
        // A reset keeps the controller object but gives up its running pass, unlike the restart,
        // where the object itself goes.
        f->controller->reset();
    }
    QVERIFY(f->waitUntilIdle());
    if (!appliedLate) {
        // Lets Google apply the create now, so that the copy exists before the next pass begins;
        // the count of one confirms that starting point.
        f->fake->releaseHeld();
        QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    }

    if (editAfter) {
        f->controller->updateTask(task, u"手紙を出す"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
        // Ten seconds is well inside the 60 s a cut-off row is put off by, as
        // resetDuringHeldSendLeavesTheRowAndArmsNothing checks. The edit must not shorten that
        // wait.
        QVERIFY(f->advance(10s));
    } else {
        f->controller->retryNow(*f->signIn, *f->context, false);
    }
    QVERIFY(f->waitUntilIdle());
    if (appliedLate) {
        // The pass has run and has not sent a second insert, although the first one has not landed
        // yet. A listing read now would show no copy, so finding none is no ground for sending.
        QCOMPARE(f->fake->requestCount(insertRoute), 1);
        f->fake->releaseHeld();
    }
    // Carries the clock past the 60 s wait. With a late apply and a new title, Google holds 手紙
    // until here; the create is then matched to it and the new title follows.
    QVERIFY(f->advance(60s));

    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 1);
    // The edited title has to arrive on the adopted copy. Without an edit the title of the first
    // send stays.
    QCOMPARE(remote.at(0).title, editAfter ? u"手紙を出す"_s : u"手紙"_s);
    QCOMPARE(task->remoteID(), remote.at(0).id);
    QVERIFY(f->queue().isEmpty());
}

// An edit cut off by a reset can still land on Google after the next pass.
// Had that pass sent a newer edit at once, the older one would overwrite it.
void tst_TaskMutationQueue::editCutOffWhileHeldIsNotAppliedOverANewerOne()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"手紙"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(task, u"手紙を書く"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    // Gives up the pass while the older title is still on its way. The reset can't call that
    // request back.
    f->controller->reset();
    QVERIFY(f->waitUntilIdle());

    f->controller->updateTask(task, u"手紙を出す"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->advance(10s));
    // The count is still the held patch alone: the newer title waits, since the older one may land
    // at any moment.
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    // The older title lands on Google now. Because the newer one goes out afterwards, in the
    // following 60 s, it is the last to be written and stays.
    f->fake->releaseHeld();
    QVERIFY(f->advance(60s));

    QCOMPARE(f->store().task(list, task->remoteID()).title, u"手紙を出す"_s);
    QCOMPARE(task->title(), u"手紙を出す"_s);
    QVERIFY(f->queue().isEmpty());
}

// The attempted flag of an occurrence must be on disk before its request
// leaves: a run that ends while the request is out starts from the file.
void tst_TaskMutationQueue::repeatCreateFlagIsStoredBeforeItsRequest()
{
    const QString list = f->defaultList();
    // The path of the fixture's own store file, kept so that the same file can be opened again
    // below.
    const QString storePath = f->folder->filePath(u"store.sqlite"_s);
    f->fake->injectFault(insertRoute, FakeFault::hold());
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
    // The returned record is not kept: it belongs to the context that is closed below, and the
    // checks go by the queue and by Google instead.
    f->controller->createTask(u"水やり"_s, list, u"2025-03-01"_s, std::nullopt, *f->signIn,
                              *f->context, std::nullopt, rule);
    QTRY_COMPARE(f->fake->heldCount(), 1);

    // The controller goes before the context its pass works on. Opening the file again then shows
    // what was saved, free of anything that was merely in memory.
    f->controller.reset();
    f->context.reset();
    f->context = ModelContext::openFile(storePath);
    QCOMPARE(f->queue().size(), 1);
    // With the flag missing from the file, the next run would take the occurrence for unsent and
    // create it a second time.
    QVERIFY(f->queue().at(0)->repeatCreateAttempted());

    // Google applies the create after the run that sent it has ended. The next run has just the
    // flag to tell it that a copy may exist.
    f->fake->releaseHeld();
    f->controller = std::make_unique<TaskMutationController>(*f->settings, *f->clock, f->root());
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(1min));
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    QVERIFY(f->queue().isEmpty());
}

void tst_TaskMutationQueue::statusFollowUpFailingLeavesAPatchUnderGooglesID_data()
{
    // Both ways of learning Google's identifier, from the answer and from the listing, have to
    // hand over to the completion in the same manner.
    QTest::addColumn<bool>("answerLost"); // else the create is answered

    QTest::newRow("create answered") << false;
    QTest::newRow("create found in the listing") << true;
}

// Google creates every task open, so a completion merged into the create
// follows it as a patch. When that patch fails, the row is no create any
// more: it is the completion of the task Google now holds.
void tst_TaskMutationQueue::statusFollowUpFailingLeavesAPatchUnderGooglesID()
{
    QFETCH(bool, answerLost);
    const QString list = f->defaultList();
    auto &queue = *f->controller;
    if (answerLost)
        f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    const auto task =
        queue.createTask(u"請求書"_s, list, std::nullopt, std::nullopt, *f->signIn, *f->context);
    // Queued before the create has left, so the completion joins it; the single create row checked
    // next proves the merge.
    queue.updateTask(task, std::nullopt, std::nullopt, false, std::nullopt,
                     TaskRecord::statusCompleted, *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::create});
    // Hits the patch that follows the create, not the create itself, so the two halves of the
    // merged row part ways: one done, one still to do.
    f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    QVERIFY(f->waitUntilIdle());
    // A lost answer needs more time: the lookup comes first, and the failing patch can leave only
    // after it has found the task.
    if (answerLost)
        QVERIFY(f->advance(1min));

    const QString googleID = f->liveRemoteTasks(list).at(0).id;
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    // Left as a create, the row would make a second task on its next try. It has to change its
    // kind and carry Google's identifier before it waits.
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::patch});
    QCOMPARE(f->queue().at(0)->taskID(), googleID);
    QCOMPARE(task->remoteID(), googleID);

    // Twenty seconds covers a back-off of 5, 10 or 20 s, so it does not matter how many attempts
    // the row has been charged with in either case.
    QVERIFY(f->advance(20s));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 1);
    QVERIFY(remote.at(0).isCompleted());
}

void tst_TaskMutationQueue::latestOfTwoListedCopiesIsAdopted_data()
{
    // Separates place from time: the copy to adopt is the last one written, and a rule that took
    // the first or the last in the listing would fail one of the two rows.
    QTest::addColumn<bool>("latestListedFirst");

    QTest::newRow("the latest listed second") << false;
    QTest::newRow("the latest listed first") << true;
}

void tst_TaskMutationQueue::latestOfTwoListedCopiesIsAdopted()
{
    QFETCH(bool, latestListedFirst);
    const QString list = f->defaultList();
    // The create never reaches Google, so the two copies found later are exactly those the test
    // seeds.
    f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    const auto task = f->controller->createTask(u"会議"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // Each write gets a later `updated`; a task seeded without a place is listed last.
    const FakeTask first = f->store().seedTask(list, {{u"title"_s, u"会議"_s}});
    const FakeTask second = f->store().seedTask(list, {{u"title"_s, u"会議"_s}});
    // Writing the same title again changes nothing but `updated`, which makes the first copy the
    // newer one without moving it in the listing.
    const FakeTask latest = latestListedFirst
                                ? f->store().patchTask(list, first.id, {{u"title"_s, u"会議"_s}})
                                : second;
    // Confirms the setting before it is used: the first copy is listed first in both rows, and the
    // chosen one really has the later time.
    QCOMPARE(f->liveRemoteTasks(list).at(0).id, first.id);
    QVERIFY(latest.updated > (latestListedFirst ? second : first).updated);

    QVERIFY(f->advance(1min));
    QCOMPARE(task->remoteID(), latest.id);
    // The one insert counted is the dropped one. With a matching copy in the listing, the create
    // is not sent again.
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QVERIFY(f->queue().isEmpty());
}

// A repeat occurrence may be sent once: an unknown outcome stops it unless the listing shows the
// copy. A plain create with an unknown outcome may go again once no copy is found.
void tst_TaskMutationQueue::createAfterUnknownOutcome_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("copiesOnGoogle");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("occurrence dropped before apply: stopped")
        << true << u"dropBeforeApply"_s << 0 << true;
    QTest::newRow("occurrence applied, answer lost: adopted")
        << true << u"applyThenDrop"_s << 1 << false;
    // A server error does not say whether the task was made, so the occurrence counts as possibly
    // sent although this fake made none.
    QTest::newRow("occurrence meets 503: stopped") << true << u"503"_s << 0 << true;
    // A timeout may come from anywhere on the way, after Google created the task.
    QTest::newRow("occurrence meets 408: stopped") << true << u"408"_s << 0 << true;
    // An answer that refuses the request proves that nothing was created.
    QTest::newRow("occurrence refused with 429: sent again") << true << u"429"_s << 1 << false;
    // The status alone does not decide: a 403 whose reason is a rate limit passes with time and is
    // treated like 429.
    QTest::newRow("occurrence meets a 403 rate limit: sent again")
        << true << u"403 rateLimitExceeded"_s << 1 << false;
    // A create names only its list: 404 says the list is gone from Google,
    // and sending it again could only be refused again.
    QTest::newRow("occurrence refused with 404: stopped, list deleted")
        << true << u"404"_s << 0 << true;
    QTest::newRow("plain create dropped before apply: sent again")
        << false << u"dropBeforeApply"_s << 1 << false;
    QTest::newRow("plain create applied, answer lost: adopted")
        << false << u"applyThenDrop"_s << 1 << false;
}

void tst_TaskMutationQueue::createAfterUnknownOutcome()
{
    QFETCH(bool, repeating);
    QFETCH(QString, fault);
    QFETCH(int, copiesOnGoogle);
    QFETCH(bool, stopped);

    const QString list = f->defaultList();
    const QHash<QString, FakeFault> faults{
        {u"dropBeforeApply"_s, FakeFault::dropBeforeApply()},
        {u"applyThenDrop"_s, FakeFault::applyThenDrop()},
        {u"503"_s, FakeFault::googleError(503)},
        {u"408"_s, FakeFault::googleError(408)},
        {u"429"_s, FakeFault::googleError(429)},
        {u"403 rateLimitExceeded"_s, FakeFault::googleError(403, u"rateLimitExceeded"_s)},
        {u"404"_s, FakeFault::googleError(404)},
    };
    // QHash::value returns a default-made FakeFault for an unknown name, so a name in the data
    // table has to match a key here exactly.
    f->fake->injectFault(insertRoute, faults.value(fault));
    // Left empty for a plain create, which is what takes the send-once guard out of play.
    std::optional<TaskRepeatRule> rule;
    if (repeating)
        rule = TaskRepeatRule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
    const auto task = f->controller->createTask(u"水やり"_s, list, u"2025-03-01"_s, std::nullopt,
                                                *f->signIn, *f->context, std::nullopt, rule);
    QVERIFY(f->waitUntilIdle());
    // A send cut off on the way is looked for once it can no longer arrive.
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));

    // Counts what Google holds after the wait: 0 where nothing was made and the row stopped, 1
    // where the create was adopted or sent again.
    QCOMPARE(f->liveRemoteTasks(list).size(), copiesOnGoogle);
    if (!stopped) {
        QVERIFY(f->queue().isEmpty());
        // Whether adopted or sent again, the cached record has to end up with the identifier of
        // the one task on Google.
        QCOMPARE(task->remoteID(), f->liveRemoteTasks(list).at(0).id);
        return;
    }
    const auto row = f->queue().at(0);
    QVERIFY(row->requiresAttention());
    // This refusal stops the row for another reason than the guard does, so it has its own checks
    // and leaves before the ones for an unknown outcome.
    if (fault == u"404") {
        // Stopped for the user to keep it in another list or discard it;
        // never sent again by itself.
        QCOMPARE(row->lastError(), TaskQueueFailureRules::listDeletedReason);
        QVERIFY(TaskQueueFailureRules::isCreateIntoDeletedList(*row));
        QVERIFY(task->pendingError());
        // Compared by its beginning, as the message may go on after the part that names the list
        // and the task.
        QVERIFY(task->pendingError()->startsWith(
            TaskQueueFailureRules::createListDeleted.arg(list, u"水やり"_s)));
        QVERIFY(f->advance(60s));
        QCOMPARE(f->fake->requestCount(insertRoute), 1);
        QCOMPARE(f->queue().size(), 1);
        QVERIFY(f->liveRemoteTasks(list).isEmpty());
        return;
    }
    // From here on the row was stopped by the send-once guard, and its reason is the guard's own
    // text.
    QCOMPARE(row->lastError(), RepeatCreateStopError().description());

    // Sending it by hand stops it again with the repeat domain's code 1.
    const auto outcome = settle([](TaskMutationController *controller,
                                   std::shared_ptr<PendingTaskMutation> stoppedRow, QString token,
                                   ModelContext *context) -> QCoro::Task<bool> {
        // The lambda captures nothing and takes what it needs as parameters: a coroutine copies
        // its parameters into its frame, while captures would stay in the closure object. The
        // co_return is reached just when the send does not throw.
        co_await controller->sendMutation(stoppedRow, token, *context);
        co_return true;
    }(f->controller.get(), row, f->fake->issueAccessToken(f->account), f->context.get()));
    // settle hands back either the coroutine's value or the exception that ended it, so a throw
    // shows as the std::exception_ptr alternative.
    QVERIFY(std::holds_alternative<std::exception_ptr>(outcome));
    bool stoppedWithCodeOne = false;
    // An std::exception_ptr can't be inspected directly; throwing it again lets the catch clauses
    // pick out the type. Any other exception leaves the flag false and fails the check below.
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const RepeatCreateStopError &error) {
        stoppedWithCodeOne = error.domain() == u"Dorvik.Repeat"_s && error.code() == 1;
    } catch (...) {
    }
    QVERIFY(stoppedWithCodeOne);
    // Still the first insert: the guard threw before a second request could leave, even though
    // this call went around the queue's own pass.
    QCOMPARE(f->fake->requestCount(insertRoute), 1);

    // Reported as refused, so that the editor that asked stays open with
    // what was typed.
    QVERIFY(!f->controller->updateTask(task, u"別の題"_s, std::nullopt, false, std::nullopt,
                                       std::nullopt, *f->signIn, *f->context));
    QCOMPARE(f->controller->errorMessage(),
             u"作成結果の確認が完了するまで、このタスクの編集をお待ちください。"_s);
    // The refused edit leaves no trace: the cached title is the old one and no second row waits
    // behind the stopped create.
    QCOMPARE(task->title(), u"水やり"_s);
    QCOMPARE(f->queue().size(), 1);
}

void tst_TaskMutationQueue::deletedOccurrenceStoppedByItsGuardLeaves_data()
{
    // Carrying a FakeFault in a data column relies on the Q_DECLARE_METATYPE near the top of the
    // file.
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("dropped before apply") << FakeFault::dropBeforeApply();
    QTest::newRow("503") << FakeFault::googleError(503);
}

// A repeat occurrence stopped by its send-once guard, then deleted by the
// user: the window shows it nowhere, so its delete must not wait behind the
// stopped create for ever. A read proving Google made none ends both, and
// nothing is sent.
void tst_TaskMutationQueue::deletedOccurrenceStoppedByItsGuardLeaves()
{
    QFETCH(FakeFault, fault);
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, fault);
    const auto task = f->controller->createTask(
        u"水やり"_s, list, u"2025-03-01"_s, std::nullopt, *f->signIn, *f->context, std::nullopt,
        TaskRepeatRule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s));
    QVERIFY(f->waitUntilIdle());
    // A send cut off on the way is looked for once it can no longer arrive.
    QVERIFY(f->advance(ListedCopyFinder::sendSettleTime));
    // Checks the starting point: without a stopped create there would be nothing for the delete to
    // get stuck behind.
    QVERIFY(f->queue().at(0)->requiresAttention());

    f->controller->deleteTask(task, *f->signIn, *f->context);
    // Twelve steps of 5 s make one minute. Moving in small steps gives a pass the chance to run
    // and to arm the next wait in between, as it would in real time.
    for (int i = 0; i < 12; ++i)
        QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    // value_or turns a missing message into an empty string, so that a failure prints the text of
    // the unexpected message.
    QCOMPARE(f->controller->errorMessage().value_or(QString()), QString());
    // The one insert is the send that was stopped; neither the delete nor the lookup led to
    // another.
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QVERIFY(f->liveRemoteTasks(list).isEmpty());
}

void tst_TaskMutationQueue::deletedTaskWhoseCreateIsRefusedLeavesNothing_data()
{
    QTest::addColumn<bool>("subtask");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("deletedAfterTheStop"); // else while the create waits to go again
    // Four refusals, each with the delete before and after the stop, make eight rows.
    for (const bool after : {false, true}) {
        const char *when = after ? "deleted once stopped" : "deleted before the refusal";
        QTest::addRow("task, its list gone, %s", when) << false << u"404"_s << after;
        QTest::addRow("subtask, its list or parent gone, %s", when) << true << u"404"_s << after;
        QTest::addRow("task, refused as invalid, %s", when) << false << u"400"_s << after;
        QTest::addRow("subtask, its parent completed elsewhere, %s", when)
            << true << u"parentCompleted"_s << after;
    }
}

// The user deletes a task whose create Google refuses for good, before the
// refusal or once it stopped the create. Nothing of the task is on Google or
// wanted here, so nothing is sent and nothing waits for the user.
void tst_TaskMutationQueue::deletedTaskWhoseCreateIsRefusedLeavesNothing()
{
    QFETCH(bool, subtask);
    QFETCH(QString, refusal);
    QFETCH(bool, deletedAfterTheStop);
    const QString list = f->defaultList();
    // The parent exists for the subtask rows alone, on Google and in the cache. The fixed number
    // of live tasks checked at the end depends on it.
    const std::optional<QString> parentID =
        subtask ? std::optional(f->seedCached(list, u"親"_s)->remoteID()) : std::nullopt;
    // Arranges the refusal at the moment the row asks for. A parent completed in the store makes
    // the fake refuse by its own rule; the other cases inject their status code. Reading *parentID
    // is sound because parentCompleted is paired with subtask in the table.
    const auto refuse = [&] {
        if (refusal == u"parentCompleted"_s)
            f->store().patchTask(list, *parentID, {{u"status"_s, u"completed"_s}});
        else
            f->fake->injectFault(insertRoute, FakeFault::googleError(refusal.toInt()));
    };
    // To delete the task before the refusal, the create must first be kept waiting: a 503 leaves
    // it queued for a back-off, and the real refusal is arranged after the delete.
    if (deletedAfterTheStop)
        refuse();
    else
        f->fake->injectFault(insertRoute, FakeFault::googleError(503));
    const auto task = f->controller->createTask(u"消す"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context, parentID);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queue().size(), 1);
    // Tells the two starting points apart: a refused create needs the user, one that met a 503
    // just waits.
    QCOMPARE(f->queue().at(0)->requiresAttention(), deletedAfterTheStop);
    if (deletedAfterTheStop) {
        // An edit made meanwhile waits behind the stopped create.
        f->controller->updateTask(task, u"消す予定"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
        QVERIFY(f->waitUntilIdle());
        // The edit is a second row and not part of the stopped create, so the delete has two rows
        // to clear away.
        QCOMPARE(f->queue().size(), 2);
    }
    // Copied now, because the record is expected to be gone when it is looked up by this
    // identifier.
    const QString localID = task->remoteID();
    const qsizetype sentBeforeTheDelete = f->fake->requests().size();
    f->controller->deleteTask(task, *f->signIn, *f->context);
    // Set up after the delete, so that a create going out again meets the refusal with its task
    // already deleted.
    if (!deletedAfterTheStop)
        refuse();
    QVERIFY(f->advance(60s));

    QVERIFY(f->queue().isEmpty());
    // The record itself has to leave the store too; a deleted record without a row would have
    // nothing left to finish it.
    QVERIFY(!f->context->fetchByKey<TaskRecord>(localID));
    QVERIFY(!f->controller->errorMessage());
    // For a subtask the parent stays on Google, so one live task is right there and none
    // otherwise.
    QCOMPARE(f->liveRemoteTasks(list).size(), subtask ? 1 : 0);
    QCOMPARE(f->fake->requestCount(deleteRoute), 0);
    // Compares all requests, reads included: a create known to be refused needs no further
    // question. The other rows are left out, since their create may still go out once more to meet
    // its refusal.
    if (deletedAfterTheStop)
        QCOMPARE(f->fake->requests().size(), sentBeforeTheDelete);
}

void tst_TaskMutationQueue::rowsOfATaskWaitBehindItsWaitingOrStoppedRow_data()
{
    // The two flags choose the row that blocks the task: a delete inside its undo time, a stopped
    // re-parenting, or a stopped delete with a time still to come.
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("behind a waiting delete") << true << false;
    QTest::newRow("behind a stopped row") << false << true;
    // Only the user wakes a stopped row; its own time arms nothing.
    QTest::newRow("behind a stopped delete not yet due") << true << true;
}

void tst_TaskMutationQueue::rowsOfATaskWaitBehindItsWaitingOrStoppedRow()
{
    QFETCH(bool, waiting);
    QFETCH(bool, stopped);
    const QString list = f->defaultList();
    const auto held = f->seedCached(list, u"A"_s);
    const auto other = f->seedCached(list, u"B"_s);
    if (!stopped) {
        // An ordinary delete waits eight seconds for an undo, and that makes it the waiting row.
        f->controller->deleteTask(held, *f->signIn, *f->context);
    } else {
        std::optional<QDateTime> notBefore;
        if (waiting)
            notBefore = f->clock->now().addSecs(8);
        // A stopped row is written straight into the store, which gives the exact mix of kind,
        // time and stop reason without playing through a refusal.
        auto stoppedRow = std::make_shared<PendingTaskMutation>(
            waiting ? PendingTaskKind::remove : PendingTaskKind::reparent, held->remoteID(), list,
            std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, notBefore,
            f->clock->now());
        stoppedRow->setStopReason(PendingTaskStop::refused);
        f->context->insert(stoppedRow);
        f->context->save();
    }
    // The blocked task is edited first and the free one second. A pass that halted at the blocked
    // row would leave the second edit unsent.
    f->controller->updateTask(held, u"A2"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    f->controller->updateTask(other, u"B2"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    // The one patch is that of B. A keeps its old title on Google, and its two rows, the blocking
    // one and the edit, are still queued.
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(f->store().task(list, other->remoteID()).title, u"B2"_s);
    QCOMPARE(f->store().task(list, held->remoteID()).title, u"A"_s);
    QCOMPARE(f->queue().size(), 2);
    // Of the three cases just the waiting delete arms a timer: true and not stopped. The stopped
    // delete also has a time, but that time wakes nothing.
    QCOMPARE(f->controller->hasRetryTimer(), waiting && !stopped);
}

void tst_TaskMutationQueue::deleteUndoneWithinEightSecondsNeverReachesGoogle()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"消す予定"_s);
    f->controller->deleteTask(task, *f->signIn, *f->context);
    // The delete shows at once in three places that the undo must all take back: the record, the
    // stored set of deleted keys, written as list|task, and the hidden tasks of the window.
    QVERIFY(task->isDeleted());
    QVERIFY(loadDeletedGoogleTaskKeys(*f->settings).contains(list + u'|' + task->remoteID()));
    QVERIFY(f->controller->hiddenTaskModelIDs().contains(task->persistentID()));

    // A tenth of a second before the eight seconds are over, the delete can still be taken back.
    // The later 10 s go past the old moment, so a timer that had survived would send it.
    QVERIFY(f->advance(7900ms));
    QVERIFY(f->controller->cancelPendingDelete(task, *f->context));
    QVERIFY(f->advance(10s));

    // Looks at requests of every kind, as the delete must not even have led to a read.
    QCOMPARE(f->fake->requests().size(), 0);
    QVERIFY(!f->store().task(list, task->remoteID()).deleted);
    QVERIFY(!task->isDeleted());
    QVERIFY(!task->localDeletedAt());
    QVERIFY(loadDeletedGoogleTaskKeys(*f->settings).isEmpty());
    QVERIFY(!f->controller->hiddenTaskModelIDs().contains(task->persistentID()));
    QVERIFY(f->queue().isEmpty());
    // The undo has to be saved, not just made in memory, or the delete would be back after a
    // restart.
    QVERIFY(!f->context->hasChanges());
}

void tst_TaskMutationQueue::crossListMoveWithNewIdentifierIsFollowedEverywhere()
{
    const QString source = f->defaultList();
    const QString destination = f->store().insertList(u"仕事"_s).id;
    // Makes the fake hand out a new identifier on the move, so that everything tied to the old one
    // has to be carried over.
    f->store().setCrossListMoveGivesNewId(true);
    f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, f->account);
    const auto task = f->seedCached(source, u"移す"_s);
    const QString oldID = task->remoteID();
    TaskBoardAssignments board(*f->settings);
    board.setCategory(source, oldID, 2);

    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    // The cache keeps the task where Google has it until the move is answered.
    QCOMPARE(task->taskListID(), source);
    // Queued under the old identifier and the old list. When the move is answered, this row must
    // be rewritten, or its patch would address a task that is not there any more.
    f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::move, PendingTaskKind::patch}));
    QVERIFY(f->waitUntilIdle());

    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 1);
    QVERIFY(moved.at(0).id != oldID);
    QCOMPARE(moved.at(0).title, u"移した"_s);
    QCOMPARE(task->remoteID(), moved.at(0).id);
    QCOMPARE(task->taskListID(), destination);
    // Looking up the new identifier gives the very same record, so the move renamed it instead of
    // adding a second one beside it.
    QCOMPARE(f->context->fetchByKey<TaskRecord>(moved.at(0).id), task);
    // The board category is copied to the new key while the entry under the old one stays.
    QCOMPARE(board.category(destination, task->remoteID()), 2);
    QCOMPARE(board.category(source, oldID), 2);
    // The old key is recorded as deleted in the source list, although the user deleted nothing:
    // the task under that key is gone.
    QVERIFY(loadDeletedGoogleTaskKeys(*f->settings).contains(source + u'|' + oldID));
    QVERIFY(f->queue().isEmpty());
}

void tst_TaskMutationQueue::confirmedCreateKeepsItsBoardCategory()
{
    const QString list = f->defaultList();
    f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, f->account);
    const auto task = f->controller->createTask(u"分類済み"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    // Kept because remoteID changes when the create is confirmed, and the category was stored
    // under this first value.
    const QString placeholder = task->remoteID();
    TaskBoardAssignments board(*f->settings);
    board.setCategory(list, placeholder, 1);

    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    QVERIFY(task->remoteID() != placeholder);
    // The category now stands under Google's identifier as well, so the task does not lose its
    // place on the board when its create is confirmed.
    QCOMPARE(board.category(list, task->remoteID()), 1);
    QCOMPARE(board.category(list, placeholder), 1);
}

void tst_TaskMutationQueue::resetDuringHeldSendLeavesTheRowAndArmsNothing()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"保留"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    // Taken before the reset, so that the check below can show the count going up by exactly one.
    const qint64 generation = f->controller->generation();

    f->controller->reset();
    QVERIFY(f->waitUntilIdle());
    // Gives anything left of the abandoned pass the chance to run, so that a timer or a failure it
    // still recorded would be seen by the checks.
    QCoreApplication::processEvents();

    QCOMPARE(f->controller->generation(), generation + 1);
    QVERIFY(!f->controller->hasRetryTimer());
    QVERIFY(!f->controller->processingMutationID());
    QCOMPARE(f->clock->sleeperCount(), 0);
    QCOMPARE(f->queue().size(), 1);
    const auto row = f->queue().at(0);
    // Being cut off is no failure: the row has no attempt charged, no error and no stop, so its
    // next try is not slowed by a longer back-off.
    QCOMPARE(row->attemptCount(), 0);
    QVERIFY(!row->lastError());
    QVERIFY(!row->requiresAttention());
    // The held patch may still land, so the row is put off for 60 s.
    // editCutOffWhileHeldIsNotAppliedOverANewerOne shows what this wait prevents.
    QCOMPARE(row->notBefore(), f->clock->now().addSecs(60));
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskMutationQueue::controllerGoneDuringHeldSendLeavesTheRow()
{
    const auto task = f->seedCached(f->defaultList(), u"保留"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);

    // The pass is suspended in the middle of a send when its controller goes. Whatever resumes
    // afterwards must not touch the controller or change the row.
    f->controller.reset();
    QCoreApplication::processEvents();
    QCOMPARE(f->queue().size(), 1);
    QCOMPARE(f->queue().at(0)->attemptCount(), 0);
    // Unsaved changes would mean that the ended pass had written to the context on its way out.
    QVERIFY(!f->context->hasChanges());
}

void tst_TaskMutationQueue::transientFailuresBackOffUpToFiveMinutes()
{
    const auto task = f->seedCached(f->defaultList(), u"混雑"_s);
    // With these last two arguments the fault does not wear off after one request; all nine sends
    // of this test meet it.
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 0);
    f->controller->updateTask(task, u"混雑中"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    // The delay doubles from 5 s up to 160 s. The next value would be 320 s, which the limit of
    // five minutes cuts to 300 s, and it stays there.
    const QList<int> delays{5, 10, 20, 40, 80, 160, 300, 300};
    for (int i = 0; i < delays.size(); ++i) {
        QCOMPARE(f->fake->requestCount(patchRoute), i + 1);
        // The exact deadline is checked before the clock moves, so a step that is too short or too
        // long fails here and not as a wrong count later.
        QCOMPARE(f->clock->nextDeadline(), f->clock->now().addSecs(delays.at(i)));
        QVERIFY(f->advance(std::chrono::seconds(delays.at(i))));
    }
    // The first send and one after each of the eight waits make nine attempts, and the row is
    // still queued: a passing failure does not use up its tries.
    QCOMPARE(f->queue().at(0)->attemptCount(), delays.size() + 1);
    QCOMPARE(f->controller->errorMessage(), TaskMutationController::transientFailureMessage);
}

// The wake-up of a waiting delete already restarts processing; a back-off
// armed beside it would only move that moment.
void tst_TaskMutationQueue::transientFailureKeepsTheWaitingWakeUp()
{
    const QString list = f->defaultList();
    const auto deleted = f->seedCached(list, u"消す"_s);
    const auto failing = f->seedCached(list, u"送る"_s);
    f->controller->deleteTask(deleted, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // The moment the delete may leave. The failing patch below would be due after 5 s by itself,
    // which is earlier, and yet must not move it.
    const QDateTime wakeAt = f->clock->now().addSecs(8);
    QCOMPARE(f->clock->nextDeadline(), wakeAt);
    f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    f->controller->updateTask(failing, u"送った"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QVERIFY(f->controller->hasRetryTimer());
    // One sleeper means one timer: the failure did not arm a second one beside the delete's.
    QCOMPARE(f->clock->sleeperCount(), 1);
    QCOMPARE(f->clock->nextDeadline(), wakeAt);
    // At 8 s a single pass sends both the delete and the patch, whose own 5 s are over by then.
    QVERIFY(f->advance(8s));
    QCOMPARE(f->fake->requestCount(deleteRoute), 1);
    QCOMPARE(f->store().task(list, failing->remoteID()).title, u"送った"_s);
    QVERIFY(f->queue().isEmpty());
}

// retryNow sends at once and arms its own back-off; the timer it cancelled
// must not start another send when its time comes.
void tst_TaskMutationQueue::wakeUpCancelledByRetryNowStartsNothing()
{
    const auto task = f->seedCached(f->defaultList(), u"混雑"_s);
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 0);
    f->controller->updateTask(task, u"混雑中"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    // One second in, the first back-off has 4 s left. retryNow sends the row now, fails for the
    // second time and arms the 10 s step, due at second 11.
    QVERIFY(f->advance(1s));
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 2);

    // Second 5, when the cancelled timer would have fired; a third patch here would come from it.
    QVERIFY(f->advance(4s));
    QCOMPARE(f->fake->requestCount(patchRoute), 2);
    QVERIFY(f->controller->hasRetryTimer());
    // Second 11: 1 + 4 + 6 s. The timer armed by retryNow fires, and the third patch is its own.
    QVERIFY(f->advance(6s));
    QCOMPARE(f->fake->requestCount(patchRoute), 3);
}

void tst_TaskMutationQueue::moveRefusedWith404IsGivenUp()
{
    const QString destination = f->store().insertList(u"仕事"_s).id;
    const auto task = f->seedCached(f->defaultList(), u"移せない"_s);
    // For a move a 404 is final, unlike the 503 of the tests above: the row is dropped at once and
    // the reason goes to the task.
    f->fake->injectFault(moveRoute, FakeFault::googleError(404));
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());

    const QString refused =
        u"リストを移動できませんでした。繰り返し・割り当て・階層やリストの権限をご確認ください。"_s;
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->pendingError(), refused);
    // The cached task stays in its list. The move had not been applied to the cache in advance, so
    // there is nothing to put back.
    QCOMPARE(task->taskListID(), f->defaultList());
    QVERIFY(!f->controller->hasRetryTimer());
}

// Google answers a rate limit with 403 too; unlike a refusal it passes, so
// the move waits its back-off instead of being dropped.
void tst_TaskMutationQueue::moveMeetingARateLimitIsRetried_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("rateLimitExceeded") << u"rateLimitExceeded"_s;
    QTest::newRow("userRateLimitExceeded") << u"userRateLimitExceeded"_s;
}

void tst_TaskMutationQueue::moveMeetingARateLimitIsRetried()
{
    QFETCH(QString, reason);
    const QString destination = f->store().insertList(u"仕事"_s).id;
    const auto task = f->seedCached(f->defaultList(), u"混雑中に移す"_s);
    // The same status as a refusal for good; the reason text alone sets them apart.
    f->fake->injectFault(moveRoute, FakeFault::googleError(403, reason));
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queue().size(), 1);
    // The user sees the general message for a passing failure, while the task itself carries no
    // error of its own.
    QCOMPARE(f->controller->errorMessage(), TaskMutationController::transientFailureMessage);
    QVERIFY(f->advance(std::chrono::seconds(5)));
    QVERIFY(f->queue().isEmpty());
    // One send that met the limit and one after 5 s that went through, leaving a single task in
    // the destination.
    QCOMPARE(f->fake->requestCount(moveRoute), 2);
    QCOMPARE(f->store().tasks(destination).size(), 1);
    QVERIFY(!task->pendingError());
}

// The waiting timer may serve another row: taking a delete back must not
// cancel it, or that row waits until some unrelated edit comes along.
void tst_TaskMutationQueue::undoingADeleteKeepsAnotherRowsTimer()
{
    const QString list = f->defaultList();
    const auto deleted = f->seedCached(list, u"消す"_s);
    const auto failing = f->seedCached(list, u"送る"_s);
    // Arms the wake-up at 8 s. The patch that fails next relies on this timer, as a back-off is
    // not armed beside it.
    f->controller->deleteTask(deleted, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    f->controller->updateTask(failing, u"送った"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QVERIFY(f->controller->hasRetryTimer());

    QVERIFY(f->controller->cancelPendingDelete(deleted, *f->context));
    // The delete's row is gone but the timer has to stay: the failed patch has no other wake-up.
    QVERIFY(f->controller->hasRetryTimer());
    QVERIFY(f->advance(8s));

    // The failed send and its retry at 8 s. The delete sent nothing, as it was taken back before
    // its time.
    QCOMPARE(f->fake->requestCount(patchRoute), 2);
    QCOMPARE(f->store().task(list, failing->remoteID()).title, u"送った"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_TaskMutationQueue::waitingDeleteOutlivesAPassThatCannotReadTheQueue_data()
{
    QTest::addColumn<bool>("retryNow"); // else the wake-up fires

    QTest::newRow("wake-up cancelled by retryNow") << true;
    QTest::newRow("wake-up fired") << false;
}

// While another row is sent, the delete's wake-up is cancelled or fires; it
// counts on the running pass, which then cannot read the queue. Something
// must still wake the delete, or it waits for the next edit.
void tst_TaskMutationQueue::waitingDeleteOutlivesAPassThatCannotReadTheQueue()
{
    QFETCH(bool, retryNow);
    const QString list = f->defaultList();
    const auto deleted = f->seedCached(list, u"消す"_s);
    const auto edited = f->seedCached(list, u"送る"_s);
    f->controller->deleteTask(deleted, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->hasRetryTimer());
    // Keeps the pass busy with the other row, so that the delete loses its wake-up while a pass is
    // running.
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(edited, u"送った"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    if (retryNow) {
        // Cancels the delete's timer but can't start a pass of its own at this moment, because the
        // held one is still running.
        f->controller->retryNow(*f->signIn, *f->context, false);
    } else {
        // The clock is moved directly and the events are run by hand, as the held send keeps the
        // pass from finishing.
        f->clock->advance(8s);
        QCoreApplication::processEvents();
    }
    // In both cases the delete now has no timer and depends on what the running pass does when it
    // ends.
    QVERIFY(!f->controller->hasRetryTimer());

    // Makes reads of queued rows fail while other kinds can still be read. It has to be set before
    // the release, as the pass turns back to the queue after its send.
    f->context->setFetchFailureForTesting(u"読み込めません"_s, ModelKind::pendingTask);
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    // Lifted again before the clock moves, so that the next pass can read the queue and finish the
    // delete.
    f->context->setFetchFailureForTesting(std::nullopt);
    QCOMPARE(f->store().task(list, edited->remoteID()).title, u"送った"_s);
    // The pass could not see which rows are waiting, so it has to arm a timer without knowing;
    // with none, the delete would stay queued.
    QVERIFY(f->controller->hasRetryTimer());

    QVERIFY(f->advance(8s));
    QCOMPARE(f->fake->requestCount(deleteRoute), 1);
    QVERIFY(f->store().task(list, deleted->remoteID()).deleted);
    QVERIFY(f->queue().isEmpty());
}

// When the save after an adoption fails, rows and subtasks must already follow
// Google's identifier: a placeholder that no record carries would make their
// requests fail for ever.
void tst_TaskMutationQueue::failedAdoptionSaveStillRepointsEverything()
{
    const QString list = f->defaultList();
    const auto parent = f->controller->createTask(u"親"_s, list, std::nullopt, std::nullopt,
                                                  *f->signIn, *f->context);
    const auto child = f->controller->createTask(u"子"_s, list, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    // The disk fills up while Google makes the parent.
    QObject::connect(
        f->fake.get(), &FakeGoogle::requestApplied, f->context.get(),
        [&] { f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s); },
        Qt::SingleShotConnection);
    // requestApplied is emitted once Google has made the parent, so the save that fails is the one
    // recording its identifier. The connection fires a single time, which lets the later saves
    // through.
    QVERIFY(f->waitUntilIdle());

    const QString googleID = f->liveRemoteTasks(list).at(0).id;
    // The new identifier stands in memory although the save failed: on the parent, on the
    // subtask's link and on the parent of its queued create.
    QCOMPARE(parent->remoteID(), googleID);
    QCOMPARE(child->parentTaskID(), googleID);
    QCOMPARE(f->queue().at(1)->parentTaskID(), googleID);
    // The failed save is charged to the first row as one attempt, which gives the 5 s back-off
    // used below.
    QCOMPARE(f->queue().at(0)->attemptCount(), 1);

    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    // One insert for each task: the parent's is not repeated after the failed save, since Google
    // already has it.
    QCOMPARE(f->fake->requestCount(insertRoute), 2);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    QCOMPARE(child->parentTaskID(), googleID);
    // A local- prefix marks a placeholder, so its absence shows that the subtask was confirmed as
    // well.
    QVERIFY(!child->remoteID().startsWith(u"local-"_s));
}

void tst_TaskMutationQueue::retryNowLeavesARefusedRowStopped_data()
{
    QTest::addColumn<bool>("rearm");
    QTest::newRow("without re-arming") << false;
    // Sent again, the same request would only be refused again.
    QTest::newRow("re-armed, as 再試行 asks") << true;
}

void tst_TaskMutationQueue::retryNowLeavesARefusedRowStopped()
{
    QFETCH(bool, rearm);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"止まった"_s);
    // Built by hand with three attempts and an old error text, so that a retry that cleared or
    // raised any of them would be noticed.
    auto stopped = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, task->remoteID(), list, u"再開"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt, f->clock->now());
    stopped->setStopReason(PendingTaskStop::refused);
    stopped->setAttemptCount(3);
    stopped->setLastError(u"前の失敗"_s);
    f->context->insert(stopped);
    f->context->save();

    f->controller->retryNow(*f->signIn, *f->context, rearm);
    QVERIFY(f->waitUntilIdle());
    // Longer than or equal to any back-off step, so a send that was only put off would also be
    // counted.
    QVERIFY(f->advance(5min));
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.patch"_s), 0);
    QCOMPARE(f->queue().size(), 1);
    // All three values are untouched: re-arming skips a refused row altogether instead of trying
    // it and stopping it again.
    QCOMPARE(stopped->stopReason(), PendingTaskStop::refused);
    QCOMPARE(stopped->attemptCount(), 3);
    QCOMPARE(stopped->lastError(), u"前の失敗"_s);
}

// Without Google the processor applies each row itself, as Google would have.
void tst_TaskMutationQueue::sampleModeAppliesRowsLocally()
{
    const QString list = f->defaultList();
    const QString other = f->store().insertList(u"別"_s).id;
    QList<std::shared_ptr<TaskRecord>> siblings;
    for (const QString &title : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        siblings.append(f->seedCached(list, title));
    const auto moved = f->seedCached(list, u"E"_s);
    // A second sign-in service, whose last argument selects sample mode. It is handed to the calls
    // in place of the fixture's own, which is signed in to the fake.
    GoogleSignInService sample(
        *f->client,
        GoogleClientConfiguration{QJsonValue(u"x.apps.googleusercontent.com"_s), u"secret"_s},
        true);
    // Places D behind B, so the order becomes A, B, D, C.
    QVERIFY(f->controller->reorderTask(siblings.at(3), siblings.at(1)->remoteID(), sample,
                                       *f->context));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->moveTaskToList(moved, other, sample, *f->context));
    QVERIFY(f->waitUntilIdle());

    // The fake is still reachable, so an empty request list proves that the rows were applied
    // without it.
    QCOMPARE(f->fake->requests().size(), 0);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(moved->taskListID(), other);
    // Given in the order A, B, C, D, not in the new order: C moved to place 3 and D took place 2.
    // Positions are text, padded with zeros so that they also sort correctly as text.
    const QStringList expected{u"00000000000000000000"_s, u"00000000000000000001"_s,
                               u"00000000000000000003"_s, u"00000000000000000002"_s};
    for (int i = 0; i < siblings.size(); ++i)
        QCOMPARE(siblings.at(i)->remotePosition(), expected.at(i));
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskMutationQueue::refusalsSettleOrStopTheRow_data()
{
    // Names the situation that the test body sets up; the two names beginning with openSubtask
    // share one branch there.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("rowStopped"); // else the row is gone
    QTest::addColumn<QString>("message");

    QTest::newRow("completion over an open subtask on Google")
        << u"openSubtask"_s << false
        << u"先に子タスクを完了してください。まとめて完了する操作は現在準備中です。"_s;
    // Only the completion is refused: the cleared due day still goes out.
    QTest::newRow("completion with a cleared due day over an open subtask on Google")
        << u"openSubtaskClearingDue"_s << false
        << u"先に子タスクを完了してください。まとめて完了する操作は現在準備中です。"_s;
    QTest::newRow("delete of a task assigned on Google")
        << u"assigned"_s << false << TaskSyncError(TaskSyncError::Case::assignedTask).description();
    // This row stops instead of leaving, so the parent the user chose is kept until the user
    // decides.
    QTest::newRow("re-parent of a task Google does not have")
        << u"missing"_s << true
        << TaskSyncError(TaskSyncError::Case::moveUnavailable).description();
    QTest::newRow("subtask under a parent completed on Google")
        << u"completedParent"_s << true
        << u"サブタスクを作成できませんでした。親タスクの削除・繰り返し・割り当て状態などを確認してください。入力内容は端末に保持しています。"_s;
}

void tst_TaskMutationQueue::failedSaveAfterASendNeverSendsItAgain()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"題"_s);
    f->controller->updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    // Set after updateTask, so it does not hit the save of the edit itself but the one that
    // follows the send.
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(f->waitUntilIdle());
    // Google has the change: the row's deletion waits for the next save, and
    // the failure's back-off finds nothing to send.
    QVERIFY(f->controller->hasRetryTimer());

    QVERIFY(f->advance(5s));
    // A second patch would mean that the row, still in the file after the failed save, had been
    // taken for unsent.
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(f->store().task(list, task->remoteID()).title, u"新しい題"_s);
    QVERIFY(f->queue().isEmpty());
    // The save that failed has been made up for: the row's removal is now stored as well.
    QVERIFY(!f->context->hasChanges());
}

void tst_TaskMutationQueue::patchSendsWhatTheRowHolds_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QString>("expectedBody");

    // Two edits make one request: the first sets the title and a due day, the second clears the
    // day. The later clear wins over the day, the title stays, and due must be sent as null
    // because leaving it out would change nothing.
    QTest::newRow("a key then a clear: due is null") << false << uR"({"due":null,"title":"題2"})"_s;
    QTest::newRow("notes of a repeating task end with the current day's marker")
        << true << uR"({"notes":"新メモ\n\n[Dorvik-repeat:%1:2025-03-05]"})"_s;
}

void tst_TaskMutationQueue::patchSendsWhatTheRowHolds()
{
    QFETCH(bool, repeating);
    QFETCH(QString, expectedBody);
    const auto task = f->seedCached(f->defaultList(), u"題"_s);
    auto &queue = *f->controller;
    if (repeating) {
        // The series begins on 2025-03-01 but the task is due on 2025-03-05. The marker has to
        // name the latter, which is why the two days differ.
        const TaskRepeatRule rule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
        task->setDueDateKey(u"2025-03-05"_s);
        queue.setRepeatRule(rule, task, *f->context);
        queue.updateTask(task, std::nullopt, std::nullopt, false, u"新メモ"_s, std::nullopt,
                         *f->signIn, *f->context);
        // The identifier of the series is new in each run, so it is filled in here, in the form
        // the marker uses: capitals and no braces.
        expectedBody = expectedBody.arg(rule.seriesID().toString(QUuid::WithoutBraces).toUpper());
    } else {
        // Both edits are queued before the pass runs, so they merge into one row.
        queue.updateTask(task, u"題2"_s, u"2025-03-04"_s, false, std::nullopt, std::nullopt,
                         *f->signIn, *f->context);
        queue.updateTask(task, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
                         *f->signIn, *f->context);
    }
    QVERIFY(f->waitUntilIdle());
    const QList<FakeRecordedRequest> patches = f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    const QJsonObject expected = QJsonDocument::fromJson(expectedBody.toUtf8()).object();
    // Text that does not parse as JSON gives an empty object. This check keeps a slip in the table
    // from matching an equally empty request.
    QVERIFY(!expected.isEmpty());
    // Compared as objects, so the order of the keys and the spacing play no part, while an extra
    // or missing key does.
    QCOMPARE(QJsonDocument::fromJson(patches.at(0).body()).object(), expected);
}

// The refusals of Google's guards that no retry changes: the row is settled
// or stopped at once, and the task says why.
void tst_TaskMutationQueue::refusalsSettleOrStopTheRow()
{
    QFETCH(QString, refusal);
    QFETCH(bool, rowStopped);
    QFETCH(QString, message);
    const QString list = f->defaultList();
    auto &queue = *f->controller;
    std::shared_ptr<TaskRecord> task;
    if (refusal.startsWith(u"openSubtask"_s)) {
        const bool clearingDue = refusal == u"openSubtaskClearingDue"_s;
        task = f->seedCached(list, u"親"_s);
        if (clearingDue) {
            // The due day is put both on Google and in the cache, so that clearing it is a real
            // change on both sides.
            f->store().patchTask(list, task->remoteID(),
                                 {{u"due"_s, u"2025-03-04T00:00:00.000Z"_s}});
            task->setDueDateKey(u"2025-03-04"_s);
        }
        // The open subtask is seeded on Google alone. The cache does not know it, so the
        // completion is queued and meets its refusal in the pass.
        f->store().seedTask(list, {{u"title"_s, u"子"_s}}, task->remoteID());
        queue.updateTask(task, std::nullopt, std::nullopt, clearingDue, std::nullopt,
                         TaskRecord::statusCompleted, *f->signIn, *f->context);
    } else if (refusal == u"assigned"_s) {
        // Google marks this task as assigned, while the cached record built below says nothing of
        // it. The delete is therefore accepted and has to be taken back later.
        const FakeTask assigned = f->store().seedTask(
            list, {{u"title"_s, u"割り当て"_s}, {u"assignmentInfo"_s, QJsonObject{}}});
        task = std::make_shared<TaskRecord>(assigned.id, list, u"割り当て"_s, std::nullopt,
                                            TaskRecord::statusNeedsAction, std::nullopt,
                                            std::nullopt, false, std::nullopt, std::nullopt);
        f->context->insert(task);
        queue.deleteTask(task, *f->signIn, *f->context);
        // The delete first sits out its undo time of eight seconds; the refusal can't come before
        // that.
        QVERIFY(f->advance(8s));
    } else if (refusal == u"missing"_s) {
        // A record whose identifier was never seeded in the store, so Google has no such task to
        // move.
        task = std::make_shared<TaskRecord>(u"gone"_s, list, u"消えた"_s, std::nullopt,
                                            TaskRecord::statusNeedsAction, std::nullopt,
                                            std::nullopt, false, std::nullopt, std::nullopt);
        f->context->insert(task);
        const auto parent = f->seedCached(list, u"親"_s);
        QVERIFY(queue.setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    } else {
        const auto parent = f->seedCached(list, u"親"_s);
        // Completed on Google after it was cached, so the cache still shows an open parent and
        // lets the subtask be queued.
        f->store().patchTask(list, parent->remoteID(), {{u"status"_s, u"completed"_s}});
        task = queue.createTask(u"子"_s, list, std::nullopt, std::nullopt, *f->signIn, *f->context,
                                parent->remoteID());
    }
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queue().size(), rowStopped ? 1 : 0);
    if (rowStopped)
        QVERIFY(f->queue().at(0)->requiresAttention());
    // The same text goes to the task and to the controller's general message, so both places have
    // to agree.
    QCOMPARE(task->pendingError(), message);
    QCOMPARE(f->controller->errorMessage(), message);
    // What the user had set in advance is put back where it was refused: the completed status, and
    // the deletion with its time and its stored key.
    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    QVERIFY(!task->isDeleted());
    QVERIFY(!task->localDeletedAt());
    // The refusal also teaches the cache that the task is assigned; in the other cases the flag
    // stays unset.
    QCOMPARE(task->isAssigned(), refusal == u"assigned"_s);
    QVERIFY(loadDeletedGoogleTaskKeys(*f->settings).isEmpty());
    if (refusal == u"openSubtaskClearingDue"_s) {
        // The allowed half of the edit went through on both sides, although the row is gone and
        // the completion was refused.
        QVERIFY(!f->store().task(list, task->remoteID()).due);
        QVERIFY(!task->dueDateKey());
    }
}

// Runs the tests with a QCoreApplication and without a window system. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_TaskMutationQueue)
#include "tst_TaskMutationQueue.moc"
