#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/TaskRepeatRule.h"
#include "sync/taskqueue/CompletionUndoCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString patchRoute = u"tasks.tasks.patch"_s;

} // namespace

// Entry operations: what each edit changes at once and how it is queued.
class tst_TaskMutationEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void editsOfAQueuedCreateMergeIntoIt();
    void laterEditFoldsIntoAnUnsentPatch_data();
    void laterEditFoldsIntoAnUnsentPatch();
    void notesOfAnAssignedTaskAreNeverWritten();
    void editWhileItsPatchIsSentGetsItsOwnRow();
    void editAfterAQueuedMoveGetsItsOwnRow();
    void completionWaitsBehindAQueuedSubtaskCreate();
    void nestingWaitsForTheDeleteOfTheLastSubtask();
    void nestingWaitsForItsParentsReopening();
    void completionWaitsBehindAQueuedSubtaskDelete();
    void completionWaitsBehindTheDeleteOfATaskNestedUnderIt();
    void deleteWaitsForTheDeleteOfItsSubtask_data();
    void deleteWaitsForTheDeleteOfItsSubtask();
    void completionWaitsForItsSubtasksCompletion();
    void completionAfterAnEditGoesAfterItsSubtasksRows_data();
    void completionAfterAnEditGoesAfterItsSubtasksRows();
    void subtaskReopenedGoesAfterItsParentsCompletion_data();
    void subtaskReopenedGoesAfterItsParentsCompletion();
    void subtaskReopenedWaitsForItsParentsUnsentCompletion_data();
    void subtaskReopenedWaitsForItsParentsUnsentCompletion();
    void editorSaveMergesIntoTheCreateItQueued();
    void sameOccurrenceCreatedTwiceGivesAPlainTask();
    void unsentChangesRefuseEdits_data();
    void unsentChangesRefuseEdits();
    void failedSaveTakesTheEditBackAndSaysSo_data();
    void failedSaveTakesTheEditBackAndSaysSo();
    void failedSaveOfAMoveOrReorderQueuesNothing_data();
    void failedSaveOfAMoveOrReorderQueuesNothing();
    void deletingTwiceQueuesOneDelete();
    void completionUndoRestoresOnlyUnderTheSameSignIn_data();
    void completionUndoRestoresOnlyUnderTheSameSignIn();
    void secondTapTooSoonIsIgnored_data();
    void secondTapTooSoonIsIgnored();
    void completionFeedbackEndsAfterItsLastTap();
    void onlyTheLastCompletionEndsTheFeedback();
    void tapTimesArePrunedFrom512Entries();
    void repeatingTaskGetsItsNextOccurrenceOnceConfirmed();
    void editDuringRestoreDoesNotSignOut();
    void resetKeepsHiddenTasksAndNotifiesOnlyChanges();

private:
    // The queue is done, Google and the window hold the parent completed and
    // the subtask open, and nothing was refused on the way.
    void checkParentCompletedOverAnOpenSubtask(const QString &list, const TaskRecord &parent,
                                               const TaskRecord &child);

    std::unique_ptr<TaskQueueFixture> f;
};

void tst_TaskMutationEdits::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
}

void tst_TaskMutationEdits::cleanup()
{
    f.reset();
}

void tst_TaskMutationEdits::editsOfAQueuedCreateMergeIntoIt()
{
    const QString list = f->defaultList();
    const auto task = f->controller->createTask(u"買い物"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    f->controller->updateTask(task, u"買い物リスト"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    f->controller->updateTask(task, std::nullopt, u"2025-03-04"_s, false, u"牛乳"_s, std::nullopt,
                              *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::create});
    const auto create = f->queue().at(0);
    QCOMPARE(create->title(), u"買い物リスト"_s);
    QCOMPARE(create->dueDateKey(), u"2025-03-04"_s);
    QCOMPARE(create->notes(), u"牛乳"_s);

    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.insert"_s), 1);
    QCOMPARE(f->fake->requestCount(patchRoute), 0);
    const FakeTask remote = f->liveRemoteTasks(list).at(0);
    QCOMPARE(remote.title, u"買い物リスト"_s);
    QCOMPARE(remote.notes, u"牛乳"_s);
    QCOMPARE(remote.due, QDate(2025, 3, 4));
}

void tst_TaskMutationEdits::laterEditFoldsIntoAnUnsentPatch_data()
{
    // What each edit gives: a title, notes, a due day, or "-" to clear the day.
    QTest::addColumn<QStringList>("first"); // title, notes, due
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("title"); // on Google once sent
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QDate>("due"); // invalid: none

    const QString none;
    QTest::newRow("typed notes, then a title")
        << QStringList{none, u"卵も"_s, none} << QStringList{u"買い物リスト"_s, none, none}
        << u"買い物リスト"_s << u"卵も"_s << QDate(2025, 3, 4);
    QTest::newRow("a title, then typed notes")
        << QStringList{u"買い物リスト"_s, none, none} << QStringList{none, u"卵も"_s, none}
        << u"買い物リスト"_s << u"卵も"_s << QDate(2025, 3, 4);
    QTest::newRow("day cleared, then set again")
        << QStringList{none, none, u"-"_s} << QStringList{none, none, u"2025-03-09"_s}
        << u"買い物"_s << u"メモ"_s << QDate(2025, 3, 9);
    QTest::newRow("day set, then cleared")
        << QStringList{none, none, u"2025-03-09"_s} << QStringList{none, none, u"-"_s}
        << u"買い物"_s << u"メモ"_s << QDate();
}

// A later edit made while the first still waits to be sent goes out in the
// same PATCH, with every field the two set, each as last set.
void tst_TaskMutationEdits::laterEditFoldsIntoAnUnsentPatch()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, title);
    QFETCH(QString, notes);
    QFETCH(QDate, due);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"買い物"_s);
    f->store().patchTask(list, task->remoteID(),
                         {{u"notes"_s, u"メモ"_s}, {u"due"_s, u"2025-03-04T00:00:00.000Z"_s}});
    task->setNotes(u"メモ"_s);
    task->setDueDateKey(u"2025-03-04"_s);
    f->context->save();
    const auto edit = [&](const QStringList &fields) {
        const auto given = [&](int index) {
            return fields.at(index).isNull() ? std::nullopt : std::optional(fields.at(index));
        };
        const bool clearsDay = fields.at(2) == u"-";
        f->controller->updateTask(task, given(0), clearsDay ? std::nullopt : given(2), clearsDay,
                                  given(1), std::nullopt, *f->signIn, *f->context);
    };

    // The first send fails and waits; the second edit comes meanwhile.
    f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    edit(first);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::patch});
    edit(second);
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::patch});
    QVERIFY(f->advance(5min));
    QVERIFY(f->queue().isEmpty());

    QCOMPARE(f->fake->requestCount(patchRoute), 2);
    const FakeTask remote = f->store().task(list, task->remoteID());
    QCOMPARE(remote.title, std::optional(title));
    QCOMPARE(remote.notes, std::optional(notes));
    QCOMPARE(remote.due.value_or(QDate()), due);
    QCOMPARE(task->notes(), std::optional(notes));
    QCOMPARE(task->dueDateKey(),
             due.isValid() ? std::optional(due.toString(Qt::ISODate)) : std::nullopt);
}

