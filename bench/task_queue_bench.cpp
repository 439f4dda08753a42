// Measures the task mutation queue against FakeGoogle in this process: 1,000
// queued edits (field edits, creates, completions, moves to another list and
// deletes, each on its own task) drained to Google, and the cost of queuing
// one edit on a store that is never drained, without and with 1,000 rows
// pending. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "FixedTokenSignInClient.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTask.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/TaskMutationController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int listCount = 20;
constexpr int tasksPerList = 50;
constexpr int fieldEdits = 400;
constexpr int creates = 200;
constexpr int completions = 200;
constexpr int moves = 100;
constexpr int deletes = 100;
constexpr int timedEnqueues = 50;
constexpr int pendingRows = 1000;
const QString account = u"bench@example.com"_s;

using Tasks = QList<std::shared_ptr<TaskRecord>>;

// Google's tasks as a pull would have cached them.
Tasks cacheTasks(ModelContext &context, const QList<FakeTask> &remote, const QString &listID)
{
    Tasks cached;
    for (const FakeTask &task : remote) {
        auto record =
            std::make_shared<TaskRecord>(task.id, listID, task.title.value_or(QString()),
                                         std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
                                         std::nullopt, false, std::nullopt, std::nullopt);
        record->setRemotePosition(FakeTask::positionText(task.position));
        record->setOrganizationMetadataSynced(true);
        context.insert(record);
        cached.append(record);
    }
    context.save();
    return cached;
}

// Local tasks that only the enqueue timings edit; they never reach Google.
Tasks cacheLocalTasks(ModelContext &context, int count)
{
    Tasks cached;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<TaskRecord>(
            u"enqueue-%1"_s.arg(i), u"list-%1"_s.arg(i % listCount), u"タスク %1"_s.arg(i),
            std::nullopt, TaskRecord::statusNeedsAction, std::nullopt, std::nullopt, false,
            std::nullopt, std::nullopt);
        record->setOrganizationMetadataSynced(true);
        context.insert(record);
        cached.append(record);
    }
    context.save();
    return cached;
}

QList<double> timeEnqueues(TaskMutationController &queue, GoogleSignInService &signIn,
                           ModelContext &context, const Tasks &tasks)
{
    QList<double> timings;
    for (const auto &task : tasks) {
        timings.append(millisecondsOf([&] {
            queue.updateTask(task, task->title() + u" 編集"_s, std::nullopt, false, std::nullopt,
                             std::nullopt, signIn, context);
        }));
    }
    return timings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));

    FakeGoogle google(FakeGoogle::Options{0, &clock});
    google.addAccount(account, {.defaultTaskList = false});
    FakeTaskStore &store = google.tasks(account);
    const auto context = ModelContext::openFile(folder.filePath(u"drain.sqlite"_s));
    QStringList listIDs;
    Tasks cached;
    for (int list = 0; list < listCount; ++list) {
        const QString listID = store.insertList(u"リスト %1"_s.arg(list)).id;
        listIDs.append(listID);
        for (int i = 0; i < tasksPerList; ++i)
            store.seedTask(listID, {{u"title"_s, u"タスク %1-%2"_s.arg(list).arg(i)}});
        cached += cacheTasks(*context, store.tasks(listID), listID);
    }

    FixedTokenSignInClient client(account, google.issueAccessToken(account));
    GoogleSignInService signIn(client,
                               {QJsonValue(u"bench.apps.googleusercontent.com"_s), u"secret"_s});
    signIn.restorePreviousSignIn();
    while (signIn.state().kind() != GoogleSignInService::State::Case::signedIn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settings settings(folder.filePath(u"settings.ini"_s));
    TaskMutationController queue(settings, clock, *ApiRoot::loopback(google.baseUrl()));

    // Every edit is queued before the event loop runs, so no pass starts early.
    // Each kind takes the same share of every list, so that no list grows to a
    // second page.
    const auto takeShare = [&](int perList, int offset) {
        Tasks share;
        for (int list = 0; list < listCount; ++list)
            share += cached.mid(list * tasksPerList + offset, perList);
        return share;
    };
    const Tasks edited = takeShare(fieldEdits / listCount, 0);
    const Tasks completed = takeShare(completions / listCount, fieldEdits / listCount);
    const Tasks moved = takeShare(moves / listCount, (fieldEdits + completions) / listCount);
    const Tasks deleted =
        takeShare(deletes / listCount, (fieldEdits + completions + moves) / listCount);
    for (int i = 0; i < edited.size(); ++i)
        queue.updateTask(edited.at(i), u"編集 %1"_s.arg(i), std::nullopt, false, std::nullopt,
                         std::nullopt, signIn, *context);
    for (int i = 0; i < creates; ++i)
        queue.createTask(u"新規 %1"_s.arg(i), listIDs.at(i % listCount), std::nullopt, std::nullopt,
                         signIn, *context);
    for (const auto &task : completed)
        queue.toggleCompletion(task, signIn, *context, nullptr, 0.0);
    for (const auto &task : moved) {
        const QString destination =
            listIDs.at((listIDs.indexOf(task->taskListID()) + 1) % listCount);
        queue.moveTaskToList(task, destination, signIn, *context);
    }
    for (const auto &task : deleted)
        queue.deleteTask(task, signIn, *context);
    const int edits = fieldEdits + creates + completions + moves + deletes;

    clock.advance(8s);
    google.clearRequests();
    const double drain = millisecondsOf([&] {
        while (queue.isProcessing() || context->count<PendingTaskMutation>() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    const qsizetype requests = google.requests().size();
    if (queue.errorMessage()) {
        std::fprintf(stderr, "drain failed: %s\n", qPrintable(*queue.errorMessage()));
        return 1;
    }

    // A second store that is never drained: no event is processed from here on.
    const auto enqueueContext = ModelContext::openFile(folder.filePath(u"enqueue.sqlite"_s));
    const Tasks enqueueTasks = cacheLocalTasks(*enqueueContext, 2 * timedEnqueues + pendingRows);
    TaskMutationController enqueueQueue(settings, clock, *ApiRoot::loopback(google.baseUrl()));
    const double enqueueOne = median(
        timeEnqueues(enqueueQueue, signIn, *enqueueContext, enqueueTasks.mid(0, timedEnqueues)));
    timeEnqueues(enqueueQueue, signIn, *enqueueContext,
                 enqueueTasks.mid(2 * timedEnqueues, pendingRows));
    const double enqueueWithPending = median(timeEnqueues(
        enqueueQueue, signIn, *enqueueContext, enqueueTasks.mid(timedEnqueues, timedEnqueues)));

    std::printf("edits: %d edits\n", edits);
    std::printf("requests: %lld requests\n", qlonglong(requests));
    print("drain_ms", drain, "ms");
    print("per_edit_ms", drain / edits, "ms");
    print("enqueue_one_ms", enqueueOne, "ms");
    print("enqueue_one_with_1000_pending_ms", enqueueWithPending, "ms");
    return 0;
}
