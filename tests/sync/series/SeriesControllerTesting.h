#pragma once

// A signed-in FakeGoogle account with a weekly series, its occurrences synced
// into a real store, and the series controllers over loopback.

#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/series/CalendarSeriesController.h"
#include "sync/series/CalendarSeriesEngine.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

// The value of `task`; a warning and a default value when it failed.
template<typename T> T finish(QCoro::Task<T> task)
{
    const auto outcome = await(std::move(task));
    if (const auto *value = std::get_if<T>(&outcome))
        return *value;
    qWarning("the action did not end");
    return T{};
}

inline void finish(QCoro::Task<> task)
{
    finish([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

struct SeriesControllerFixture : SignedInFakeGoogle
{
    using TokenProvider = CalendarSeriesController::TokenProvider;
    using IsCurrent = CalendarSeriesController::IsCurrent;

    // Weekly on Mondays at 10:00 in Tokyo from 3 March 2025, ten times; the
    // fourth falls on 24 March at 01:00 UTC.
    static inline const QString weeklyRule = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO");
    static inline const QString fourthMonday = QStringLiteral("_20250324T010000Z");
    static inline const QDateTime fourthStart{QDate(2025, 3, 24), QTime(1, 0), Qt::UTC};

    std::unique_ptr<HttpTransport> transport = std::make_unique<HttpTransport>();
    std::unique_ptr<CalendarSyncEngine> client =
        std::make_unique<CalendarSyncEngine>(*transport, *clock, root());
    std::unique_ptr<CalendarSeriesEngine> engine = std::make_unique<CalendarSeriesEngine>(*client);
    QString token = fake->issueAccessToken(account);
    std::shared_ptr<bool> current = std::make_shared<bool>(true);
    QString series;

    SeriesControllerFixture()
    {
        context->insert(std::make_shared<CalendarRecord>(account, account, std::nullopt, true, true,
                                                         QStringLiteral("owner"), true, true,
                                                         std::nullopt, std::nullopt));
        context->save();
    }

    FakeCalendarStore &store() { return fake->calendar(account); }

    // The weekly series, with `extra` members; synced into the store.
    QString seedWeekly(const QJsonObject &extra = {})
    {
        QJsonObject body = extra;
        body.insert(QStringLiteral("summary"), QStringLiteral("週次"));
        body.insert(
            QStringLiteral("start"),
            QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T10:00:00+09:00")},
                        {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}});
        body.insert(
            QStringLiteral("end"),
            QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T11:00:00+09:00")},
                        {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}});
        body.insert(QStringLiteral("recurrence"), QJsonArray{weeklyRule});
        return seed(body);
    }

    // Any series; synced into the store.
    QString seed(const QJsonObject &body)
    {
        series = store().insertEvent(account, body).value(QStringLiteral("id")).toString();
        syncCache();
        return series;
    }

    // One full reload of the primary calendar, as the sync pass does it.
    void syncCache()
    {
        const auto snapshot = await(client->syncEvents(account, std::nullopt, true, token));
        const auto *value = std::get_if<CalendarEventSnapshot>(&snapshot);
        QVERIFY(value);
        CalendarSnapshotApplier(*context, *clock).apply(*value, {});
        context->save();
    }

    std::shared_ptr<CalendarEventRecord> cached(const QString &eventID) const
    {
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, eventID));
    }
    std::shared_ptr<CalendarEventRecord> selected() const { return cached(series + fourthMonday); }
    std::shared_ptr<CalendarRecord> calendar() const
    {
        return context->fetchByKey<CalendarRecord>(account);
    }

    TokenProvider tokenProvider() const
    {
        return [token = token]() -> QCoro::Task<QString> {
            const QString value = token;
            co_return value;
        };
    }
    IsCurrent isCurrent() const
    {
        return [flag = current] { return *flag; };
    }

    QList<std::shared_ptr<PendingCalendarMutation>> rows() const
    {
        return context->fetch<PendingCalendarMutation>();
    }
    std::shared_ptr<PendingCalendarMutation> onlyRow() const
    {
        const auto all = rows();
        return all.size() == 1 ? all.first() : nullptr;
    }

    // Runs `action` when a request of `route` reaches FakeGoogle, once.
    template<typename Action> void onRequest(const QString &route, Action action)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(fake.get(), &FakeGoogle::requestReceived, fake.get(),
                             [route, action, connection](const QString &received) mutable {
                                 if (received != route)
                                     return;
                                 QObject::disconnect(*connection);
                                 action();
                             });
    }
    // Sets the account's check to false when a request of `route` arrives.
    void switchAccountOn(const QString &route)
    {
        onRequest(route, [flag = current] { *flag = false; });
    }

    // The events of the store as another context reads them from the file.
    std::unique_ptr<ModelContext> reopened() const
    {
        return ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
    }
};

// The text of an HTTP refusal of a single request, as the client words it:
// Google's own message is the detail.
inline QString apiErrorText(int status, const QString &message)
{
    return withDetail(QStringLiteral("Google Calendar API エラー (HTTP ") +
                          QString::number(status) + QStringLiteral(")"),
                      message);
}
