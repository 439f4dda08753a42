#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeQuery.h"
#include "model/PendingTaskStop.h"
#include "platform/SettingsKeys.h"
#include "sync/taskqueue/MoveOutcomeUnknownError.h"
#include "sync/taskqueue/TaskBoardAssignments.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncController.h"

#include <QJsonObject>
#include <QMap>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString moveRoute = u"tasks.tasks.move"_s;
const QString patchRoute = u"tasks.tasks.patch"_s;
const QString listRoute = u"tasks.tasks.list"_s;

} // namespace

// A move to another list whose answer was lost while Google gave the task a
// new identifier: the edits queued behind it must still reach the task.
class tst_TaskCrossListMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lostAnswerIsFoundByTheTasksValues_data();
    void lostAnswerIsFoundByTheTasksValues();
    void lostAnswerIsFoundByWhatGoogleHeldAtTheSend_data();
    void lostAnswerIsFoundByWhatGoogleHeldAtTheSend();
    void copyAPullToldStaysTheTasksOnceEditedElsewhere_data();
    void copyAPullToldStaysTheTasksOnceEditedElsewhere();
    void taskThatCannotBeToldWaitsAndBothListsArePulledInFull_data();
    void taskThatCannotBeToldWaitsAndBothListsArePulledInFull();
    void taskThatCannotBeToldStopsForTheUserAfterBoundedReads();
    void discardedMoveOutOfAListDeletedOnGoogleLeavesGooglesCopyAlone_data();
    void discardedMoveOutOfAListDeletedOnGoogleLeavesGooglesCopyAlone();
    void deletedOnceItsMoveStoppedWaitsNoLonger_data();
    void deletedOnceItsMoveStoppedWaitsNoLonger();
    void movedCopyIsShownOnceAndItsDeletionStands_data();
    void movedCopyIsShownOnceAndItsDeletionStands();
    void taskEditedBehindTheMoveIsNotTakenForAnotherTask();
    void cachedLikeTaskIsNeverTakenForTheCopy();
    void stoppedMoveWithAWaitingSubtaskHoldsBackNothingElse();
    void movedTaskShowsWhatGoogleHoldsOfIt_data();
    void movedTaskShowsWhatGoogleHoldsOfIt();
    void taskMovedIntoAListDeletedOnGoogleGoesWithIt();
    void taskMovedOutOfAListDeletedOnGoogleIsFoundWhereItWent_data();
    void taskMovedOutOfAListDeletedOnGoogleIsFoundWhereItWent();
    void lostMoveWhoseSourceListIsRefusedIsFoundWhereItWent_data();
    void lostMoveWhoseSourceListIsRefusedIsFoundWhereItWent();
    void subtaskTakenOutBeforeItsParentMovesStays();
    void subtaskStaysWhenItsParentsLostMoveIsDiscarded();
    void subtaskQueuedUnderAMovingParentGoesWithIt_data();
    void subtaskQueuedUnderAMovingParentGoesWithIt();
    void subtaskOfAParentWhoseMoveWasNeverSentIsMade();
    void moveWaitsForTheDeleteOfTheLastSubtask();
    void likeTaskInTheDestinationShowsWhileTheMoveIsUnsent_data();
    void likeTaskInTheDestinationShowsWhileTheMoveIsUnsent();

private:
    // Moves the task "移す" from the default list to a new one; Google applies
    // the move under a new identifier and the answer never arrives: the
    // connection drops ("drop"), or a reset cuts the send off in flight
    // ("cutoff"). Returns that identifier.
    QString moveAndLoseTheAnswer(const QString &lostBy = QStringLiteral("drop"));
    QList<std::shared_ptr<TaskRecord>> liveCachedTasks() const;
    // Queues a change of the task that keeps the rows behind it from going:
    // "stopped" waits for the user, "retry" for its back-off.
    void queueBlockingChange(const QString &blockedBy);
    // Live tasks by identifier and title, as the cache holds them and as Google does.
    QMap<QString, QString> cachedTitles(const QString &listID) const;
    QMap<QString, QString> googleTitles(const QString &listID);

    std::unique_ptr<TaskQueueFixture> f;
    std::unique_ptr<TaskSyncController> sync;
    QString source;
    QString destination;
    std::shared_ptr<TaskRecord> task;
    QString oldID;
};

void tst_TaskCrossListMove::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
    sync = std::make_unique<TaskSyncController>(*f->settings, *f->clock, f->root());
    source = f->defaultList();
    destination = f->store().insertList(u"仕事"_s).id;
    f->store().setCrossListMoveGivesNewId(true);
    f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, f->account);
    task = f->seedCached(source, u"移す"_s);
    oldID = task->remoteID();
}

void tst_TaskCrossListMove::cleanup()
{
    task.reset();
    sync.reset();
    f.reset();
}

QString tst_TaskCrossListMove::moveAndLoseTheAnswer(const QString &lostBy)
{
    QSet<QString> before;
    for (const FakeTask &listed : f->store().tasks(destination))
        before.insert(listed.id);
    const bool cutOff = lostBy == u"cutoff"_s;
    f->fake->injectFault(moveRoute, cutOff ? FakeFault::hold() : FakeFault::applyThenDrop());
    if (!f->controller->moveTaskToList(task, destination, *f->signIn, *f->context))
        return {};
    if (cutOff) {
        if (!QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000))
            return {};
        // A sign-out stops the queue while Google applies the move.
        f->controller->reset();
        f->fake->releaseHeld();
        f->controller->retryNow(*f->signIn, *f->context, false);
    }
    if (!f->waitUntilIdle())
        return {};
    QStringList arrived;
    for (const FakeTask &listed : f->store().tasks(destination)) {
        if (!before.contains(listed.id))
            arrived.append(listed.id);
    }
    if (arrived.size() != 1 || arrived.at(0) == oldID || task->remoteID() != oldID)
        return {};
    return arrived.at(0);
}

