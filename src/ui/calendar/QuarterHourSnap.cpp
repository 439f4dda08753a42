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
    const int snapped = minutes(y, hourHeight);
    const std::optional<QDateTime> resolved = LocalTimeResolver::resolve(
        day, QTime(snapped / 60, snapped % 60), zone, LocalTimeResolver::Policy::nextExisting);
    return resolved.value_or(LocalTimeResolver::startOfDay(day, zone));
}

int QuarterHourSnap::minutes(double y, double hourHeight)
{
    const double quarters = std::trunc(y / hourHeight * 60 / 15);
    // Clamped as a real number first: a point far off the column must not overflow an int.
    return int(std::clamp(quarters * 15, 0.0, 1425.0));
}
