#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/LocalIdentifier.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/tasks/ListedCopyFinder.h"
#include "sync/tasks/TaskSyncController.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString patchRoute = u"tasks.tasks.patch"_s;
const QString deleteRoute = u"tasks.tasks.delete"_s;
const QString moveRoute = u"tasks.tasks.move"_s;

} // namespace

// What the user did must end up on Google as they did it, however the queue
// had to wait: an order kept behind a lost answer, an undo that brings back
// everything, a refusal told for what it is, a choice that keeps what Google
// holds.
class tst_TaskQueueSafeguards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void parentsCompletionWaitsForItsSubtasksLostCreate();
    void undoneDeleteBringsTheTaskBackWithItsEdits_data();
    void undoneDeleteBringsTheTaskBackWithItsEdits();
    void deleteSentWithoutAKnownAnswerIsNotUndone_data();
    void deleteSentWithoutAKnownAnswerIsNotUndone();
    void subtaskDeletedElsewhereHoldsBackNothing_data();
    void subtaskDeletedElsewhereHoldsBackNothing();
    void queuedMovesEndWhereTheUserLastPutTheTask_data();
    void queuedMovesEndWhereTheUserLastPutTheTask();
    void refusedCreateAsksAboutWhatGoogleRefused_data();
    void refusedCreateAsksAboutWhatGoogleRefused();
    void discardedMoveKeepsSubtasksGoogleHas();
    void taskKeptInAnotherListIsNotTakenForAnOlderOne();

private:
    // Runs the queue, a few seconds at a time, until nothing is left to send.
    bool drainQueue(std::chrono::seconds step, int steps);
    std::optional<FakeTask> liveRemoteTitled(const QString &listID, const QString &title);

    std::unique_ptr<TaskQueueFixture> f;
    std::unique_ptr<TaskSyncController> sync;
};

void tst_TaskQueueSafeguards::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
    sync = std::make_unique<TaskSyncController>(*f->settings, *f->clock, f->root());
}

void tst_TaskQueueSafeguards::cleanup()
{
    sync.reset();
    f.reset();
}

bool tst_TaskQueueSafeguards::drainQueue(std::chrono::seconds step, int steps)
{
    for (int i = 0; i < steps && !f->queue().isEmpty(); ++i) {
        if (!f->advance(step))
            return false;
    }
    return f->queue().isEmpty();
}

std::optional<FakeTask> tst_TaskQueueSafeguards::liveRemoteTitled(const QString &listID,
                                                                  const QString &title)
{
    for (const FakeTask &task : f->liveRemoteTasks(listID)) {
        if (task.title == title)
            return task;
    }
    return std::nullopt;
}

// The user adds a subtask, ticks it, then ticks its parent. Google makes the
// subtask, open, but its answer is lost, and the create waits before it is
// looked for. Sent meanwhile, the parent's completion would meet the open
// subtask on Google and be refused: the parent would come back unticked with
// a message, though the user did everything in the right order.
void tst_TaskQueueSafeguards::parentsCompletionWaitsForItsSubtasksLostCreate()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"引っ越し"_s);
    const auto child = f->controller->createTask(u"荷造り"_s, list, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 11.0));
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::patch}));
    QCOMPARE(f->queue().at(0)->status(), TaskRecord::statusCompleted);

    f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->liveRemoteTasks(list).size(), 2);
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
    QVERIFY(!f->store().task(list, parent->remoteID()).isCompleted());

    QVERIFY(drainQueue(5s, 200));
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
    QCOMPARE(child->status(), TaskRecord::statusCompleted);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    for (const FakeTask &task : remote)
        QVERIFY2(task.isCompleted(), qPrintable(task.title.value_or(QString())));
    QCOMPARE(f->store().task(list, child->remoteID()).parent, parent->remoteID());
}

void tst_TaskQueueSafeguards::undoneDeleteBringsTheTaskBackWithItsEdits_data()
{
    QTest::addColumn<QString>("edit");    // made before the delete
    QTest::addColumn<int>("undoneAfter"); // milliseconds after the delete

    QTest::newRow("nothing else, undone at once") << u"none"_s << 0;
    QTest::newRow("nothing else, undone just before it goes") << u"none"_s << 7999;
    QTest::newRow("renamed in the same breath") << u"queued"_s << 0;
    QTest::newRow("renamed while Google failed") << u"failing"_s << 0;
    QTest::newRow("renamed while Google failed, undone just before it goes")
        << u"failing"_s << 7999;
}