// The notes of a task assigned from Docs or Chat are theirs: an edit of it
// never writes them, here or on Google.
void tst_TaskMutationEdits::notesOfAnAssignedTaskAreNeverWritten()
{
    const QString list = f->defaultList();
    const QJsonObject assignment{{u"surfaceType"_s, u"DOCUMENT"_s},
                                 {u"linkToTask"_s, u"https://docs.example/d"_s}};
    const FakeTask remote = f->store().seedTask(list, {{u"title"_s, u"資料を読む"_s},
                                                       {u"notes"_s, u"Docsのメモ"_s},
                                                       {u"assignmentInfo"_s, assignment}});
    auto task = std::make_shared<TaskRecord>(remote.id, list, u"資料を読む"_s, u"Docsのメモ"_s,
                                             TaskRecord::statusNeedsAction, std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    task->setAssigned(true);
    task->setOrganizationMetadataSynced(true);
    f->context->insert(task);
    f->context->save();

    f->controller->updateTask(task, u"資料を読み込む"_s, std::nullopt, false, u"書き換え"_s,
                              std::nullopt, *f->signIn, *f->context);
    QCOMPARE(task->notes(), std::optional(u"Docsのメモ"_s));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    const auto sent = f->fake->requests(patchRoute);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(sent.first().body()).object().keys(), QStringList{u"title"_s});
    QCOMPARE(f->store().task(list, remote.id).notes, std::optional(u"Docsのメモ"_s));
    QCOMPARE(f->store().task(list, remote.id).title, std::optional(u"資料を読み込む"_s));
}

void tst_TaskMutationEdits::editWhileItsPatchIsSentGetsItsOwnRow()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"元の題"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(task, u"一つ目"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    f->controller->updateTask(task, u"二つ目"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::patch}));
    QCOMPARE(f->queue().at(0)->title(), u"一つ目"_s);

    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 2);
    QCOMPARE(f->store().task(list, task->remoteID()).title, u"二つ目"_s);
    QVERIFY(f->queue().isEmpty());
}

void tst_TaskMutationEdits::editAfterAQueuedMoveGetsItsOwnRow()
{
    const QString destination = f->store().insertList(u"仕事"_s).id;
    const auto task = f->seedCached(f->defaultList(), u"題"_s);
    f->controller->updateTask(task, u"題1"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    f->controller->updateTask(task, u"題2"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);

    QCOMPARE(f->queuedKinds(),
             (QStringList{PendingTaskKind::patch, PendingTaskKind::move, PendingTaskKind::patch}));
    QCOMPARE(f->queue().at(0)->title(), u"題1"_s);
    QCOMPARE(f->queue().at(2)->title(), u"題2"_s);
}

// Merged into the parent's queued create, a completion would go out right
// after the parent is created, before the subtask, which Google then refuses
// under a completed parent.
void tst_TaskMutationEdits::completionWaitsBehindAQueuedSubtaskCreate()
{
    const QString list = f->defaultList();
    const auto parent = f->controller->createTask(u"親"_s, list, std::nullopt, std::nullopt,
                                                  *f->signIn, *f->context);
    const auto child = f->controller->createTask(u"子"_s, list, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    f->controller->updateTask(child, std::nullopt, std::nullopt, false, std::nullopt,
                              TaskRecord::statusCompleted, *f->signIn, *f->context);
    f->controller->updateTask(parent, u"親の題"_s, std::nullopt, false, std::nullopt,
                              TaskRecord::statusCompleted, *f->signIn, *f->context);

    const auto rows = f->queue();
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::create,
                                            PendingTaskKind::patch}));
    QVERIFY(!rows.at(0)->status());
    QCOMPARE(rows.at(1)->status(), TaskRecord::statusCompleted);
    QCOMPARE(rows.at(2)->taskID(), parent->remoteID());
    QCOMPARE(rows.at(2)->status(), TaskRecord::statusCompleted);
    QCOMPARE(rows.at(2)->title(), u"親の題"_s);
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);

    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    for (const FakeTask &remote : f->liveRemoteTasks(list))
        QVERIFY(remote.isCompleted());
    QCOMPARE(f->liveRemoteTasks(list).size(), 2);
}

