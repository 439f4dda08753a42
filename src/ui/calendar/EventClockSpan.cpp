#include "ui/calendar/EventClockSpan.h"

#include "model/CalendarEventRecord.h"
#include "ui/calendar/DayBounds.h"

namespace {

constexpr qint64 oneHourSecs = 3600;

EventClockSpan spanBetween(const QDateTime &clippedStart, const QDateTime &end,
                           const DayBounds &day)
{
    const QDateTime clippedEnd = std::min(end, day.end());
    const double start = day.clockMinutes(clippedStart);
    return {start, std::max(start, day.clockMinutes(clippedEnd))};
}

} // namespace

EventClockSpan EventClockSpan::forLanes(const CalendarEventRecord &event, const DayBounds &day)
{
    const QDateTime clippedStart = std::max(event.startAt().value_or(day.start()), day.start());
    return spanBetween(clippedStart, event.endAt().value_or(clippedStart.addSecs(oneHourSecs)),
                       day);
}

EventClockSpan EventClockSpan::forBlock(const CalendarEventRecord &event, const DayBounds &day)
{
    const QDateTime start = event.startAt().value_or(day.start());
    return spanBetween(std::max(start, day.start()),
                       event.endAt().value_or(start.addSecs(oneHourSecs)), day);
}
