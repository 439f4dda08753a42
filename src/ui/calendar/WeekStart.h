#pragma once

#include <QDate>

// The first day of the week that holds `date`, for a first weekday of 1
// (Sunday) to 7 (Saturday), the way the settings number them. A value outside
// that range counts as Sunday, the default. Invalid for an invalid date.
QDate startOfWeek(QDate date, int firstWeekday);
