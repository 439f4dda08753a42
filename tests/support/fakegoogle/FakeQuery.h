#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Typed, strict reading of a request's query, the way Google checks it: a value
// of the wrong form is a 400 naming the parameter (FakeGoogleError), an absent
// one gives the default.
class FakeQuery
{
public:
    explicit FakeQuery(const FakeHttpRequest &request);

    bool has(const QString &name) const;
    std::optional<QString> string(const QString &name) const;
    // "true" or "false" only.
    bool boolean(const QString &name, bool defaultValue) const;
    // A decimal integer from `minimum` on; values above `maximum` are capped.
    int integer(const QString &name, int defaultValue, int minimum, int maximum) const;
    // An RFC 3339 date-time with offset.
    std::optional<QDateTime> time(const QString &name) const;

private:
    const FakeHttpRequest &m_request;
};