// The user deletes a task's only subtask and then puts the task under
// another one. Google counts the subtask until its delete arrives, after the
// delete's undo time: sent first, the nesting would be refused.
void tst_TaskMutationEdits::nestingWaitsForTheDeleteOfTheLastSubtask()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"親だった"_s);
    const auto subtask = f->seedCached(list, u"子"_s, task->remoteID());
    const auto newParent = f->seedCached(list, u"新しい親"_s);
    f->controller->deleteTask(subtask, *f->signIn, *f->context);
    QVERIFY(f->controller->setParent(task, newParent->remoteID(), std::nullopt, *f->signIn,
                                     *f->context));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(8s));
    QVERIFY(f->advance(1s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(f->store().task(list, task->remoteID()).parent, newParent->remoteID());
    QVERIFY(f->store().task(list, subtask->remoteID()).deleted);
    QCOMPARE(task->parentTaskID(), newParent->remoteID());
}

// The user reopens a completed task, whose reopening is cut off on its way,
// and then puts another task under it. Google holds the parent completed
// until the reopening arrives: sent first, the nesting would be refused.
void tst_TaskMutationEdits::nestingWaitsForItsParentsReopening()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto task = f->seedCached(list, u"子になる"_s);
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->advance(1s));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->store().task(list, parent->remoteID()).isCompleted());

    f->fake->injectFault(patchRoute, FakeFault::hold());
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 20.0));
    QTRY_COMPARE(f->fake->heldCount(), 1);
    // A sign-out cuts the reopening off before Google applies it.
    f->controller->reset();
    f->fake->dropHeld();
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(
        f->controller->setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::reparent}));
    // The cut-off reopening goes again once its transfer time is over.
    for (int retry = 0; retry < 4 && !f->queue().isEmpty(); ++retry)
        QVERIFY(f->advance(61s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!f->store().task(list, parent->remoteID()).isCompleted());
    QCOMPARE(f->store().task(list, task->remoteID()).parent, parent->remoteID());
    QCOMPARE(task->parentTaskID(), parent->remoteID());
    QVERIFY(!task->pendingError());
}

// A deleted subtask stays on Google while its delete waits out the undo
// time; a completion of its parent sent meanwhile would meet it still open
// there and be refused.
void tst_TaskMutationEdits::completionWaitsBehindAQueuedSubtaskDelete()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto child = f->seedCached(list, u"子"_s, parent->remoteID());
    f->controller->deleteTask(child, *f->signIn, *f->context);
    QVERIFY(f->advance(1s));
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::remove, PendingTaskKind::patch}));
    QCOMPARE(f->fake->requestCount(patchRoute), 0);
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());

    QVERIFY(f->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds)));
    QVERIFY(f->queue().isEmpty());
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 1);
    QVERIFY(remote.at(0).isCompleted());
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
}

// The user puts a task under another, and while the nesting is on its way
// deletes the task and completes the other. The nesting reaches Google, and
// the deleted task is a subtask there until its delete arrives after the undo
// time: the completion sent before it would be refused for an open subtask.
void tst_TaskMutationEdits::completionWaitsBehindTheDeleteOfATaskNestedUnderIt()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto task = f->seedCached(list, u"子になる"_s);
    f->fake->injectFault(u"tasks.tasks.move"_s, FakeFault::hold());
    QVERIFY(
        f->controller->setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 10.0));
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->store().task(list, task->remoteID()).parent, parent->remoteID());
    QCOMPARE(f->fake->requestCount(patchRoute), 0);

    QVERIFY(f->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds)));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 1);
    QVERIFY(remote.at(0).isCompleted());
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
}

void tst_TaskMutationEdits::deleteWaitsForTheDeleteOfItsSubtask_data()
{
    QTest::addColumn<QString>("heldRoute");
    QTest::newRow("cut off while it reads the subtask's siblings") << u"tasks.tasks.list"_s;
    QTest::newRow("cut off while its request is on the way") << u"tasks.tasks.delete"_s;
}

// The user deletes a subtask, then its parent. A sign-out cuts the
// subtask's delete off in flight, and it waits out the transfer time while
// the parent's comes due: sent first, the parent's would find the subtask
// still on Google, and the task the user deleted would come back with a
// message.
void tst_TaskMutationEdits::deleteWaitsForTheDeleteOfItsSubtask()
{
    QFETCH(QString, heldRoute);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto child = f->seedCached(list, u"子"_s, parent->remoteID());
    f->controller->deleteTask(child, *f->signIn, *f->context);
    QVERIFY(f->advance(1s));
    f->controller->deleteTask(parent, *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::remove, PendingTaskKind::remove}));
    f->fake->injectFault(heldRoute, FakeFault::hold());
    f->clock->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds - 1));
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    f->controller->reset();
    f->fake->dropHeld();
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(1s));
    QVERIFY(parent->isDeleted());
    QVERIFY(!parent->pendingError());

    QVERIFY(f->advance(10min));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(parent->isDeleted());
    QVERIFY(f->liveRemoteTasks(list).isEmpty());
}

