// Measures the task-list operations against FakeGoogle in this process: 20
// lists, one of them holding 10,000 tasks of which 4,000 are completed, pulled
// into a store file by one task sync. Through the controllers, that list's
// completed tasks are cleared (preview, then run) and the list is deleted
// (preview, then delete). Each sending step counts its Tasks requests; the
// cache part of each (marks and save) is timed on its own on a second store
// pulled the same way. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "FixedTokenSignInClient.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/tasklists/CompletedCleanupController.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int listCount = 20;
constexpr int taskCount = 10'000;
constexpr int completedCount = 4'000;
const QString account = u"bench@example.com"_s;

QString seedLists(FakeTaskStore &store)
{
    QString bigList;
    for (int i = 0; i < listCount; ++i) {
        const QString id = store.insertList(u"リスト %1"_s.arg(i)).id;
        if (i == 1)
            bigList = id;
    }
    for (int i = 0; i < taskCount; ++i) {
        const bool completed = i % 5 < 2;
        store.seedTask(bigList, {{u"title"_s, u"タスク %1"_s.arg(i)},
                                 {u"status"_s, completed ? u"completed"_s : u"needsAction"_s}});
    }
    return bigList;
}

std::unique_ptr<ModelContext> pulledStore(const QString &path, Settings &settings, Clock &clock,
                                          const ApiRoot &root, GoogleSignInService &signIn)
{
    auto context = ModelContext::openFile(path);
    TaskSyncController sync(settings, clock, root);
    finish(sync.requestSync(&signIn, context.get()));
    if (sync.errorMessage())
        std::fprintf(stderr, "task sync failed: %s\n", qPrintable(*sync.errorMessage()));
    return context;
}

qsizetype taskRequests(const FakeGoogle &google)
{
    qsizetype count = 0;
    for (const auto &request : google.requests())
        count += request.route.startsWith(u"tasks.") ? 1 : 0;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    FakeGoogle google(FakeGoogle::Options{0, &clock});
    google.addAccount(account);
    const QString bigList = seedLists(google.tasks(account));
    clock.advance(10min);

    FixedTokenSignInClient client(account, google.issueAccessToken(account));
    GoogleSignInService signIn(client,
                               {QJsonValue(u"bench.apps.googleusercontent.com"_s), u"secret"_s});
    signIn.restorePreviousSignIn();
    while (signIn.state().kind() != GoogleSignInService::State::Case::signedIn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settings settings(folder.filePath(u"settings.ini"_s));
    const ApiRoot root = *ApiRoot::loopback(google.baseUrl());
    const auto context =
        pulledStore(folder.filePath(u"lists.sqlite"_s), settings, clock, root, signIn);
    Settings mirrorSettings(folder.filePath(u"mirror.ini"_s));
    const auto mirror =
        pulledStore(folder.filePath(u"mirror.sqlite"_s), mirrorSettings, clock, root, signIn);

    CompletedCleanupController cleanup(clock, root, false);
    google.clearRequests();
    finish(cleanup.loadPreview(bigList, signIn, *context));
    const qsizetype cleanupPreviewRequests = taskRequests(google);
    if (!cleanup.preview()) {
        std::fprintf(stderr, "clean-up preview failed: %s\n",
                     qPrintable(cleanup.errorMessage().value_or(QString())));
        return 1;
    }
    const CompletedCleanupPreview confirmed = *cleanup.preview();
    google.clearRequests();
    const double cleanupRun = millisecondsOf([&] { finish(cleanup.run(signIn, *context)); });
    const qsizetype cleanupRunRequests = taskRequests(google);
    if (cleanup.errorMessage()) {
        std::fprintf(stderr, "clean-up failed: %s\n", qPrintable(*cleanup.errorMessage()));
        return 1;
    }
    const double cleanupLocal = millisecondsOf([&] {
        CompletedCleanupController::hideCleared(confirmed, *mirror, clock.now());
        mirror->save();
    });

    TaskListManagementController lists(clock, root, false);
    google.clearRequests();
    finish(lists.prepareDeletion(bigList, signIn, *context));
    const qsizetype deletionPreviewRequests = taskRequests(google);
    if (!lists.deletionPreview()) {
        std::fprintf(stderr, "deletion preview failed: %s\n",
                     qPrintable(lists.errorMessage().value_or(QString())));
        return 1;
    }
    google.clearRequests();
    const double deletion = millisecondsOf([&] { finish(lists.deleteList(signIn, *context)); });
    const qsizetype deletionRequests = taskRequests(google);
    if (lists.errorMessage()) {
        std::fprintf(stderr, "deletion failed: %s\n", qPrintable(*lists.errorMessage()));
        return 1;
    }
    const double deletionLocal = millisecondsOf([&] {
        TaskListManagementController::markDeleted(bigList, *mirror, clock.now());
        mirror->save();
    });

    std::printf("cleanup_preview_requests: %lld requests\n", qlonglong(cleanupPreviewRequests));
    std::printf("cleanup_run_requests: %lld requests\n", qlonglong(cleanupRunRequests));
    std::printf("deletion_preview_requests: %lld requests\n", qlonglong(deletionPreviewRequests));
    std::printf("deletion_requests: %lld requests\n", qlonglong(deletionRequests));
    print("cleanup_run_ms", cleanupRun, "ms", 1);
    print("cleanup_local_ms", cleanupLocal, "ms", 1);
    print("deletion_ms", deletion, "ms", 1);
    print("deletion_local_ms", deletionLocal, "ms", 1);
    return 0;
}