// The undo notice of a delete: the window takes the delete back unless one
// may already be on Google. Until the delete has gone out, the task comes
// back whole, with every edit the user made before deleting it, and Google
// never deletes it.
void tst_TaskQueueSafeguards::undoneDeleteBringsTheTaskBackWithItsEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, undoneAfter);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"牛乳を買う"_s);
    const bool renamed = edit != u"none"_s;
    if (edit == u"failing"_s)
        f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 0);
    if (renamed) {
        QVERIFY(f->controller->updateTask(task, u"低脂肪乳を買う"_s, std::nullopt, false,
                                          std::nullopt, std::nullopt, *f->signIn, *f->context));
    }
    if (edit == u"failing"_s)
        QVERIFY(f->waitUntilIdle());
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(task->localDeletedAt());
    QVERIFY(f->waitUntilIdle());
    if (undoneAfter > 0)
        QVERIFY(f->advance(std::chrono::milliseconds(undoneAfter)));

    // As the window's undo asks.
    QVERIFY(!f->controller->hasUnsettledDelete(*task, *f->context));
    QVERIFY(f->controller->cancelPendingDelete(task, *f->context));
    QVERIFY(!task->isDeleted());
    QVERIFY(!task->localDeletedAt());

    f->fake->clearFaults();
    QVERIFY(drainQueue(5s, 40));
    QVERIFY(f->advance(1min));
    QCOMPARE(f->fake->requestCount(deleteRoute), 0);
    const QString title = renamed ? u"低脂肪乳を買う"_s : u"牛乳を買う"_s;
    const FakeTask remote = f->store().task(list, task->remoteID());
    QVERIFY(!remote.deleted);
    QCOMPARE(remote.title.value_or(QString()), title);
    QCOMPARE(task->title(), title);
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskQueueSafeguards::deleteSentWithoutAKnownAnswerIsNotUndone_data()
{
    QTest::addColumn<QString>("lostBy");
    QTest::newRow("answer lost after Google deleted it") << u"answer"_s;
    QTest::newRow("server error") << u"server"_s;
    QTest::newRow("cut off in flight by a sign-out") << u"cutoff"_s;
}

// Once the delete has gone out without an answer that settles it, Google may
// have deleted the task or may not: the undo leaves it deleted (the window
// says why), rather than show a task that may be gone from Google, and the
// delete goes on until it is settled.
void tst_TaskQueueSafeguards::deleteSentWithoutAKnownAnswerIsNotUndone()
{
    QFETCH(QString, lostBy);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"古い予定"_s);
    if (lostBy == u"answer"_s)
        f->fake->injectFault(deleteRoute, FakeFault::applyThenDrop());
    else if (lostBy == u"server"_s)
        f->fake->injectFault(deleteRoute, FakeFault::googleError(503));
    else
        f->fake->injectFault(deleteRoute, FakeFault::hold());
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(!f->controller->hasUnsettledDelete(*task, *f->context));
    f->clock->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds));
    if (lostBy == u"cutoff"_s) {
        QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
        f->controller->reset();
        f->fake->releaseHeld();
        f->controller->retryNow(*f->signIn, *f->context, false);
    }
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::remove});

    QVERIFY(f->controller->hasUnsettledDelete(*task, *f->context));
    QVERIFY(task->localDeletedAt());

    QVERIFY(drainQueue(61s, 5));
    QVERIFY(task->isDeleted());
    QVERIFY(f->store().task(list, task->remoteID()).deleted);
    QVERIFY(!f->controller->errorMessage());
}

void tst_TaskQueueSafeguards::subtaskDeletedElsewhereHoldsBackNothing_data()
{
    QTest::addColumn<bool>("deleted"); // else completed
    QTest::newRow("the parent deleted") << true;
    QTest::newRow("the parent completed") << false;
}

