#pragma once

#include "model/CalendarEventRecord.h"

#include <QList>
#include <QString>

#include <memory>

class DayBounds;

// A timed event placed in one day column: its lane inside its overlap cluster
// and the number of lanes of that cluster.
struct TimedEventPlacement
{
    std::shared_ptr<CalendarEventRecord> event;
    // Zero-based, below laneCount.
    int lane = 0;
    // At least 1; the same for every placement of one cluster.
    int laneCount = 1;

    // Keeps the blocks of one column apart: the event's remote key.
    QString id() const { return event->remoteKey(); }

    // First-fit lanes for one overlap cluster, in the cluster's order: each
    // event takes the lowest lane whose last event has ended on the day's
    // clock by its start (touching is free), else a new lane.
    static QList<TimedEventPlacement>
    assignLanes(const QList<std::shared_ptr<CalendarEventRecord>> &cluster, const DayBounds &day);

    friend bool operator==(const TimedEventPlacement &, const TimedEventPlacement &) = default;
};
