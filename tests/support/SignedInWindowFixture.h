#pragma once

#include "CalendarEditFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"

#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <memory>

// The window signed in, shown and synced in Tokyo, on a store file with
// FakeGoogle on loopback, whose writes now go through; Google holds the task
// list "個人". Where the cases that edit, undo and redo through the window
// start from.
struct SignedInWindowFixture : CalendarEditFixture
{
    static inline const QString listID = QStringLiteral("list-1");
    static inline const QString eventID = QStringLiteral("meeting01");

    // The zone is set first: the window reads it as it starts.
    static std::unique_ptr<SignedInWindowFixture> start()
    {
        useTimeZone("Asia/Tokyo");
        auto fixture = std::make_unique<SignedInWindowFixture>();
        fixture->signedInWindow();
        fixture->fake->clearFaults();
        fixture->tasksOnGoogle().insertList(QStringLiteral("個人"), listID);
        return fixture;
    }

    // A first start: no account kept, nothing cached, the window shown as
    // the application shows it, inviting to connect. Google holds the task
    // list "個人"; events go to A's primary calendar, the one a first sync
    // shows.
    static std::unique_ptr<SignedInWindowFixture> firstStart()
    {
        useTimeZone("Asia/Tokyo");
        auto fixture = std::make_unique<SignedInWindowFixture>();
        fixture->eventCalendarID = accountA;
        fixture->tasksOnGoogle().insertList(QStringLiteral("個人"), listID);
        fixture->signIn->restorePreviousSignIn();
        [&] { QVERIFY(fixture->waitForState(Case::signedOut)); }();
        fixture->showAsTheApplication();
        return fixture;
    }

    // The calendar whose events onGoogle() reads.
    QString eventCalendarID = calendarID;

    FakeTaskStore &tasksOnGoogle() const { return fake->tasks(accountA); }
    FakeCalendarStore &eventsOnGoogle() const { return fake->calendar(accountA); }

    // The list in the cache too, as a sync would have stored it.
    void cacheList()
    {
        context->insert(std::make_shared<TaskListRecord>(listID, QStringLiteral("個人"), true,
                                                         std::nullopt, std::nullopt));
        context->save();
    }

    // `onGoogle` (an id and a title) put on Google, and the task in the
    // cache as a sync stored it, due on `due`.
    std::shared_ptr<TaskRecord> addSyncedTask(const QJsonObject &onGoogle,
                                              const std::optional<QString> &due)
    {
        tasksOnGoogle().seedTask(listID, onGoogle);
        auto task = std::make_shared<TaskRecord>(
            onGoogle.value(QStringLiteral("id")).toString(), listID,
            onGoogle.value(QStringLiteral("title")).toString(), std::nullopt,
            TaskRecord::statusNeedsAction, due, QStringLiteral("2025-03-01T00:00:00.000Z"), false,
            std::nullopt, std::nullopt);
        task->setOrganizationMetadataSynced(true);
        context->insert(task);
        context->save();
        return task;
    }

    // Google's resource of "定例会議": an hour from `start`, its ends in the
    // zones given.
    static QJsonObject meeting(const QDateTime &start,
                               const QString &startZone = QStringLiteral("Asia/Tokyo"),
                               const QString &endZone = QStringLiteral("Asia/Tokyo"))
    {
        const auto time = [](const QDateTime &at, const QString &zone) {
            return QJsonObject{{QStringLiteral("dateTime"), at.toString(Qt::ISODate)},
                               {QStringLiteral("timeZone"), zone}};
        };
        return {{QStringLiteral("id"), eventID},
                {QStringLiteral("summary"), QStringLiteral("定例会議")},
                {QStringLiteral("start"), time(start, startZone)},
                {QStringLiteral("end"), time(start.addSecs(3600), endZone)}};
    }

    void drainTaskQueue()
    {
        view->taskActions().retryTaskMutations();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(taskRowCount(), 0, 10'000); }();
    }

    // Both queues sent, past the wait that lets a change be taken back.
    void drainQueues()
    {
        clock->advance(std::chrono::seconds(9));
        view->taskActions().retryTaskMutations();
        view->syncScheduler().retryCalendarMutations();
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(taskRowCount(), 0, 10'000);
            QTRY_COMPARE_WITH_TIMEOUT(calendarRowCount(), 0, 10'000);
        }();
    }

    enum class TaskText { titleAndStatus, titleDueAndStatus };

    // The live tasks of the list and the events on Google, sorted, as
    // "title|status" or "title|due|status" and "title@start"; a copy too
    // many shows as a second entry.
    QStringList onGoogle(TaskText taskText) const
    {
        QStringList live;
        for (const FakeTask &task : tasksOnGoogle().tasks(listID)) {
            if (task.deleted)
                continue;
            const QString due = task.due ? task.due->toString(Qt::ISODate) : QString();
            live.append(task.title.value_or(QString()) + u'|' +
                        (taskText == TaskText::titleDueAndStatus ? due + u'|' : QString()) +
                        task.status);
        }
        for (const QJsonObject &event : eventsOnGoogle().listEvents(eventCalendarID, {})) {
            const QDateTime start = QDateTime::fromString(event.value(QStringLiteral("start"))
                                                              .toObject()
                                                              .value(QStringLiteral("dateTime"))
                                                              .toString(),
                                                          Qt::ISODate);
            live.append(event.value(QStringLiteral("summary")).toString() + u'@' +
                        start.toUTC().toString(Qt::ISODate));
        }
        live.sort();
        return live;
    }
};
