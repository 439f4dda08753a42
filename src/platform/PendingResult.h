#pragma once

#include <coroutine>
#include <exception>
#include <utility>
#include <variant>
#include <vector>

// A value, or an error, that arrives once and is awaited by any number of
// coroutines. Awaiting it gives the value or throws the error.
//
// Settling resumes every waiter at once, inside the call, in the order in
// which they began to wait; unlike a queued signal, no waiter is left
// suspended when the object that would have emitted it goes away. Share it
// through a std::shared_ptr that each waiter keeps while it waits.
template<typename T> class PendingResult
{
public:
    bool isSettled() const { return !std::holds_alternative<std::monostate>(m_outcome); }

    // Stores `value` and resumes the waiters. Does nothing once settled.
    void resolve(T value)
    {
        if (!isSettled())
            settle(std::move(value));
    }

    // Stores `error`, which each waiter will throw, and resumes the waiters.
    // Does nothing once settled.
    template<typename Error> void reject(Error error)
    {
        if (!isSettled())
            settle(std::make_exception_ptr(std::move(error)));
    }

    auto operator co_await() noexcept
    {
        struct Awaiter
        {
            PendingResult *result;
            bool await_ready() const noexcept { return result->isSettled(); }
            void await_suspend(std::coroutine_handle<> handle)
            {
                result->m_waiters.push_back(handle);
            }
            T await_resume() const
            {
                if (const auto *error = std::get_if<std::exception_ptr>(&result->m_outcome))
                    std::rethrow_exception(*error);
                return std::get<T>(result->m_outcome);
            }
        };
        return Awaiter{this};
    }

private:
    template<typename Outcome> void settle(Outcome outcome)
    {
        m_outcome = std::move(outcome);
        // A resumed waiter may release the last reference to this object,
        // so only locals are touched from here on.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const auto handle : waiters)
            handle.resume();
    }

    std::variant<std::monostate, T, std::exception_ptr> m_outcome;
    std::vector<std::coroutine_handle<>> m_waiters;
};
