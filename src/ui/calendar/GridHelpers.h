#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

class CalendarEventRecord;

// Small helpers every calendar view shares. None of them fails: every unusable
// input has a fixed result. Days are those of the system zone, read afresh on
// every call. (The colour of a colour text is HexColor::color.)
namespace GridHelpers {

// The first instant of the day a "yyyy-MM-dd"-like key names. The key is read
// leniently: it is split at "-", empty parts and parts that are not integers
// (an optional sign) are dropped, and exactly year, month and day must remain;
// a month or day out of range rolls over ("2025-13-01" is 1 January 2026).
// No value for an absent key or anything else.
std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key);
std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key, const QTimeZone &zone);

// "HH:mm" on a 24-hour clock in `zone`: 09:05, 19:05, 00:00.
QString formatTimeHM(const QDateTime &instant, const QTimeZone &zone);

// The label of a day cell: "4月1日" on the first of a month, else the day
// number alone ("15"); empty for an invalid date.
QString dayNumberLabel(QDate date);

// A title as assistive technology reads it: "（無題）" for an empty one, so
// that no item goes without a name.
QString spokenTitle(const QString &title);

// An all-day event whose readable keys lie at least two days apart (the end
// key is the day after its last day). False for a timed event and for missing
// or unreadable keys.
bool isMultiDayAllDay(const CalendarEventRecord &event);

// An all-day event as isMultiDayAllDay; a timed event when it has a start and
// a later end, and its start and the last millisecond before its end fall on
// different days (an event ending at midnight stays on one day).
bool spansMultipleDays(const CalendarEventRecord &event);
bool spansMultipleDays(const CalendarEventRecord &event, const QTimeZone &zone);

} // namespace GridHelpers
