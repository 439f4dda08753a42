#pragma once

// Helpers shared by the calendar sync tests.

#include "GoogleSignInTesting.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <variant>

// The error of type E that `outcome` holds, or none when it holds a value or
// another error.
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

// settle() for a task without a value: true, or the error it threw.
inline std::variant<bool, std::exception_ptr> settleVoid(QCoro::Task<> task)
{
    return settle([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}
