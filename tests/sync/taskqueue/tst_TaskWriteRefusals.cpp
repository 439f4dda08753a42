#include "TaskQueueFixture.h"

#include "GoogleSignInTesting.h"

#include "fakegoogle/FakeFault.h"
#include "model/FetchOrEmpty.h"
#include "platform/FailureDescription.h"
#include "sync/retry/InMemoryQueueMessages.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/TaskSyncController.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString patchRoute = u"tasks.tasks.patch"_s;
const QString moveRoute = u"tasks.tasks.move"_s;
const QString deleteRoute = u"tasks.tasks.delete"_s;

// Google's answer to a request it will never accept, whatever the wait.
FakeFault invalidRequest()
{
    return FakeFault::googleError(400, u"invalid"_s, u"Invalid task"_s);
}

} // namespace

Q_DECLARE_METATYPE(FakeFault)

// What the queue does with a write Google refuses for good, and with the
// answers that only look alike: a refusal stops its row, named, while other
// tasks go on; limits and server errors still wait out their back-off.
class tst_TaskWriteRefusals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { f.reset(); }
    void refusedWriteStopsOnlyItsTask_data();
    void refusedWriteStopsOnlyItsTask();
    void messageQuotesALongTitleShort_data();
    void messageQuotesALongTitleShort();
    void renamedStoppedTaskIsQuotedAsItIsNow_data();
    void renamedStoppedTaskIsQuotedAsItIsNow();
    void movedStoppedTaskSaysWhyUntilItGoes();
    void limitsAndServerErrorsStillBackOff_data();
    void limitsAndServerErrorsStillBackOff();
    void discardBringsBackGooglesCopy_data();
    void discardBringsBackGooglesCopy();
    void refusedDeleteBringsTheTaskBack();
    void deleteGoesPastAStoppedChange_data();
    void deleteGoesPastAStoppedChange();
    void subtaskFollowsItsParentOutOfADeletedList_data();
    void subtaskFollowsItsParentOutOfADeletedList();
    void subtaskOfAGoogleTaskInADeletedList_data();
    void subtaskOfAGoogleTaskInADeletedList();
    void createWithoutAnAnswerSaysItIsLookedFor_data();
    void createWithoutAnAnswerSaysItIsLookedFor();

private:
    // A pull of every list, as the window's sync would run it.
    void pullTasks();
    // The deleted list's dialog answered for the task: kept in `list`, or
    // discarded; then the queue runs past every wait.
    bool answerDeletedList(const std::shared_ptr<TaskRecord> &task, bool keep, const QString &list)
    {
        const bool answered =
            keep ? f->controller->keepStoppedCreateInList(task, list, *f->signIn, *f->context)
                 : f->controller->discardStoppedChanges(task, *f->context);
        return answered && f->waitUntilIdle() && f->advance(std::chrono::minutes(5));
    }
    // The requests of `route` that named the task (all of them without one).
    int sendsOf(const QString &route, const QString &taskID) const
    {
        const auto sent = f->fake->requests(route);
        return int(std::count_if(sent.cbegin(), sent.cend(), [&](const auto &request) {
            return request.rawPath().contains(taskID.toUtf8());
        }));
    }

    std::unique_ptr<TaskQueueFixture> f;
};

void tst_TaskWriteRefusals::init()
{
    f = std::make_unique<TaskQueueFixture>();
    QTRY_VERIFY(f->isSignedIn());
}

void tst_TaskWriteRefusals::pullTasks()
{
    TaskSyncController sync(*f->settings, *f->clock, f->root());
    settle([](TaskSyncController *controller, GoogleSignInService *signIn,
              ModelContext *context) -> QCoro::Task<bool> {
        co_await controller->requestSync(signIn, context);
        co_return true;
    }(&sync, f->signIn.get(), f->context.get()));
}

