/*
 * Each data row starts one list or clean-up operation, holds its token back, signs out, then lets
 * the token through. The operation must then end with the row's message, no request sent, neither
 * controller busy and the stored list unmarked. Deleting and cleaning up work from a preview, so
 * those rows first load one with a token that is let through normally.
 */
#include "TaskListsFakeGoogle.h"

#include "model/ModelContext.h"
#include "sync/tasklists/CompletedCleanupController.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString accountChanged =
    TaskListManagementError(TaskListManagementError::Case::accountChanged).description();

} // namespace

// Every list operation that talks to Google waits for a fresh token first; a
// sign-in change during that wait must stop it before anything is sent.
class tst_TaskListManagementControllerAccountGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void signInChangeAtTheTokenWaitStops_data();
    void signInChangeAtTheTokenWaitStops();

private:
    // Runs `task` while its token is held back, changing the sign-in meanwhile.
    void runWithSignOutAtTheTokenWait(QCoro::Task<> task);
    // A refresh that has already ended does not count, so the one used for a preview cannot pass
    // for the wait under test.
    bool isWaitingForAToken() const
    {
        return std::any_of(m_client->refreshes.cbegin(), m_client->refreshes.cend(),
                           [](const auto &refresh) { return !refresh->isSettled(); });
    }
    // Runs `task` with its token let through at once.
    void runWithTheToken(QCoro::Task<> task);

    // Each member is built from the one before it: the client's user carries a token issued by the
    // fake, and the service takes the client. Teardown therefore runs in reverse.
    std::unique_ptr<TaskListsFakeGoogle> f;
    std::unique_ptr<GatedTokenSignInClient> m_client;
    std::unique_ptr<GoogleSignInService> m_signIn;
};

void tst_TaskListManagementControllerAccountGuard::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_client = std::make_unique<GatedTokenSignInClient>(GoogleSignInUser{
        TaskListsFakeGoogle::account, f->fake->issueAccessToken(TaskListsFakeGoogle::account)});
    m_signIn = std::make_unique<GoogleSignInService>(
        *m_client,
        GoogleClientConfiguration{QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s});
    m_signIn->restorePreviousSignIn();
    // The test body needs a signed-in account, so this runs the event loop until the restore
    // shows; if it never does, Qt Test skips the body.
    QTRY_COMPARE(m_signIn->state(),
                 GoogleSignInService::State::signedIn(TaskListsFakeGoogle::account));
}

void tst_TaskListManagementControllerAccountGuard::cleanup()
{
    m_signIn.reset();
    m_client.reset();
    f.reset();
}

void tst_TaskListManagementControllerAccountGuard::runWithTheToken(QCoro::Task<> task)
{
    QTRY_VERIFY(isWaitingForAToken());
    m_client->endRefreshes(false);
    finish(std::move(task));
}

void tst_TaskListManagementControllerAccountGuard::runWithSignOutAtTheTokenWait(QCoro::Task<> task)
{
    QTRY_VERIFY(isWaitingForAToken());
    // The sign-out has to fall between these two steps: before the wait the operation would start
    // signed out, and after the release it could already have sent its request. This line is the
    // only difference from runWithTheToken.
    m_signIn->signOut();
    m_client->endRefreshes(false);
    finish(std::move(task));
}

void tst_TaskListManagementControllerAccountGuard::signInChangeAtTheTokenWaitStops_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("refresh") << u"refresh"_s << accountChanged;
    // Operations that change something on Google put a line about the unconfirmed result before
    // the account message; the refresh and the two previews show the account message alone.
    QTest::newRow("create")
        << u"create"_s
        << u"作成結果を確認できませんでした。重複を防ぐため、一覧を更新して作成済みでないか確認してください。\n"_s +
               accountChanged;
    QTest::newRow("rename") << u"rename"_s
                            << u"変更結果を確認できません。一覧を更新してください。\n"_s +
                                   accountChanged;
    QTest::newRow("deletion preview") << u"prepareDeletion"_s << accountChanged;
    QTest::newRow("delete")
        << u"delete"_s
        << u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。\n"_s +
               accountChanged;
    QTest::newRow("clean-up preview") << u"loadPreview"_s << accountChanged;
    QTest::newRow("clean-up run")
        << u"run"_s
        << u"整理結果を確認できません。自動再送はしません。「整理を確認」から再取得してください。\n"_s +
               accountChanged;
}

void tst_TaskListManagementControllerAccountGuard::signInChangeAtTheTokenWaitStops()
{
    QFETCH(QString, operation);
    QFETCH(QString, message);
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s, {TaskListsFakeGoogle::completed});
    TaskListManagementController lists(*f->clock, f->root(), false);
    CompletedCleanupController cleanup(*f->clock, f->root(), false);
    GoogleSignInService &signIn = *m_signIn;
    ModelContext &context = *f->context;

    // deleteList takes no list ID; what it deletes comes from the preview prepared here.
    if (operation == u"delete") {
        runWithTheToken(lists.prepareDeletion(work, signIn, context));
        QVERIFY(lists.deletionPreview());
    }
    if (operation == u"run") {
        runWithTheToken(cleanup.loadPreview(work, signIn, context));
        QVERIFY(cleanup.preview());
    }
    // Drops whatever the preview step sent, so the count of zero below covers only the operation
    // under test.
    f->fake->clearRequests();

    if (operation == u"refresh")
        runWithSignOutAtTheTokenWait(lists.refreshLists(signIn, context));
    if (operation == u"create" || operation == u"rename") {
        // With no ID, saveList creates a list; with the ID of `work`, it renames that one.
        const auto listID = operation == u"rename" ? std::optional(work) : std::nullopt;
        // The lambda captures by reference, and its temporary lives until this full statement
        // ends. That is long enough because the helper finishes the task before returning.
        runWithSignOutAtTheTokenWait([&]() -> QCoro::Task<> {
            co_await lists.saveList(listID, u"新しい名前"_s, signIn, context);
        }());
    }
    if (operation == u"prepareDeletion")
        runWithSignOutAtTheTokenWait(lists.prepareDeletion(work, signIn, context));
    if (operation == u"delete") {
        runWithSignOutAtTheTokenWait(
            [&]() -> QCoro::Task<> { co_await lists.deleteList(signIn, context); }());
    }
    if (operation == u"loadPreview")
        runWithSignOutAtTheTokenWait(cleanup.loadPreview(work, signIn, context));
    if (operation == u"run")
        runWithSignOutAtTheTokenWait(cleanup.run(signIn, context));

    // Each controller keeps its own error, so the row decides which one to read.
    const bool isCleanup = operation == u"loadPreview" || operation == u"run";
    QCOMPARE(isCleanup ? cleanup.errorMessage() : lists.errorMessage(), message);
    QCOMPARE(f->fake->requests().size(), 0);
    QVERIFY(!lists.isBusy());
    QVERIFY(!cleanup.isBusy());
    QVERIFY(!f->context->hasChanges());
    // A delete row stopped at the token must leave the list's record present and not marked as
    // deleted.
    QVERIFY(!f->context->fetchByKey<TaskListRecord>(work)->localDeletedAt());
}

QTEST_GUILESS_MAIN(tst_TaskListManagementControllerAccountGuard)
#include "tst_TaskListManagementControllerAccountGuard.moc"
