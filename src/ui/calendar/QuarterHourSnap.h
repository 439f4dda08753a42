#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

// Turns a point of a day column of the hour grid into the time a click or a
// drop there means: the quarter hour the point lies in, from 00:00 to 23:45.
class QuarterHourSnap
{
public:
    // The instant on `day` of the quarter hour at `y` pixels from the column's
    // top (00:00), `hourHeight` pixels per hour. A quarter hour the clocks skip
    // becomes the first time after the gap; one they repeat, its first
    // occurrence. Where the day has no such time at all, the day's start.
    static QDateTime time(double y, QDate day, double hourHeight);
    static QDateTime time(double y, QDate day, double hourHeight, const QTimeZone &zone);

    // Minutes after 00:00 of that quarter hour: 0 to 1425.
    static int minutes(double y, double hourHeight);
};
