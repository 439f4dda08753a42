#include "ui/calendar/TimedEventPlacement.h"

#include "ui/calendar/EventClockSpan.h"

QList<TimedEventPlacement>
TimedEventPlacement::assignLanes(const QList<std::shared_ptr<CalendarEventRecord>> &cluster,
                                 const DayBounds &day)
{
    QList<double> laneEnds;
    QList<TimedEventPlacement> placements;
    placements.reserve(cluster.size());
    for (const std::shared_ptr<CalendarEventRecord> &event : cluster) {
        const EventClockSpan span = EventClockSpan::forLanes(*event, day);
        const auto freeLane = std::find_if(laneEnds.begin(), laneEnds.end(),
                                           [&](double end) { return end <= span.start; });
        int lane = int(freeLane - laneEnds.begin());
        if (freeLane == laneEnds.end())
            laneEnds.append(span.end);
        else
            *freeLane = span.end;
        placements.append({event, lane, 1});
    }
    for (TimedEventPlacement &placement : placements)
        placement.laneCount = int(laneEnds.size());
    return placements;
}
