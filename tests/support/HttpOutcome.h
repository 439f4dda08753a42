#pragma once

#include "platform/HttpTransport.h"

#include <QCoroTask>

#include <optional>

// What one HttpTransport::send() gave: its answer, or its transport error.
struct HttpOutcome
{
    std::optional<HttpResponse> response;
    std::optional<HttpTransportError> error;
};

// Awaits `task` and keeps whichever it gave, so that a test can wait for it
// with QCoro::waitFor.
inline QCoro::Task<HttpOutcome> captureHttpOutcome(QCoro::Task<HttpResponse> task)
{
    // GCC 12 destroys a co_await result used inside a braced initializer twice,
    // so the result is named first.
    HttpOutcome outcome;
    try {
        HttpResponse response = co_await task;
        outcome.response = std::move(response);
    } catch (const HttpTransportError &error) {
        outcome.error = error;
    }
    co_return outcome;
}
