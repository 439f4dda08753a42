#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "model/ModelContext.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Error = TaskListManagementError;
using Case = TaskListManagementError::Case;

const QString deletePrefix =
    u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。\n"_s;
const QString createPrefix =
    u"作成結果を確認できませんでした。重複を防ぐため、一覧を更新して作成済みでないか確認してください。\n"_s;
const QString renamePrefix = u"変更結果を確認できません。一覧を更新してください。\n"_s;

QString textOf(Case errorCase)
{
    return Error(errorCase).description();
}

} // namespace

class tst_TaskListManagementController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deletionSendsOneDeleteAndMarksTheCache();
    void deletionStopsWhenTheListChangedSinceThePreview_data();
    void deletionStopsWhenTheListChangedSinceThePreview();
    void previewRefusalsShowTheBareReason_data();
    void previewRefusalsShowTheBareReason();
    void deleteWithoutPreviewDoesNothing();
    void namesAreTrimmedAndCounted_data();
    void namesAreTrimmedAndCounted();
    void createWithUnknownOutcomeBlocksCreatesUntilARefresh();
    void renameWhoseTokenFailsShowsTheRenamePrefix();
    void renameOfAnUncachedListInsertsIt();
    void refreshFollowsGoogle();
    void secondOperationWhileBusyReturnsAtOnce();
    void notificationsFireOnlyOnChange();
    void sampleModeWorksOnTheCacheAlone();
    void localDeletionPreview_data();
    void localDeletionPreview();

private:
    std::unique_ptr<TaskListsFakeGoogle> f;
    std::unique_ptr<TaskListManagementController> m_controller;

    TaskListManagementController &controller() { return *m_controller; }
    void prepare(const QString &listID)
    {
        finish(controller().prepareDeletion(listID, *f->signIn, *f->context));
    }
    bool deleteConfirmed() { return finish(controller().deleteList(*f->signIn, *f->context)); }
    bool save(const std::optional<QString> &listID, const QString &name)
    {
        return finish(controller().saveList(listID, name, *f->signIn, *f->context));
    }
    void refresh() { finish(controller().refreshLists(*f->signIn, *f->context)); }
};

void tst_TaskListManagementController::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_controller = std::make_unique<TaskListManagementController>(*f->clock, f->root(), false);
}

void tst_TaskListManagementController::cleanup()
{
    m_controller.reset();
    f.reset();
}

void tst_TaskListManagementController::deletionSendsOneDeleteAndMarksTheCache()
{
    const QString work = f->addList(u"仕事"_s);
    const QString report = f->addTask(work, u"報告書"_s);
    const QString done = f->addTask(work, u"会議"_s, {TaskListsFakeGoogle::completed});
    const QString elsewhere = f->addTask(f->defaultListID, u"牛乳"_s);

    prepare(work);
    QVERIFY(controller().deletionPreview());
    const TaskListDeletionPreview preview = *controller().deletionPreview();
    QCOMPARE(preview.title, u"仕事"_s);
    QCOMPARE(preview.openCount, 1);
    QCOMPARE(preview.completedCount, 1);
    QVERIFY(!controller().errorMessage());

    f->fake->clearRequests();
    f->clock->advance(5s);
    QVERIFY(deleteConfirmed());
    QCOMPARE(f->fake->requestCount(u"tasks.tasklists.delete"_s), 1);
    QCOMPARE(f->writeCount(), 1);
    QCOMPARE(f->store().taskLists().size(), 1);

    const auto list = f->context->fetchByKey<TaskListRecord>(work);
    QVERIFY(!list->isVisible());
    QCOMPARE(list->localDeletedAt(), f->clock->now());
    QCOMPARE(list->lastLocalChangeAt(), f->clock->now());
    for (const QString &id : {report, done}) {
        const auto task = f->context->fetchByKey<TaskRecord>(id);
        QVERIFY(task->isDeleted());
        QCOMPARE(task->localDeletedAt(), f->clock->now());
    }
    QVERIFY(!f->context->fetchByKey<TaskRecord>(elsewhere)->isDeleted());
    QVERIFY(!f->context->hasChanges());
    QVERIFY(!controller().deletionPreview());
    QVERIFY(!controller().errorMessage());
    QVERIFY(!controller().isBusy());
}

void tst_TaskListManagementController::deletionStopsWhenTheListChangedSinceThePreview_data()
{
    QTest::addColumn<bool>("queueAMove");
    QTest::addColumn<QString>("reason");
    QTest::newRow("task added on Google") << false << textOf(Case::changedSincePreview);
    QTest::newRow("move into the list queued") << true << textOf(Case::pendingWrites);
}

