/*
 * Checks the cleanup of completed tasks, which takes two steps: loadPreview() records what would
 * be cleared in a list, and run() acts on that stored preview, sending one clear request and then
 * hiding the tasks in the local cache. init() puts the same list into the fake Google and the
 * local context, so a test can change one side between the steps and watch the run stop. In sample
 * mode both steps work on the cache without requests.
 */
#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeGoogle.h"
#include "model/ModelContext.h"
#include "sync/tasklists/CompletedCleanupController.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Case = TaskListManagementError::Case;

// Precedes the reason when a run fails after it has begun, even if no clear was sent. A run turned
// away earlier, as after a sign-out, shows the bare reason.
const QString cleanupPrefix =
    u"整理結果を確認できません。自動再送はしません。「整理を確認」から再取得してください。\n"_s;
const QString clearRoute = u"tasks.tasks.clear"_s;

// Expected texts come from the error class itself, so the comparisons check which case was raised,
// not its wording.
QString textOf(Case errorCase)
{
    return TaskListManagementError(errorCase).description();
}

} // namespace

class tst_CompletedCleanupController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void runClearsOnceAndHidesTheTasks();
    void changesAfterThePreviewStopTheRun_data();
    void changesAfterThePreviewStopTheRun();
    void accountChangeBeforeTheRunSendsNothing();
    void accountChangeAfterGoogleClearedLeavesTheCache();
    void nothingToClearRunsNothing();
    void loadWhileBusyChangesNothing();
    void localPreview_data();
    void localPreview();
    void sampleModeRunsOnTheCache();

private:
    std::unique_ptr<TaskListsFakeGoogle> f;
    std::unique_ptr<CompletedCleanupController> m_controller;
    QString m_work;
    QString m_done1;
    QString m_done2;
    QString m_open;

    CompletedCleanupController &controller() { return *m_controller; }
    void load() { finish(controller().loadPreview(m_work, *f->signIn, *f->context)); }
    void run() { finish(controller().run(*f->signIn, *f->context)); }
    // Reads the local cache, not the fake's store; the ID must exist there.
    bool isHidden(const QString &id) { return f->context->fetchByKey<TaskRecord>(id)->isHidden(); }
};

void tst_CompletedCleanupController::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_work = f->addList(u"仕事"_s);
    m_done1 = f->addTask(m_work, u"報告書"_s, {TaskListsFakeGoogle::completed});
    m_done2 = f->addTask(m_work, u"会議"_s, {TaskListsFakeGoogle::completed});
    m_open = f->addTask(m_work, u"見積"_s);
    // Already hidden, so it must stay out of the preview: two of the three completed tasks are
    // left to clear.
    f->addTask(m_work, u"片付け済み"_s, {TaskListsFakeGoogle::completed, true});
    // Set so that the tests can tell whether a run emptied the sync time or left it alone.
    f->context->fetchByKey<TaskListRecord>(m_work)->setLastTasksSyncAt(f->clock->now());
    f->context->save();
    m_controller = std::make_unique<CompletedCleanupController>(*f->clock, f->root(), false);
}

void tst_CompletedCleanupController::cleanup()
{
    // The controller goes first because it was built on the fixture's clock and root.
    m_controller.reset();
    f.reset();
}

void tst_CompletedCleanupController::runClearsOnceAndHidesTheTasks()
{
    load();
    QVERIFY(controller().preview());
    QCOMPARE(controller().preview()->taskIDs, (QSet<QString>{m_done1, m_done2}));
    QCOMPARE(controller().preview()->title, u"仕事"_s);
    f->fake->clearRequests();
    // Moves the clock off the setup time, so a matching lastLocalMoveAt below must come from the
    // run.
    f->clock->advance(1min);

    run();
    QCOMPARE(controller().resultMessage(),
             u"完了済み2件を整理しました。タスクは削除されていません。"_s);
    QVERIFY(!controller().errorMessage());
    QVERIFY(!controller().preview());
    QCOMPARE(f->fake->requestCount(clearRoute), 1);
    QCOMPARE(f->writeCount(), 1);
    for (const QString &id : {m_done1, m_done2}) {
        const auto task = f->context->fetchByKey<TaskRecord>(id);
        QVERIFY(task->isHidden());
        QCOMPARE(task->lastLocalMoveAt(), f->clock->now());
        QVERIFY(!task->organizationMetadataSynced());
    }
    QVERIFY(!isHidden(m_open));
    QVERIFY(!f->context->fetchByKey<TaskListRecord>(m_work)->lastTasksSyncAt());
    QVERIFY(!f->context->hasChanges());

    // The confirmation is used up: a second run sends nothing.
    run();
    QCOMPARE(f->writeCount(), 1);
}