// The user adds a subtask, whose create's answer is lost, completes it, then
// completes its parent. The subtask's completion waits behind the lookup of
// its create; until it reaches Google, Google refuses to complete the parent.
// Sent first, the parent's completion would be taken back with a message,
// though the user did everything in the right order.
void tst_TaskMutationEdits::completionWaitsForItsSubtasksCompletion()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    f->fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::applyThenDrop());
    const auto child = f->controller->createTask(u"子"_s, list, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 11.0));
    QVERIFY(f->waitUntilIdle());
    for (int i = 0; i < 30; ++i)
        QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    for (const FakeTask &task : remote)
        QVERIFY2(task.isCompleted(), qPrintable(task.title.value_or(QString())));
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QCOMPARE(child->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
}

void tst_TaskMutationEdits::completionAfterAnEditGoesAfterItsSubtasksRows_data()
{
    QTest::addColumn<bool>("takenToTheTop");
    QTest::newRow("its subtask completed") << false;
    QTest::newRow("its subtask taken to the top level and completed") << true;
}

// The user renames a task, whose patch waits for a retry, completes its
// subtask (after taking it to the top level), whose rows wait as well, and
// then completes the task. Merged into the rename queued before the
// subtask's rows, the completion would reach Google while the subtask is
// still open under it there, and the window would take it back with a
// message, though the user did everything in the right order.
void tst_TaskMutationEdits::completionAfterAnEditGoesAfterItsSubtasksRows()
{
    QFETCH(bool, takenToTheTop);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto child = f->seedCached(list, u"子"_s, parent->remoteID());
    // Every write waits for a retry until the user has done all.
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 0);
    QVERIFY(f->controller->updateTask(parent, u"親の題"_s, std::nullopt, false, std::nullopt,
                                      std::nullopt, *f->signIn, *f->context));
    QVERIFY(f->advance(1s));
    if (takenToTheTop) {
        f->fake->injectFault(u"tasks.tasks.move"_s, FakeFault::googleError(503), 1, 0);
        QVERIFY(
            f->controller->setParent(child, std::nullopt, std::nullopt, *f->signIn, *f->context));
        QVERIFY(f->advance(1s));
    }
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->advance(1s));
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 11.0));
    QVERIFY(f->advance(1s));
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    f->fake->clearFaults();
    for (int i = 0; i < 6; ++i)
        QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    const FakeTask remoteParent = f->store().task(list, parent->remoteID());
    QVERIFY(remoteParent.isCompleted());
    QCOMPARE(remoteParent.title, u"親の題"_s);
    QVERIFY(f->store().task(list, child->remoteID()).isCompleted());
    QCOMPARE(f->store().task(list, child->remoteID()).parent,
             takenToTheTop ? QString() : parent->remoteID());
    QCOMPARE(parent->status(), TaskRecord::statusCompleted);
    QVERIFY(!parent->pendingError());
}

void tst_TaskMutationEdits::checkParentCompletedOverAnOpenSubtask(const QString &list,
                                                                  const TaskRecord &parent,
                                                                  const TaskRecord &child)
{
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    QVERIFY(f->store().task(list, parent.remoteID()).isCompleted());
    QVERIFY(!f->store().task(list, child.remoteID()).isCompleted());
    QCOMPARE(parent.status(), TaskRecord::statusCompleted);
    QCOMPARE(child.status(), TaskRecord::statusNeedsAction);
    QVERIFY(!parent.pendingError());
}

void tst_TaskMutationEdits::subtaskReopenedGoesAfterItsParentsCompletion_data()
{
    QTest::addColumn<bool>("nestingQueued");
    QTest::newRow("a subtask on Google") << false;
    QTest::newRow("a task whose nesting under it waits for a retry") << true;
}

// The user completes a subtask, whose completion waits for a retry, then its
// parent, then opens the subtask again. The parent's completion waits for the
// subtask's; merged into that one, the reopening would reach Google first, and
// Google would refuse the parent's completion for its open subtask. The same
// holds when the task was put under the parent just before, and its nesting
// had not reached Google yet when the user completed it.
void tst_TaskMutationEdits::subtaskReopenedGoesAfterItsParentsCompletion()
{
    QFETCH(bool, nestingQueued);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto child = f->seedCached(list, u"子"_s, nestingQueued ? QString() : parent->remoteID());
    if (nestingQueued) {
        f->fake->injectFault(u"tasks.tasks.move"_s, FakeFault::googleError(503));
        QVERIFY(f->controller->setParent(child, parent->remoteID(), std::nullopt, *f->signIn,
                                         *f->context));
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::reparent});
    }
    f->fake->injectFault(patchRoute, FakeFault::googleError(503));
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 11.0));
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 20.0));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(child->status(), TaskRecord::statusNeedsAction);
    for (int i = 0; i < 6; ++i)
        QVERIFY(f->advance(5s));

    checkParentCompletedOverAnOpenSubtask(list, *parent, *child);
    QCOMPARE(f->store().task(list, child->remoteID()).parent, parent->remoteID());
}

void tst_TaskMutationEdits::subtaskReopenedWaitsForItsParentsUnsentCompletion_data()
{
    QTest::addColumn<bool>("appliedByGoogle");
    QTest::newRow("cut off before Google applied it") << false;
    QTest::newRow("cut off after Google applied it") << true;
}

