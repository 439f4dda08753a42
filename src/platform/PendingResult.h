#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

// When the waiters of a settled PendingResult resume.
enum class WaiterResumption {
    // Inside the call that settles it, in the order in which they began to wait.
    immediate,
    // Later, each from a call queued on the event loop, in that same order;
    // inside the call when there is no application object to queue it on.
    queued,
};

// A value, or an error, that arrives once and is awaited by any number of
// coroutines. Awaiting it gives the value or throws the error.
//
// Create it with std::make_shared: each waiter keeps it alive until it has
// read the outcome, so the owner may let go of it, or be destroyed, as soon
// as it has settled it, whenever the waiters resume.
//
// Settled with WaiterResumption::immediate (the default), no waiter is left
// suspended when the object that settles it goes away, unlike with a queued
// signal. Code that settles it must still not count on that: a waiter may
// resume later, and must then find everything it reads alive.
template<typename T> class PendingResult : public std::enable_shared_from_this<PendingResult<T>>
{
public:
    explicit PendingResult(WaiterResumption resumption = WaiterResumption::immediate)
        : m_resumption(resumption)
    {}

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

    auto operator co_await()
    {
        struct Awaiter
        {
            // Shared, not borrowed: the waiter may resume after the owner is gone.
            std::shared_ptr<PendingResult> result;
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
        return Awaiter{this->shared_from_this()};
    }

private:
    template<typename Outcome> void settle(Outcome outcome)
    {
        m_outcome = std::move(outcome);
        // A resumed waiter may release the last reference to this object,
        // so only locals are touched from here on.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        QCoreApplication *const loop =
            m_resumption == WaiterResumption::queued ? QCoreApplication::instance() : nullptr;
        for (const auto handle : waiters) {
            if (loop)
                QMetaObject::invokeMethod(
                    loop, [handle] { handle.resume(); }, Qt::QueuedConnection);
            else
                handle.resume();
        }
    }

    WaiterResumption m_resumption;
    std::variant<std::monostate, T, std::exception_ptr> m_outcome;
    std::vector<std::coroutine_handle<>> m_waiters;
};
