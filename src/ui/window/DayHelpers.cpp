/*
 * Converts between day keys and local days, and picks the default start of a new event.
 */
#include "DayHelpers.h"

#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"
#include "ui/calendar/GridHelpers.h"

#include <QTimeZone>

#include <algorithm>

std::optional<QDateTime> dateFromDateKey(const std::optional<QString> &key)
{
    // The calendar grids read day keys the same way; one reader serves both.
    return GridHelpers::dateForDayKey(key);
}

QDateTime defaultEventStart(const QDateTime &day, const Clock &clock)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // At 23:10 the sum is 24, which QTime would reject as an hour; the cap makes it 23.
    const int hour = std::min(clock.now().toTimeZone(zone).time().hour() + 1, 23);
    const std::optional<QDateTime> start = LocalTimeResolver::resolve(
        day.toTimeZone(zone).date(), QTime(hour, 0), zone, LocalTimeResolver::Policy::nextExisting);
    return start.value_or(day);
}

QString dueDateKey(const QDateTime &date)
{
    // Converted first, because one instant can fall on different dates in different zones.
    return dayKey(date.toTimeZone(QTimeZone::systemTimeZone()).date());
}
