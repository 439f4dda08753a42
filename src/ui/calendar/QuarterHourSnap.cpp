#include "ui/calendar/QuarterHourSnap.h"

#include "model/LocalTimeResolver.h"

#include <algorithm>
#include <cmath>

QDateTime QuarterHourSnap::time(double y, QDate day, double hourHeight)
{
    return time(y, day, hourHeight, QTimeZone::systemTimeZone());
}

QDateTime QuarterHourSnap::time(double y, QDate day, double hourHeight, const QTimeZone &zone)
{
    return timeAt(minutes(y, hourHeight), day, zone);
}

QDateTime QuarterHourSnap::timeAt(int minutes, QDate day, const QTimeZone &zone)
{
    constexpr int minutesPerDay = 24 * 60;
    // Floor division: -30 minutes is 23:30 of the day before.
    const int days = minutes >= 0 ? minutes / minutesPerDay : -((-minutes - 1) / minutesPerDay) - 1;
    const int reading = minutes - days * minutesPerDay;
    const QDate onDay = day.addDays(days);
    const std::optional<QDateTime> resolved = LocalTimeResolver::resolve(
        onDay, QTime(reading / 60, reading % 60), zone, LocalTimeResolver::Policy::nextExisting);
    return resolved.value_or(LocalTimeResolver::startOfDay(onDay, zone));
}

int QuarterHourSnap::minutes(double y, double hourHeight)
{
    const double quarters = std::trunc(y / hourHeight * 60 / 15);
    // Clamped as a real number first: a point far off the column must not overflow an int.
    return int(std::clamp(quarters * 15, 0.0, 1425.0));
}

int QuarterHourSnap::nearestMinutes(double minutes)
{
    // Clamped as a real number first, for the same reason.
    return int(std::round(std::clamp(minutes, -1440.0, 2880.0) / 15) * 15);
}