void tst_TaskWriteRefusals::refusedWriteStopsOnlyItsTask_data()
{
    QTest::addColumn<bool>("creates");
    QTest::addColumn<FakeFault>("refusal");
    QTest::addColumn<int>("status");
    QTest::newRow("edit of a Google task") << false << invalidRequest() << 400;
    QTest::newRow("new task") << true << invalidRequest() << 400;
    QTest::newRow("edit of a task whose list Google deleted")
        << false << FakeFault::googleError(404, u"notFound"_s) << 404;
    QTest::newRow("new task, forbidden")
        << true << FakeFault::googleError(403, u"forbidden"_s) << 403;
    QTest::newRow("new task, conflict")
        << true << FakeFault::googleError(409, u"conflict"_s) << 409;
    QTest::newRow("new task, gone") << true << FakeFault::googleError(410, u"deleted"_s) << 410;
}

void tst_TaskWriteRefusals::refusedWriteStopsOnlyItsTask()
{
    QFETCH(bool, creates);
    QFETCH(FakeFault, refusal);
    QFETCH(int, status);
    const QString list = f->defaultList();
    const QString route = creates ? insertRoute : patchRoute;
    f->fake->injectFault(route, refusal);
    std::shared_ptr<TaskRecord> refused;
    if (creates) {
        refused = f->controller->createTask(u"買い物"_s, list, std::nullopt, std::nullopt,
                                            *f->signIn, *f->context);
    } else {
        refused = f->seedCached(list, u"買い物"_s);
        f->controller->updateTask(refused, u"買い物と郵便"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
    }
    const auto other = f->seedCached(list, u"掃除"_s);
    f->controller->updateTask(other, u"大掃除"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->store().task(list, other->remoteID()).title, u"大掃除"_s);
    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->taskID(), refused->remoteID());
    QVERIFY(rows.first()->requiresAttention());
    // The user learns which task waits, in Japanese, with Google's answer below.
    const QString named = TaskQueueFailureRules::writeRefusedForGood.arg(refused->title());
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    // Google's status and words are for a report, behind the detail.
    QCOMPARE(mainMessage(*f->controller->errorMessage()), named);
    QVERIFY(messageDetail(*f->controller->errorMessage()).contains(u"HTTP %1"_s.arg(status)));
    QCOMPARE(refused->pendingError(), f->controller->errorMessage());

    // No back-off is armed, and no amount of waiting sends it again.
    QVERIFY(!f->controller->hasRetryTimer());
    QVERIFY(f->advance(30min));
    QCOMPARE(sendsOf(route, creates ? QString() : refused->remoteID()), 1);
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named));
}

void tst_TaskWriteRefusals::messageQuotesALongTitleShort_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("Google's 1,024 characters")
        << u"長"_s.repeated(1024) << u"長"_s.repeated(40) + u"…"_s;
    QTest::newRow("two lines") << u"買い物\n牛乳とパン"_s << u"買い物 牛乳とパン"_s;
    QTest::newRow("short") << u"買い物と郵便"_s << u"買い物と郵便"_s;
}

// A message quotes a title on one line and by its first characters: quoted
// whole, a title of thousands of characters hid the reason behind it.
void tst_TaskWriteRefusals::messageQuotesALongTitleShort()
{
    QFETCH(QString, title);
    QFETCH(QString, quoted);
    f->fake->injectFault(patchRoute, invalidRequest());
    const auto task = f->seedCached(f->defaultList(), u"買い物"_s);
    f->controller->updateTask(task, title, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(task->title(), title);
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())),
             TaskQueueFailureRules::writeRefusedForGood.arg(quoted));
}

void tst_TaskWriteRefusals::limitsAndServerErrorsStillBackOff_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("429") << patchRoute << FakeFault::googleError(429, u"rateLimitExceeded"_s);
    QTest::newRow("403 user rate limit")
        << patchRoute << FakeFault::googleError(403, u"userRateLimitExceeded"_s);
    QTest::newRow("400 naming a quota")
        << patchRoute << FakeFault::googleError(400, u"quotaExceeded"_s);
    QTest::newRow("500") << patchRoute << FakeFault::googleError(500);
    QTest::newRow("503") << patchRoute << FakeFault::googleError(503);
    // A move refused for good is given up; a daily limit passes by tomorrow.
    QTest::newRow("move meeting a daily limit")
        << moveRoute << FakeFault::googleError(403, u"dailyLimitExceeded"_s);
    // A new task refused for good stops; a rate limit made nothing and passes.
    QTest::newRow("new task meeting a 403 rate limit")
        << insertRoute << FakeFault::googleError(403, u"rateLimitExceeded"_s);
    QTest::newRow("new task meeting a 403 user rate limit")
        << insertRoute << FakeFault::googleError(403, u"userRateLimitExceeded"_s);
}

