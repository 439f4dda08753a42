#pragma once

class CalendarEventRecord;
class DayBounds;

// The part of a timed event that lies on one day, as clock readings of that
// day in minutes after 00:00 (1440 is 24:00). The event is clipped to the day
// first; a missing start counts as the start of the day.
//
// Clock readings, not elapsed time: on a day the clocks skip an hour, an
// event from 01:00 to 04:00 covers three hours of the grid although two pass,
// and on a day they repeat one, nothing reaches past 24:00. An end that reads
// earlier than the start (both inside the repeated hour) gives an empty span.
struct EventClockSpan
{
    double start = 0;
    double end = 0;

    // For clusters and lanes: an event without an end lasts one hour from its
    // clipped start.
    static EventClockSpan forLanes(const CalendarEventRecord &event, const DayBounds &day);
    // For the drawn block: an event without an end lasts one hour from its own
    // start, so one that began the day before may end early in the day.
    static EventClockSpan forBlock(const CalendarEventRecord &event, const DayBounds &day);

    bool overlaps(const EventClockSpan &other) const
    {
        return start < other.end && other.start < end;
    }
};
