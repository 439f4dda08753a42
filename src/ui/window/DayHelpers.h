#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Clock;

// The start of the local day that a day key names, read leniently: the text
// is split at "-", empty pieces and pieces that are not base-10 integers are
// dropped, and exactly three numbers (year, month, day) must remain. Months
// and days out of range roll over into the following months and years, as
// calendar arithmetic does ("2025-13-01" is 1 January 2026). No text, or a
// text without three numbers, gives no date.
std::optional<QDateTime> dateFromDateKey(const std::optional<QString> &key);

// Where a new event on `day` starts: the next whole hour after now's hour, on
// that day, and never later than 23:00 of it (at 14:20, 15:00; from 22:00 on,
// 23:00). A skipped hour gives the first time after the gap, a repeated one its
// first instant; a day that has no such time gives `day` itself.
QDateTime defaultEventStart(const QDateTime &day, const Clock &clock);

// The day key of the local day `date` falls on, in the system's zone.
QString dueDateKey(const QDateTime &date);
