#pragma once

// A FakeGoogle account with series, and the series engine over loopback.

#include "GoogleSignInTesting.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "platform/HttpTransport.h"
#include "platform/ManualClock.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/series/CalendarSeriesEngine.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

class SeriesFixture
{
public:
    inline static const QString alice = QStringLiteral("alice@example.com");

    explicit SeriesFixture(const QDateTime &now)
        : clock(std::make_unique<ManualClock>(now)),
          fake(std::make_unique<FakeGoogle>(FakeGoogle::Options{0, clock.get()}))
    {
        fake->addAccount(alice);
        token = fake->issueAccessToken(alice);
        transport = std::make_unique<HttpTransport>();
        client = std::make_unique<CalendarSyncEngine>(*transport, *clock,
                                                      *ApiRoot::loopback(fake->baseUrl()));
        engine = std::make_unique<CalendarSeriesEngine>(*client);
    }

    FakeCalendarStore &store() { return fake->calendar(alice); }

    // A timed series on the primary calendar; its ID.
    QString seedSeries(const QString &rule, const QString &start, const QString &end,
                       const QString &zone, const QJsonObject &extra = {})
    {
        QJsonObject body = extra;
        body.insert(QStringLiteral("summary"), QStringLiteral("週次"));
        body.insert(QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"), start},
                                                         {QStringLiteral("timeZone"), zone}});
        body.insert(QStringLiteral("end"), QJsonObject{{QStringLiteral("dateTime"), end},
                                                       {QStringLiteral("timeZone"), zone}});
        body.insert(QStringLiteral("recurrence"), QJsonArray{rule});
        return store().insertEvent(alice, body).value(QStringLiteral("id")).toString();
    }

    QJsonObject event(const QString &eventID) { return store().event(alice, eventID); }
    QString etagOf(const QString &eventID)
    {
        return event(eventID).value(QStringLiteral("etag")).toString();
    }

    static CalendarSeriesEngine::ProceedCheck answering(bool answer)
    {
        return [answer]() -> QCoro::Task<bool> { co_return answer; };
    }

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<FakeGoogle> fake;
    std::unique_ptr<HttpTransport> transport;
    std::unique_ptr<CalendarSyncEngine> client;
    std::unique_ptr<CalendarSeriesEngine> engine;
    QString token;
};

// The error of type E that `outcome` holds, or none.
template<typename E, typename T>
std::optional<E> errorOf(const std::variant<T, std::exception_ptr> &outcome)
{
    const auto *failure = std::get_if<std::exception_ptr>(&outcome);
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(*failure);
    } catch (const E &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

// The case of the error of type E that `outcome` holds, as a number; -1 for
// a value or another error, so that a comparison fails instead of crashing.
template<typename E, typename T> int errorCaseOf(const std::variant<T, std::exception_ptr> &outcome)
{
    const std::optional<E> error = errorOf<E>(outcome);
    return error ? int(error->errorCase()) : -1;
}

// settle() for a task without a value.
inline std::variant<bool, std::exception_ptr> settleVoid(QCoro::Task<> task)
{
    return settle([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

// The text of whatever `outcome` holds: "ok", or the error's what().
template<typename T> QString outcomeText(const std::variant<T, std::exception_ptr> &outcome)
{
    const auto *failure = std::get_if<std::exception_ptr>(&outcome);
    if (!failure)
        return QStringLiteral("ok");
    try {
        std::rethrow_exception(*failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}
