#include "ui/calendar/BlockGeometry.h"

#include "ui/calendar/DayBounds.h"
#include "ui/calendar/EventClockSpan.h"

#include <algorithm>
#include <cmath>

BlockGeometry BlockGeometry::of(const CalendarEventRecord &event, QDate day, double hourHeight)
{
    return of(event, DayBounds::of(day), hourHeight);
}

BlockGeometry BlockGeometry::of(const CalendarEventRecord &event, const DayBounds &day,
                                double hourHeight)
{
    const EventClockSpan span = EventClockSpan::forBlock(event, day);
    const double minutes = std::max(span.end - span.start, 1.0);
    const double height = std::max(minutes * hourHeight / 60, minimumHeight);
    // The top follows the whole minute the block starts in.
    const double top = std::floor(span.start) * hourHeight / 60;
    const double columnHeight = 24 * hourHeight;
    return {std::max(0.0, std::min(top, columnHeight - height)), height};
}
