#include "EventOperationFixture.h"

#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/JsonReader.h"
#include "sync/events/CalendarEventMoveController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include "sync/taskqueue/TaskMutationController.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString eventPatchRoute = u"calendar.events.patch"_s;
const QString moveRoute = u"calendar.events.move"_s;
const QString taskPatchRoute = u"tasks.tasks.patch"_s;
const QString diskFull = u"ディスクがいっぱいです"_s;
const QString editedEventTitle = u"B の新しい題"_s;
const QString editedTaskTitle = u"タスクの新しい題"_s;

// What a row of operation A looks like in the store.
QStringList describeRows(const QList<std::shared_ptr<PendingCalendarMutation>> &rows,
                         const QString &eventKey)
{
    QStringList described;
    for (const auto &row : rows) {
        if (row->eventRemoteKey() != eventKey)
            continue;
        described.append(row->kind() + u'/' + row->moveState().value_or(u"-"_s) + u'/' +
                         row->eventRemoteKey());
    }
    described.sort();
    return described;
}

} // namespace

// Every operation below may fail to save while the context still holds
// changes of others that an earlier failed save left for the next one: a
// synced change of another event, and the removal of a task row that Google
// already holds. The operation's failure must take back only its own changes.
class tst_EarlierChangesSurviveFailedSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init();
    void cleanup();

    void failedOperationKeepsEarlierChanges_data();
    void failedOperationKeepsEarlierChanges();

private:
    std::unique_ptr<EventOperationFixture> f;
    std::unique_ptr<CalendarMutationController> mutations;
    std::unique_ptr<TaskMutationController> tasks;
    std::unique_ptr<CalendarTimeZoneChangeController> zones;
    std::unique_ptr<CalendarEventMoveController> mover;
    std::shared_ptr<CalendarEventRecord> eventA;
    std::shared_ptr<CalendarEventRecord> eventB;
    std::shared_ptr<TaskRecord> task;
    QString taskList;
    QStringList rowsOfABeforeTheFailure;

    void seedTask();
    void prepare(const QString &operation);
    QCoro::Task<bool> start(QString operation);
    void leaveEarlierChangesUnsaved();
    QStringList storedRowsOfA() const;
    void verifyEarlierChangesAreStored();
};

void tst_EarlierChangesSurviveFailedSaves::init()
{
    f = std::make_unique<EventOperationFixture>();
    mutations = std::make_unique<CalendarMutationController>(*f->settings, *f->clock, f->root());
    tasks = std::make_unique<TaskMutationController>(*f->settings, *f->clock, f->root());
    zones = std::make_unique<CalendarTimeZoneChangeController>(*f->clock, false, f->root());
    mover =
        std::make_unique<CalendarEventMoveController>(*f->settings, *f->clock, false, f->root());
    eventA = f->cache(f->account, f->insertTimed(f->account, u"A"_s));
    eventB = f->cache(f->account, f->insertTimed(f->account, u"B"_s));
    seedTask();
}

void tst_EarlierChangesSurviveFailedSaves::cleanup()
{
    mover.reset();
    zones.reset();
    tasks.reset();
    mutations.reset();
    eventA.reset();
    eventB.reset();
    task.reset();
    f.reset();
}

void tst_EarlierChangesSurviveFailedSaves::seedTask()
{
    FakeTaskStore &store = f->fake->tasks(f->account);
    taskList = store.taskList(FakeTaskStore::defaultListAlias).id;
    const FakeTask remote = store.seedTask(taskList, {{u"title"_s, u"タスク"_s}});
    task = std::make_shared<TaskRecord>(remote.id, taskList, u"タスク"_s, std::nullopt,
                                        TaskRecord::statusNeedsAction, std::nullopt, std::nullopt,
                                        false, std::nullopt, std::nullopt);
    task->setRemotePosition(FakeTask::positionText(remote.position));
    task->setOrganizationMetadataSynced(true);
    f->context->insert(task);
    f->context->save();
}