// The user completes a subtask and then its parent, whose completion is cut
// off on its way and waits out its transfer time, and then opens the subtask
// again. Sent first, the reopening would have Google refuse the parent's
// completion for its open subtask: the window would take the completion
// back, though the user completed the parent while nothing under it was
// open, and Google may hold it completed already.
void tst_TaskMutationEdits::subtaskReopenedWaitsForItsParentsUnsentCompletion()
{
    QFETCH(bool, appliedByGoogle);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto child = f->seedCached(list, u"子"_s, parent->remoteID());
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    f->fake->injectFault(patchRoute, FakeFault::hold());
    QVERIFY(f->controller->toggleCompletion(parent, *f->signIn, *f->context, nullptr, 11.0));
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    // A sign-out cuts the completion off.
    f->controller->reset();
    if (appliedByGoogle)
        f->fake->releaseHeld();
    else
        f->fake->dropHeld();
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->toggleCompletion(child, *f->signIn, *f->context, nullptr, 20.0));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(child->status(), TaskRecord::statusNeedsAction);
    for (int retry = 0; retry < 4 && !f->queue().isEmpty(); ++retry)
        QVERIFY(f->advance(61s));

    checkParentCompletedOverAnOpenSubtask(list, *parent, *child);
}

// The editor saves a new task as an edit and then a parent change within one
// turn: the pass starts only afterwards, so both merge into the queued create.
void tst_TaskMutationEdits::editorSaveMergesIntoTheCreateItQueued()
{
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto task = f->controller->createTask(u"新規"_s, list, std::nullopt, std::nullopt,
                                                *f->signIn, *f->context);
    f->controller->updateTask(task, u"新規の題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(
        f->controller->setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::create});
    QCOMPARE(f->queue().at(0)->parentTaskID(), parent->remoteID());
    QCOMPARE(task->parentTaskID(), parent->remoteID());

    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.move"_s), 0);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    QCOMPARE(remote.at(1).parent, parent->remoteID());
    QCOMPARE(remote.at(1).title, u"新規の題"_s);
}

// An occurrence's identifier is fixed by its series and day; a second task
// for the same day cannot take it, and is created as an ordinary task.
void tst_TaskMutationEdits::sameOccurrenceCreatedTwiceGivesAPlainTask()
{
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
    const auto first =
        f->controller->createTask(u"体操"_s, f->defaultList(), u"2025-03-02"_s, std::nullopt,
                                  *f->signIn, *f->context, std::nullopt, rule);
    const auto second =
        f->controller->createTask(u"体操"_s, f->defaultList(), u"2025-03-02"_s, std::nullopt,
                                  *f->signIn, *f->context, std::nullopt, rule);
    QVERIFY(first->remoteID().startsWith(u"local-repeat-"_s));
    QVERIFY(!second->remoteID().startsWith(u"local-repeat-"_s));
    QVERIFY(!second->repeatRuleJSON());
    QCOMPARE(f->context->count<TaskRecord>(), 2);
    QVERIFY(!f->context->hasChanges());
}

void tst_TaskMutationEdits::unsentChangesRefuseEdits_data()
{
    QTest::addColumn<QString>("queued");  // what is queued first
    QTest::addColumn<QString>("attempt"); // the edit that is then refused
    QTest::addColumn<QString>("message"); // empty: refused silently

    QTest::newRow("move after a queued re-parent")
        << u"reparent"_s << u"move"_s
        << u"親タスクの変更が同期されてから、リストを移動してください。"_s;
    QTest::newRow("move after a queued delete") << u"delete"_s << u"move"_s << QString();
    QTest::newRow("re-parent under a parent with a queued move")
        << u"moveParent"_s << u"reparent"_s
        << u"対象または親タスクに未送信の移動・削除があります。同期後に操作してください。"_s;
    QTest::newRow("reorder with an unsent change in the list")
        << u"patchOther"_s << u"reorder"_s
        << u"このリストの未送信変更が同期されてから、並べ替えてください。"_s;
    // A third level: Google would refuse whichever of the two reached it second.
    const QString subtaskOnItsWay =
        u"このタスクを親にする変更が未送信です。同期後に操作してください。"_s;
    QTest::newRow("re-parent of a task another task is on its way under")
        << u"childOnItsWay"_s << u"reparentUnderThird"_s << subtaskOnItsWay;
    QTest::newRow("move of a task another task is on its way under")
        << u"childOnItsWay"_s << u"move"_s << subtaskOnItsWay;
    // Google would refuse the delete once the nesting reached it, or the
    // nesting would find its parent gone.
    QTest::newRow("delete of a task another task is on its way under")
        << u"childOnItsWay"_s << u"delete"_s << subtaskOnItsWay;
    QTest::newRow("completion of a task an open task is on its way under")
        << u"childOnItsWay"_s << u"complete"_s
        << u"先に子タスクを完了してください。まとめて完了する操作は現在準備中です。"_s;
    QTest::newRow("delete of a task with a live subtask")
        << u"subtask"_s << u"delete"_s
        << u"子タスクを持つタスクは削除できません。先に子タスクの親を変更するか、個別に削除してください。"_s;
    QTest::newRow("delete of an assigned task")
        << u"assigned"_s << u"delete"_s
        << u"割り当てタスクの削除は元のDocsやChatにも影響します。現在はGoogle純正から内容を確認して操作してください。"_s;
}

