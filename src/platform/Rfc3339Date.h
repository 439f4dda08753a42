#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class JsonReader;

// Reads Google's "dateTime" texts: an internet date-time with or without
// fractional seconds and with "Z" or a "+hh:mm" offset, e.g.
// "2024-05-01T09:30:00.000+09:00" or "2024-05-01T09:30:00Z". No value for
// anything else (a blank instead of "T", a missing zone, a bare date).
std::optional<QDateTime> parseRFC3339Date(const QString &text);

// The same texts read to the microsecond since the Unix epoch, the fraction
// cut after six digits and never rounded, so that a tolerance below one
// millisecond can be compared exactly.
std::optional<qint64> parseRFC3339Microseconds(const QString &text);

// Reads member `key` of a message as an internet date-time text, kept exactly
// as sent. Absent or null gives no value; a text that parseRFC3339Date
// refuses raises JsonDecodeError, so that a broken time fails its message
// instead of staying in the cache.
std::optional<QString> readRFC3339Text(const JsonReader &reader, const QString &key);

// Whether `candidate` is a later instant than `reference`, both internet
// date-time texts. Texts of one instant can differ (offsets, fraction digits),
// so they are never compared as text. A missing or unreadable time counts as
// the earliest of all.
bool isLaterRFC3339(const std::optional<QString> &candidate,
                    const std::optional<QString> &reference);
