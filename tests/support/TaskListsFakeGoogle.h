#pragma once

#include "GatedTokenSignInClient.h"
#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"

#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTest>

#include <memory>

// How a seeded task stands on Google and in the cache.
struct TaskSeed
{
    QString status = QStringLiteral("needsAction");
    bool hidden = false;
    bool assigned = false;
};

// The task-list operations' ground: FakeGoogle with the account's default list
// "マイタスク", and a cache that holds the same lists and tasks as Google
// (as a completed sync would leave them).
struct TaskListsFakeGoogle : SignedInFakeGoogle
{
    static inline const QString completed = QStringLiteral("completed");
    static inline const QString open = QStringLiteral("needsAction");

    QString defaultListID;

    TaskListsFakeGoogle()
    {
        defaultListID = store().taskList(FakeTaskStore::defaultListAlias).id;
        cacheList(defaultListID, store().taskList(defaultListID).title);
    }

    FakeTaskStore &store() { return fake->tasks(account); }

    void cacheList(const QString &id, const QString &title)
    {
        context->insert(
            std::make_shared<TaskListRecord>(id, title, true, std::nullopt, std::nullopt));
        context->save();
    }

    // A list on Google and in the cache.
    QString addList(const QString &title)
    {
        const QString id = store().insertList(title).id;
        cacheList(id, title);
        return id;
    }

    // A task on Google and in the cache, with the same identifier.
    QString addTask(const QString &listID, const QString &title, const TaskSeed &seed = {})
    {
        QJsonObject resource{{QStringLiteral("title"), title},
                             {QStringLiteral("status"), seed.status},
                             {QStringLiteral("hidden"), seed.hidden}};
        if (seed.assigned)
            resource.insert(
                QStringLiteral("assignmentInfo"),
                QJsonObject{{QStringLiteral("surfaceType"), QStringLiteral("DOCUMENT")}});
        const QString id = store().seedTask(listID, resource).id;
        auto task =
            std::make_shared<TaskRecord>(id, listID, title, std::nullopt, seed.status, std::nullopt,
                                         std::nullopt, false, std::nullopt, std::nullopt);
        task->setHidden(seed.hidden);
        task->setAssigned(seed.assigned);
        context->insert(task);
        context->save();
        return id;
    }

    // A queued move of a task of `from` into `into`, waiting to be sent.
    void queueMove(const QString &from, const QString &into)
    {
        auto move = std::make_shared<PendingTaskMutation>(
            QStringLiteral("move"), QStringLiteral("task-on-its-way"), from, std::nullopt,
            std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, clock->now());
        move->setDestinationTaskListID(into);
        context->insert(move);
        context->save();
    }

    // Requests that change something on Google.
    int writeCount() const
    {
        int count = 0;
        for (const auto &request : fake->requests())
            count += request.method() != "GET" ? 1 : 0;
        return count;
    }
};

// Runs an operation that never throws to its end.
inline void finish(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

template<typename T> T finish(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