QList<std::shared_ptr<TaskRecord>> tst_TaskCrossListMove::liveCachedTasks() const
{
    QList<std::shared_ptr<TaskRecord>> live = f->context->fetch<TaskRecord>();
    live.removeIf([](const auto &record) { return record->isDeleted(); });
    return live;
}

void tst_TaskCrossListMove::queueBlockingChange(const QString &blockedBy)
{
    if (blockedBy == u"retry"_s) {
        f->fake->injectFault(patchRoute, FakeFault::googleError(503));
        f->controller->updateTask(task, std::nullopt, u"2025-03-10"_s, false, u"メモ"_s,
                                  std::nullopt, *f->signIn, *f->context);
        return;
    }
    auto stopped = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, oldID, source, u"止まった題"_s, std::nullopt, std::nullopt, false,
        std::nullopt, std::nullopt, f->clock->now());
    stopped->setStopReason(PendingTaskStop::refused);
    stopped->setLastError(u"前の失敗"_s);
    f->context->insert(stopped);
    f->context->save();
}

QMap<QString, QString> tst_TaskCrossListMove::cachedTitles(const QString &listID) const
{
    QMap<QString, QString> titles;
    for (const auto &record : liveCachedTasks()) {
        if (record->taskListID() == listID)
            titles.insert(record->remoteID(), record->title());
    }
    return titles;
}

QMap<QString, QString> tst_TaskCrossListMove::googleTitles(const QString &listID)
{
    QMap<QString, QString> titles;
    for (const FakeTask &listed : f->liveRemoteTasks(listID))
        titles.insert(listed.id, listed.title.value_or(QString()));
    return titles;
}

void tst_TaskCrossListMove::lostAnswerIsFoundByTheTasksValues_data()
{
    QTest::addColumn<bool>("rowKeepsNoValues");
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::newRow("the row keeps the values the task went out with")
        << false << u"移した"_s << std::optional<QString>();
    // Stored by the version before, whose move rows kept no values: the
    // task's own title, which no row behind changes, tells the copy.
    QTest::newRow("a row stored without them")
        << true << u"移す"_s << std::optional<QString>(u"メモ"_s);
}

void tst_TaskCrossListMove::lostAnswerIsFoundByTheTasksValues()
{
    QFETCH(bool, rowKeepsNoValues);
    QFETCH(QString, title);
    QFETCH(std::optional<QString>, notes);
    TaskBoardAssignments board(*f->settings);
    board.setCategory(source, oldID, 2);
    QVERIFY(!moveAndLoseTheAnswer().isEmpty());
    if (rowKeepsNoValues) {
        const auto move = f->queue().at(0);
        QCOMPARE(move->kind(), PendingTaskKind::move);
        move->setTitle(std::nullopt);
        move->setNotes(std::nullopt);
        move->setDueDateKey(std::nullopt);
        f->context->save();
    }
    const std::optional<QString> newTitle =
        title == task->title() ? std::nullopt : std::optional(title);
    f->controller->updateTask(task, newTitle, std::nullopt, false, notes, std::nullopt, *f->signIn,
                              *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(5s));

    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).title, title);
    QCOMPARE(moved.at(0).notes, notes);
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->remoteID(), moved.at(0).id);
    QCOMPARE(task->taskListID(), destination);
    QVERIFY(!task->pendingError());
    QCOMPARE(board.category(destination, task->remoteID()), 2);
    QVERIFY(loadDeletedGoogleTaskKeys(*f->settings).contains(source + u'|' + oldID));

    QVERIFY(f->pull(*sync));
    const QList<std::shared_ptr<TaskRecord>> cached = liveCachedTasks();
    QCOMPARE(cached.size(), 1);
    QCOMPARE(cached.at(0)->remoteID(), moved.at(0).id);
    QCOMPARE(cached.at(0)->taskListID(), destination);
    QCOMPARE(cached.at(0)->title(), title);
}

void tst_TaskCrossListMove::lostAnswerIsFoundByWhatGoogleHeldAtTheSend_data()
{
    QTest::addColumn<QJsonObject>("edit");
    QTest::newRow("another device renamed it") << QJsonObject{{u"title"_s, u"別の端末で"_s}};
    QTest::newRow("another device wrote its notes") << QJsonObject{{u"notes"_s, u"別のメモ"_s}};
    QTest::newRow("another device set its due day")
        << QJsonObject{{u"due"_s, u"2025-03-05T00:00:00.000Z"_s}};
}

// Another device edits the task before the user's move of it goes out, and
// the move's answer is lost. Google moved the task with that edit, which no
// pull brought here yet: the copy is told by what Google held as the move
// left, and the user's delete of the task then reaches it.
void tst_TaskCrossListMove::lostAnswerIsFoundByWhatGoogleHeldAtTheSend()
{
    QFETCH(QJsonObject, edit);
    f->store().patchTask(source, oldID, edit);
    const QString copyID = moveAndLoseTheAnswer();
    QVERIFY(!copyID.isEmpty());
    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(task->remoteID(), copyID);
    QCOMPARE(task->taskListID(), destination);
    QVERIFY(!task->pendingError());

    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds)));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->liveRemoteTasks(destination).isEmpty());
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
}

