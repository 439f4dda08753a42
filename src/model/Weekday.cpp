#include "model/Weekday.h"

int sundayFirstWeekday(int qtDayOfWeek)
{
    if (qtDayOfWeek < 1 || qtDayOfWeek > 7)
        return 0;
    // Qt: Monday 1 ... Sunday 7. Here: Sunday 1 ... Saturday 7.
    return qtDayOfWeek % 7 + 1;
}

int sundayFirstWeekday(QDate date)
{
    return date.isValid() ? sundayFirstWeekday(date.dayOfWeek()) : 0;
}