void tst_TaskMutationEdits::unsentChangesRefuseEdits()
{
    QFETCH(QString, queued);
    QFETCH(QString, attempt);
    QFETCH(QString, message);
    const QString list = f->defaultList();
    const QString other = f->store().insertList(u"別"_s).id;
    const auto task = f->seedCached(list, u"対象"_s);
    const auto parent = f->seedCached(list, u"親"_s);
    auto &queue = *f->controller;
    // Nothing is sent: the pass only starts once the event loop runs.
    if (queued == u"reparent"_s)
        QVERIFY(queue.setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    else if (queued == u"delete"_s)
        queue.deleteTask(task, *f->signIn, *f->context);
    else if (queued == u"moveParent"_s)
        QVERIFY(queue.moveTaskToList(parent, other, *f->signIn, *f->context));
    else if (queued == u"patchOther"_s)
        queue.updateTask(parent, u"変更"_s, std::nullopt, false, std::nullopt, std::nullopt,
                         *f->signIn, *f->context);
    else if (queued == u"subtask"_s)
        f->seedCached(list, u"子"_s, task->remoteID());
    else if (queued == u"childOnItsWay"_s)
        QVERIFY(queue.setParent(parent, task->remoteID(), std::nullopt, *f->signIn, *f->context));
    else
        task->setAssigned(true);
    const QStringList kindsBefore = f->queuedKinds();

    bool accepted = true;
    if (attempt == u"move"_s)
        accepted = queue.moveTaskToList(task, other, *f->signIn, *f->context);
    else if (attempt == u"reparent"_s)
        accepted = queue.setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context);
    else if (attempt == u"reparentUnderThird"_s)
        accepted = queue.setParent(task, f->seedCached(list, u"三つ目"_s)->remoteID(), std::nullopt,
                                   *f->signIn, *f->context);
    else if (attempt == u"reorder"_s)
        accepted = queue.reorderTask(task, std::nullopt, *f->signIn, *f->context);
    else if (attempt == u"complete"_s)
        accepted = queue.toggleCompletion(task, *f->signIn, *f->context, nullptr, 1.0);
    else
        queue.deleteTask(task, *f->signIn, *f->context);
    if (attempt == u"delete"_s)
        accepted = task->localDeletedAt().has_value();

    QVERIFY(!accepted);
    QCOMPARE(f->queuedKinds(), kindsBefore);
    QCOMPARE(queue.errorMessage().value_or(QString()), message);
}

// A save that fails must not pass silently, nor leave the edit showing: it
// would be lost at quit, or reach Google with some later save.
void tst_TaskMutationEdits::failedSaveTakesTheEditBackAndSaysSo_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    const QString notSaved =
        u"タスクの変更を端末に保存できませんでした。Googleには送信していません。"_s;
    QTest::newRow("create") << u"create"_s << notSaved;
    QTest::newRow("update") << u"update"_s << notSaved;
    QTest::newRow("undo of a delete")
        << u"cancelDelete"_s
        << u"削除の取り消しを端末に保存できませんでした。タスクは削除されたままです。"_s;
}

void tst_TaskMutationEdits::failedSaveTakesTheEditBackAndSaysSo()
{
    QFETCH(QString, operation);
    QFETCH(QString, message);
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"題"_s);
    if (operation == u"cancelDelete"_s)
        f->controller->deleteTask(task, *f->signIn, *f->context);
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);

    if (operation == u"create"_s) {
        const auto created = f->controller->createTask(u"新しい"_s, list, std::nullopt,
                                                       std::nullopt, *f->signIn, *f->context);
        QVERIFY(!created->isInContext());
        QCOMPARE(f->context->count<TaskRecord>(), 1);
    } else if (operation == u"update"_s) {
        f->controller->updateTask(task, u"変えた"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
        QCOMPARE(task->title(), u"題"_s);
    } else {
        QVERIFY(f->controller->cancelPendingDelete(task, *f->context));
        QVERIFY(task->isDeleted());
        QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::remove});
    }
    QCOMPARE(f->controller->errorMessage(), message);
    QVERIFY(!f->context->hasChanges());
}

// A move or reorder that could not be stored is refused and said so; it
// must not ride along with the next save that works and reach Google later.
void tst_TaskMutationEdits::failedSaveOfAMoveOrReorderQueuesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");

    QTest::newRow("move") << u"move"_s
                          << u"移動要求を端末に保存できませんでした。タスクは移動していません。"_s;
    QTest::newRow("reorder") << u"reorder"_s << u"並べ替えを端末に保存できませんでした。"_s;
}

void tst_TaskMutationEdits::failedSaveOfAMoveOrReorderQueuesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, message);
    const QString list = f->defaultList();
    const QString destination = f->store().insertList(u"仕事"_s).id;
    const auto first = f->seedCached(list, u"一"_s);
    const auto task = f->seedCached(list, u"二"_s);
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    const bool accepted =
        operation == u"move"_s
            ? f->controller->moveTaskToList(task, destination, *f->signIn, *f->context)
            : f->controller->reorderTask(task, std::nullopt, *f->signIn, *f->context);
    QVERIFY(!accepted);
    QCOMPARE(f->controller->errorMessage(), message);

    f->controller->updateTask(first, u"一の次"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(10s));
    // Google moves and reorders tasks through one call.
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.move"_s), 0);
    QCOMPARE(f->store().task(list, first->remoteID()).title, u"一の次"_s);
    QCOMPARE(f->liveRemoteTasks(list).at(0).id, first->remoteID());
    QCOMPARE(task->taskListID(), list);
    QVERIFY(f->queue().isEmpty());
}