void tst_TaskCrossListMove::copyAPullToldStaysTheTasksOnceEditedElsewhere_data()
{
    QTest::addColumn<QJsonObject>("edit");
    QTest::addColumn<QString>("readBy");
    const QJsonObject rename{{u"title"_s, u"別の端末で"_s}};
    QTest::newRow("another device renamed it") << rename << u"pull"_s;
    QTest::newRow("another device wrote its notes")
        << QJsonObject{{u"notes"_s, u"別のメモ"_s}} << u"pull"_s;
    QTest::newRow("another device set its due day")
        << QJsonObject{{u"due"_s, u"2025-03-05T00:00:00.000Z"_s}} << u"pull"_s;
    QTest::newRow("renamed after a pull that failed past the read") << rename << u"failed pull"_s;
    // Google refuses a completion over an open subtask, so the write reads
    // the list first; no pull runs before the rename.
    QTest::newRow("renamed after a completion there read the list") << rename << u"completion"_s;
}

// The move's answer is lost, and a read of the destination sees the moved
// copy while it still has the values the task went out with: a pull, which
// holds it out or fails on a later read, or a write's own check of the list.
// Another device then edits the copy, so no later read can tell it by its
// values. The copy that read told is still the task: it shows once, with the
// other device's edit, and the move is not sent again.
void tst_TaskCrossListMove::copyAPullToldStaysTheTasksOnceEditedElsewhere()
{
    QFETCH(QJsonObject, edit);
    QFETCH(QString, readBy);
    // Listed after the destination, so that the pull reads the copy first.
    f->store().insertList(u"旅行"_s);
    QList<std::shared_ptr<TaskRecord>> shown{task};
    if (readBy == u"completion"_s)
        shown.append(f->seedCached(destination, u"隣"_s));
    // A send cut off on its way waits out its time, so that the completion
    // goes alone and the move's own lookup reads nothing yet.
    const QString movedID =
        moveAndLoseTheAnswer(readBy == u"completion"_s ? u"cutoff"_s : u"drop"_s);
    QVERIFY(!movedID.isEmpty());
    if (readBy == u"completion"_s) {
        QVERIFY(
            f->controller->toggleCompletion(shown.last(), *f->signIn, *f->context, nullptr, 10.0));
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->fake->requestCount(patchRoute), 1);
    } else {
        const bool fails = readBy == u"failed pull"_s;
        if (fails)
            f->fake->injectFault(listRoute, FakeFault::googleError(500), 3);
        QCOMPARE(f->pull(*sync), !fails);
    }
    QVERIFY(!f->context->fetchByKey<TaskRecord>(movedID));
    f->clock->advance(1s);
    f->store().patchTask(destination, movedID, edit);
    QVERIFY(f->pull(*sync));
    QCOMPARE(liveCachedTasks(), shown);

    for (int wait = 0; wait < 5 && !f->queue().isEmpty(); ++wait)
        QVERIFY(f->advance(61s));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!task->pendingError());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), shown.size());
    moved.removeIf([&](const FakeTask &listed) { return listed.id != movedID; });
    QCOMPARE(moved.size(), 1);
    QCOMPARE(task->remoteID(), movedID);
    QCOMPARE(task->taskListID(), destination);

    QVERIFY(f->pull(*sync));
    QCOMPARE(liveCachedTasks(), shown);
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QCOMPARE(task->title(), moved.at(0).title.value_or(QString()));
    QCOMPARE(task->notes(), moved.at(0).notes);
    const std::optional<QDate> due = moved.at(0).due;
    QCOMPARE(task->dueDateKey(),
             due ? std::optional(due->toString(Qt::ISODate)) : std::optional<QString>());
}

void tst_TaskCrossListMove::taskThatCannotBeToldWaitsAndBothListsArePulledInFull_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("another client changed the moved task's notes") << u"noCopyFits"_s;
    QTest::newRow("another client added a task with the same values") << u"twoCopiesFit"_s;
    QTest::newRow("the only fitting task was updated before the move was queued")
        << u"fittingCopyPredatesTheMove"_s;
}

void tst_TaskCrossListMove::taskThatCannotBeToldWaitsAndBothListsArePulledInFull()
{
    QFETCH(QString, situation);
    if (situation == u"fittingCopyPredatesTheMove"_s) {
        f->store().seedTask(destination, {{u"title"_s, task->title()}});
        f->clock->advance(1s);
    }
    QVERIFY(f->pull(*sync));
    QVERIFY(loadFullTaskPullRequests(*f->settings).isEmpty());
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    if (situation == u"twoCopiesFit"_s)
        f->store().insertTask(destination, {{u"title"_s, task->title()}});
    else
        f->store().patchTask(destination, movedID, {{u"notes"_s, u"別の端末のメモ"_s}});

    f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    // Queued behind the waiting move, an edit of another task still goes out.
    const auto other = f->seedCached(source, u"別件"_s);
    f->controller->updateTask(other, u"別件を済ませる"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->store().task(source, other->remoteID()).title, u"別件を済ませる"_s);

    const QString unknown = MoveOutcomeUnknownError().description();
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::move, PendingTaskKind::patch}));
    const auto move = f->queue().at(0);
    QVERIFY(!move->requiresAttention());
    QCOMPARE(move->lastError(), unknown);
    QCOMPARE(move->attemptCount(), 2);
    QCOMPARE(task->pendingError(), unknown);
    QCOMPARE(task->remoteID(), oldID);
    QCOMPARE(task->taskListID(), source);
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QVERIFY(move->notBefore() > f->clock->now());
    QVERIFY(f->controller->hasRetryTimer());
    QCOMPARE(loadFullTaskPullRequests(*f->settings), (QSet<QString>{source, destination}));

    const qsizetype listReadsBefore = f->fake->requests(listRoute).size();
    QVERIFY(f->pull(*sync));
    const QList<FakeRecordedRequest> listReads = f->fake->requests(listRoute).mid(listReadsBefore);
    for (const QString &listID : {source, destination}) {
        const auto read = std::find_if(listReads.cbegin(), listReads.cend(), [&](const auto &r) {
            return QString::fromUtf8(r.rawPath()).contains(listID);
        });
        QVERIFY(read != listReads.cend());
        QVERIFY(!FakeQuery(read->request).has(u"updatedMin"_s));
    }
    QVERIFY(loadFullTaskPullRequests(*f->settings).isEmpty());
    const auto found = f->context->fetchByKey<TaskRecord>(movedID);
    if (situation == u"twoCopiesFit"_s) {
        // Either like task may be the moved one: both wait, and the task
        // shows once.
        QVERIFY(!found);
        QCOMPARE(cachedTitles(destination), (QMap<QString, QString>{}));
        return;
    }
    // Google's task, which no longer fits, is in the cache again, where
    // Google has it.
    QVERIFY(found);
    QCOMPARE(found->taskListID(), destination);
    QVERIFY(!found->isDeleted());
}

