// Measures task sync against FakeGoogle in this process: a full pass over
// 10,000 tasks in 5 lists, then an incremental pass after one task changed on
// the server. The apply and its save are timed on their own on a second,
// identical store. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "FixedTokenSignInClient.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/HttpTransport.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/tasks/TaskSyncController.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int listCount = 5;
constexpr int taskCount = 10'000;
const QString account = u"bench@example.com"_s;

// Runs the event loop until `task` has finished.
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));

    FakeGoogle google(FakeGoogle::Options{0, &clock});
    google.addAccount(account, {.defaultTaskList = false});
    FakeTaskStore &store = google.tasks(account);
    QStringList listIDs;
    for (int i = 0; i < listCount; ++i)
        listIDs.append(store.insertList(u"リスト %1"_s.arg(i)).id);
    QString changedTask;
    for (int i = 0; i < taskCount; ++i) {
        const QString listID = listIDs.at(i % listCount);
        const QJsonObject task{
            {u"title"_s, u"タスク %1"_s.arg(i)},
            {u"notes"_s, u"メモ %1"_s.arg(i)},
            {u"due"_s, u"2025-03-%1T00:00:00.000Z"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0'))}};
        const QString id = store.seedTask(listID, task).id;
        if (i == taskCount / 2)
            changedTask = id;
    }
    clock.advance(10min);

    const QString token = google.issueAccessToken(account);
    FixedTokenSignInClient client(account, token);
    GoogleSignInService signIn(client,
                               {QJsonValue(u"bench.apps.googleusercontent.com"_s), u"secret"_s});
    Settings settings(folder.filePath(u"settings.ini"_s));
    const ApiRoot root = *ApiRoot::loopback(google.baseUrl());
    const auto context = ModelContext::openFile(folder.filePath(u"pass.sqlite"_s));
    TaskSyncController controller(settings, clock, root);

    // The same apply on an identical second store, timed without the network.
    HttpTransport transport;
    TaskSyncEngine engine(transport, clock, root);
    const auto applyContext = ModelContext::openFile(folder.filePath(u"apply.sqlite"_s));
    const auto timedApply = [&](const QHash<QString, QDateTime> &since) {
        const TaskSyncEngine::Snapshot snapshot = finish(engine.fetchSnapshot(token, since));
        return millisecondsOf([&] {
            if (TaskSyncController::apply(snapshot, *applyContext, settings).changed)
                applyContext->save();
        });
    };

    google.clearRequests();
    const double fullPass =
        millisecondsOf([&] { finish(controller.requestSync(&signIn, context.get())); });
    const qsizetype fullRequests = google.requests().size();
    if (controller.errorMessage()) {
        std::fprintf(stderr, "full pass failed: %s\n", qPrintable(*controller.errorMessage()));
        return 1;
    }
    const double fullApply = timedApply({});
    const QDateTime firstPull = clock.now();

    clock.advance(10min);
    store.patchTask(listIDs.at((taskCount / 2) % listCount), changedTask,
                    {{u"title"_s, u"変更済み"_s}});
    clock.advance(1min);

    google.clearRequests();
    const double incrementalPass =
        millisecondsOf([&] { finish(controller.requestSync(&signIn, context.get())); });
    const qsizetype incrementalRequests = google.requests().size();
    if (controller.errorMessage()) {
        std::fprintf(stderr, "incremental pass failed: %s\n",
                     qPrintable(*controller.errorMessage()));
        return 1;
    }
    QHash<QString, QDateTime> since;
    for (const QString &listID : listIDs)
        since.insert(listID, firstPull);
    const double incrementalApply = timedApply(since);

    print("full_pass_ms", fullPass, "ms", 1);
    print("full_apply_ms", fullApply, "ms", 1);
    print("incremental_pass_ms", incrementalPass, "ms", 1);
    print("incremental_apply_ms", incrementalApply, "ms", 1);
    std::printf("requests_full: %lld requests\n", qlonglong(fullRequests));
    std::printf("requests_incremental: %lld requests\n", qlonglong(incrementalRequests));
    return 0;
}
