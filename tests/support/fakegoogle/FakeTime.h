#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// The time texts of Google's APIs.
namespace FakeTime {

// RFC 3339 date-time with a "Z" or numeric offset; the fraction may have any
// number of digits (kept to the millisecond). Anything else gives no value.
std::optional<QDateTime> parseRfc3339(const QString &text);
// "2025-03-01T08:58:00.000Z"
QString formatUtcMillis(const QDateTime &instant);
// "2025-03-01T17:58:00+09:00", or with "Z" when the zone's offset is zero.
QString formatInZone(const QDateTime &instant, const QTimeZone &zone);
// An HTTP "Date" header value, "Tue, 15 Dec 2026 07:32:13 GMT", cut to the second.
QByteArray formatHttpDate(const QDateTime &instant);
// "yyyy-MM-dd" only, or no value.
std::optional<QDate> parseDate(const QString &text);
// The instant of a wall-clock time in a zone, as RFC 5545 reads it: a time
// that a DST gap skips takes the offset from before the gap (02:30 becomes
// 03:30), and a time that occurs twice is the first of the two.
QDateTime localToUtc(const QDate &date, const QTime &time, const QTimeZone &zone);

} // namespace FakeTime
