/*
 * Prepares two calendars on both the fake server and the cache, and supplies the token and account
 * closures that an operation calls while it runs. A test seeds an event with `insertTimed`, passes
 * the answer to `cache`, starts the operation and reads its result with `outcome`. The public
 * members `token` and `sameAccount` are read at each call of the closures, so changing them
 * affects an operation already under way. What was done then shows in `rows`, `cachedEvent` and
 * the request counts.
 */
#pragma once

// What the time-zone change and move tests stand on: FakeGoogle on loopback
// with the primary calendar and a second one ("work", hidden in the cache),
// a restored sign-in, a real SQLite store, and the two closures an operation
// sheet hands its controller.

#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/events/OperationSheetClosures.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// Takes the token by value, so the coroutine's frame owns a copy and a task that is resumed later
// does not depend on the caller's string.
inline QCoro::Task<QString> fixedAccessToken(QString token)
{
    co_return token;
}

struct EventOperationFixture : SignedInFakeGoogle
{
    static inline const QString work = QStringLiteral("work@group.calendar.google.com");
    static inline const QString workColor = QStringLiteral("#aa0000");

    QString token;
    bool sameAccount = true;
    // Goes up with each call of the token closure, so a test can tell whether an operation asked
    // for a token at all.
    int tokenRequests = 0;

    EventOperationFixture()
    {
        token = fake->issueAccessToken(account);
        FakeCalendar calendar;
        calendar.id = work;
        calendar.summary = QStringLiteral("仕事");
        // Only the second calendar is added to the server here, whereas both get a row in the
        // cache.
        store().addCalendar(calendar);
        addCachedCalendar(account, QStringLiteral("#3366cc"), true);
        addCachedCalendar(work, workColor, false);
    }

    FakeCalendarStore &store() { return fake->calendar(account); }

    void addCachedCalendar(const QString &id, const QString &color, bool visible)
    {
        // Two of the flags follow from `id == account`, so the second calendar differs from the
        // primary one in these as well as in being hidden.
        auto calendar = std::make_shared<CalendarRecord>(id, id, color, id == account, visible,
                                                         QStringLiteral("owner"), id == account,
                                                         true, QStringLiteral("token"), start);
        context->insert(calendar);
        context->save();
    }

    std::shared_ptr<CalendarRecord> cachedCalendar(const QString &id) const
    {
        return context->fetchByKey<CalendarRecord>(id);
    }

    AccessTokenProvider tokenProvider()
    {
        // Captures the fixture by pointer, so the closure must not outlive it. The lambda is not a
        // coroutine itself; it only starts one, which keeps its captures out of the suspended
        // part.
        return [this] {
            ++tokenRequests;
            return fixedAccessToken(token);
        };
    }
    SameAccountCheck accountCheck()
    {
        return [this] { return sameAccount; };
    }
    // The account changes as soon as FakeGoogle receives a request of `route`.
    void changeAccountOn(const QString &route)
    {
        // The route is captured by value because the connection lasts beyond this call, until the
        // server object goes. The flag is not set back, so later checks keep failing until a test
        // resets it.
        QObject::connect(fake.get(), &FakeGoogle::requestReceived, fake.get(),
                         [this, route](const QString &received) {
                             if (received == route)
                                 sameAccount = false;
                         });
    }

    // A plain timed event on Google, 10:00 to 11:00 UTC on 3 March 2025.
    QJsonObject insertTimed(const QString &calendarID, const QString &summary,
                            const QJsonObject &extra = {})
    {
        // The instant is in UTC while the zone is Tokyo, so 10:00Z is 19:00 on the event's own
        // clock. A zone change can thus be told from a change of instant. The hour is not padded
        // and needs two digits.
        const auto time = [](int hour) {
            return QJsonObject{
                {QStringLiteral("dateTime"), QStringLiteral("2025-03-03T%1:00:00Z").arg(hour)},
                {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}};
        };
        QJsonObject body{{QStringLiteral("summary"), summary},
                         {QStringLiteral("start"), time(10)},
                         {QStringLiteral("end"), time(11)}};
        // Members of `extra` replace those of the same name as a whole: an extra `start` must
        // bring its own zone, as nothing is merged into it.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return store().insertEvent(calendarID, body);
    }

    // Google's event as a sync pass would have cached it.
    std::shared_ptr<CalendarEventRecord> cache(const QString &calendarID, const QJsonObject &json)
    {
        const RemoteCalendarEvent event = RemoteCalendarEvent::fromJson(json);
        const auto instant = [](const RemoteEventTime &time) {
            return time.dateTime ? std::optional(QDateTime::fromString(*time.dateTime, Qt::ISODate))
                                 : std::nullopt;
        };
        auto record = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, event.id), calendarID, event.id,
            event.summary.value_or(QString()), instant(event.start), instant(event.end),
            event.start.date, event.end.date, event.start.date.has_value(), event.isCancelled(),
            std::nullopt, event.updated, std::nullopt);
        record->setDetailsSynced(true);
        record->setOptionsSynced(true);
        CalendarRecordOperations::applyAccessSettings(*record, event);
        CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
        // Adds the collaboration members before the insert, so the single save below stores them
        // with the rest.
        CalendarRecordOperations::applyCollaboration(*record, event);
        context->insert(record);
        context->save();
        return record;
    }

    std::shared_ptr<CalendarEventRecord> cachedEvent(const QString &calendarID,
                                                     const QString &eventID) const
    {
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, eventID));
    }

    QList<std::shared_ptr<PendingCalendarMutation>> rows() const
    {
        // Asks for no order, so tests should look rows up by content and not by position.
        return context->fetch<PendingCalendarMutation>();
    }

    // A row of another operation, as its own controller would have saved it.
    std::shared_ptr<PendingCalendarMutation> addRow(const QString &kind, const QString &calendarID,
                                                    const QString &eventKey)
    {
        // The event id is what follows the first bar of the key: `work|e1` gives `e1`. A key
        // without a bar gives an empty id.
        auto row = std::make_shared<PendingCalendarMutation>(
            kind, calendarID, eventKey, eventKey.section(u'|', 1), QStringLiteral("other"), start,
            start.addSecs(3600), false, std::nullopt, clock->now());
        context->insert(row);
        context->save();
        return row;
    }

    int count(const QString &route) const { return fake->requestCount(route); }
    int writes() const
    {
        // Moves are counted here too, so a sum of zero shows that an operation stopped before
        // sending any of the four.
        return count(QStringLiteral("calendar.events.insert")) +
               count(QStringLiteral("calendar.events.patch")) +
               count(QStringLiteral("calendar.events.delete")) +
               count(QStringLiteral("calendar.events.move"));
    }

    static QJsonObject bodyOf(const QByteArray &bytes)
    {
        // Bytes that are not JSON, or hold an array, give an empty object and no error, so a test
        // should check a member it expects.
        return QJsonDocument::fromJson(bytes).object();
    }
};

// The outcome of a controller's operation, which answers a Boolean and never throws.
inline bool outcome(QCoro::Task<bool> task)
{
    // `settle` returns a variant, and `get_if` gives null when it holds something other than a
    // Boolean. That case reads as false, the same as an operation that answered false.
    const auto result = settle(std::move(task));
    const bool *value = std::get_if<bool>(&result);
    return value && *value;
}
