#pragma once

#include "WindowFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/window/EventActions.h"
#include "ui/window/SyncScheduler.h"

#include <QTest>

#include <ctime>

// A signed-in window with one writable calendar, one event and one task
// list at hand, for the cases that edit events and tasks and undo the edits.
struct CalendarEditFixture : WindowFixture
{
    using Case = GoogleSignInService::State::Case;

    static inline const QString calendarID = QStringLiteral("work@example.com");

    static void useTimeZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    // A wall-clock reading in whichever zone is set when it is used, so that
    // a data row made before the case sets its zone reads in that zone.
    static QDateTime local(int year, int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    }

    // Signed in as A, bound, shown, active, and the first pass of each kind
    // over. Writes are held unanswered by the fake, so that queued rows stay.
    ContentView &signedInWindow()
    {
        settings->setValue(SettingsKeys::cachedGoogleAccountEmail, accountA);
        ContentView &shown = show();
        restore(accountA);
        [&] { QVERIFY(waitForState(Case::signedIn)); }();
        [&] {
            QTRY_VERIFY(shown.syncScheduler().taskSync().lastSyncedAt() &&
                        shown.syncScheduler().calendarSync().lastSyncedAt());
        }();
        shown.activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(&shown)); }();
        for (const QString &route :
             {QStringLiteral("calendar.events.patch"), QStringLiteral("tasks.tasks.patch")})
            fake->injectFault(route, FakeFault::hold(), 1, 1000);
        return shown;
    }

    // Signs out and signs in as B in the same window.
    void switchToAccountB()
    {
        view->signOut();
        QVERIFY(waitForState(Case::signedOut));
        client->next = user(accountB);
        view->connectAccount();
        QVERIFY(waitForState(Case::signedIn));
        QCOMPARE(signIn->state().email(), accountB);
    }

    std::shared_ptr<CalendarRecord> addCalendar(const QString &accessRole = QStringLiteral("owner"))
    {
        auto calendar = std::make_shared<CalendarRecord>(
            calendarID, QStringLiteral("仕事"), QStringLiteral("#1685FF"), false, true, accessRole,
            true, true, std::nullopt, std::nullopt);
        context->insert(calendar);
        context->save();
        return calendar;
    }

    std::shared_ptr<CalendarEventRecord> addEvent(const QDateTime &from, const QDateTime &to)
    {
        const QString id = QStringLiteral("evt1");
        auto event = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, id), calendarID, id,
            QStringLiteral("定例会議"), from, to, std::nullopt, std::nullopt, false, false,
            std::nullopt, QStringLiteral("2025-03-01T00:00:00.000Z"), std::nullopt);
        event->setRecurrenceSynced(true);
        event->setDetailsSynced(true);
        event->setOptionsSynced(true);
        event->setTimeZonesSynced(true);
        event->setNotes(QStringLiteral("議題"));
        context->insert(event);
        context->save();
        return event;
    }

    // A manual sync, run to its end.
    void syncNow()
    {
        clock->advance(std::chrono::seconds(3));
        QCoro::Task<> sync = view->syncScheduler().runManualSync();
        [&] { QTRY_VERIFY(!view->syncScheduler().isManualSyncing()); }();
    }

    // `event` put on FakeGoogle in the calendar of addCalendar(), which both
    // get, and read into the cache by a manual sync: the cached record.
    std::shared_ptr<CalendarEventRecord> addSyncedEvent(const QJsonObject &event)
    {
        FakeCalendar calendar;
        calendar.id = calendarID;
        calendar.summary = QStringLiteral("仕事");
        calendar.backgroundColor = QStringLiteral("#1685FF");
        fake->calendar(accountA).addCalendar(calendar);
        addCalendar();
        fake->calendar(accountA).insertEvent(calendarID, event);
        syncNow();
        const auto record =
            context->fetchByKey<CalendarEventRecord>(CalendarEventRecord::remoteKeyFor(
                calendarID, event.value(QStringLiteral("id")).toString()));
        if (record)
            [&] { QTRY_VERIFY(record->detailsSynced() && record->optionsSynced()); }();
        return record;
    }

    // An all-day event from `first` for `days` days.
    std::shared_ptr<CalendarEventRecord> addAllDayEvent(QDate first, int days)
    {
        const auto event = addEvent(first.startOfDay(), first.startOfDay());
        event->setStartAt(std::nullopt);
        event->setEndAt(std::nullopt);
        event->setAllDay(true);
        event->setStartDateKey(first.toString(Qt::ISODate));
        event->setEndDateKey(first.addDays(days).toString(Qt::ISODate));
        context->save();
        return event;
    }

    // Makes the window refuse to move `event`: "reader" puts it in a
    // read-only calendar (call before addCalendar), "series" makes it a
    // recurring series' master, "move" gives it a move still pending.
    // The rows of the cases whose event the window refuses to move: the
    // situation makeUnmovable() builds and the alert the window then shows.
    static void addRefusedMoveRows()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("alert");
        QTest::newRow("read-only calendar")
            << QStringLiteral("reader") << EventActions::readOnlyCalendarText;
        QTest::newRow("series master")
            << QStringLiteral("series")
            << CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description();
        QTest::newRow("pending move")
            << QStringLiteral("move") << EventActions::pendingMutationText;
    }

    void makeUnmovable(const QString &situation, const std::shared_ptr<CalendarEventRecord> &event)
    {
        if (situation == QStringLiteral("series"))
            event->setRecurrenceJSON(QStringLiteral("[\"RRULE:FREQ=WEEKLY\"]"));
        if (situation == QStringLiteral("move")) {
            context->insert(std::make_shared<PendingCalendarMutation>(
                PendingCalendarKind::move, calendarID, event->remoteKey(), event->remoteID(),
                event->title(), *event->startAt(), *event->endAt(), false, std::nullopt));
        }
        context->save();
    }

    std::shared_ptr<TaskRecord> addTask(const std::optional<QString> &dueDateKey)
    {
        // Completing a task first reads its list on Google for open subtasks,
        // and a pull of the whole list drops a cached task Google lacks.
        const QString listID = QStringLiteral("list-1");
        fake->tasks(accountA).insertList(QStringLiteral("個人"), listID);
        QJsonObject remote{{QStringLiteral("id"), QStringLiteral("task-1")},
                           {QStringLiteral("title"), QStringLiteral("買い物")}};
        if (dueDateKey)
            remote.insert(QStringLiteral("due"),
                          QString(*dueDateKey + QStringLiteral("T00:00:00.000Z")));
        fake->tasks(accountA).seedTask(listID, remote);
        context->insert(std::make_shared<TaskListRecord>(listID, QStringLiteral("個人"), true,
                                                         std::nullopt, std::nullopt));
        auto task = std::make_shared<TaskRecord>(
            QStringLiteral("task-1"), listID, QStringLiteral("買い物"), std::nullopt,
            TaskRecord::statusNeedsAction, dueDateKey, QStringLiteral("2025-03-01T00:00:00.000Z"),
            false, std::nullopt, std::nullopt);
        context->insert(task);
        context->save();
        return task;
    }

    QList<std::shared_ptr<PendingCalendarMutation>> calendarRows(const QString &kind) const
    {
        QList<std::shared_ptr<PendingCalendarMutation>> rows;
        for (const auto &row : context->fetch<PendingCalendarMutation>()) {
            if (row->kind() == kind)
                rows.append(row);
        }
        return rows;
    }
    int taskRowCount() const { return int(context->count<PendingTaskMutation>()); }
    int calendarRowCount() const { return int(context->count<PendingCalendarMutation>()); }

    void pressUndo() { QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier); }
};
