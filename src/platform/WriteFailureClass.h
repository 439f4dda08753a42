#pragma once

#include <exception>

// What a failed write to Google says about sending it again. Both pending
// queues decide with it whether a row is stopped, checked or simply retried.
enum class WriteFailureClass {
    // Google answered 400 and named no rate or quota limit: the same request
    // is refused again however often it is sent.
    refusedForGood,
    // Google may have carried the write out: its answer was cut off or timed
    // out, or Google answered 408 or a server error.
    outcomeUnknown,
    // Anything else: no request left this machine, a rate or quota limit, a
    // refused token, a local failure.
    other,
};

WriteFailureClass classifyWriteFailure(const std::exception_ptr &failure);
