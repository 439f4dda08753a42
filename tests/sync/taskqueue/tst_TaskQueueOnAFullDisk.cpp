#include "TaskQueueFixture.h"

#include "model/TaskRepeatRule.h"
#include "storefaults/StoreWriteFaults.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"

#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"tasks.tasks.insert"_s;
const QString patchRoute = u"tasks.tasks.patch"_s;
const QString deleteRoute = u"tasks.tasks.delete"_s;
const QString moveRoute = u"tasks.tasks.move"_s;

int writesTo(FakeGoogle &fake)
{
    return fake.requestCount(insertRoute) + fake.requestCount(patchRoute) +
           fake.requestCount(deleteRoute) + fake.requestCount(moveRoute);
}

} // namespace

// The store refuses every write, as on a full disk: an edit that cannot be
// stored must not look stored, must not reach Google, and the queue must
// carry on by itself once the disk takes writes again.
class tst_TaskQueueOnAFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StoreWriteFaults::install(); }
    void init();
    void cleanup();

    void unstoredEditIsTakenBackAndNeverSent_data();
    void unstoredEditIsTakenBackAndNeverSent();
    void queueSendsNothingUntilItsStateIsStored();
    void writeLeavesOnlyOnceTheStoreNotesIt_data();
    void writeLeavesOnlyOnceTheStoreNotesIt();
    void sentRowTheStoreCannotSettleKeepsItsMessage();
    void createdTaskTheStoreCannotAdoptIsNotMadeAgain();
    void repeatOccurrenceWhoseGuardWasNotStoredIsSentLater();

private:
    // What the user and the queue see of the cache.
    QString describe(const QList<std::shared_ptr<TaskRecord>> &tasks) const;
    // What Google holds of the lists, in its order: a subtask names its
    // parent, a completed task is ticked.
    QString describeGoogle(const QStringList &listIDs);
    void restart();

    std::unique_ptr<TaskQueueFixture> f;
};

void tst_TaskQueueOnAFullDisk::init()
{
    f = std::make_unique<TaskQueueFixture>();
}

void tst_TaskQueueOnAFullDisk::cleanup()
{
    StoreWriteFaults::setFailing(false);
    f.reset();
}

QString tst_TaskQueueOnAFullDisk::describe(const QList<std::shared_ptr<TaskRecord>> &tasks) const
{
    QStringList lines;
    for (const auto &task : tasks) {
        lines.append(QStringList{task->remoteID(), task->title(), task->status(),
                                 task->dueDateKey().value_or(u"-"_s),
                                 task->parentTaskID().value_or(u"-"_s),
                                 task->localDeletedAt() ? u"deleted"_s : u"live"_s,
                                 task->repeatRuleJSON().value_or(u"-"_s)}
                         .join(u'|'));
    }
    lines.sort();
    lines.append(f->queuedKinds().join(u','));
    lines.append(QStringList(loadDeletedGoogleTaskKeys(*f->settings).values()).join(u','));
    return lines.join(u'\n');
}

QString tst_TaskQueueOnAFullDisk::describeGoogle(const QStringList &listIDs)
{
    QStringList lists;
    for (const QString &listID : listIDs) {
        QList<FakeTask> tasks = f->liveRemoteTasks(listID);
        std::sort(tasks.begin(), tasks.end(), [](const FakeTask &a, const FakeTask &b) {
            return std::pair(a.parent, a.position) < std::pair(b.parent, b.position);
        });
        QStringList names;
        for (const FakeTask &task : tasks) {
            QString name = task.title.value_or(QString());
            if (!task.parent.isEmpty())
                name += u'<' + f->store().task(listID, task.parent).title.value_or(QString());
            if (task.isCompleted())
                name += u'✓';
            names.append(name);
        }
        lists.append(names.join(u','));
    }
    return lists.join(u" | "_s);
}

// As a kill leaves it: what the store holds, and nothing else.
void tst_TaskQueueOnAFullDisk::restart()
{
    f->controller.reset();
    f->context.reset();
    f->context = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
    f->controller = std::make_unique<TaskMutationController>(*f->settings, *f->clock, f->root());
}

