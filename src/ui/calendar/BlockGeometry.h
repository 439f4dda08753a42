#pragma once

#include <QDate>

class CalendarEventRecord;
class DayBounds;

// Where a timed event's block stands down a day column of the hour grid,
// in pixels from the column's top (00:00).
//
// The block runs from the clock reading of its clipped start to that of its
// clipped end (24:00 when it reaches the next day), so that on days the
// clocks change it lines up with the hour lines, and it never leaves the
// column. It is at least 22 px high, so a short event stays readable; one
// that would then run past 24:00 moves up to end there.
struct BlockGeometry
{
    double y = 0;
    double height = minimumHeight;

    // `day` is a day of the system zone; `hourHeight` is positive.
    static BlockGeometry of(const CalendarEventRecord &event, QDate day, double hourHeight);
    static BlockGeometry of(const CalendarEventRecord &event, const DayBounds &day,
                            double hourHeight);

    static constexpr double minimumHeight = 22;
};
