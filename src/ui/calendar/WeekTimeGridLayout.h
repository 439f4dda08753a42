#pragma once

#include "ui/calendar/TimedEventPlacement.h"

#include <QDate>
#include <QList>

#include <memory>

class CalendarEventRecord;
class DayBounds;

// Which timed events stand in a day column of the hour grid, and in which lanes.
class WeekTimeGridLayout
{
public:
    // Whether a timed event touches the day: it starts before the day ends and
    // ends after it begins (an event without an end lasts one hour). An event
    // without a start never does.
    static bool overlapsDay(const CalendarEventRecord &event, const DayBounds &day);

    // The placements of one column, in the order of their starts on the day's
    // clock, cluster after cluster. Events that share a start keep the order
    // of `events`. All-day events and events that miss the day are left out;
    // nothing else is filtered. The day is one of the system zone.
    static QList<TimedEventPlacement>
    timedPlacements(const QList<std::shared_ptr<CalendarEventRecord>> &events, QDate day);
    static QList<TimedEventPlacement>
    timedPlacements(const QList<std::shared_ptr<CalendarEventRecord>> &events,
                    const DayBounds &day);
};
