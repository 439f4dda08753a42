#pragma once

// What every task queue test sets up: FakeGoogle on loopback driven by a
// manual clock, a restored sign-in, a settings file, a real SQLite store and
// the controller under test.

#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct TaskQueueFixture : SignedInFakeGoogle
{
    std::unique_ptr<TaskMutationController> controller;

    TaskQueueFixture()
    {
        controller = std::make_unique<TaskMutationController>(*settings, *clock, root());
    }

    // Works from here on as a start whose store file could not be opened.
    void useStoreInMemory() { context = ModelContext::openInMemory(); }

    bool isSignedIn() const
    {
        return signIn->state().kind() == GoogleSignInService::State::Case::signedIn;
    }

    FakeTaskStore &store() { return fake->tasks(account); }
    QString defaultList() { return store().taskList(FakeTaskStore::defaultListAlias).id; }

    // Lets the queue run until its pass has ended.
    bool waitUntilIdle()
    {
        return QTest::qWaitFor([&] { return !controller->isProcessing(); }, 20'000);
    }

    // Moves the clock on, which fires due timers, and lets the queue run.
    bool advance(std::chrono::milliseconds duration)
    {
        clock->advance(duration);
        return waitUntilIdle();
    }

    // A Google task that the cache holds as a pull would have left it.
    std::shared_ptr<TaskRecord> seedCached(const QString &listID, const QString &title,
                                           const QString &parent = {})
    {
        const FakeTask remote =
            store().seedTask(listID, {{QStringLiteral("title"), title}}, parent);
        auto task = std::make_shared<TaskRecord>(remote.id, listID, title, std::nullopt,
                                                 TaskRecord::statusNeedsAction, std::nullopt,
                                                 std::nullopt, false, std::nullopt, std::nullopt);
        if (!parent.isEmpty())
            task->setParentTaskID(parent);
        task->setRemotePosition(FakeTask::positionText(remote.position));
        task->setOrganizationMetadataSynced(true);
        context->insert(task);
        context->save();
        return task;
    }

    QList<std::shared_ptr<PendingTaskMutation>> queue() const
    {
        FetchDescriptor<PendingTaskMutation> ordered;
        ordered.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
            return a.createdAt() < b.createdAt();
        };
        return context->fetch(ordered);
    }

    QStringList queuedKinds() const
    {
        QStringList kinds;
        for (const auto &row : queue())
            kinds.append(row->kind());
        return kinds;
    }

    // The tasks Google holds in the list that are not deleted.
    QList<FakeTask> liveRemoteTasks(const QString &listID)
    {
        QList<FakeTask> live;
        for (const FakeTask &task : store().tasks(listID)) {
            if (!task.deleted)
                live.append(task);
        }
        return live;
    }

    // One pull by `sync`, as the window's next pass would; false when it
    // failed. A pass right after a successful one is skipped, so the clock
    // moves on first.
    bool pull(TaskSyncController &sync)
    {
        if (!advance(std::chrono::seconds(3)))
            return false;
        const auto outcome = settle([](TaskSyncController *controller, GoogleSignInService *signIn,
                                       ModelContext *store) -> QCoro::Task<bool> {
            co_await controller->requestSync(signIn, store);
            co_return true;
        }(&sync, signIn.get(), context.get()));
        return std::holds_alternative<bool>(outcome) && !sync.errorMessage();
    }

    // Ends this run and starts another on the same store file, as a restart
    // would; the task's record as the new run reads it.
    std::shared_ptr<TaskRecord> restart(const QString &taskID)
    {
        controller.reset();
        context.reset();
        context = ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
        controller = std::make_unique<TaskMutationController>(*settings, *clock, root());
        return context->fetchByKey<TaskRecord>(taskID);
    }
};
