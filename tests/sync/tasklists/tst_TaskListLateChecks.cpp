#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "model/ModelContext.h"
#include "sync/tasklists/CompletedCleanupController.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Case = TaskListManagementError::Case;

QString textOf(Case errorCase)
{
    return TaskListManagementError(errorCase).description();
}

const QString createPrefix =
    u"作成結果を確認できませんでした。重複を防ぐため、一覧を更新して作成済みでないか確認してください。\n"_s;
const QString renamePrefix = u"変更結果を確認できません。一覧を更新してください。\n"_s;
const QString deletePrefix =
    u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。\n"_s;
const QString cleanupPrefix =
    u"整理結果を確認できません。自動再送はしません。「整理を確認」から再取得してください。\n"_s;
const QString clearRoute = u"tasks.tasks.clear"_s;

} // namespace

// What the list operations check again once Google has answered, and just
// before the clean-up's one clear request: the sign-in may have changed and
// an edit may have been queued while they waited.
class tst_TaskListLateChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void signOutWhileGoogleAnswersLeavesTheCache_data();
    void signOutWhileGoogleAnswersLeavesTheCache();
    void changeWhileTheCleanUpWaitsStopsIt_data();
    void changeWhileTheCleanUpWaitsStopsIt();
    void taskReopenedDuringTheClearStaysShown();
    void sampleRunStopsWhenATaskWasReopened();
    void refreshAndDeleteWhileBusyDoNothing();

private:
    // Runs `action` when FakeGoogle has carried out the `hit`th request of
    // `route` and before its answer leaves.
    void onApplied(const QString &route, int hit, std::function<void()> action);
    // Each cached list as "id|title|visible|deleted", in id order.
    QStringList cachedLists() const;

    std::unique_ptr<TaskListsFakeGoogle> f;
    QString m_work;
    QString m_done1;
    QString m_done2;
};

void tst_TaskListLateChecks::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_work = f->addList(u"仕事"_s);
    m_done1 = f->addTask(m_work, u"報告書"_s, {TaskListsFakeGoogle::completed});
    m_done2 = f->addTask(m_work, u"会議"_s, {TaskListsFakeGoogle::completed});
    f->addTask(m_work, u"見積"_s);
    f->context->fetchByKey<TaskListRecord>(m_work)->setLastTasksSyncAt(f->clock->now());
    f->context->save();
}

void tst_TaskListLateChecks::cleanup()
{
    f.reset();
}

void tst_TaskListLateChecks::onApplied(const QString &route, int hit, std::function<void()> action)
{
    auto seen = std::make_shared<int>(0);
    connect(f->fake.get(), &FakeGoogle::requestApplied, this,
            [route, hit, seen, action = std::move(action)](const QString &applied) {
                if (applied == route && ++*seen == hit)
                    action();
            });
}

QStringList tst_TaskListLateChecks::cachedLists() const
{
    QStringList rows;
    for (const auto &list : f->context->fetch<TaskListRecord>()) {
        rows.append(list->remoteID() + u'|' + list->title() + u'|' +
                    QString::number(list->isVisible()) + u'|' +
                    QString::number(list->localDeletedAt().has_value()));
    }
    rows.sort();
    return rows;
}

void tst_TaskListLateChecks::signOutWhileGoogleAnswersLeavesTheCache_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("message");
    const QString changed = textOf(Case::accountChanged);
    QTest::newRow("refresh") << u"refresh"_s << u"tasks.tasklists.list"_s << changed;
    QTest::newRow("create") << u"create"_s << u"tasks.tasklists.insert"_s << createPrefix + changed;
    QTest::newRow("rename") << u"rename"_s << u"tasks.tasklists.patch"_s << renamePrefix + changed;
    QTest::newRow("delete") << u"delete"_s << u"tasks.tasklists.delete"_s << deletePrefix + changed;
}

// Google has done its part; under another sign-in the cache is not the
// account's to change, so the answer is not written into it.
void tst_TaskListLateChecks::signOutWhileGoogleAnswersLeavesTheCache()
{
    QFETCH(QString, operation);
    QFETCH(QString, route);
    QFETCH(QString, message);
    TaskListManagementController lists(*f->clock, f->root(), false);
    GoogleSignInService &signIn = *f->signIn;
    ModelContext &context = *f->context;
    // What a refresh would bring: a renamed list, a new one, and a cached
    // one that Google no longer lists.
    f->store().renameList(m_work, u"仕事（改）"_s);
    f->store().insertList(u"旅行"_s);
    f->cacheList(u"gone-list"_s, u"古い"_s);
    if (operation == u"delete") {
        finish(lists.prepareDeletion(m_work, signIn, context));
        QVERIFY(lists.deletionPreview());
    }
    const QStringList before = cachedLists();
    onApplied(route, 1, [&signIn] { signIn.signOut(); });

    if (operation == u"refresh")
        finish(lists.refreshLists(signIn, context));
    if (operation == u"create")
        QVERIFY(!finish(lists.saveList(std::nullopt, u"買い物"_s, signIn, context)));
    if (operation == u"rename")
        QVERIFY(!finish(lists.saveList(m_work, u"業務"_s, signIn, context)));
    if (operation == u"delete")
        QVERIFY(!finish(lists.deleteList(signIn, context)));

    QCOMPARE(f->fake->requestCount(route), 1);
    QCOMPARE(lists.errorMessage(), message);
    QCOMPARE(cachedLists(), before);
    QVERIFY(!context.hasChanges());
    QVERIFY(!lists.isBusy());
    // Only a completed refresh lifts the block on creates.
    QCOMPARE(lists.creationNeedsRefresh(), operation == u"create");
}