// Another client edits the moved copy, so no read can ever tell it. The
// move is looked for a bounded number of times and then stops for the user,
// without being sent again; an unrelated success leaves the message up.
// Discarded, it leaves what Google has: the edited copy, shown once.
void tst_TaskCrossListMove::taskThatCannotBeToldStopsForTheUserAfterBoundedReads()
{
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    f->store().patchTask(destination, movedID, {{u"notes"_s, u"別の端末のメモ"_s}});
    const auto move = f->queue().at(0);
    // Each wait is longer than the longest back-off.
    for (int wait = 0; wait < 50 && !move->requiresAttention(); ++wait)
        QVERIFY(f->advance(301s));

    const QString stopped = TaskQueueFailureRules::moveOutcomeUnknown.arg(u"移す"_s);
    QVERIFY(move->requiresAttention());
    QCOMPARE(f->controller->errorMessage(), stopped);
    QCOMPARE(task->pendingError(), stopped);
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QVERIFY(!f->controller->hasRetryTimer());
    const auto other = f->seedCached(source, u"別件"_s);
    f->controller->updateTask(other, u"別件を済ませる"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->store().task(source, other->remoteID()).title, u"別件を済ませる"_s);
    QCOMPARE(f->controller->errorMessage(), stopped);

    QVERIFY(f->controller->discardStoppedChanges(task, *f->context));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QCOMPARE(cachedTitles(destination), (QMap<QString, QString>{{movedID, u"移す"_s}}));
    QCOMPARE(cachedTitles(source), googleTitles(source));
    QCOMPARE(f->context->fetchByKey<TaskRecord>(movedID)->notes(), u"別の端末のメモ"_s);
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QVERIFY(!f->controller->errorMessage());
}

// As above, and another client then deletes the list the task came from.
// Discarded, the move leaves what Google has: the edited copy, and nothing
// of the task in the deleted list, which would show beside the copy when
// the user ticks that list. The user may discard before any pull has told
// that the list is gone.
void tst_TaskCrossListMove::discardedMoveOutOfAListDeletedOnGoogleLeavesGooglesCopyAlone_data()
{
    QTest::addColumn<bool>("listKnownGone");
    QTest::newRow("list known gone") << true;
    QTest::newRow("list found gone after the discard") << false;
}

void tst_TaskCrossListMove::discardedMoveOutOfAListDeletedOnGoogleLeavesGooglesCopyAlone()
{
    QFETCH(bool, listKnownGone);
    // Google keeps its default list: the task comes from one it can delete.
    source = f->store().insertList(u"旅行"_s).id;
    task = f->seedCached(source, u"移す"_s);
    oldID = task->remoteID();
    QVERIFY(f->pull(*sync));
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    f->store().patchTask(destination, movedID, {{u"notes"_s, u"別の端末のメモ"_s}});
    f->store().deleteList(source);
    const auto move = f->queue().at(0);
    for (int wait = 0; wait < 50 && !move->requiresAttention(); ++wait)
        QVERIFY(f->advance(301s));
    QVERIFY(move->requiresAttention());
    if (listKnownGone)
        QVERIFY(f->pull(*sync));

    QVERIFY(f->controller->discardStoppedChanges(task, *f->context));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), (QMap<QString, QString>{{movedID, u"移す"_s}}));
    QVERIFY(cachedTitles(source).isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
}

void tst_TaskCrossListMove::deletedOnceItsMoveStoppedWaitsNoLonger_data()
{
    QTest::addColumn<bool>("copyToldLater"); // the other device's edit is taken back
    QTest::newRow("copy told apart later") << true;
    QTest::newRow("copy never told apart") << false;
}