// Another device deleted a task's only subtask, and a pull told this one.
// Google holds no subtask under the task any more: the user may delete or
// complete it, and Google takes either.
void tst_TaskQueueSafeguards::subtaskDeletedElsewhereHoldsBackNothing()
{
    QFETCH(bool, deleted);
    const QString list = f->defaultList();
    const FakeTask remoteParent = f->store().seedTask(list, {{u"title"_s, u"旅行"_s}});
    const FakeTask remoteChild =
        f->store().seedTask(list, {{u"title"_s, u"切符"_s}}, remoteParent.id);
    QVERIFY(f->pull(*sync));
    QVERIFY(f->advance(1min));
    f->store().deleteTask(list, remoteChild.id);
    QVERIFY(f->pull(*sync));
    const auto parent = f->context->fetchByKey<TaskRecord>(remoteParent.id);
    const auto child = f->context->fetchByKey<TaskRecord>(remoteChild.id);
    QVERIFY(parent);
    QVERIFY(!child || child->isDeleted());

    if (deleted) {
        f->controller->deleteTask(parent, *f->signIn, *f->context);
        QVERIFY(parent->localDeletedAt());
    } else {
        QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 10.0));
        QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    }
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds)));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!parent->pendingError());
    const FakeTask remote = f->store().task(list, remoteParent.id);
    if (deleted)
        QVERIFY(remote.deleted);
    else
        QVERIFY(remote.isCompleted());
}

void tst_TaskQueueSafeguards::queuedMovesEndWhereTheUserLastPutTheTask_data()
{
    QTest::addColumn<QStringList>("moves"); // lists named "home", "work", "trip"
    QTest::addColumn<QString>("endsIn");

    QTest::newRow("there and back") << QStringList{u"work"_s, u"home"_s} << u"home"_s;
    QTest::newRow("on to a third list") << QStringList{u"work"_s, u"trip"_s} << u"trip"_s;
    QTest::newRow("there, back and there again")
        << QStringList{u"work"_s, u"home"_s, u"work"_s} << u"work"_s;
}

// Offline, the user moves a task to another list and then on again. Each
// move is sent from where the one before leaves it, so the task ends where
// the user last put it, once, on Google and in the window.
void tst_TaskQueueSafeguards::queuedMovesEndWhereTheUserLastPutTheTask()
{
    QFETCH(QStringList, moves);
    QFETCH(QString, endsIn);
    const QHash<QString, QString> lists{{u"home"_s, f->defaultList()},
                                        {u"work"_s, f->store().insertList(u"仕事"_s).id},
                                        {u"trip"_s, f->store().insertList(u"旅行"_s).id}};
    const auto task = f->seedCached(lists.value(u"home"_s), u"書類を出す"_s);
    f->fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    for (const QString &move : std::as_const(moves)) {
        QVERIFY(f->controller->moveTaskToList(task, lists.value(move), *f->signIn, *f->context));
        QVERIFY(f->waitUntilIdle());
    }
    QCOMPARE(f->fake->requestCount(moveRoute), 0);

    f->fake->clearFaults();
    QVERIFY(drainQueue(5s, 40));
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!task->pendingError());
    for (auto list = lists.cbegin(); list != lists.cend(); ++list) {
        const QList<FakeTask> there = f->liveRemoteTasks(list.value());
        QCOMPARE(there.size(), list.key() == endsIn ? 1 : 0);
    }
    QCOMPARE(task->taskListID(), lists.value(endsIn));
    QCOMPARE(f->liveRemoteTasks(lists.value(endsIn)).at(0).id, task->remoteID());
}

void tst_TaskQueueSafeguards::refusedCreateAsksAboutWhatGoogleRefused_data()
{
    QTest::addColumn<bool>("subtask");
    QTest::newRow("a subtask: its parent was refused") << true;
    QTest::newRow("a task: its list is gone") << false;
}

