#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Day keys as the screens read them: leniently, so that a key written by hand
// or by another client still names its day.
namespace LenientDayKey {

// The day a "yyyy-MM-dd"-like key names. The key is split at "-", empty parts
// and parts that are not integers (an optional sign) are dropped, and exactly
// year, month and day must remain; a month or day out of range rolls over
// ("2025-13-01" is 1 January 2026). No value for an absent key or anything else.
std::optional<QDate> day(const std::optional<QString> &key);

// The first instant of that day in `zone`.
std::optional<QDateTime> startOfDay(const std::optional<QString> &key, const QTimeZone &zone);

} // namespace LenientDayKey
