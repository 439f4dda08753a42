#pragma once

// Helpers shared by the sign-in tests.

#include "platform/ManualClock.h"
#include "sync/account/GoogleSignInError.h"
#include "sync/account/GoogleSignInService.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

// Lets QCOMPARE print a state.
inline char *toString(const GoogleSignInService::State &state)
{
    using Case = GoogleSignInService::State::Case;
    const char *name = "?";
    switch (state.kind()) {
    case Case::signedIn:
        name = "signedIn";
        break;
    case Case::failed:
        name = "failed";
        break;
    case Case::restoring:
        name = "restoring";
        break;
    case Case::signedOut:
        name = "signedOut";
        break;
    case Case::signingIn:
        name = "signingIn";
        break;
    }
    const QString payload = state.kind() == Case::failed ? state.message() : state.email();
    return QTest::toString(QString::fromLatin1(name) + u'(' + payload + u')');
}

// Runs the event loop until `task` ends: its value, or the error it threw.
// (QCoro::waitFor would wait forever for a coroutine that throws.)
template<typename T> std::variant<T, std::exception_ptr> settle(QCoro::Task<T> task)
{
    using Outcome = std::variant<T, std::exception_ptr>;
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    [](QCoro::Task<T> awaited, std::shared_ptr<std::optional<Outcome>> result) -> QCoro::Task<> {
        try {
            *result = Outcome(co_await awaited);
        } catch (...) {
            *result = Outcome(std::current_exception());
        }
    }(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->has_value(); }, 20'000))
        return std::make_exception_ptr(std::runtime_error("no answer"));
    return **outcome;
}

// Runs an event loop until `task` ends: its value, or the error it threw.
// Unlike settle(), which polls with pauses, it resumes as soon as an answer
// arrives, which keeps tests with many requests fast.
template<typename T> std::variant<T, std::exception_ptr> await(QCoro::Task<T> task)
{
    using Outcome = std::variant<T, std::exception_ptr>;
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    QEventLoop loop;
    [](QCoro::Task<T> awaited, std::shared_ptr<std::optional<Outcome>> result,
       QPointer<QEventLoop> waiting) -> QCoro::Task<> {
        try {
            *result = Outcome(co_await awaited);
        } catch (...) {
            *result = Outcome(std::current_exception());
        }
        if (waiting)
            waiting->quit();
    }(std::move(task), outcome, &loop);
    if (!outcome->has_value()) {
        QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome->has_value())
        return std::make_exception_ptr(std::runtime_error("no answer"));
    return **outcome;
}

// Like settle(), but whenever the work waits on `clock`, time jumps to the
// next deadline, so that pauses and back-offs pass without real waiting.
template<typename T>
std::variant<T, std::exception_ptr> settleAdvancing(QCoro::Task<T> task, ManualClock &clock)
{
    using Outcome = std::variant<T, std::exception_ptr>;
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    [](QCoro::Task<T> awaited, std::shared_ptr<std::optional<Outcome>> result) -> QCoro::Task<> {
        try {
            *result = Outcome(co_await awaited);
        } catch (...) {
            *result = Outcome(std::current_exception());
        }
    }(std::move(task), outcome);
    const bool ended = QTest::qWaitFor(
        [&] {
            if (!outcome->has_value() && clock.nextDeadline())
                clock.setNow(*clock.nextDeadline());
            return outcome->has_value();
        },
        20'000);
    if (!ended)
        return std::make_exception_ptr(std::runtime_error("no answer"));
    return **outcome;
}

// What one validAccessToken() call gave: a token, or the error's case.
struct TokenOutcome
{
    QString token;
    std::optional<GoogleSignInError::Case> error;
};

inline TokenOutcome requestToken(GoogleSignInService &service)
{
    const auto outcome = settle(service.validAccessToken());
    if (const auto *token = std::get_if<QString>(&outcome))
        return {*token, std::nullopt};
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const GoogleSignInError &error) {
        return {{}, error.errorCase()};
    } catch (...) {
        return {QStringLiteral("(no answer)"), std::nullopt};
    }
}
