#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// One calendar day of the zone the calendar draws in: its first instant, the
// first instant of the next day, and where an instant of it stands on its clock.
//
// Days are not always 24 hours long. The grid draws a day as the 24 hours of
// its clock, so a position on the grid is a clock reading, never the time
// elapsed since the day began.
class DayBounds
{
public:
    // The day in the system's zone, read afresh on every call so that a zone
    // change shows on the next layout.
    static DayBounds of(QDate day);
    static DayBounds of(QDate day, const QTimeZone &zone);

    QDate day() const { return m_day; }
    const QTimeZone &zone() const { return m_zone; }
    // 00:00 of the day, or the end of a gap that swallows midnight.
    const QDateTime &start() const { return m_start; }
    // The start of the next day; 86400 seconds after start() if that day has none.
    const QDateTime &end() const { return m_end; }

    // The clock reading of `instant` in minutes after 00:00 (seconds as a
    // fraction): the reading of start() for an instant at or before it, and
    // 1440 (24:00) for an instant at or after end(). Inside an hour that the
    // clocks repeat, both instants of a reading give the same value.
    double clockMinutes(const QDateTime &instant) const;

    static constexpr double minutesPerDay = 24 * 60;

private:
    void findSteadyClock();

    QDate m_day;
    QTimeZone m_zone;
    QDateTime m_start;
    QDateTime m_end;
    // The reading of start() when no clock change falls inside the day.
    std::optional<double> m_steadyStartMinutes;
};