// The lost move stopped for the user, who then deletes the task: the window
// shows it nowhere, so nothing may wait for an answer about it. The move
// looks again; a copy it finds is deleted, and one no read can tell stays,
// shown as Google has it.
void tst_TaskCrossListMove::deletedOnceItsMoveStoppedWaitsNoLonger()
{
    QFETCH(bool, copyToldLater);
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    f->store().patchTask(destination, movedID, {{u"notes"_s, u"別の端末のメモ"_s}});
    const auto move = f->queue().at(0);
    for (int wait = 0; wait < 50 && !move->requiresAttention(); ++wait)
        QVERIFY(f->advance(301s));
    QVERIFY(move->requiresAttention());

    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(!f->controller->errorMessage());
    if (copyToldLater)
        f->store().patchTask(destination, movedID, {{u"notes"_s, QJsonValue()}});
    for (int wait = 0; wait < 50 && !f->queue().isEmpty(); ++wait)
        QVERIFY(f->advance(301s));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage().value_or(QString()), QString());
    QCOMPARE(task->pendingError().value_or(QString()), QString());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    QCOMPARE(f->liveRemoteTasks(destination).size(), copyToldLater ? 0 : 1);
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QCOMPARE(cachedTitles(source), googleTitles(source));
}

void tst_TaskCrossListMove::movedCopyIsShownOnceAndItsDeletionStands_data()
{
    QTest::addColumn<QString>("lostBy");
    QTest::newRow("answer lost") << u"drop"_s;
    QTest::newRow("cut off in flight") << u"cutoff"_s;
}

// A pull that comes while the lost move waits leaves the moved task out: the
// task shows once, not beside a copy of itself under its new identifier, and
// the rest of the pull counts. The user deletes it; once the move is found, the
// deletion reaches that copy, in the cache as on Google.
void tst_TaskCrossListMove::movedCopyIsShownOnceAndItsDeletionStands()
{
    QFETCH(QString, lostBy);
    const QString movedID = moveAndLoseTheAnswer(lostBy);
    QVERIFY(!movedID.isEmpty());
    QVERIFY(f->pull(*sync));
    QVERIFY(!f->context->fetchByKey<TaskRecord>(movedID));
    QCOMPARE(liveCachedTasks(), (QList<std::shared_ptr<TaskRecord>>{task}));
    QCOMPARE(sync->lastSyncedAt(), std::optional(f->clock->now()));
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(task->isDeleted());
    QVERIFY(f->waitUntilIdle());

    // A send cut off in flight is waited out for the transfer's time-out.
    QVERIFY(f->advance(60s));
    QVERIFY(f->advance(10s));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->liveRemoteTasks(destination).isEmpty());
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    QCOMPARE(task->remoteID(), movedID);
    QVERIFY(task->isDeleted());
    QVERIFY(liveCachedTasks().isEmpty());

    QVERIFY(f->pull(*sync));
    QVERIFY(liveCachedTasks().isEmpty());
    QVERIFY(!f->context->hasChanges());
    QCOMPARE(sync->lastSyncedAt(), std::optional(f->clock->now()));
}

// Another client deletes the moved copy and adds a task of its own to the
// destination; the user renames the moved task meanwhile. The new task shares
// no title with the task as it went out, so it is not taken for it, and the
// rename never lands on it.
void tst_TaskCrossListMove::taskEditedBehindTheMoveIsNotTakenForAnotherTask()
{
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    f->store().deleteTask(destination, movedID);
    f->clock->advance(1s);
    const QString arrivalID = f->store().insertTask(destination, {{u"title"_s, u"別の作業"_s}}).id;
    f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->store().task(destination, arrivalID).title, u"別の作業"_s);
    QCOMPARE(task->remoteID(), oldID);
    QCOMPARE(task->pendingError(), MoveOutcomeUnknownError().description());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::move, PendingTaskKind::patch}));
}

// A subtask typed under a task whose lost move cannot be told from a like
// task another device made: while the move waits for the user, the rest of
// both lists keeps arriving and the sync time moves, the task shows once,
// and the stop's message stays up when another task's change succeeds.
void tst_TaskCrossListMove::stoppedMoveWithAWaitingSubtaskHoldsBackNothingElse()
{
    const auto bread = f->seedCached(source, u"食パン"_s);
    QVERIFY(f->pull(*sync));
    QVERIFY(!moveAndLoseTheAnswer().isEmpty());
    f->store().insertTask(destination, {{u"title"_s, task->title()}});
    const auto subtask = f->controller->createTask(u"子"_s, source, std::nullopt, std::nullopt,
                                                   *f->signIn, *f->context, oldID);
    QVERIFY(subtask);
    const auto move = f->queue().at(0);
    for (int wait = 0; wait < 50 && !move->requiresAttention(); ++wait)
        QVERIFY(f->advance(301s));
    QVERIFY(move->requiresAttention());
    const QString stopped = TaskQueueFailureRules::moveOutcomeUnknown.arg(u"移す"_s);
    QCOMPARE(f->controller->errorMessage(), stopped);

    f->clock->advance(1s);
    f->store().patchTask(source, bread->remoteID(), {{u"title"_s, u"全粒粉パン"_s}});
    const auto other = f->seedCached(source, u"別件"_s);
    f->controller->updateTask(other, u"別件を済ませる"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->store().task(source, other->remoteID()).title, u"別件を済ませる"_s);
    QVERIFY(f->pull(*sync));
    QCOMPARE(bread->title(), u"全粒粉パン"_s);
    QCOMPARE(sync->lastSyncedAt(), std::optional(f->clock->now()));
    QCOMPARE(f->controller->errorMessage(), stopped);
    int shown = 0;
    for (const auto &record : liveCachedTasks())
        shown += record->title() == u"移す"_s ? 1 : 0;
    QCOMPARE(shown, 1);
}

