#pragma once

#include <QDate>

// Weekday numbers as the stored formats and the RRULE mapping count them:
// 1 = Sunday, 2 = Monday ... 7 = Saturday. Qt counts Monday as 1; convert only
// through these, at the boundary, and nowhere else.
int sundayFirstWeekday(int qtDayOfWeek);
int sundayFirstWeekday(QDate date);
// Both give 0 for an invalid date or a number outside 1 to 7.
