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
    bounds.findSteadyClock();
    return bounds;
}

// On a day the clocks do not change, a reading is the start's reading plus the
// time elapsed, which needs no zone conversion; the grids read thousands.
void DayBounds::findSteadyClock()
{
    if (!m_start.isValid() || !m_end.isValid())
        return;
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData next = m_zone.nextTransition(m_start);
        if (next.atUtc.isValid() && next.atUtc < m_end)
            return;
    }
    const QTime time = m_start.toTimeZone(m_zone).time();
    m_steadyStartMinutes = time.hour() * 60 + time.minute() + time.second() / 60.0;
}

double DayBounds::clockMinutes(const QDateTime &instant) const
{
    if (instant >= m_end)
        return minutesPerDay;
    if (m_steadyStartMinutes) {
        const qint64 elapsed =
            std::max(instant, m_start).toMSecsSinceEpoch() - m_start.toMSecsSinceEpoch();
        return *m_steadyStartMinutes + double(elapsed) / 60000.0;
    }
    const QDateTime local = std::max(instant, m_start).toTimeZone(m_zone);
    const QTime time = local.time();
    return time.hour() * 60 + time.minute() + time.second() / 60.0 + time.msec() / 60000.0;
}