// A lost move whose task then vanished from its old list: the lookup of its
// copy must not take a like task the cache already holds in the destination,
// or the change queued behind the move would be written into that task.
void tst_TaskCrossListMove::cachedLikeTaskIsNeverTakenForTheCopy()
{
    const auto other = f->seedCached(destination, u"移す"_s);
    f->fake->injectFault(moveRoute, FakeFault::dropBeforeApply());
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::move});

    f->clock->advance(1s);
    f->store().deleteTask(source, oldID);
    f->store().patchTask(destination, other->remoteID(), {{u"status"_s, u"completed"_s}});
    f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->advance(5min));

    QCOMPARE(f->store().task(destination, other->remoteID()).title, u"移す"_s);
    QCOMPARE(task->remoteID(), oldID);
    QVERIFY(other->remoteID() != task->remoteID());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::move, PendingTaskKind::patch}));
}

void tst_TaskCrossListMove::movedTaskShowsWhatGoogleHoldsOfIt_data()
{
    QTest::addColumn<bool>("answerLost");
    QTest::addColumn<bool>("userRenames");
    QTest::newRow("answered") << false << false;
    QTest::newRow("answer lost, copy found later") << true << false;
    QTest::newRow("answered, the user's rename queued behind") << false << true;
    QTest::newRow("answer lost, the user's rename queued behind") << true << true;
}

// Another client completes the task before the window has read it; the move's
// answer, or the copy found for a lost one, shows the completion. The window
// shows it at once: a later pull of the list finds nothing newer than what the
// answer said, and would never bring it. A field the user changed meanwhile
// stays the user's.
void tst_TaskCrossListMove::movedTaskShowsWhatGoogleHoldsOfIt()
{
    QFETCH(bool, answerLost);
    QFETCH(bool, userRenames);
    const QJsonObject completed{{u"status"_s, u"completed"_s}};
    if (answerLost) {
        const QString movedID = moveAndLoseTheAnswer();
        QVERIFY(!movedID.isEmpty());
        f->store().patchTask(destination, movedID, completed);
    } else {
        f->store().patchTask(source, oldID, completed);
        QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    }
    if (userRenames) {
        QVERIFY(f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt,
                                          std::nullopt, *f->signIn, *f->context));
    }
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());

    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).title, userRenames ? u"移した"_s : u"移す"_s);
    QCOMPARE(task->remoteID(), moved.at(0).id);
    QCOMPARE(task->title(), moved.at(0).title);
    QCOMPARE(task->status(), TaskRecord::statusCompleted);
}

// The move reached Google, its answer was lost, and another client then
// deleted the destination list: Google has the task nowhere, so neither does
// the window, and the edit queued behind the move is not left waiting.
void tst_TaskCrossListMove::taskMovedIntoAListDeletedOnGoogleGoesWithIt()
{
    QVERIFY(!moveAndLoseTheAnswer().isEmpty());
    f->controller->updateTask(task, u"移した"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    f->store().deleteList(destination);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(5s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(task->isDeleted());
    QVERIFY(!task->pendingError());
    QVERIFY(liveCachedTasks().isEmpty());
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    QVERIFY(f->pull(*sync));
    QVERIFY(liveCachedTasks().isEmpty());
}

void tst_TaskCrossListMove::taskMovedOutOfAListDeletedOnGoogleIsFoundWhereItWent_data()
{
    QTest::addColumn<QString>("lostBy");
    QTest::newRow("the connection dropped") << u"drop"_s;
    QTest::newRow("a reset cut the send off") << u"cutoff"_s;
}

// The move reached Google, its answer was lost, and another client then
// deleted the list the task came from. Google has the task in the
// destination under its new identifier: the window shows it there, once,
// and does not keep the copy of the deleted list for a refused move.
void tst_TaskCrossListMove::taskMovedOutOfAListDeletedOnGoogleIsFoundWhereItWent()
{
    QFETCH(QString, lostBy);
    // Google keeps its default list: the task comes from one it can delete.
    source = f->store().insertList(u"旅行"_s).id;
    task = f->seedCached(source, u"移す"_s);
    oldID = task->remoteID();
    const QString newID = moveAndLoseTheAnswer(lostBy);
    QVERIFY(!newID.isEmpty());
    f->store().deleteList(source);
    // A send cut off in flight is looked for once its transfer time is over.
    for (int wait = 0; wait < 5 && !f->queue().isEmpty(); ++wait)
        QVERIFY(f->advance(61s));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->remoteID(), newID);
    QCOMPARE(task->taskListID(), destination);
    QVERIFY(!task->isDeleted());
    QVERIFY(!task->pendingError());
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QCOMPARE(cachedTitles(destination), (QMap<QString, QString>{{newID, u"移す"_s}}));
    QVERIFY(cachedTitles(source).isEmpty());
}

void tst_TaskCrossListMove::lostMoveWhoseSourceListIsRefusedIsFoundWhereItWent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("403 forbidden") << 403 << u"forbidden"_s;
    QTest::newRow("409 conflict") << 409 << u"conflict"_s;
    QTest::newRow("410 gone") << 410 << u"deleted"_s;
}

// The move reached Google and its answer was lost; when it is sent again,
// Google refuses to list the list the task came from. That refusal says
// nothing of the move: the task is looked for where it went, and found
// there, shown once, not kept in its old list under a refused move.
void tst_TaskCrossListMove::lostMoveWhoseSourceListIsRefusedIsFoundWhereItWent()
{
    QFETCH(int, status);
    QFETCH(QString, reason);
    task = f->seedCached(source, u"移す"_s);
    oldID = task->remoteID();
    const QString newID = moveAndLoseTheAnswer(u"drop"_s);
    QVERIFY(!newID.isEmpty());
    f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::googleError(status, reason));
    for (int wait = 0; wait < 5 && !f->queue().isEmpty(); ++wait)
        QVERIFY(f->advance(61s));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(task->remoteID(), newID);
    QCOMPARE(task->taskListID(), destination);
    QVERIFY(!task->isDeleted());
    QVERIFY(!task->pendingError());
    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), (QMap<QString, QString>{{newID, u"移す"_s}}));
    QVERIFY(!cachedTitles(source).contains(oldID));
}