// Leaves operation A where its next step saves: a recorded row from an
// earlier attempt, or, for the operations that go to Google first, a held
// request.
void tst_EarlierChangesSurviveFailedSaves::prepare(const QString &operation)
{
    if (operation == u"accessReview"_s) {
        f->addRow(PendingCalendarKind::update, f->account, eventA->remoteKey());
        f->addRow(PendingCalendarKind::accessReview, f->account, eventA->remoteKey());
    } else if (operation == u"zoneCheck"_s || operation == u"zoneDiscard"_s) {
        f->fake->injectFault(eventPatchRoute, FakeFault::applyThenDrop());
        QVERIFY(!outcome(zones->applyChange(eventA, u"America/New_York"_s, u"Europe/Paris"_s,
                                            *f->context, f->tokenProvider(), f->accountCheck())));
    } else if (operation == u"zoneChange"_s) {
        f->fake->injectFault(eventPatchRoute, FakeFault::hold());
    } else if (operation == u"moveCheck"_s || operation == u"moveNeverMade"_s) {
        f->fake->injectFault(moveRoute, operation == u"moveCheck"_s ? FakeFault::applyThenDrop()
                                                                    : FakeFault::dropBeforeApply());
        QVERIFY(!outcome(mover->move(eventA, EventOperationFixture::work, *f->context,
                                     f->tokenProvider(), f->accountCheck())));
    } else if (operation == u"move"_s) {
        f->fake->injectFault(moveRoute, FakeFault::hold());
    } else if (operation == u"moveApply"_s) {
        // A move whose answer is stored, as an apply that failed leaves it.
        const QJsonObject moved =
            f->store().moveEvent(f->account, eventA->remoteID(), EventOperationFixture::work);
        auto row = std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::move, f->account, eventA->remoteKey(), eventA->remoteID(),
            eventA->title(), *eventA->startAt(), *eventA->endAt(), false, std::nullopt,
            f->clock->now());
        row->setMoveDestinationID(EventOperationFixture::work);
        row->setMoveUID(moved.value(u"iCalUID"_s).toString());
        row->setMoveState(MoveState::response);
        row->setMoveResponseJSON(toJsonText(moved));
        f->context->insert(row);
        f->context->save();
    } else {
        QFAIL("unknown operation");
    }
}

QCoro::Task<bool> tst_EarlierChangesSurviveFailedSaves::start(QString operation)
{
    ModelContext &context = *f->context;
    if (operation == u"accessReview"_s)
        co_return mutations->discardStoppedEdits(eventA, context);
    if (operation == u"zoneDiscard"_s)
        co_return zones->discardPendingChange(eventA, context);
    if (operation == u"zoneCheck"_s) {
        const bool confirmed =
            co_await zones->confirmResult(eventA, context, f->tokenProvider(), f->accountCheck());
        co_return confirmed;
    }
    if (operation == u"zoneChange"_s) {
        const bool changed =
            co_await zones->applyChange(eventA, u"America/New_York"_s, u"Europe/Paris"_s, context,
                                        f->tokenProvider(), f->accountCheck());
        co_return changed;
    }
    const bool moved = co_await mover->move(eventA, EventOperationFixture::work, context,
                                            f->tokenProvider(), f->accountCheck());
    co_return moved;
}