void tst_TaskWriteRefusals::limitsAndServerErrorsStillBackOff()
{
    QFETCH(QString, route);
    QFETCH(FakeFault, fault);
    const QString list = f->defaultList();
    const QString destination = f->store().insertList(u"仕事"_s).id;
    auto task = f->seedCached(list, u"混雑"_s);
    f->fake->injectFault(route, fault);
    if (route == moveRoute)
        QVERIFY(f->controller->moveTaskToList(task, destination, *f->signIn, *f->context));
    else if (route == insertRoute)
        task = f->controller->createTask(u"混雑中"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                         *f->context);
    else
        f->controller->updateTask(task, u"混雑中"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queue().size(), 1);
    QVERIFY(!f->queue().first()->requiresAttention());
    QCOMPARE(f->controller->errorMessage(), TaskMutationController::transientFailureMessage);
    QCOMPARE(f->clock->nextDeadline(), f->clock->now().addSecs(5));
    QVERIFY(f->advance(5s));
    QCOMPARE(f->fake->requestCount(route), 2);
    QVERIFY(f->queue().isEmpty());
    if (route == moveRoute)
        QCOMPARE(f->store().tasks(destination).size(), 1);
    else
        QCOMPARE(f->store().task(list, task->remoteID()).title, u"混雑中"_s);
}

void tst_TaskWriteRefusals::discardBringsBackGooglesCopy_data()
{
    QTest::addColumn<bool>("creates");
    QTest::newRow("edit of a Google task") << false;
    QTest::newRow("new task") << true;
}

void tst_TaskWriteRefusals::discardBringsBackGooglesCopy()
{
    QFETCH(bool, creates);
    const QString list = f->defaultList();
    const auto google = creates ? nullptr : f->seedCached(list, u"買い物"_s);
    // Unchanged on Google since long before the last pull: only a pull of the
    // whole list reads it again.
    f->clock->advance(30min);
    pullTasks();
    f->fake->injectFault(creates ? insertRoute : patchRoute, invalidRequest());
    std::shared_ptr<TaskRecord> refused = google;
    if (creates) {
        refused = f->controller->createTask(u"買い物"_s, list, std::nullopt, std::nullopt,
                                            *f->signIn, *f->context);
    } else {
        f->controller->updateTask(refused, u"買い物と郵便"_s, std::nullopt, false, u"切手"_s,
                                  std::nullopt, *f->signIn, *f->context);
    }
    QVERIFY(f->waitUntilIdle());
    // An edit made after the refusal waits with it and goes with the discard.
    f->controller->updateTask(refused, u"買い物と銀行"_s, std::nullopt, false, std::nullopt,
                              std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(!f->queue().isEmpty());
    for (const auto &row : f->queue())
        QCOMPARE(row->taskID(), refused->remoteID());
    const auto other = f->seedCached(list, u"掃除"_s);
    QVERIFY(!f->controller->discardStoppedChanges(other, *f->context));

    const QString id = refused->remoteID();
    QVERIFY(f->controller->discardStoppedChanges(refused, *f->context));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    // A task Google never had is gone at once, not at the next pull.
    QCOMPARE(bool(recordWithKey<TaskRecord>(*f->context, id)), !creates);
    pullTasks();

    FetchDescriptor<TaskRecord> titled;
    titled.predicate = [](const TaskRecord &task) { return task.title().startsWith(u"買い物"_s); };
    const auto cached = f->context->fetch(titled);
    if (creates) {
        QVERIFY(cached.isEmpty());
        QCOMPARE(f->liveRemoteTasks(list).size(), 1);
        return;
    }
    QCOMPARE(cached.size(), 1);
    QCOMPARE(cached.first()->title(), u"買い物"_s);
    QCOMPARE(cached.first()->notes(), std::nullopt);
    QCOMPARE(cached.first()->pendingError(), std::nullopt);
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
}

void tst_TaskWriteRefusals::refusedDeleteBringsTheTaskBack()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"消せない"_s);
    f->fake->injectFault(deleteRoute, invalidRequest());
    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(8s));

    QCOMPARE(f->fake->requestCount(deleteRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!task->isDeleted());
    QCOMPARE(task->localDeletedAt(), std::nullopt);
    QVERIFY(!f->controller->hiddenTaskModelIDs().contains(task->persistentID()));
    QVERIFY(!loadDeletedGoogleTaskKeys(*f->settings)
                 .contains(deletedGoogleTaskKey(list, task->remoteID())));
    const QString named = TaskQueueFailureRules::deleteRefusedForGood.arg(u"消せない"_s);
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    QCOMPARE(mainMessage(*f->controller->errorMessage()), named);
    QVERIFY(messageDetail(*f->controller->errorMessage()).contains(u"HTTP 400"_s));
    QVERIFY(!f->controller->hasRetryTimer());
}