// A subtask whose create waits is taken out from under its parent, and the
// parent is then moved to another list; the move reaches Google first. The
// subtask stays in its list, at the top level, where the user put it.
void tst_TaskCrossListMove::subtaskTakenOutBeforeItsParentMovesStays()
{
    f->fake->injectFault(u"tasks.tasks.get"_s, FakeFault::hold());
    const auto subtask = f->controller->createTask(u"子"_s, source, std::nullopt, std::nullopt,
                                                   *f->signIn, *f->context, oldID);
    QVERIFY(subtask);
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    QVERIFY(f->controller->setParent(subtask, std::nullopt, std::nullopt, *f->signIn, *f->context));
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::reparent,
                                            PendingTaskKind::move}));
    // Another client completes the parent: Google takes no subtask under it,
    // and the create waits for the user while the move goes out.
    f->store().patchTask(source, oldID, {{u"status"_s, u"completed"_s}});
    f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(task->taskListID(), destination);
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::reparent}));
    QVERIFY(f->queue().at(0)->requiresAttention());

    f->store().patchTask(destination, task->remoteID(), {{u"status"_s, u"needsAction"_s}});
    // 再試行 leaves a refusal stopped; once its stop ends, the create goes.
    f->queue().at(0)->setStopReason(std::nullopt);
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    const QList<FakeTask> stayed = f->liveRemoteTasks(source);
    QCOMPARE(stayed.size(), 1);
    QCOMPARE(stayed.at(0).title, u"子"_s);
    QVERIFY(stayed.at(0).parent.isEmpty());
    QCOMPARE(f->liveRemoteTasks(destination).size(), 1);
    QCOMPARE(subtask->remoteID(), stayed.at(0).id);
    QCOMPARE(subtask->taskListID(), source);
    QVERIFY(!subtask->parentTaskID());
}

// A subtask is queued under a task whose move lost its answer; no read can
// tell the moved copy, and the user discards the move, keeping what Google
// has. Google may no longer have the parent where the subtask was made:
// sent under it, the subtask was refused and waited, shown without its
// parent and unreachable. It is made at the top level of its list instead.
void tst_TaskCrossListMove::subtaskStaysWhenItsParentsLostMoveIsDiscarded()
{
    const QString movedID = moveAndLoseTheAnswer();
    QVERIFY(!movedID.isEmpty());
    f->store().patchTask(destination, movedID, {{u"notes"_s, u"別の端末のメモ"_s}});
    const auto subtask = f->controller->createTask(u"子"_s, source, std::nullopt, std::nullopt,
                                                   *f->signIn, *f->context, oldID);
    QVERIFY(subtask);
    const auto move = f->queue().at(0);
    for (int wait = 0; wait < 50 && !move->requiresAttention(); ++wait)
        QVERIFY(f->advance(301s));
    QVERIFY(move->requiresAttention());

    QVERIFY(f->controller->discardStoppedChanges(task, *f->context));
    // The window's next pass.
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->pull(*sync));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    const QList<FakeTask> made = f->liveRemoteTasks(source);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.at(0).title, u"子"_s);
    QVERIFY(made.at(0).parent.isEmpty());
    QCOMPARE(subtask->remoteID(), made.at(0).id);
    QVERIFY(!subtask->parentTaskID());
    QCOMPARE(cachedTitles(source), googleTitles(source));
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
}

void tst_TaskCrossListMove::subtaskQueuedUnderAMovingParentGoesWithIt_data()
{
    QTest::addColumn<QString>("moveHeldBy");
    QTest::newRow("answer on its way") << u"hold"_s;
    QTest::newRow("cut off in flight") << u"cutoff"_s;
}

// Subtasks are queued under a parent whose move has not settled: the move
// reaches Google first and the parent comes back under a new identifier. The
// subtask is made under that parent in its new list; a subtask of another
// task stays where it was asked for.
void tst_TaskCrossListMove::subtaskQueuedUnderAMovingParentGoesWithIt()
{
    QFETCH(QString, moveHeldBy);
    const auto otherParent = f->seedCached(source, u"残る親"_s);
    f->fake->injectFault(moveRoute, FakeFault::hold());
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    if (moveHeldBy == u"cutoff"_s) {
        // A sign-out stops the queue while Google applies the move; the
        // move's retry waits in case it went through.
        f->controller->reset();
        f->fake->releaseHeld();
        f->controller->retryNow(*f->signIn, *f->context, false);
    }
    const auto subtask = f->controller->createTask(u"一緒に移る子"_s, source, std::nullopt,
                                                   std::nullopt, *f->signIn, *f->context, oldID);
    const auto otherSubtask =
        f->controller->createTask(u"残る子"_s, source, std::nullopt, std::nullopt, *f->signIn,
                                  *f->context, otherParent->remoteID());
    if (moveHeldBy == u"hold"_s)
        f->fake->releaseHeld();
    QVERIFY(f->waitUntilIdle());
    for (int i = 0; i < 3; ++i)
        QVERIFY(f->advance(60s));
    QVERIFY(f->queue().isEmpty());

    const QString movedID = task->remoteID();
    QVERIFY(movedID != oldID);
    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 2);
    const auto child = std::find_if(moved.cbegin(), moved.cend(), [](const FakeTask &t) {
        return t.title == std::optional(u"一緒に移る子"_s);
    });
    QVERIFY(child != moved.cend());
    QCOMPARE(child->parent, movedID);
    QCOMPARE(subtask->remoteID(), child->id);
    QCOMPARE(subtask->taskListID(), destination);
    QCOMPARE(subtask->parentTaskID(), std::optional(movedID));

    const QList<FakeTask> stayed = f->liveRemoteTasks(source);
    QCOMPARE(stayed.size(), 2);
    const auto otherChild = std::find_if(stayed.cbegin(), stayed.cend(), [](const FakeTask &t) {
        return t.title == std::optional(u"残る子"_s);
    });
    QVERIFY(otherChild != stayed.cend());
    QCOMPARE(otherChild->parent, otherParent->remoteID());
    QCOMPARE(otherSubtask->taskListID(), source);
    QCOMPARE(otherSubtask->parentTaskID(), std::optional(otherParent->remoteID()));
}