// Google answers 404 to a create. A create names only its list, and, for a
// subtask, its parent: a subtask's 404 with the list still there is its
// parent's refusal, and the user is asked about the parent, not offered
// another list for a list that still exists.
void tst_TaskQueueSafeguards::refusedCreateAsksAboutWhatGoogleRefused()
{
    QFETCH(bool, subtask);
    const QString list = f->defaultList();
    const QString other = f->store().insertList(u"仕事"_s).id;
    const auto parent = f->seedCached(list, u"大掃除"_s);
    f->fake->injectFault(insertRoute, FakeFault::googleError(404));
    const std::optional<QString> parentID =
        subtask ? std::optional(parent->remoteID()) : std::nullopt;
    const auto task = f->controller->createTask(u"窓拭き"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context, parentID);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::create});
    const auto create = f->queue().at(0);
    QVERIFY(create->requiresAttention());
    QCOMPARE(TaskQueueFailureRules::isCreateIntoDeletedList(*create), !subtask);
    if (subtask) {
        QCOMPARE(f->controller->errorMessage(), TaskQueueFailureRules::subtaskCreateRefused);
        QCOMPARE(task->pendingError(), TaskQueueFailureRules::subtaskCreateRefused);
        QVERIFY(!f->controller->keepStoppedCreateInList(task, other, *f->signIn, *f->context));
        QCOMPARE(task->taskListID(), list);
        QCOMPARE(task->parentTaskID(), parent->remoteID());
    } else {
        QVERIFY(f->controller->errorMessage()->startsWith(u"リスト「"_s));
    }
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    QVERIFY(f->liveRemoteTasks(other).isEmpty());
}

// A task whose change stopped for the user has a move queued behind it, and
// the user discards both. Google never moved the task: its subtasks on
// Google are still under it, and so they stay in the window.
void tst_TaskQueueSafeguards::discardedMoveKeepsSubtasksGoogleHas()
{
    const QString list = f->defaultList();
    const QString work = f->store().insertList(u"仕事"_s).id;
    const auto parent = f->seedCached(list, u"報告書"_s);
    const auto child = f->seedCached(list, u"図表"_s, parent->remoteID());
    f->fake->injectFault(patchRoute, FakeFault::googleError(400));
    QVERIFY(f->controller->updateTask(parent, u"月次報告書"_s, std::nullopt, false, std::nullopt,
                                      std::nullopt, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().at(0)->requiresAttention());
    QVERIFY(f->controller->moveTaskToList(parent, work, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::move}));

    QVERIFY(f->controller->discardStoppedChanges(parent, *f->context));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(child->parentTaskID(), parent->remoteID());
    QCOMPARE(child->taskListID(), list);
    QCOMPARE(parent->taskListID(), list);
    QCOMPARE(f->store().task(list, child->remoteID()).parent, parent->remoteID());
    QCOMPARE(f->fake->requestCount(moveRoute), 0);

    QVERIFY(f->pull(*sync));
    QCOMPARE(child->parentTaskID(), parent->remoteID());
    QCOMPARE(parent->title(), u"報告書"_s);
    QVERIFY(!f->controller->errorMessage());
}

// A task typed into a list that another device deleted is kept, by the
// user's choice, in another list, where meanwhile another device made a
// task of the same title. The app ends before the kept task goes out. The
// next run looks for a copy only among tasks written since the choice: the
// other one is older, and the user's task is made beside it.
void tst_TaskQueueSafeguards::taskKeptInAnotherListIsNotTakenForAnOlderOne()
{
    const QString list = f->defaultList();
    const QString goneList = f->store().insertList(u"買い物リスト"_s).id;
    f->store().deleteList(goneList);
    auto task = f->controller->createTask(u"パン"_s, goneList, std::nullopt, std::nullopt,
                                          *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(TaskQueueFailureRules::isCreateIntoDeletedList(*f->queue().at(0)));
    QVERIFY(f->advance(1min));
    const FakeTask other = f->store().seedTask(list, {{u"title"_s, u"パン"_s}});
    QVERIFY(f->advance(1min));
    QVERIFY(f->controller->keepStoppedCreateInList(task, list, *f->signIn, *f->context));

    task = f->restart(task->remoteID());
    QVERIFY(task);
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(drainQueue(1min, 10));

    QVERIFY(!LocalIdentifier::isLocal(task->remoteID()));
    QVERIFY(task->remoteID() != other.id);
    QCOMPARE(task->taskListID(), list);
    QCOMPARE(f->liveRemoteTasks(list).size(), 2);
    QCOMPARE(f->store().task(list, task->remoteID()).title, u"パン"_s);
    QCOMPARE(f->store().task(list, other.id).title, u"パン"_s);
    QVERIFY(!f->controller->errorMessage());
}

QTEST_GUILESS_MAIN(tst_TaskQueueSafeguards)
#include "tst_TaskQueueSafeguards.moc"
