#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// Reads an HTTP "Date" header in the one form servers must send (RFC 9110's
// IMF-fixdate), e.g. "Sun, 06 Nov 1994 08:49:37 GMT", as a UTC instant. No
// value for anything else: the obsolete forms, a wrong weekday, a day that
// does not exist, extra blanks or text.
std::optional<QDateTime> parseHttpDate(const QByteArray &text);