// A task already deleted here is deleted once more, as a second click or a
// second window would: Google gets one delete.
void tst_TaskMutationEdits::deletingTwiceQueuesOneDelete()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"消す"_s);
    f->controller->deleteTask(task, *f->signIn, *f->context);
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::remove});

    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(8s));
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.delete"_s), 1);
    QVERIFY(f->store().task(list, task->remoteID()).deleted);
    QVERIFY(f->queue().isEmpty());
}

void tst_TaskMutationEdits::completionUndoRestoresOnlyUnderTheSameSignIn_data()
{
    QTest::addColumn<bool>("signOutBeforeUndo");
    QTest::newRow("same sign-in: restored") << false;
    QTest::newRow("signed out: nothing") << true;
}

void tst_TaskMutationEdits::completionUndoRestoresOnlyUnderTheSameSignIn()
{
    QFETCH(bool, signOutBeforeUndo);
    const auto task = f->seedCached(f->defaultList(), u"完了する"_s);
    QUndoStack stack;
    QVERIFY(f->controller->toggleCompletion(task, *f->signIn, *f->context, &stack, 10.0));
    // Pushing the step applied nothing again.
    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), CompletionUndoCommand::actionName);
    QVERIFY(f->waitUntilIdle());

    if (signOutBeforeUndo)
        f->signIn->signOut();
    stack.undo();
    QCOMPARE(task->status(),
             signOutBeforeUndo ? TaskRecord::statusCompleted : TaskRecord::statusNeedsAction);
    // A step that did nothing leaves the stack; one that ran can be redone.
    QCOMPARE(stack.canRedo(), !signOutBeforeUndo);
    QCOMPARE(stack.count(), signOutBeforeUndo ? 0 : 1);
    if (signOutBeforeUndo)
        return;
    stack.redo();
    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    QVERIFY(stack.canUndo());
}

void tst_TaskMutationEdits::secondTapTooSoonIsIgnored_data()
{
    QTest::addColumn<double>("secondTap");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0.2 s later") << 10.2 << false;
    QTest::newRow("0.3 s later") << 10.3 << true;
    QTest::newRow("earlier than the first") << 9.0 << false;
}

void tst_TaskMutationEdits::secondTapTooSoonIsIgnored()
{
    QFETCH(double, secondTap);
    QFETCH(bool, accepted);
    const auto task = f->seedCached(f->defaultList(), u"押す"_s);
    QVERIFY(f->controller->toggleCompletion(task, *f->signIn, *f->context, nullptr, 10.0));
    QCOMPARE(f->controller->toggleCompletion(task, *f->signIn, *f->context, nullptr, secondTap),
             accepted);
    QCOMPARE(task->status(),
             accepted ? TaskRecord::statusNeedsAction : TaskRecord::statusCompleted);
    QCOMPARE(f->controller->hiddenTaskModelIDs().contains(task->persistentID()), !accepted);
}

void tst_TaskMutationEdits::completionFeedbackEndsAfterItsLastTap()
{
    const auto task = f->seedCached(f->defaultList(), u"見せる"_s);
    QVERIFY(f->controller->toggleCompletion(task, *f->signIn, *f->context, nullptr, 10.0));
    QVERIFY(f->controller->isShowingCompletionFeedback(*task));
    QVERIFY(!f->controller->isSettledCompleted(*task));
    QCOMPARE(f->controller->tasksIncludingCompletionFeedback({}),
             QList<std::shared_ptr<TaskRecord>>{task});
    QCOMPARE(f->controller->tasksIncludingCompletionFeedback({task}),
             QList<std::shared_ptr<TaskRecord>>{task});

    QVERIFY(f->advance(349ms));
    QVERIFY(f->controller->isShowingCompletionFeedback(*task));
    QVERIFY(f->advance(1ms));
    QVERIFY(!f->controller->isShowingCompletionFeedback(*task));
    QVERIFY(f->controller->isSettledCompleted(*task));
}

void tst_TaskMutationEdits::onlyTheLastCompletionEndsTheFeedback()
{
    const auto task = f->seedCached(f->defaultList(), u"行き来"_s);
    auto &queue = *f->controller;
    QVERIFY(queue.toggleCompletion(task, *f->signIn, *f->context, nullptr, 10.0));
    f->clock->advance(100ms);
    QVERIFY(queue.toggleCompletion(task, *f->signIn, *f->context, nullptr, 10.5));
    QVERIFY(!queue.isShowingCompletionFeedback(*task));
    f->clock->advance(100ms);
    QVERIFY(queue.toggleCompletion(task, *f->signIn, *f->context, nullptr, 11.0));

    // The first completion's wait ends now and finds a later tap.
    f->clock->advance(150ms);
    QVERIFY(queue.isShowingCompletionFeedback(*task));
    f->clock->advance(199ms);
    QVERIFY(queue.isShowingCompletionFeedback(*task));
    f->clock->advance(1ms);
    QVERIFY(!queue.isShowingCompletionFeedback(*task));
}