void tst_TaskListManagementController::deletionStopsWhenTheListChangedSinceThePreview()
{
    QFETCH(bool, queueAMove);
    QFETCH(QString, reason);
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s);
    prepare(work);
    QVERIFY(controller().deletionPreview());

    if (queueAMove)
        f->queueMove(f->defaultListID, work);
    else
        f->store().seedTask(work, {{u"title"_s, u"別端末で追加"_s}});
    f->fake->clearRequests();

    QVERIFY(!deleteConfirmed());
    QCOMPARE(controller().errorMessage(), deletePrefix + reason);
    QVERIFY(!controller().deletionPreview());
    QCOMPARE(f->fake->requestCount(u"tasks.tasklists.delete"_s), 0);
    QCOMPARE(f->store().taskLists().size(), 2);
    QVERIFY(!f->context->fetchByKey<TaskListRecord>(work)->localDeletedAt());
}

void tst_TaskListManagementController::previewRefusalsShowTheBareReason_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("last list") << u"last"_s << textOf(Case::lastList);
    QTest::newRow("default list") << u"default"_s << textOf(Case::defaultList);
    QTest::newRow("assigned task") << u"assigned"_s << textOf(Case::assignedTasks);
    QTest::newRow("queued move into it") << u"queued"_s << textOf(Case::pendingWrites);
    QTest::newRow("missing on Google") << u"missing"_s << textOf(Case::listMissing);
}

