/*
 * Lets a test put an event on the fake server and in the local cache, run the mutation queue and
 * then compare both sides. Construction leaves one calendar cached and the controller idle; the
 * usual path is to seed, call `startProcessing`, move time with `advance`, and read back through
 * `record`, `queue` and `liveEvents`. Server and cache are separate copies, linked by the event id
 * and by the key that `remoteKeyFor` builds from it. The account name doubles as the calendar id
 * throughout.
 */
#pragma once

// What every calendar queue test sets up: FakeGoogle on loopback driven by a
// manual clock, a restored sign-in, a settings file, a real SQLite store and
// the controller under test.

#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/events/CalendarMutationController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct CalendarQueueFixture : SignedInFakeGoogle
{
    // Declared in the derived struct, so it is destroyed before the settings and the clock of the
    // base, which it was built with.
    std::unique_ptr<CalendarMutationController> controller;

    CalendarQueueFixture()
    {
        controller = std::make_unique<CalendarMutationController>(*settings, *clock, root());
        insertCalendar();
    }

    // Works from here on as a start whose store file could not be opened.
    void useStoreInMemory()
    {
        // The new store starts empty, so the calendar has to be inserted again. Call this before
        // `startProcessing`, which hands the current `*context` to the controller; records
        // obtained earlier came from the old store.
        context = ModelContext::openInMemory();
        insertCalendar();
    }

    void insertCalendar()
    {
        auto calendar = std::make_shared<CalendarRecord>(
            account, account, QStringLiteral("#3366cc"), true, true, QStringLiteral("owner"), true,
            true, QStringLiteral("token"), start);
        context->insert(calendar);
        context->save();
    }

    FakeCalendarStore &store() { return fake->calendar(account); }

    bool waitUntilIdle()
    {
        // The limit is 20 seconds of real time, whatever the manual clock says. Waiting runs the
        // event loop, which lets the loopback replies arrive. A false result means the queue was
        // still busy, so tests should check it.
        return QTest::qWaitFor([&] { return !controller->isProcessing(); }, 20'000);
    }

    // Moves the clock on, which fires due timers, and lets the queue run.
    bool advance(std::chrono::milliseconds duration)
    {
        clock->advance(duration);
        // The wait ends at once if the controller is idle when first asked. Handling the pending
        // events beforehand gives work set off by the clock a chance to begin.
        QCoreApplication::processEvents();
        return waitUntilIdle();
    }

    void startProcessing() { controller->startProcessing(*signIn, *context); }

    static QJsonObject timedBody(const QString &summary, const QDateTime &from, int minutes = 60)
    {
        // Written in UTC whatever zone `from` has: 10:00 UTC with the default 60 minutes gives
        // `2025-03-03T10:00:00Z` and `2025-03-03T11:00:00Z`.
        const auto text = [](const QDateTime &instant) {
            return instant.toUTC().toString(Qt::ISODate);
        };
        return {{QStringLiteral("summary"), summary},
                {QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"), text(from)}}},
                {QStringLiteral("end"),
                 QJsonObject{{QStringLiteral("dateTime"), text(from.addSecs(minutes * 60))}}}};
    }

    // Google's event as a sync pass would have cached it.
    std::shared_ptr<CalendarEventRecord> cache(const QJsonObject &json)
    {
        const RemoteCalendarEvent event = RemoteCalendarEvent::fromJson(json);
        // An all-day event has a `date` and no `dateTime`, so its instants stay unset, and the
        // presence of the date sets the flag passed to the record below.
        const auto instant = [](const RemoteEventTime &time) {
            return time.dateTime ? std::optional(QDateTime::fromString(*time.dateTime, Qt::ISODate))
                                 : std::nullopt;
        };
        auto record = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, event.id), account, event.id,
            event.summary.value_or(QString()), instant(event.start), instant(event.end),
            event.start.date, event.end.date, event.start.date.has_value(), event.isCancelled(),
            std::nullopt, event.updated, std::nullopt);
        record->setDetailsSynced(true);
        record->setOptionsSynced(true);
        // Both calls fill in the record from the same event before it is inserted, so one save
        // stores everything.
        CalendarRecordOperations::applyAccessSettings(*record, event);
        CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
        context->insert(record);
        context->save();
        return record;
    }

    std::shared_ptr<CalendarEventRecord> seedSingle(const QString &summary, int hour = 10)
    {
        const QDateTime from(QDate(2025, 3, 3), QTime(hour, 0), Qt::UTC);
        // The server assigns the id and the cache is filled from its answer, so both sides know
        // the event by the same id. Hour 14 gives an event from 14:00 to 15:00 UTC.
        return cache(store().insertEvent(account, timedBody(summary, from)));
    }

    // A daily series of five and its occurrence on the given day of March.
    QString seedSeries(const QString &summary)
    {
        QJsonObject body = timedBody(summary, QDateTime(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC));
        // Both times need a zone, which Google requires for recurring events. `value` returns a
        // copy, so the changed object must be put back into the body.
        for (const QString &key : {QStringLiteral("start"), QStringLiteral("end")}) {
            QJsonObject time = body.value(key).toObject();
            time.insert(QStringLiteral("timeZone"), QStringLiteral("UTC"));
            body.insert(key, time);
        }
        body.insert(QStringLiteral("recurrence"),
                    QJsonArray{QStringLiteral("RRULE:FREQ=DAILY;COUNT=5")});
        // Only the server holds the series at this point; nothing is cached. Starting on 3 March
        // with a count of five, it runs to 7 March.
        return store().insertEvent(account, body).value(QStringLiteral("id")).toString();
    }

    static QString occurrenceID(const QString &seriesID, int day)
    {
        // Google names an occurrence after its series and original UTC start: day 4 gives the
        // series id plus `_20250304T080000Z`. The 08 must match the hour used in `seedSeries`, and
        // the day must lie between 3 and 7.
        return seriesID + QStringLiteral("_202503%1T080000Z").arg(day, 2, 10, QLatin1Char('0'));
    }

    std::shared_ptr<CalendarEventRecord> seedOccurrence(const QString &summary, int day = 4)
    {
        const QString seriesID = seedSeries(summary);
        // Caches the single occurrence and not its series, so `record(seriesID)` has nothing from
        // here to find.
        return cache(store().event(account, occurrenceID(seriesID, day)));
    }

    std::shared_ptr<CalendarEventRecord> record(const QString &eventID) const
    {
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, eventID));
    }

    QList<std::shared_ptr<PendingCalendarMutation>> queue() const
    {
        FetchDescriptor<PendingCalendarMutation> ordered;
        // Oldest first. Rows with the same creation time are not ranked by this comparison, so
        // move the clock between them if their order matters.
        ordered.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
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

    // A row of a recorded operation, as its own controller would have saved it.
    std::shared_ptr<PendingCalendarMutation> addRow(const QString &kind,
                                                    const CalendarEventRecord &event)
    {
        // Takes the ids and title from the event, but the times are the fixture's own hour from
        // `start`. The row goes straight into the store, and the controller is not told about it.
        auto row = std::make_shared<PendingCalendarMutation>(
            kind, event.calendarID(), event.remoteKey(), event.remoteID(), event.title(), start,
            start.addSecs(3600), false, std::nullopt, clock->now());
        context->insert(row);
        context->save();
        return row;
    }

    int count(const QString &route) const { return fake->requestCount(route); }
    // Leaves out reads and also moves, so a test about moving an event has to count that route
    // itself.
    int writes() const
    {
        return count(QStringLiteral("calendar.events.insert")) +
               count(QStringLiteral("calendar.events.patch")) +
               count(QStringLiteral("calendar.events.delete"));
    }

    // The events Google holds (series as one) that are not cancelled.
    QList<QJsonObject> liveEvents()
    {
        FakeEventFilter filter;
        QList<QJsonObject> live;
        for (const QJsonObject &event : store().listEvents(account, filter)) {
            // An event without a status reads as an empty string here and therefore counts as
            // live.
            if (event.value(QStringLiteral("status")).toString() != QStringLiteral("cancelled"))
                live.append(event);
        }
        return live;
    }
};
