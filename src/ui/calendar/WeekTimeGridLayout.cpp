#include "ui/calendar/WeekTimeGridLayout.h"

#include "model/CalendarEventRecord.h"
#include "ui/calendar/DayBounds.h"
#include "ui/calendar/EventClockSpan.h"

#include <algorithm>

namespace {

using EventList = QList<std::shared_ptr<CalendarEventRecord>>;

struct SpannedEvent
{
    std::shared_ptr<CalendarEventRecord> event;
    EventClockSpan span;
    QDateTime start;
};

QList<SpannedEvent> eventsOfDay(const EventList &events, const DayBounds &day)
{
    QList<SpannedEvent> kept;
    for (const std::shared_ptr<CalendarEventRecord> &event : events) {
        if (!event->isAllDay() && WeekTimeGridLayout::overlapsDay(*event, day))
            kept.append({event, EventClockSpan::forLanes(*event, day),
                         event->startAt().value_or(day.start())});
    }
    // Clusters are swept along the clock, so they are sorted along it too: on a
    // day the clocks go back, a later instant can read earlier. Events that
    // began before the day all read as its start; their own starts order them.
    std::stable_sort(kept.begin(), kept.end(), [](const SpannedEvent &a, const SpannedEvent &b) {
        if (a.span.start != b.span.start)
            return a.span.start < b.span.start;
        return a.start < b.start;
    });
    return kept;
}

} // namespace

bool WeekTimeGridLayout::overlapsDay(const CalendarEventRecord &event, const DayBounds &day)
{
    if (!event.startAt())
        return false;
    const QDateTime end = event.endAt().value_or(event.startAt()->addSecs(3600));
    return *event.startAt() < day.end() && end > day.start();
}

QList<TimedEventPlacement> WeekTimeGridLayout::timedPlacements(const EventList &events, QDate day)
{
    return timedPlacements(events, DayBounds::of(day));
}

QList<TimedEventPlacement> WeekTimeGridLayout::timedPlacements(const EventList &events,
                                                               const DayBounds &day)
{
    QList<TimedEventPlacement> placements;
    EventList cluster;
    double clusterEnd = 0;
    const auto closeCluster = [&] {
        placements.append(TimedEventPlacement::assignLanes(cluster, day));
        cluster.clear();
    };
    for (const SpannedEvent &spanned : eventsOfDay(events, day)) {
        // Touching events stay apart: one that starts as the cluster ends opens the next.
        if (!cluster.isEmpty() && spanned.span.start >= clusterEnd)
            closeCluster();
        if (cluster.isEmpty())
            clusterEnd = spanned.span.end;
        cluster.append(spanned.event);
        clusterEnd = std::max(clusterEnd, spanned.span.end);
    }
    if (!cluster.isEmpty())
        closeCluster();
    return placements;
}
