#pragma once

#include <QString>

#include <exception>

// How a failed operation ended, read from the exception it raised.
enum class FailureKind {
    // Our own cancellation (a stop or the transport's end): nothing to report.
    cancelled,
    // Google answered 401: the account needs a new sign-in, the network is fine.
    unauthorized,
    other,
};

FailureKind failureKind(const std::exception_ptr &failure);

// The user-facing text of any failure: every error of this application
// carries it as what(); anything else gets a fixed sentence.
QString describeFailure(const std::exception_ptr &failure);
