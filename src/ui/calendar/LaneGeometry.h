#pragma once

// Where a lane stands across a day column of the hour grid: lanes have a 3 px
// inset at the leading edge and 3 px gaps between them, and share the rest of
// the width less a 3 px trailing inset.
struct LaneGeometry
{
    // From the column's leading edge.
    double x = 0;
    // Never below 1. With more lanes than the column can hold at that width,
    // the last lanes reach past the trailing edge.
    double width = 1;

    // `columnWidth` is the day column's own width, without the hour gutter.
    static LaneGeometry of(int lane, int laneCount, double columnWidth);

    static constexpr double gap = 3;
};
