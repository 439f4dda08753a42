#include "ui/calendar/LaneGeometry.h"

#include <algorithm>

LaneGeometry LaneGeometry::of(int lane, int laneCount, double columnWidth)
{
    const double usable = std::max(columnWidth - 2 * gap, 1.0);
    const double width = std::max(1.0, (usable - gap * (laneCount - 1)) / laneCount);
    return {(width + gap) * lane + gap, width};
}