// The parent's move waits behind an earlier change of the parent that
// stopped for the user, so Google still has the parent where the window shows
// it: a subtask made meanwhile goes out at once rather than wait for the user.
void tst_TaskCrossListMove::subtaskOfAParentWhoseMoveWasNeverSentIsMade()
{
    queueBlockingChange(u"stopped"_s);
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    const auto subtask = f->controller->createTask(u"子"_s, source, std::nullopt, std::nullopt,
                                                   *f->signIn, *f->context, oldID);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::move}));
    QCOMPARE(f->fake->requestCount(moveRoute), 0);
    const QList<FakeTask> made = f->liveRemoteTasks(source);
    const auto child = std::find_if(made.cbegin(), made.cend(), [](const FakeTask &t) {
        return t.title == std::optional(u"子"_s);
    });
    QVERIFY(child != made.cend());
    QCOMPARE(child->parent, oldID);
    QCOMPARE(subtask->remoteID(), child->id);
}

// The user deletes a task's only subtask and then moves the task to another
// list. Google counts the subtask until its delete arrives, after the
// delete's undo time: sent first, the move would be refused.
void tst_TaskCrossListMove::moveWaitsForTheDeleteOfTheLastSubtask()
{
    const auto subtask = f->seedCached(source, u"子"_s, oldID);
    f->controller->deleteTask(subtask, *f->signIn, *f->context);
    QVERIFY(f->advance(1s));
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::remove, PendingTaskKind::move}));
    QVERIFY(!task->pendingError());

    QVERIFY(f->advance(std::chrono::seconds(TaskMutationController::deleteUndoSeconds)));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->controller->errorMessage());
    QVERIFY(!task->pendingError());
    QVERIFY(f->liveRemoteTasks(source).isEmpty());
    const QList<FakeTask> moved = f->liveRemoteTasks(destination);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).title, u"移す"_s);
    QCOMPARE(task->taskListID(), destination);
}

void tst_TaskCrossListMove::likeTaskInTheDestinationShowsWhileTheMoveIsUnsent_data()
{
    QTest::addColumn<QString>("blockedBy");
    QTest::newRow("behind a change of the task stopped for the user") << u"stopped"_s;
    QTest::newRow("behind a change of the task waiting for its retry") << u"retry"_s;
}

// The move waits behind an earlier change of its task and has never gone
// out, so Google still has the task in its own list and nothing of it in the
// destination. A task that another device adds there with the very values the
// move carries is that device's own: the pull shows it and dates itself.
// Once the move goes, both are there, each once, as on Google.
void tst_TaskCrossListMove::likeTaskInTheDestinationShowsWhileTheMoveIsUnsent()
{
    QFETCH(QString, blockedBy);
    QVERIFY(f->pull(*sync));
    queueBlockingChange(blockedBy);
    QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::move}));
    const auto move = f->queue().at(1);
    QCOMPARE(move->attemptCount(), 0);
    QCOMPARE(f->fake->requestCount(moveRoute), 0);

    f->clock->advance(1s);
    QJsonObject values{{u"title"_s, *move->title()}};
    if (move->notes())
        values.insert(u"notes"_s, *move->notes());
    if (move->dueDateKey())
        values.insert(u"due"_s, QString(*move->dueDateKey() + u"T00:00:00.000Z"_s));
    const QString othersID = f->store().insertTask(destination, values).id;

    QVERIFY(f->pull(*sync));
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QCOMPARE(cachedTitles(source), googleTitles(source));
    QVERIFY(cachedTitles(destination).contains(othersID));
    QCOMPARE(sync->lastSyncedAt(), std::optional(f->clock->now()));
    QVERIFY(loadFullTaskPullRequests(*f->settings).isEmpty());

    // 再試行 leaves a refusal stopped; once the blocking change goes, so does the move.
    f->queue().at(0)->setStopReason(std::nullopt);
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->pull(*sync));
    QCOMPARE(googleTitles(destination).size(), 2);
    QCOMPARE(cachedTitles(destination), googleTitles(destination));
    QVERIFY(cachedTitles(source).isEmpty());
    QVERIFY(googleTitles(source).isEmpty());
    QVERIFY(task->remoteID() != othersID);
    QCOMPARE(task->taskListID(), destination);
    QCOMPARE(sync->lastSyncedAt(), std::optional(f->clock->now()));
}

QTEST_GUILESS_MAIN(tst_TaskCrossListMove)
#include "tst_TaskCrossListMove.moc"