void tst_TaskQueueOnAFullDisk::unstoredEditIsTakenBackAndNeverSent_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    // Whether Google gets the delete that was queued before the disk filled,
    // once the disk takes writes again.
    QTest::addColumn<int>("deletesSent");

    const QString notSaved =
        u"タスクの変更を端末に保存できませんでした。Googleには送信していません。"_s;
    QTest::newRow("create") << u"create"_s << notSaved << 0;
    QTest::newRow("title") << u"title"_s << notSaved << 0;
    QTest::newRow("completion") << u"completion"_s << notSaved << 0;
    QTest::newRow("due day") << u"due"_s << notSaved << 0;
    QTest::newRow("parent") << u"parent"_s << u"親タスクの変更を保存できませんでした。"_s << 0;
    QTest::newRow("repeat rule") << u"repeat"_s << u"繰り返し設定を保存できませんでした。"_s << 0;
    QTest::newRow("delete") << u"delete"_s << u"タスクの削除情報を端末へ保存できませんでした: "_s
                            << 0;
    QTest::newRow("undo of a delete")
        << u"undoDelete"_s
        << u"削除の取り消しを端末に保存できませんでした。タスクは削除されたままです。"_s << 1;
}

void tst_TaskQueueOnAFullDisk::unstoredEditIsTakenBackAndNeverSent()
{
    QFETCH(QString, edit);
    QFETCH(QString, message);
    QFETCH(int, deletesSent);
    const QString list = f->defaultList();
    const auto parent = f->seedCached(list, u"親"_s);
    const auto task = f->seedCached(list, u"題"_s);
    task->setDueDateKey(u"2025-03-04"_s);
    f->context->save();
    if (edit == u"undoDelete"_s)
        f->controller->deleteTask(task, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    const QString before = describe(f->context->fetch<TaskRecord>());
    QUndoStack undoStack;

    {
        StoreWriteFaults::Scope fullDisk;
        auto &queue = *f->controller;
        if (edit == u"create"_s) {
            queue.createTask(u"新しい"_s, list, std::nullopt, std::nullopt, *f->signIn,
                             *f->context);
        } else if (edit == u"title"_s) {
            // The caller hears of the refusal, as a form that keeps the typing must.
            QVERIFY(!queue.updateTask(task, u"変えた"_s, std::nullopt, false, std::nullopt,
                                      std::nullopt, *f->signIn, *f->context));
        } else if (edit == u"completion"_s) {
            QVERIFY(!queue.toggleCompletion(task, *f->signIn, *f->context, &undoStack, 1.0));
            QVERIFY(!queue.isShowingCompletionFeedback(*task));
        } else if (edit == u"due"_s) {
            QVERIFY(!queue.updateTask(task, std::nullopt, std::nullopt, true, std::nullopt,
                                      std::nullopt, *f->signIn, *f->context));
        } else if (edit == u"parent"_s) {
            QVERIFY(
                !queue.setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
        } else if (edit == u"repeat"_s) {
            QVERIFY(!queue.setRepeatRule(
                TaskRepeatRule(TaskRepeatRule::Frequency::weekly, u"2025-03-04"_s), task,
                *f->context));
        } else if (edit == u"delete"_s) {
            queue.deleteTask(task, *f->signIn, *f->context);
        } else {
            QVERIFY(queue.cancelPendingDelete(task, *f->context));
        }
        QVERIFY2(queue.errorMessage().value_or(QString()).startsWith(message),
                 qPrintable(queue.errorMessage().value_or(u"none"_s)));
        QCOMPARE(describe(f->context->fetch<TaskRecord>()), before);
        QVERIFY(!f->context->hasChanges());
        QCOMPARE(undoStack.count(), 0);
        QVERIFY(f->waitUntilIdle());
        QVERIFY(f->advance(10s));
        QCOMPARE(writesTo(*f->fake), 0);
    }

    QVERIFY(f->advance(10s));
    QVERIFY(f->advance(10s));
    QCOMPARE(writesTo(*f->fake), deletesSent);
    QCOMPARE(f->fake->requestCount(deleteRoute), deletesSent);
    QVERIFY(f->queue().isEmpty());
}

// A row is sent only from a state that the store holds: the settling of an
// earlier row that could not be stored keeps every later row back, and the
// queue goes on once the store takes writes again.
void tst_TaskQueueOnAFullDisk::queueSendsNothingUntilItsStateIsStored()
{
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"題"_s);
    f->controller->updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    const auto created = f->controller->createTask(u"新しいタスク"_s, list, std::nullopt,
                                                   std::nullopt, *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::patch, PendingTaskKind::create}));

    {
        StoreWriteFaults::Scope fullDisk;
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->fake->requestCount(patchRoute), 0);
        QCOMPARE(
            f->controller->errorMessage(),
            u"端末に保存できないため、タスクの送信を止めています。保存できるようになると自動で再開します。"_s);
        for (int i = 0; i < 3; ++i)
            QVERIFY(f->advance(5s));
        QCOMPARE(f->fake->requestCount(insertRoute), 0);
        QVERIFY(f->controller->hasRetryTimer());
    }

    // 再試行 goes on at once, without waiting for the queue's own look.
    f->controller->retryNow(*f->signIn, *f->context, true);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->context->hasChanges());
    QVERIFY(!f->controller->errorMessage());
    const auto reopened =
        ModelContext::openFile(f->folder->filePath(QStringLiteral("store.sqlite")));
    QVERIFY(reopened->fetch<PendingTaskMutation>().isEmpty());
    QCOMPARE(reopened->fetchByKey<TaskRecord>(created->remoteID())->title(), u"新しいタスク"_s);
    QCOMPARE(f->liveRemoteTasks(list).size(), 2);
}