void tst_CompletedCleanupController::changesAfterThePreviewStopTheRun_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // The rows change opposite sides. The re-opened task is known to the fake Google alone, so the
    // run has to fetch again to notice it; the queued move is a local write still waiting to be
    // sent.
    QTest::newRow("re-opened on Google") << u"reopen"_s << textOf(Case::changedSincePreview);
    QTest::newRow("edit queued here") << u"queue"_s << textOf(Case::pendingWrites);
}

void tst_CompletedCleanupController::changesAfterThePreviewStopTheRun()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    load();
    QVERIFY(controller().preview());
    if (change == u"reopen")
        f->store().patchTask(m_work, m_done1, {{u"status"_s, u"needsAction"_s}});
    else
        f->queueMove(m_work, f->defaultListID);
    f->fake->clearRequests();

    run();
    QCOMPARE(controller().errorMessage(), cleanupPrefix + reason);
    QVERIFY(!controller().resultMessage());
    QVERIFY(!controller().preview());
    QVERIFY(!controller().isBusy());
    QCOMPARE(f->fake->requestCount(clearRoute), 0);
    QVERIFY(!isHidden(m_done1));
    QVERIFY(!isHidden(m_done2));
}

void tst_CompletedCleanupController::accountChangeBeforeTheRunSendsNothing()
{
    load();
    QVERIFY(controller().preview());
    f->signIn->signOut();
    f->fake->clearRequests();
    // Created after the load, whose own busy signals would count otherwise. Zero then shows that
    // the run is turned away before it becomes busy.
    QSignalSpy busy(m_controller.get(), &CompletedCleanupController::isBusyChanged);

    run();
    QCOMPARE(controller().errorMessage(), textOf(Case::accountChanged));
    QVERIFY(!controller().preview());
    QCOMPARE(busy.count(), 0);
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_CompletedCleanupController::accountChangeAfterGoogleClearedLeavesTheCache()
{
    load();
    QVERIFY(controller().preview());
    // Signs out as the fake applies the clear, before the controller handles the answer: Google's
    // side is done, but the account no longer matches.
    connect(f->fake.get(), &FakeGoogle::requestApplied, this, [this](const QString &route) {
        if (route == clearRoute)
            f->signIn->signOut();
    });

    run();
    QCOMPARE(controller().errorMessage(), cleanupPrefix + textOf(Case::accountChanged));
    QCOMPARE(f->fake->requestCount(clearRoute), 1);
    // Google's copy is hidden while the cache keeps both tasks visible and its sync time, because
    // the answer belongs to an account that is no longer signed in.
    QVERIFY(f->store().task(m_work, m_done1).hidden);
    QVERIFY(!isHidden(m_done1));
    QVERIFY(!isHidden(m_done2));
    QVERIFY(f->context->fetchByKey<TaskListRecord>(m_work)->lastTasksSyncAt());
    QVERIFY(!f->context->hasChanges());
}

void tst_CompletedCleanupController::nothingToClearRunsNothing()
{
    const QString empty = f->addList(u"空"_s);
    f->addTask(empty, u"未完了"_s);
    finish(controller().loadPreview(empty, *f->signIn, *f->context));
    // An empty preview is a valid result, distinct from none. The run leaves it in place, whereas
    // a run with tasks uses it up.
    QVERIFY(controller().preview());
    QVERIFY(controller().preview()->taskIDs.isEmpty());
    f->fake->clearRequests();
    QSignalSpy busy(m_controller.get(), &CompletedCleanupController::isBusyChanged);
    run();
    QCOMPARE(busy.count(), 0);
    QVERIFY(controller().preview());
    QVERIFY(!controller().errorMessage());
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_CompletedCleanupController::loadWhileBusyChangesNothing()
{
    // Holding the list request keeps the first load unfinished. The spies are made once it is
    // held, so signals from its start are not counted.
    f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold());
    auto first = controller().loadPreview(m_work, *f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QSignalSpy previews(m_controller.get(), &CompletedCleanupController::previewChanged);
    QSignalSpy errors(m_controller.get(), &CompletedCleanupController::errorMessageChanged);
    // Had this second load been accepted, the final preview would name the default list instead of
    // m_work.
    finish(controller().loadPreview(f->defaultListID, *f->signIn, *f->context));
    run();
    QCOMPARE(previews.count(), 0);
    QCOMPARE(errors.count(), 0);
    f->fake->releaseHeld();
    finish(std::move(first));
    QVERIFY(controller().preview());
    QCOMPARE(controller().preview()->listID, m_work);
}

void tst_CompletedCleanupController::localPreview_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason"); // empty: the two visible completed tasks
    QTest::newRow("completed and hidden tasks") << u"plain"_s << QString();
    QTest::newRow("completed assigned task") << u"assigned"_s << textOf(Case::assignedTasks);
    QTest::newRow("list deleted here") << u"deletedHere"_s << textOf(Case::listMissing);
    QTest::newRow("unknown list") << u"unknown"_s << textOf(Case::listMissing);
}

// localPreview() reports failure by throwing, and both ways are checked: a row with a reason fails
// at isEmpty() if nothing is thrown, and the plain row fails in the catch if something is.
void tst_CompletedCleanupController::localPreview()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    QString target = m_work;
    if (situation == u"assigned")
        f->addTask(m_work, u"割り当て"_s, {TaskListsFakeGoogle::completed, false, true});
    if (situation == u"deletedHere")
        f->context->fetchByKey<TaskListRecord>(m_work)->setLocalDeletedAt(f->clock->now());
    if (situation == u"unknown")
        target = u"nowhere"_s;
    // A task deleted here counts nowhere.
    auto gone = f->context->fetchByKey<TaskRecord>(m_open);
    gone->setLocalDeletedAt(f->clock->now());

    try {
        const CompletedCleanupPreview preview =
            CompletedCleanupController::localPreview(target, *f->context);
        QVERIFY(reason.isEmpty());
        QCOMPARE(preview.listID, m_work);
        QCOMPARE(preview.title, u"仕事"_s);
        QCOMPARE(preview.taskIDs, (QSet<QString>{m_done1, m_done2}));
        // The fingerprint covers more than taskIDs: of the list's four tasks it holds the two
        // visible completed ones and the hidden one, while the open one drops out as deleted.
        QCOMPARE(preview.fingerprint.size(), 3);
        QVERIFY(preview.fingerprint.contains(m_done1 + u"|completed|false"_s));
        QVERIFY(!preview.fingerprint.contains(m_open + u"|needsAction|false"_s));
    } catch (const TaskListManagementError &error) {
        QCOMPARE(error.description(), reason);
    }
}

void tst_CompletedCleanupController::sampleModeRunsOnTheCache()
{
    // Replaces the controller from init(), with true as the last argument for sample mode. The
    // account stays signed in, so the lack of requests is due to the mode.
    m_controller = std::make_unique<CompletedCleanupController>(*f->clock, f->root(), true);
    f->fake->clearRequests();
    load();
    QVERIFY(controller().preview());
    run();
    QCOMPARE(controller().resultMessage(),
             u"完了済み2件を整理しました。タスクは削除されていません。"_s);
    QVERIFY(isHidden(m_done1));
    QCOMPARE(f->fake->requests().size(), 0);
}

QTEST_GUILESS_MAIN(tst_CompletedCleanupController)
#include "tst_CompletedCleanupController.moc"
