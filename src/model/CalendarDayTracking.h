#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

class Clock;

// Lets the calendar screen follow today across midnight. "Today" is the
// calendar day of the clock's current time in the given zone (the zone the
// screen draws its days in).
struct CalendarDayTracking
{
    // The first instant of the day on which the tracking was last brought up to date.
    QDateTime observedDay;
    // Whether the screen showed today at that moment, and so moves on with it.
    bool followsToday = true;

    // The state of a newly created screen: today, following today.
    static CalendarDayTracking initial(const Clock &clock, const QTimeZone &zone);

    // The user changed the shown day (picked a day, chose today, stepped a week
    // or month): observe today, and follow it only if `shownDay` is today.
    void shownDayChanged(QDate shownDay, const Clock &clock, const QTimeZone &zone);

    // A date check. Once the day has changed since the last observation it
    // observes the new day and returns true when the screen follows today and
    // must move its shown day (and week) to today; otherwise it returns false
    // and the shown day stays.
    bool checkDate(const Clock &clock, const QTimeZone &zone);

    friend bool operator==(const CalendarDayTracking &, const CalendarDayTracking &) = default;
};
