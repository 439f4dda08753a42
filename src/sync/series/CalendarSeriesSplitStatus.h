#pragma once

// Google's state of a recorded split, as read back by the series engine.
enum class CalendarSeriesSplitStatus {
    // The future series does not exist and the source master is unchanged.
    nothingWritten = 0,
    // The future series exists as planned; the source is not trimmed yet.
    futureOnly = 1,
    // The future series exists as planned and the source carries this split's trim.
    bothWritten = 2,
    // Any other state that could be read.
    inconsistent = 3,
};
