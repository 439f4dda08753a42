#pragma once

#include "model/CalendarSeriesTrimPlan.h"

struct RemoteCalendarEvent;

// The pure rewrite that ends a series just before a selected occurrence.
class CalendarSeriesTrimRewrite
{
public:
    // The trim plan for `selected` of the series `master`, as seen in `preview`.
    // Raises CalendarSeriesDeleteError (unsafe) for a master that fails the
    // whole-series guard, CalendarSeriesTrimError (firstOccurrence) for the
    // first occurrence, and CalendarSeriesTrimError (unsupported) for every
    // other series, rule or mismatch it does not handle.
    static CalendarSeriesTrimPlan truncatedRecurrence(const CalendarSeriesDeletePreview &preview,
                                                      const RemoteCalendarEvent &master,
                                                      const RemoteCalendarEvent &selected,
                                                      const QString &operationID);
};