void tst_TaskWriteRefusals::deleteGoesPastAStoppedChange_data()
{
    QTest::addColumn<bool>("reorders"); // else edits
    QTest::addColumn<bool>("refusedAfterTheDelete");
    QTest::newRow("reorder after a task gone on Google") << true << false;
    QTest::newRow("edit Google refuses") << false << false;
    // Sent before the delete, whose undo time it does not wait out, and
    // refused once the task is no longer shown.
    QTest::newRow("reorder refused after the delete") << true << true;
    QTest::newRow("edit refused after the delete") << false << true;
}

// The user deletes a task whose change stopped for them. The window shows
// the deleted task no more, so nothing there can answer the stopped row:
// the delete alone must reach Google and empty the queue.
void tst_TaskWriteRefusals::deleteGoesPastAStoppedChange()
{
    QFETCH(bool, reorders);
    QFETCH(bool, refusedAfterTheDelete);
    const QString list = f->defaultList();
    const auto earlier = f->seedCached(list, u"前"_s);
    const auto task = f->seedCached(list, u"並べ替え"_s);
    if (reorders) {
        f->store().deleteTask(list, earlier->remoteID());
        QVERIFY(f->controller->reorderTask(task, earlier->remoteID(), *f->signIn, *f->context));
    } else {
        f->fake->injectFault(patchRoute, invalidRequest());
        f->controller->updateTask(task, u"並べ替え済み"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
    }
    if (!refusedAfterTheDelete) {
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->queue().size(), 1);
        QVERIFY(f->queue().first()->requiresAttention());
        QVERIFY(f->controller->errorMessage());
    }

    f->controller->deleteTask(task, *f->signIn, *f->context);
    if (!refusedAfterTheDelete)
        QCOMPARE(f->controller->errorMessage(), std::nullopt);
    QVERIFY(f->advance(8s));

    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->store().task(list, task->remoteID()).deleted);
    QCOMPARE(f->fake->requestCount(deleteRoute), 1);
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
}

void tst_TaskWriteRefusals::subtaskFollowsItsParentOutOfADeletedList_data()
{
    QTest::addColumn<bool>("keep"); // else discarded
    QTest::newRow("kept in another list") << true;
    QTest::newRow("discarded") << false;
}

// A task and a subtask under it are typed into a list that another device
// deletes before either is sent. The user's choice for the task holds for
// both, and the list's message stays until then.
void tst_TaskWriteRefusals::subtaskFollowsItsParentOutOfADeletedList()
{
    QFETCH(bool, keep);
    const QString list = f->defaultList();
    const QString goneList = f->store().insertList(u"パーティー"_s).id;
    f->store().deleteList(goneList);
    const auto parent = f->controller->createTask(u"買い出し"_s, goneList, std::nullopt,
                                                  std::nullopt, *f->signIn, *f->context);
    const auto child = f->controller->createTask(u"ケーキ"_s, goneList, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    const QString parentID = parent->remoteID();
    const QString childID = child->remoteID();
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(5min));
    const QString listGone = TaskQueueFailureRules::createListDeleted.arg(goneList, u"買い出し"_s);
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())), listGone);

    QVERIFY(answerDeletedList(parent, keep, list));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    if (!keep) {
        QVERIFY(remote.isEmpty());
        QVERIFY(!f->context->fetchByKey<TaskRecord>(parentID));
        QVERIFY(!f->context->fetchByKey<TaskRecord>(childID));
        return;
    }
    QCOMPARE(remote.size(), 2);
    const FakeTask &remoteParent = remote.at(0);
    const FakeTask &remoteChild = remote.at(1);
    QCOMPARE(remoteParent.title, u"買い出し"_s);
    QCOMPARE(remoteChild.title, u"ケーキ"_s);
    QCOMPARE(remoteChild.parent, remoteParent.id);
    QCOMPARE(parent->remoteID(), remoteParent.id);
    QCOMPARE(child->remoteID(), remoteChild.id);
    QCOMPARE(child->taskListID(), list);
    QCOMPARE(child->parentTaskID(), remoteParent.id);
}