void tst_TaskMutationEdits::tapTimesArePrunedFrom512Entries()
{
    QList<std::shared_ptr<TaskRecord>> tasks;
    for (int i = 0; i < TaskMutationController::completionTapPruneThreshold + 1; ++i) {
        auto task = std::make_shared<TaskRecord>(
            u"t%1"_s.arg(i), u"L"_s, u"題%1"_s.arg(i), std::nullopt, TaskRecord::statusNeedsAction,
            std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
        f->context->insert(task);
        tasks.append(task);
    }
    f->context->save();
    auto &queue = *f->controller;
    // Up to 511 entries nothing is pruned.
    for (int i = 0; i < 510; ++i)
        QVERIFY(queue.toggleCompletion(tasks.at(i), *f->signIn, *f->context, nullptr, 1.0));
    QVERIFY(queue.toggleCompletion(tasks.at(510), *f->signIn, *f->context, nullptr, 10.5));
    QVERIFY(queue.toggleCompletion(tasks.at(511), *f->signIn, *f->context, nullptr, 10.0));
    QCOMPARE(queue.completionTapTimes().size(), 512);

    // At 512 entries every tap one second old or older goes first, the one
    // exactly a second old too.
    QVERIFY(queue.toggleCompletion(tasks.at(512), *f->signIn, *f->context, nullptr, 11.0));
    QCOMPARE(queue.completionTapTimes().size(), 2);
    QVERIFY(queue.completionTapTimes().contains(tasks.at(510)->persistentID()));
    QVERIFY(!queue.completionTapTimes().contains(tasks.at(511)->persistentID()));
    QVERIFY(queue.completionTapTimes().contains(tasks.at(512)->persistentID()));
}

void tst_TaskMutationEdits::repeatingTaskGetsItsNextOccurrenceOnceConfirmed()
{
    const QString list = f->defaultList();
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::weekly, u"2025-03-01"_s);
    const auto task = f->controller->createTask(u"ゴミ出し"_s, list, u"2025-03-01"_s, u"燃える"_s,
                                                *f->signIn, *f->context, std::nullopt, rule);
    QVERIFY(task->remoteID().startsWith(u"local-repeat-"_s));
    QCOMPARE(task->notes(), u"燃える"_s);
    QVERIFY(f->queue().at(0)->notes()->endsWith(u":2025-03-01]"_s));
    QVERIFY(f->waitUntilIdle());

    QVERIFY(f->controller->toggleCompletion(task, *f->signIn, *f->context, nullptr, 1.0));
    QVERIFY(f->waitUntilIdle());

    const QString nextID = u"local-repeat-"_s +
                           rule.seriesID().toString(QUuid::WithoutBraces).toUpper() +
                           u"-2025-03-08"_s;
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->repeatAdvancedTo(), u"2025-03-08"_s);
    QVERIFY(!f->context->fetchByKey<TaskRecord>(nextID));
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    QCOMPARE(remote.size(), 2);
    const auto next = std::find_if(remote.cbegin(), remote.cend(),
                                   [](const FakeTask &t) { return t.due == QDate(2025, 3, 8); });
    QVERIFY(next != remote.cend());
    QVERIFY(next->notes->startsWith(u"燃える\n\n[Dorvik-repeat:"_s));
    QVERIFY(!f->controller->advanceRepeatingTasks(*f->context));
}

// Asking for a token while the restore is under way would sign the user out.
void tst_TaskMutationEdits::editDuringRestoreDoesNotSignOut()
{
    auto restoring = std::make_unique<GoogleSignInService>(
        *f->client,
        GoogleClientConfiguration{QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s});
    QCOMPARE(restoring->state(), GoogleSignInService::State::restoring());
    const auto task = f->seedCached(f->defaultList(), u"題"_s);
    f->controller->updateTask(task, u"復元中の編集"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *restoring, *f->context);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(restoring->state(), GoogleSignInService::State::restoring());
    QCOMPARE(f->fake->requests().size(), 0);
    QCOMPARE(f->queue().at(0)->attemptCount(), 1);
    QCOMPARE(f->queue().at(0)->lastError(), u"Googleアカウントに接続されていません。"_s);
    QVERIFY(f->controller->hasRetryTimer());
}

void tst_TaskMutationEdits::resetKeepsHiddenTasksAndNotifiesOnlyChanges()
{
    const auto task = f->seedCached(f->defaultList(), u"完了"_s);
    QVERIFY(f->controller->toggleCompletion(task, *f->signIn, *f->context, nullptr, 1.0));
    QSignalSpy messages(f->controller.get(), &TaskMutationController::errorMessageChanged);
    f->controller->setErrorMessage(u"同じ文"_s);
    f->controller->setErrorMessage(u"同じ文"_s);
    QCOMPARE(messages.count(), 1);
    const qint64 generation = f->controller->generation();

    f->controller->reset();
    QCOMPARE(f->controller->generation(), generation + 1);
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!f->controller->isProcessing());
    QVERIFY(f->controller->completionFeedbackTasks().isEmpty());
    QVERIFY(f->controller->completionTapTimes().isEmpty());
    QCOMPARE(f->controller->hiddenTaskModelIDs(), QSet<qint64>{task->persistentID()});
    f->controller->setErrorMessage(std::nullopt);
    QCOMPARE(messages.count(), 2);
    // The feedback wait of the old generation ends without effect.
    QVERIFY(f->advance(1s));
    QVERIFY(f->controller->completionFeedbackTasks().isEmpty());
}

QTEST_GUILESS_MAIN(tst_TaskMutationEdits)
#include "tst_TaskMutationEdits.moc"
