#pragma once

#include <QString>

class PendingCalendarMutation;

// The recorded plan of a series split, bound to the Google account under which
// it was made, as a "seriesSplit" or "archivedSeriesSplit" row keeps it in
// `seriesOperationJSON`:
//   {"account": text, "plan": {"futureID": text,
//     "sourceTrim": {"preview": {"calendarID": text, "seriesID": text}}, ...}}
// Only these members are read here; the rest of the plan stays in the text.
struct CalendarBoundSplitIntent
{
    struct Plan
    {
        // Google's ID of the future series that the split creates.
        QString futureID;
        // The calendar and the series master that the split cuts.
        QString calendarID;
        QString seriesID;
    };

    QString account;
    Plan plan;

    // The intent stored in `row`. Raises CalendarSeriesSplitWriteError
    // (uncertain) when the row has no payload, its account is empty, or its
    // plan names another calendar or series than the row, and JsonDecodeError
    // when the text does not decode.
    static CalendarBoundSplitIntent fromPendingMutation(const PendingCalendarMutation &row);
};
