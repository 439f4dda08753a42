#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

// Turns a point of a day column of the hour grid into the time a click or a
// drop there means: the quarter hour the point lies in, from 00:00 to 23:45.
// A dragged block instead lands on the quarter hour nearest its top edge.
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
    // Minutes after 00:00 of the quarter hour nearest to `minutes`: where an
    // edge dragged to that reading lands, rather than the quarter a click
    // lies in.
    static int nearestMinutes(double minutes);

    // The instant `minutes` after 00:00 on the clock of `day`, resolved as
    // time() resolves it; a count below 0 or from 1440 on reaches into the
    // day before or after.
    static QDateTime timeAt(int minutes, QDate day, const QTimeZone &zone);
};
