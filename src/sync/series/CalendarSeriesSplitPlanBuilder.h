#pragma once

#include "model/CalendarSeriesSplitPlan.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>

// Builds a split plan from Google's raw JSON of the master and the selected
// occurrence. Pure: the same inputs always give the same `futureEventJSON`
// text, which is what lets a recorded plan be revalidated.
class CalendarSeriesSplitPlanBuilder
{
public:
    // Raises CalendarSeriesSplitError: `changed` when the master or the
    // occurrence is no longer the one `sourceTrim` was made from (or the count
    // is outside 1 to 50 000), `unsupported` when the series cannot be copied
    // safely. An absent title, notes or location keeps the master's.
    static CalendarSeriesSplitPlan build(const CalendarSeriesTrimPlan &sourceTrim,
                                         const QJsonObject &master, const QJsonObject &selected,
                                         qint64 precedingCount, const std::optional<QString> &title,
                                         const std::optional<QString> &notes,
                                         const std::optional<QString> &location, const QUuid &uuid);
};
