#include "ui/calendar/DayBounds.h"

#include "model/LocalTimeResolver.h"

DayBounds DayBounds::of(QDate day)
{
    return of(day, QTimeZone::systemTimeZone());
}

DayBounds DayBounds::of(QDate day, const QTimeZone &zone)
{
    DayBounds bounds;
    bounds.m_day = day;
    bounds.m_zone = zone;
    bounds.m_start = LocalTimeResolver::startOfDay(day, zone);
    bounds.m_end = LocalTimeResolver::startOfDay(day.addDays(1), zone);
    if (!bounds.m_end.isValid() && bounds.m_start.isValid())
        bounds.m_end = bounds.m_start.addSecs(24 * 60 * 60);
    return bounds;
}

double DayBounds::clockMinutes(const QDateTime &instant) const
{
    if (instant >= m_end)
        return minutesPerDay;
    const QDateTime local = std::max(instant, m_start).toTimeZone(m_zone);
    const QTime time = local.time();
    return time.hour() * 60 + time.minute() + time.second() / 60.0 + time.msec() / 60000.0;
}
