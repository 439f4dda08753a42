#include "ui/calendar/WeekStart.h"

namespace {

// The settings count Sunday as 1; QDate counts Monday as 1 and Sunday as 7.
int isoDayOfWeek(int firstWeekday)
{
    if (firstWeekday < 1 || firstWeekday > 7)
        firstWeekday = 1;
    return firstWeekday == 1 ? 7 : firstWeekday - 1;
}

} // namespace

QDate startOfWeek(QDate date, int firstWeekday)
{
    if (!date.isValid())
        return {};
    const int daysIntoWeek = (date.dayOfWeek() - isoDayOfWeek(firstWeekday) + 7) % 7;
    return date.addDays(-daysIntoWeek);
}