void tst_TaskWriteRefusals::subtaskOfAGoogleTaskInADeletedList_data()
{
    QTest::addColumn<bool>("keep"); // else discarded
    // Else before it went out: after its parent was found, Google answers
    // the create itself with a 404 that names neither the list nor the parent.
    QTest::addColumn<bool>("deletedOnTheWay");
    QTest::newRow("kept in another list") << true << false;
    QTest::newRow("discarded") << false << false;
    QTest::newRow("deleted on the way, kept in another list") << true << true;
    QTest::newRow("deleted on the way, discarded") << false << true;
}

// A subtask typed under a task Google already had, in a list another device
// then deletes, before the create goes out or while it is on its way: the
// list went, not the parent alone, so the user is asked as for any task of a
// deleted list. Kept, it stands on its own in the chosen list, for its parent
// went with the deleted one.
void tst_TaskWriteRefusals::subtaskOfAGoogleTaskInADeletedList()
{
    QFETCH(bool, keep);
    QFETCH(bool, deletedOnTheWay);
    const QString list = f->defaultList();
    const QString goneList = f->store().insertList(u"パーティー"_s).id;
    const auto parent = f->seedCached(goneList, u"買い出し"_s);
    if (deletedOnTheWay)
        f->fake->injectFault(insertRoute, FakeFault::hold());
    else
        f->store().deleteList(goneList);
    const auto child = f->controller->createTask(u"ケーキ"_s, goneList, std::nullopt, std::nullopt,
                                                 *f->signIn, *f->context, parent->remoteID());
    const QString childID = child->remoteID();
    if (deletedOnTheWay) {
        QTRY_COMPARE(f->fake->heldCount(), 1);
        f->store().deleteList(goneList);
        f->fake->releaseHeld();
    }
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(5min));
    const QString listGone = TaskQueueFailureRules::createListDeleted.arg(goneList, u"ケーキ"_s);
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())), listGone);

    QVERIFY(answerDeletedList(child, keep, list));

    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    const QList<FakeTask> remote = f->liveRemoteTasks(list);
    if (!keep) {
        QVERIFY(remote.isEmpty());
        QVERIFY(!f->context->fetchByKey<TaskRecord>(childID));
        return;
    }
    QCOMPARE(remote.size(), 1);
    QCOMPARE(remote.at(0).title, u"ケーキ"_s);
    QCOMPARE(remote.at(0).parent, QString());
    QCOMPARE(child->remoteID(), remote.at(0).id);
    QCOMPARE(child->taskListID(), list);
    QCOMPARE(child->parentTaskID(), std::nullopt);
}

void tst_TaskWriteRefusals::renamedStoppedTaskIsQuotedAsItIsNow_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeFault>("refusal");
    QTest::addColumn<bool>("listDeleted");
    QTest::newRow("new task refused") << insertRoute << invalidRequest() << false;
    QTest::newRow("new task in a deleted list")
        << insertRoute << FakeFault::googleError(404, u"notFound"_s) << true;
    QTest::newRow("edit refused") << patchRoute << invalidRequest() << false;
}

