#pragma once

#include "platform/CaseError.h"

enum class HttpTransportErrorCase {
    // No connection to the server could be made (refused, no such host, no
    // route): the request never left this machine, so a write made nothing.
    unreachable,
    // A read was sent and no complete answer arrived.
    noAnswer,
    // No byte moved in either direction for the transport's idle timeout.
    timedOut,
    // We cancelled it: `HttpTransport::abort()` or the transport's end.
    cancelled,
    // A write was sent, or may have been, and its answer never arrived; the
    // transport will not send it again to find out.
    outcomeUnknown,
};

// A request that got no complete HTTP answer. Every HTTP status, 4xx and 5xx
// included, is an answer and never this error.
//
// The description is a fixed sentence per case. It never quotes the request,
// so no header value (the bearer token above all) can leak into a message.
class HttpTransportError : public CaseError<HttpTransportError, HttpTransportErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
