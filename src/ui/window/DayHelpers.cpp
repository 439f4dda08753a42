#include "DayHelpers.h"

#include "ui/calendar/GridHelpers.h"

std::optional<QDateTime> dateFromDateKey(const std::optional<QString> &key)
{
    // The calendar grids read day keys the same way; one reader serves both.
    return GridHelpers::dateForDayKey(key);
}