// The user renames a task whose change waits for them: the message goes on
// naming it, by the title it has now. Quoting the old one, it named another
// task of that title, or none at all.
void tst_TaskWriteRefusals::renamedStoppedTaskIsQuotedAsItIsNow()
{
    QFETCH(QString, route);
    QFETCH(FakeFault, refusal);
    QFETCH(bool, listDeleted);
    const QString list = f->defaultList();
    const auto stopped = [&](const QString &title) {
        return listDeleted ? TaskQueueFailureRules::createListDeleted.arg(list, title)
                           : TaskQueueFailureRules::writeRefusedForGood.arg(title);
    };
    f->fake->injectFault(route, refusal);
    std::shared_ptr<TaskRecord> task;
    if (route == insertRoute) {
        task = f->controller->createTask(u"牛乳"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                         *f->context);
    } else {
        task = f->seedCached(list, u"買い物"_s);
        f->controller->updateTask(task, u"牛乳"_s, std::nullopt, false, std::nullopt, std::nullopt,
                                  *f->signIn, *f->context);
    }
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())), stopped(u"牛乳"_s));

    QVERIFY(f->controller->updateTask(task, u"豆乳"_s, std::nullopt, false, std::nullopt,
                                      std::nullopt, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())), stopped(u"豆乳"_s));
    // The editor's note says the same, also after a restart.
    const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s))
                            ->fetchByKey<TaskRecord>(task->remoteID());
    QVERIFY(stored);
    QCOMPARE(stored->pendingError(), f->controller->errorMessage());
}

// A task whose create Google refused is moved to another list: the move
// waits behind the stopped create, and its editor goes on saying why. Once
// the user deletes it, nothing of it is left to send, and the message goes;
// it stayed, quoting a title that here was another task's.
void tst_TaskWriteRefusals::movedStoppedTaskSaysWhyUntilItGoes()
{
    f->fake->injectFault(insertRoute, invalidRequest());
    const auto task = f->controller->createTask(u"牛乳"_s, f->defaultList(), std::nullopt,
                                                std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    const auto stopped = f->controller->errorMessage();
    QVERIFY(stopped);
    const QString otherList = f->store().insertList(u"仕事"_s).id;
    QVERIFY(f->controller->moveTaskToList(task, otherList, *f->signIn, *f->context));
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(task->pendingError(), stopped);
    QCOMPARE(f->controller->errorMessage(), stopped);

    f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->advance(1min));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
}

void tst_TaskWriteRefusals::createWithoutAnAnswerSaysItIsLookedFor_data()
{
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("message");
    // A store in memory saves nothing on the device, and must not say it did.
    for (const bool inMemory : {false, true}) {
        const char *store = inMemory ? "store in memory" : "store file";
        const QString lookedFor = inMemory ? InMemoryQueueMessages::taskCreateOutcomeUnknown
                                           : TaskMutationController::createOutcomeUnknownMessage;
        const QString retried = inMemory ? InMemoryQueueMessages::taskRetry
                                         : TaskMutationController::transientFailureMessage;
        QTest::addRow("create applied, answer lost, %s", store)
            << inMemory << insertRoute << FakeFault::applyThenDrop() << lookedFor;
        QTest::addRow("create met a server error, %s", store)
            << inMemory << insertRoute << FakeFault::googleError(503) << lookedFor;
        // Refused before anything was made: a plain retry.
        QTest::addRow("create met a rate limit, %s", store)
            << inMemory << insertRoute << FakeFault::googleError(429, u"rateLimitExceeded"_s)
            << retried;
        QTest::addRow("edit met a server error, %s", store)
            << inMemory << patchRoute << FakeFault::googleError(503) << retried;
    }
}

void tst_TaskWriteRefusals::createWithoutAnAnswerSaysItIsLookedFor()
{
    QFETCH(bool, inMemory);
    QFETCH(QString, route);
    QFETCH(FakeFault, fault);
    QFETCH(QString, message);
    if (inMemory)
        f->useStoreInMemory();
    QCOMPARE(message.contains(u"ローカル保存済み"_s), !inMemory);
    const QString list = f->defaultList();
    f->fake->injectFault(route, fault);
    if (route == insertRoute) {
        f->controller->createTask(u"買い物"_s, list, std::nullopt, std::nullopt, *f->signIn,
                                  *f->context);
    } else {
        const auto task = f->seedCached(list, u"買い物"_s);
        f->controller->updateTask(task, u"買い物と郵便"_s, std::nullopt, false, std::nullopt,
                                  std::nullopt, *f->signIn, *f->context);
    }
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->controller->errorMessage(), message);

    QVERIFY(f->advance(1min));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_TaskWriteRefusals)
#include "tst_TaskWriteRefusals.moc"
