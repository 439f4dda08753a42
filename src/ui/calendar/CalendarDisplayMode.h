#pragma once

// What the calendar screen shows: one week with an hour grid, or a month grid.
// The raw values are the ones stored for the screen's state.
enum class CalendarDisplayMode {
    week = 0,
    month = 1,
};
