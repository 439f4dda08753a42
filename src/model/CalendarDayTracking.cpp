#include "model/CalendarDayTracking.h"

#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"

namespace {

QDate today(const Clock &clock, const QTimeZone &zone)
{
    return LocalTimeResolver::dateIn(clock.now(), zone);
}

} // namespace

CalendarDayTracking CalendarDayTracking::initial(const Clock &clock, const QTimeZone &zone)
{
    return {LocalTimeResolver::startOfDay(today(clock, zone), zone), true};
}

void CalendarDayTracking::shownDayChanged(QDate shownDay, const Clock &clock, const QTimeZone &zone)
{
    const QDate current = today(clock, zone);
    observedDay = LocalTimeResolver::startOfDay(current, zone);
    followsToday = shownDay == current;
}

bool CalendarDayTracking::checkDate(const Clock &clock, const QTimeZone &zone)
{
    const QDateTime startOfToday = LocalTimeResolver::startOfDay(today(clock, zone), zone);
    if (startOfToday == observedDay)
        return false;
    observedDay = startOfToday;
    return followsToday;
}