// From here every save fails until the test lets them succeed again. The task
// queue's row is on its way when they start failing, so its removal is not
// stored; another client's newer title of B, applied by a calendar pass,
// stays in the context only.
void tst_EarlierChangesSurviveFailedSaves::leaveEarlierChangesUnsaved()
{
    const int heldBefore = f->fake->heldCount();
    f->fake->injectFault(taskPatchRoute, FakeFault::hold());
    tasks->updateTask(task, editedTaskTitle, std::nullopt, false, std::nullopt, std::nullopt,
                      *f->signIn, *f->context);
    rowsOfABeforeTheFailure = storedRowsOfA();
    QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == heldBefore + 1; }, 20'000));
    f->context->setSaveFailureForTesting(diskFull);
    f->fake->releaseHeld(taskPatchRoute);
    QVERIFY(QTest::qWaitFor([&] { return !tasks->isProcessing(); }, 20'000));
    QCOMPARE(f->count(taskPatchRoute), 1);
    QVERIFY(f->context->fetch<PendingTaskMutation>().isEmpty());

    // An edit of the user's own would be taken back whole; a sync pass leaves
    // what it applied for the next save.
    f->store().patchEvent(f->account, eventB->remoteID(), {{u"summary"_s, editedEventTitle}});
    eventB->setTitle(editedEventTitle);
    QVERIFY(f->context->hasChanges());
}

QStringList tst_EarlierChangesSurviveFailedSaves::storedRowsOfA() const
{
    const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
    return describeRows(stored->fetch<PendingCalendarMutation>(), eventA->remoteKey());
}

void tst_EarlierChangesSurviveFailedSaves::verifyEarlierChangesAreStored()
{
    f->context->setSaveFailureForTesting(std::nullopt);
    f->context->save();
    {
        const auto stored = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
        QCOMPARE(stored->fetchByKey<CalendarEventRecord>(eventB->remoteKey())->title(),
                 editedEventTitle);
        QVERIFY(stored->fetch<PendingTaskMutation>().isEmpty());
    }

    QVERIFY(describeRows(f->rows(), eventB->remoteKey()).isEmpty());

    // The task queue's back-off passes and finds nothing to send.
    f->clock->advance(5s);
    QVERIFY(
        QTest::qWaitFor([&] { return !tasks->isProcessing() && !tasks->hasRetryTimer(); }, 20'000));
    QCOMPARE(f->count(taskPatchRoute), 1);
    QCOMPARE(f->fake->tasks(f->account).task(taskList, task->remoteID()).title, editedTaskTitle);
}

void tst_EarlierChangesSurviveFailedSaves::failedOperationKeepsEarlierChanges_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("heldAtGoogle");
    QTest::newRow("access review discarded") << u"accessReview"_s << false;
    QTest::newRow("time-zone change settled after its request") << u"zoneChange"_s << true;
    QTest::newRow("time-zone change settled by the check") << u"zoneCheck"_s << false;
    QTest::newRow("time-zone change discarded") << u"zoneDiscard"_s << false;
    QTest::newRow("move answered") << u"move"_s << true;
    QTest::newRow("move found made by the check") << u"moveCheck"_s << false;
    QTest::newRow("move found never made by the check") << u"moveNeverMade"_s << false;
    QTest::newRow("move applied from its stored answer") << u"moveApply"_s << false;
}

// A's save fails after a synced change of B failed to save and a task row's
// removal failed to save: B's change is still pending and stored by the next
// good save, the task row is never sent again, and A stays as it was stored.
void tst_EarlierChangesSurviveFailedSaves::failedOperationKeepsEarlierChanges()
{
    QFETCH(QString, operation);
    QFETCH(bool, heldAtGoogle);
    prepare(operation);
    if (QTest::currentTestFailed())
        return;

    std::optional<QCoro::Task<bool>> running;
    if (heldAtGoogle) {
        running.emplace(start(operation));
        QVERIFY(QTest::qWaitFor([&] { return f->fake->heldCount() == 1; }, 20'000));
    }
    leaveEarlierChangesUnsaved();
    if (QTest::currentTestFailed())
        return;
    if (heldAtGoogle)
        f->fake->releaseHeld();
    else
        running.emplace(start(operation));
    QVERIFY(!outcome(std::move(*running)));

    QCOMPARE(eventB->title(), editedEventTitle);
    QVERIFY(f->context->fetch<PendingTaskMutation>().isEmpty());
    verifyEarlierChangesAreStored();
    QCOMPARE(storedRowsOfA(), rowsOfABeforeTheFailure);
}

QTEST_GUILESS_MAIN(tst_EarlierChangesSurviveFailedSaves)
#include "tst_EarlierChangesSurviveFailedSaves.moc"
