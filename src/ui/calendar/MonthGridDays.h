#pragma once

#include <QDate>
#include <QList>

// The 42 days of the month grid: six whole weeks from the start of the week
// that holds the first day of `monthDate`'s month, for a first weekday of 1
// (Sunday) to 7 (Saturday). Empty for an invalid date.
QList<QDate> monthGridDays(QDate monthDate, int firstWeekday);
