#pragma once

#include <QJsonObject>

// Compares the future series of a split, as Google holds it, with the event
// body the split sent.
class CalendarFutureSeriesMatch
{
public:
    // Whether `future` carries no field the split cannot carry over, every
    // planned private property, no shared one, and the planned texts, flags
    // (absent ones at Google's defaults), times, source and reminders.
    // Identity, status, marker and rule are the caller's checks.
    static bool matchesPlan(const QJsonObject &future, const QJsonObject &planned);
};
