#pragma once

#include "fakegoogle/FakeEventTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

// Recurring events the way Google expands them: with libical, in the wall
// clock of the start's time zone, so that a weekly 09:00 stays at 09:00 local
// time across a DST change. The lines are "RRULE:", "EXRULE:", "RDATE" and
// "EXDATE" as in RFC 5545; an UNTIL in UTC is compared as an instant.
namespace FakeRecurrence {

// Refuses what Google refuses (400): unknown lines, rules libical cannot
// read, a timed series without a "timeZone" on its start.
void validate(const QJsonArray &lines, const FakeEventTime &start);

// The starts of the occurrences in order, each in the start's zone: those
// beginning before `until`, and no more than `limit`.
QList<FakeEventTime> expand(const FakeEventTime &start, const QJsonArray &lines,
                            const QDateTime &until, const QTimeZone &calendarZone,
                            int limit = 5000);

// Whether every rule of the series ends by COUNT or UNTIL, so that the series
// has a last occurrence whatever its dates (dates alone always end).
bool isBounded(const QJsonArray &lines);

} // namespace FakeRecurrence
