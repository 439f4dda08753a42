/*
 * Steps back from the first of the month to the start of its week, then counts 42 days on.
 */
#include "ui/calendar/MonthGridDays.h"

#include "ui/calendar/WeekStart.h"

QList<QDate> monthGridDays(QDate monthDate, int firstWeekday)
{
    if (!monthDate.isValid())
        return {};
    const QDate first = startOfWeek(QDate(monthDate.year(), monthDate.month(), 1), firstWeekday);
    QList<QDate> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i));
    return days;
}