void tst_TaskListManagementController::previewRefusalsShowTheBareReason()
{
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    QString target = f->defaultListID;
    if (refusal != u"last") {
        const QString work = f->addList(u"仕事"_s);
        if (refusal != u"default")
            target = work;
        if (refusal == u"assigned")
            f->addTask(work, u"ドキュメントから"_s, {.assigned = true});
        if (refusal == u"queued")
            f->queueMove(f->defaultListID, work);
        if (refusal == u"missing") {
            // Two lists stay on Google, so that only the missing one is refused.
            f->addList(u"家"_s);
            f->store().deleteList(work);
        }
    }
    f->fake->clearRequests();

    prepare(target);
    QCOMPARE(controller().errorMessage(), reason);
    QVERIFY(!controller().deletionPreview());
    QVERIFY(!controller().isBusy());
    QCOMPARE(f->writeCount(), 0);
    QVERIFY(!deleteConfirmed());
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagementController::deleteWithoutPreviewDoesNothing()
{
    f->addList(u"仕事"_s);
    prepare(u"no-such-list"_s);
    const std::optional<QString> message = controller().errorMessage();
    QVERIFY(message);
    QSignalSpy busy(m_controller.get(), &TaskListManagementController::isBusyChanged);
    QVERIFY(!deleteConfirmed());
    QCOMPARE(controller().errorMessage(), message);
    QCOMPARE(busy.count(), 0);
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagementController::namesAreTrimmedAndCounted_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    const QString longest(1024, u'あ');
    QTest::newRow("1,024 characters") << longest << longest;
    QTest::newRow("1,025 characters") << QString(1025, u'あ') << QString();
    QTest::newRow("blanks and line breaks only") << u" \t\n　"_s << QString();
    QTest::newRow("blanks around a name") << u"  買い 物 \n"_s << u"買い 物"_s;
}

void tst_TaskListManagementController::namesAreTrimmedAndCounted()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString work = f->addList(u"仕事"_s);
    for (const std::optional<QString> &listID : {std::optional<QString>(), std::optional(work)}) {
        f->fake->clearRequests();
        const bool saved = save(listID, typed);
        QCOMPARE(saved, !stored.isEmpty());
        if (stored.isEmpty()) {
            QCOMPARE(controller().errorMessage(), textOf(Case::invalidName));
            QCOMPARE(f->writeCount(), 0);
            QVERIFY(!controller().creationNeedsRefresh());
            continue;
        }
        QCOMPARE(f->writeCount(), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(f->fake->requests().last().body()).object();
        QCOMPARE(body, QJsonObject({{u"title"_s, stored}}));
        FetchDescriptor<TaskListRecord> named;
        named.predicate = [&](const TaskListRecord &list) { return list.title() == stored; };
        // The create of the first round keeps its row beside the renamed list.
        QCOMPARE(f->context->fetch(named).size(), listID ? 2 : 1);
        QVERIFY(!controller().errorMessage());
    }
}

void tst_TaskListManagementController::createWithUnknownOutcomeBlocksCreatesUntilARefresh()
{
    f->fake->injectFault(u"tasks.tasklists.insert"_s, FakeFault::applyThenDrop());
    QVERIFY(!save(std::nullopt, u"買い物"_s));
    const std::optional<QString> message = controller().errorMessage();
    QVERIFY(message && message->startsWith(createPrefix));
    QVERIFY(message->size() > createPrefix.size());
    QVERIFY(controller().creationNeedsRefresh());
    QCOMPARE(f->store().taskLists().size(), 2);

    // Blocked: nothing is sent and the message stays as it was.
    f->fake->clearRequests();
    QVERIFY(!save(std::nullopt, u"買い物"_s));
    QCOMPARE(f->fake->requests().size(), 0);
    QCOMPARE(controller().errorMessage(), message);

    // Renames are not blocked.
    QVERIFY(save(f->defaultListID, u"受信箱"_s));

    refresh();
    QVERIFY(!controller().creationNeedsRefresh());
    FetchDescriptor<TaskListRecord> shopping;
    shopping.predicate = [](const TaskListRecord &list) { return list.title() == u"買い物"; };
    QCOMPARE(f->context->fetch(shopping).size(), 1);
    QVERIFY(save(std::nullopt, u"旅行"_s));
    QCOMPARE(f->store().taskLists().size(), 3);
}

void tst_TaskListManagementController::renameWhoseTokenFailsShowsTheRenamePrefix()
{
    GatedTokenSignInClient gated(
        {TaskListsFakeGoogle::account, f->fake->issueAccessToken(TaskListsFakeGoogle::account)});
    GoogleSignInService signIn(gated, {QJsonValue(u"test.apps.googleusercontent.com"_s), u"s"_s});
    signIn.restorePreviousSignIn();
    QTRY_COMPARE(signIn.state(),
                 GoogleSignInService::State::signedIn(TaskListsFakeGoogle::account));

    auto task = controller().saveList(f->defaultListID, u"受信箱"_s, signIn, *f->context);
    QTRY_COMPARE(gated.refreshes.size(), 1);
    gated.endRefreshes(true);
    QVERIFY(!finish(std::move(task)));
    const std::optional<QString> message = controller().errorMessage();
    QVERIFY(message && message->startsWith(renamePrefix));
    QVERIFY(message->size() > renamePrefix.size());
    QVERIFY(!controller().creationNeedsRefresh());
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_TaskListManagementController::renameOfAnUncachedListInsertsIt()
{
    const QString elsewhere = f->store().insertList(u"別端末"_s).id;
    QVERIFY(save(elsewhere, u"共有"_s));
    const auto row = f->context->fetchByKey<TaskListRecord>(elsewhere);
    QVERIFY(row);
    QCOMPARE(row->title(), u"共有"_s);
    QVERIFY(row->isVisible());
    QCOMPARE(row->lastLocalChangeAt(), f->clock->now());
    QVERIFY(row->updatedAtRaw());
}

void tst_TaskListManagementController::refreshFollowsGoogle()
{
    const QString gone = f->addList(u"旧リスト"_s);
    const QString deletedHere = f->addList(u"削除済み"_s);
    const QDateTime deletedAt = f->clock->now();
    f->context->fetchByKey<TaskListRecord>(deletedHere)->setLocalDeletedAt(deletedAt);
    f->context->fetchByKey<TaskListRecord>(deletedHere)->setVisible(false);
    f->context->save();
    f->store().renameList(deletedHere, u"Google側の新しい名前"_s);
    f->store().deleteList(gone);
    const QString made = f->store().insertList(u"別端末で作成"_s).id;
    f->clock->advance(1min);

    refresh();
    QVERIFY(!controller().errorMessage());
    const auto madeRow = f->context->fetchByKey<TaskListRecord>(made);
    QVERIFY(madeRow);
    QVERIFY(madeRow->isVisible());
    QVERIFY(!madeRow->lastTasksSyncAt());
    QVERIFY(!madeRow->localDeletedAt());
    const auto goneRow = f->context->fetchByKey<TaskListRecord>(gone);
    QVERIFY(!goneRow->isVisible());
    QCOMPARE(goneRow->localDeletedAt(), f->clock->now());
    const auto keptRow = f->context->fetchByKey<TaskListRecord>(deletedHere);
    QCOMPARE(keptRow->title(), u"削除済み"_s);
    QCOMPARE(keptRow->localDeletedAt(), deletedAt);
    QVERIFY(!f->context->hasChanges());
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagementController::secondOperationWhileBusyReturnsAtOnce()
{
    f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    auto first = controller().refreshLists(*f->signIn, *f->context);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QVERIFY(controller().isBusy());
    QVERIFY(!save(std::nullopt, u"買い物"_s));
    QVERIFY(!save(f->defaultListID, u"受信箱"_s));
    prepare(f->defaultListID);
    QCOMPARE(f->fake->requests().size(), 1);
    f->fake->releaseHeld();
    finish(std::move(first));
    QVERIFY(!controller().isBusy());
    QVERIFY(!controller().errorMessage());
}

void tst_TaskListManagementController::notificationsFireOnlyOnChange()
{
    QSignalSpy errors(m_controller.get(), &TaskListManagementController::errorMessageChanged);
    QSignalSpy previews(m_controller.get(), &TaskListManagementController::deletionPreviewChanged);
    QVERIFY(!save(std::nullopt, u" "_s));
    QVERIFY(!save(std::nullopt, u"\n"_s));
    QCOMPARE(errors.count(), 1);
    controller().setDeletionPreview(std::nullopt);
    QCOMPARE(previews.count(), 0);
}

void tst_TaskListManagementController::sampleModeWorksOnTheCacheAlone()
{
    m_controller = std::make_unique<TaskListManagementController>(*f->clock, f->root(), true);
    f->fake->clearRequests();
    QVERIFY(save(std::nullopt, u"サンプル"_s));
    FetchDescriptor<TaskListRecord> created;
    created.predicate = [](const TaskListRecord &list) { return list.title() == u"サンプル"; };
    const auto rows = f->context->fetch(created);
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first()->remoteID().startsWith(u"sample-list-"));
    QCOMPARE(rows.first()->remoteID().size(), 12 + 36);
    QCOMPARE(rows.first()->lastLocalChangeAt(), f->clock->now());

    prepare(rows.first()->remoteID());
    QVERIFY(controller().deletionPreview());
    QVERIFY(deleteConfirmed());
    QVERIFY(rows.first()->localDeletedAt());
    refresh();
    QCOMPARE(f->fake->requests().size(), 0);
}

void tst_TaskListManagementController::localDeletionPreview_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason"); // empty: a preview of one open and one completed task
    QTest::newRow("a list with tasks") << u"plain"_s << QString();
    QTest::newRow("one active list") << u"alone"_s << textOf(Case::lastList);
    QTest::newRow("the sample inbox") << u"inbox"_s << textOf(Case::defaultList);
    QTest::newRow("deleted here") << u"deletedHere"_s << textOf(Case::listMissing);
    QTest::newRow("assigned task") << u"assigned"_s << textOf(Case::assignedTasks);
}

void tst_TaskListManagementController::localDeletionPreview()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    f->cacheList(u"sample-inbox"_s, u"受信箱"_s);
    f->cacheList(u"sample-work"_s, u"仕事"_s);
    f->cacheList(u"sample-home"_s, u"家"_s);
    QString target = u"sample-work"_s;
    auto addCached = [&](const QString &id, const QString &status, bool deleted, bool assigned) {
        auto task = std::make_shared<TaskRecord>(id, u"sample-work"_s, id, std::nullopt, status,
                                                 std::nullopt, std::nullopt, deleted, std::nullopt,
                                                 std::nullopt);
        task->setAssigned(assigned);
        f->context->insert(task);
    };
    addCached(u"a"_s, TaskListsFakeGoogle::open, false, false);
    addCached(u"b"_s, TaskListsFakeGoogle::completed, false, false);
    addCached(u"c"_s, TaskListsFakeGoogle::open, true, situation == u"assigned");
    if (situation == u"assigned")
        addCached(u"d"_s, TaskListsFakeGoogle::open, false, true);
    if (situation == u"inbox")
        target = u"sample-inbox"_s;
    for (const QString &id : {f->defaultListID, u"sample-inbox"_s, u"sample-home"_s}) {
        if (situation == u"alone")
            f->context->fetchByKey<TaskListRecord>(id)->setLocalDeletedAt(f->clock->now());
    }
    if (situation == u"deletedHere")
        f->context->fetchByKey<TaskListRecord>(target)->setLocalDeletedAt(f->clock->now());
    f->context->save();

    try {
        const TaskListDeletionPreview preview =
            TaskListManagementController::localDeletionPreview(target, *f->context);
        QVERIFY(reason.isEmpty());
        QCOMPARE(
            preview,
            (TaskListDeletionPreview{
                u"sample-work"_s, u"仕事"_s, 1, 1, {u"a|a|needsAction"_s, u"b|b|completed"_s}}));
    } catch (const TaskListManagementError &error) {
        QCOMPARE(error.description(), reason);
    }
}

QTEST_GUILESS_MAIN(tst_TaskListManagementController)
#include "tst_TaskListManagementController.moc"
