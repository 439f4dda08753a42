#pragma once

#include "model/CalendarSeriesSplitPlan.h"

#include <QJsonObject>
#include <QString>

class PendingCalendarMutation;

// The recorded plan of a series split, bound to the Google account under which
// it was made, as a "seriesSplit" or "archivedSeriesSplit" row keeps it in
// `seriesOperationJSON`: {"account": text, "plan": the split plan}.
struct CalendarBoundSplitIntent
{
    // The account's address; compared without regard to letter case.
    QString account;
    CalendarSeriesSplitPlan plan;

    QJsonObject toJson() const;
    QString toJsonText() const;

    // The intent stored in `row`. Raises CalendarSeriesSplitWriteError
    // (uncertain) when the row has no payload, its account is empty, or its
    // plan names another calendar or series than the row, and JsonDecodeError
    // when the text does not decode.
    static CalendarBoundSplitIntent fromPendingMutation(const PendingCalendarMutation &row);
};
