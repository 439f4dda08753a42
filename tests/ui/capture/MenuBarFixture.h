/*
 * Sets up everything a tray-window test touches and lets a case seed it piece by piece. The
 * constructor wires up the fake server, sign-in, settings, store and both mutation controllers;
 * the window comes later from make() or show(), so a case can add records or call connect() first.
 * The fake server, the controllers and the window share one manual clock. Lists and tasks go to
 * the fake server and to the store under the same id, calendars and events to the store alone.
 */
#pragma once

#include "FixedTokenSignInClient.h"
#include "GoogleSignInTesting.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/ApiRoot.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/capture/DorvikMenuBarView.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

// The tray window on a real SQLite file, FakeGoogle on loopback, a manual
// clock and a sign-in that is restored only when a case asks for it. Today is
// Monday 3 March 2025, 09:30 in Tokyo.
struct MenuBarFixture
{
    using Case = GoogleSignInService::State::Case;

    static inline const QString account = QStringLiteral("alice@example.com");
    // 00:30 UTC plus Tokyo's nine hours is 09:30, so both zones agree on the date, 3 March.
    static inline const QDateTime start{QDate(2025, 3, 3), QTime(0, 30), Qt::UTC};

    // Declared first and so destroyed last: the settings and store files lie in this folder, which
    // is deleted with it.
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>(start);
    // Keeps a bare pointer to the clock, so the clock has to stay declared above it.
    std::unique_ptr<FakeGoogle> fake =
        std::make_unique<FakeGoogle>(FakeGoogle::Options{0, clock.get()});
    std::unique_ptr<FixedTokenSignInClient> client;
    std::unique_ptr<GoogleSignInService> signIn;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<TaskMutationController> taskMutations;
    std::unique_ptr<CalendarMutationController> calendarMutations;
    // Null until make() or show() runs.
    std::unique_ptr<DorvikMenuBarView> view;

    // Changes the zone of the whole process, and nothing here puts the old one back. Without
    // tzset() the C library may keep using the zone it read earlier.
    static void useTimeZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    MenuBarFixture()
    {
        fake->addAccount(account);
        client = std::make_unique<FixedTokenSignInClient>(account, fake->issueAccessToken(account));
        signIn = std::make_unique<GoogleSignInService>(
            *client,
            GoogleClientConfiguration{QJsonValue(QStringLiteral("test.apps.googleusercontent.com")),
                                      QStringLiteral("secret")});
        settings = std::make_unique<Settings>(folder->filePath(QStringLiteral("settings.ini")));
        context = ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
        // Both controllers get the fake's address as their root, so their requests go to it.
        const ApiRoot root = *ApiRoot::loopback(fake->baseUrl());
        taskMutations = std::make_unique<TaskMutationController>(*settings, *clock, root);
        calendarMutations = std::make_unique<CalendarMutationController>(*settings, *clock, root);
    }

    // The window holds references to the services, so it goes before the controllers are wound
    // down. Those in turn stop while the settings, clock and store still exist.
    ~MenuBarFixture()
    {
        view.reset();
        // The arrow calls the controller's own reset(); the object itself lives until the members
        // are destroyed.
        taskMutations->reset();
        calendarMutations->stop();
    }

    // Runs the event loop for up to ten seconds and returns false if the sign-in has not arrived
    // by then, so a case should check the result.
    bool connect()
    {
        signIn->restorePreviousSignIn();
        return QTest::qWaitFor([&] { return signIn->state().kind() == Case::signedIn; }, 10'000);
    }

    // A second call builds a new window and then destroys the old one, which leaves earlier
    // references dangling. The callback may capture this because the fixture can be neither copied
    // nor moved.
    DorvikMenuBarView &make()
    {
        view = std::make_unique<DorvikMenuBarView>(
            DorvikMenuBarView::Services{*context, *signIn, *taskMutations, *calendarMutations,
                                        *settings, *clock},
            [this] { ++openAppCalls; });
        return *view;
    }
    DorvikMenuBarView &show()
    {
        if (!view)
            make();
        view->show();
        return *view;
    }

    // A time in March 2025, whatever useTimeZone() has set: tokyo(3, 9, 30) is the same instant as
    // start.
    static QDateTime tokyo(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone("Asia/Tokyo"));
    }

    std::shared_ptr<TaskListRecord> addList(const QString &id, const QString &title,
                                            bool visible = true)
    {
        fake->tasks(account).insertList(title, id);
        auto list =
            std::make_shared<TaskListRecord>(id, title, visible, std::nullopt, std::nullopt);
        context->insert(list);
        context->save();
        return list;
    }

    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &listID,
                                        const QString &title, const std::optional<QString> &due)
    {
        // The server's task is given id, title and status only; a due date goes to the store's
        // record alone.
        fake->tasks(account).seedTask(listID,
                                      {{QStringLiteral("id"), id},
                                       {QStringLiteral("title"), title},
                                       {QStringLiteral("status"), QStringLiteral("needsAction")}});
        auto task = std::make_shared<TaskRecord>(
            id, listID, title, std::nullopt, TaskRecord::statusNeedsAction, due,
            QStringLiteral("2025-03-01T00:00:00.000Z"), false, std::nullopt, std::nullopt);
        task->setOrganizationMetadataSynced(true);
        context->insert(task);
        context->save();
        return task;
    }

    // Events go to the calendar "work" by default, so a case that needs their calendar in the
    // store adds one with that id.
    std::shared_ptr<CalendarRecord> addCalendar(const QString &id, const QString &title,
                                                const QString &role, bool defaultTarget = false,
                                                bool visible = true)
    {
        auto calendar =
            std::make_shared<CalendarRecord>(id, title, QStringLiteral("#1685FF"), false, visible,
                                             role, defaultTarget, true, std::nullopt, std::nullopt);
        context->insert(calendar);
        context->save();
        return calendar;
    }

    std::shared_ptr<CalendarEventRecord>
    addTimedEvent(const QString &id, const QString &title, const QDateTime &from,
                  const QDateTime &to, const QString &calendarID = QStringLiteral("work"))
    {
        // The key is made from both ids, calendar and event. A timed event fills the two times and
        // leaves the two date strings empty; an all-day event does the reverse.
        auto event = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, id), calendarID, id, title, from, to,
            std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        context->save();
        return event;
    }

    // The end date is exclusive: two days from 2025-03-03 are stored as 2025-03-03 to 2025-03-05
    // and cover the 3rd and 4th.
    std::shared_ptr<CalendarEventRecord> addAllDayEvent(const QString &id, const QString &title,
                                                        const QDate &first, int days)
    {
        const QString calendarID = QStringLiteral("work");
        auto event = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, id), calendarID, id, title, std::nullopt,
            std::nullopt, first.toString(Qt::ISODate), first.addDays(days).toString(Qt::ISODate),
            true, false, std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        context->save();
        return event;
    }

    // Runs on across windows when make() is called again.
    int openAppCalls = 0;
};