void tst_TaskQueueOnAFullDisk::writeLeavesOnlyOnceTheStoreNotesIt_data()
{
    QTest::addColumn<QString>("edit");
    // What Google holds at the end, in both lists.
    QTest::addColumn<QString>("onGoogle");

    QTest::newRow("rename") << u"title"_s << u"親,前,新しい題 | "_s;
    QTest::newRow("completion") << u"completion"_s << u"親,前,題✓ | "_s;
    QTest::newRow("nesting") << u"parent"_s << u"親,前,題<親 | "_s;
    QTest::newRow("order") << u"order"_s << u"親,題,前 | "_s;
    QTest::newRow("move") << u"move"_s << u"親,前 | 題"_s;
    QTest::newRow("delete") << u"delete"_s << u"親,前 | "_s;
}

// The user's edit was stored, then the disk filled before the queue sent it.
// Had it gone, Google could have taken it while the store could note neither
// its going nor its end; after a kill the next run would send it again, over
// whatever another device wrote in between. It waits until the store takes
// writes, and then goes once.
void tst_TaskQueueOnAFullDisk::writeLeavesOnlyOnceTheStoreNotesIt()
{
    QFETCH(QString, edit);
    QFETCH(QString, onGoogle);
    const QString list = f->defaultList();
    const QString work = f->store().insertList(u"仕事"_s).id;
    const auto parent = f->seedCached(list, u"親"_s);
    f->seedCached(list, u"前"_s);
    const auto task = f->seedCached(list, u"題"_s);
    const QString before = describeGoogle({list, work});
    auto &queue = *f->controller;
    QUndoStack undoStack;

    if (edit == u"title"_s) {
        QVERIFY(queue.updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt,
                                 std::nullopt, *f->signIn, *f->context));
    } else if (edit == u"completion"_s) {
        QVERIFY(queue.toggleCompletion(task, *f->signIn, *f->context, &undoStack, 1.0));
    } else if (edit == u"parent"_s) {
        QVERIFY(queue.setParent(task, parent->remoteID(), std::nullopt, *f->signIn, *f->context));
    } else if (edit == u"order"_s) {
        QVERIFY(queue.reorderTask(task, parent->remoteID(), *f->signIn, *f->context));
    } else if (edit == u"move"_s) {
        QVERIFY(queue.moveTaskToList(task, work, *f->signIn, *f->context));
    } else {
        queue.deleteTask(task, *f->signIn, *f->context);
    }
    QVERIFY(!f->context->hasChanges());
    StoreWriteFaults::setFailing(true);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(10s));
    QCOMPARE(writesTo(*f->fake), 0);
    QCOMPARE(describeGoogle({list, work}), before);
    StoreWriteFaults::setFailing(false);

    restart();
    f->controller->retryNow(*f->signIn, *f->context, false);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(10s));
    QCOMPARE(describeGoogle({list, work}), onGoogle);
    QCOMPARE(writesTo(*f->fake), 1);
    QVERIFY(f->queue().isEmpty());
}