void tst_TaskListLateChecks::changeWhileTheCleanUpWaitsStopsIt_data()
{
    QTest::addColumn<bool>("duringRun");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    const QString changed = textOf(Case::accountChanged);
    const QString pending = textOf(Case::pendingWrites);
    QTest::newRow("preview, sign-out") << false << u"signOut"_s << changed;
    QTest::newRow("preview, edit queued") << false << u"queue"_s << pending;
    QTest::newRow("run, sign-out before the clear")
        << true << u"signOut"_s << cleanupPrefix + changed;
    QTest::newRow("run, edit queued before the clear")
        << true << u"queue"_s << cleanupPrefix + pending;
}

// The change lands while Google lists the tasks: for a preview after its
// first check, for a run after the fresh preview matched and just before
// the clear would go.
void tst_TaskListLateChecks::changeWhileTheCleanUpWaitsStopsIt()
{
    QFETCH(bool, duringRun);
    QFETCH(QString, change);
    QFETCH(QString, message);
    CompletedCleanupController cleanup(*f->clock, f->root(), false);
    GoogleSignInService &signIn = *f->signIn;
    ModelContext &context = *f->context;
    if (duringRun) {
        finish(cleanup.loadPreview(m_work, signIn, context));
        QVERIFY(cleanup.preview());
    }
    f->fake->clearRequests();
    onApplied(u"tasks.tasks.list"_s, 1, [&] {
        if (change == u"signOut")
            signIn.signOut();
        else
            f->queueMove(m_work, f->defaultListID);
    });

    if (duringRun)
        finish(cleanup.run(signIn, context));
    else
        finish(cleanup.loadPreview(m_work, signIn, context));

    QCOMPARE(f->fake->requestCount(u"tasks.tasks.list"_s), 1);
    QCOMPARE(cleanup.errorMessage(), message);
    QVERIFY(!cleanup.preview());
    QVERIFY(!cleanup.resultMessage());
    QVERIFY(!cleanup.isBusy());
    QCOMPARE(f->fake->requestCount(clearRoute), 0);
    QVERIFY(!f->store().task(m_work, m_done1).hidden);
    QVERIFY(!context.fetchByKey<TaskRecord>(m_done1)->isHidden());
}

// A sync brings the task back open while Google clears: Google leaves an
// open task shown, and so does the cache.
void tst_TaskListLateChecks::taskReopenedDuringTheClearStaysShown()
{
    CompletedCleanupController cleanup(*f->clock, f->root(), false);
    finish(cleanup.loadPreview(m_work, *f->signIn, *f->context));
    QVERIFY(cleanup.preview());
    const auto reopened = f->context->fetchByKey<TaskRecord>(m_done1);
    onApplied(clearRoute, 1, [&] {
        reopened->setStatus(TaskListsFakeGoogle::open);
        f->context->save();
    });

    finish(cleanup.run(*f->signIn, *f->context));

    QCOMPARE(f->fake->requestCount(clearRoute), 1);
    QVERIFY(!cleanup.errorMessage());
    // The count is the confirmed preview's, whatever the cache made of it.
    QCOMPARE(cleanup.resultMessage(), u"完了済み2件を整理しました。タスクは削除されていません。"_s);
    QVERIFY(!reopened->isHidden());
    QVERIFY(!reopened->lastLocalMoveAt());
    QVERIFY(f->context->fetchByKey<TaskRecord>(m_done2)->isHidden());
}

void tst_TaskListLateChecks::sampleRunStopsWhenATaskWasReopened()
{
    CompletedCleanupController cleanup(*f->clock, f->root(), true);
    finish(cleanup.loadPreview(m_work, *f->signIn, *f->context));
    QVERIFY(cleanup.preview());
    f->context->fetchByKey<TaskRecord>(m_done1)->setStatus(TaskListsFakeGoogle::open);
    f->context->save();

    finish(cleanup.run(*f->signIn, *f->context));

    QCOMPARE(cleanup.errorMessage(), cleanupPrefix + textOf(Case::changedSincePreview));
    QVERIFY(!cleanup.resultMessage());
    QVERIFY(!f->context->fetchByKey<TaskRecord>(m_done2)->isHidden());
    QVERIFY(f->context->fetchByKey<TaskListRecord>(m_work)->lastTasksSyncAt());
}

void tst_TaskListLateChecks::refreshAndDeleteWhileBusyDoNothing()
{
    TaskListManagementController lists(*f->clock, f->root(), false);
    finish(lists.prepareDeletion(m_work, *f->signIn, *f->context));
    QVERIFY(lists.deletionPreview());
    const TaskListDeletionPreview confirmed = *lists.deletionPreview();
    f->fake->clearRequests();
    f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    auto first = lists.refreshLists(*f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);

    QVERIFY(!finish(lists.deleteList(*f->signIn, *f->context)));
    finish(lists.refreshLists(*f->signIn, *f->context));
    QCoreApplication::processEvents();

    QCOMPARE(f->fake->requests().size(), 1);
    QCOMPARE(lists.deletionPreview(), std::optional(confirmed));
    QVERIFY(!lists.errorMessage());
    QVERIFY(lists.isBusy());
    f->fake->releaseHeld();
    finish(std::move(first));
    QVERIFY(!lists.isBusy());
    QCOMPARE(f->fake->requests().size(), 1);
    QCOMPARE(f->store().taskLists().size(), 2);
    QVERIFY(!f->context->fetchByKey<TaskListRecord>(m_work)->localDeletedAt());
}

QTEST_GUILESS_MAIN(tst_TaskListLateChecks)
#include "tst_TaskListLateChecks.moc"