// Google has the only queued edit, but the disk filled while it was on its
// way, so the store cannot record that its row is done: the message stays as
// long as that lasts, through every look the queue takes, and goes once the
// record is stored.
void tst_TaskQueueOnAFullDisk::sentRowTheStoreCannotSettleKeepsItsMessage()
{
    const QString unwritable =
        u"端末に保存できないため、タスクの送信を止めています。保存できるようになると自動で再開します。"_s;
    const QString list = f->defaultList();
    const auto task = f->seedCached(list, u"題"_s);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    f->controller->updateTask(task, u"新しい題"_s, std::nullopt, false, std::nullopt, std::nullopt,
                              *f->signIn, *f->context);
    QCOMPARE(f->queuedKinds(), QStringList{PendingTaskKind::patch});
    QTRY_COMPARE(f->fake->heldCount(), 1);
    {
        StoreWriteFaults::Scope fullDisk;
        f->fake->releaseHeld();
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->fake->requestCount(patchRoute), 1);
        QCOMPARE(f->controller->errorMessage(), unwritable);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(f->advance(5s));
            QCOMPARE(f->controller->errorMessage(), unwritable);
        }
    }
    f->controller->retryNow(*f->signIn, *f->context, true);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(!f->controller->errorMessage());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    const auto reopened =
        ModelContext::openFile(f->folder->filePath(QStringLiteral("store.sqlite")));
    QVERIFY(reopened->fetch<PendingTaskMutation>().isEmpty());
}

// Google made the task, but the disk filled up while the create was out, and
// the store could not record it under Google's identifier. The task was
// renamed here behind its create, and then on another device, so the
// retry's look for a copy finds none that fits: the create must not go out
// again.
void tst_TaskQueueOnAFullDisk::createdTaskTheStoreCannotAdoptIsNotMadeAgain()
{
    const QString list = f->defaultList();
    f->fake->injectFault(insertRoute, FakeFault::googleError(503));
    const auto created = f->controller->createTask(u"新しいタスク"_s, list, std::nullopt,
                                                   std::nullopt, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->controller->updateTask(created, u"ここで変えた題"_s, std::nullopt, false,
                                      std::nullopt, std::nullopt, *f->signIn, *f->context));
    QCOMPARE(f->queuedKinds(), (QStringList{PendingTaskKind::create, PendingTaskKind::patch}));
    f->fake->injectFault(insertRoute, FakeFault::hold());
    f->clock->advance(1min);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    {
        StoreWriteFaults::Scope fullDisk;
        f->fake->releaseHeld();
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->fake->requestCount(insertRoute), 2);
        QCOMPARE(f->liveRemoteTasks(list).size(), 1);
        f->store().patchTask(list, f->liveRemoteTasks(list).first().id,
                             {{u"title"_s, u"別の端末で変えた題"_s}});
        QVERIFY(f->advance(10s));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(f->advance(30s));

    QCOMPARE(f->fake->requestCount(insertRoute), 2);
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(created->remoteID(), f->liveRemoteTasks(list).first().id);
}

// A repeat occurrence is sent at most once, guarded by a mark stored before
// its create. A mark the store refused was never followed by a send, so it
// must not stop the occurrence as if Google might hold it.
void tst_TaskQueueOnAFullDisk::repeatOccurrenceWhoseGuardWasNotStoredIsSentLater()
{
    const QString list = f->defaultList();
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::daily, u"2025-03-01"_s);
    f->controller->createTask(u"毎日"_s, list, u"2025-03-01"_s, std::nullopt, *f->signIn,
                              *f->context, std::nullopt, rule);
    QVERIFY(!f->context->hasChanges());

    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->fake->requestCount(insertRoute), 0);

    QVERIFY(f->advance(5s));
    QCOMPARE(f->fake->requestCount(insertRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->liveRemoteTasks(list).size(), 1);
}

QTEST_MAIN(tst_TaskQueueOnAFullDisk)
#include "tst_TaskQueueOnAFullDisk.moc"
