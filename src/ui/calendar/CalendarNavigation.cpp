#include "ui/calendar/CalendarNavigation.h"

#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"
#include "ui/calendar/MonthGridDays.h"
#include "ui/calendar/WeekStart.h"

#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

QTimeZone zone()
{
    return QTimeZone::systemTimeZone();
}

QDate dayOf(const QDateTime &instant)
{
    return LocalTimeResolver::dateIn(instant, zone());
}

QDateTime startOf(QDate day)
{
    return LocalTimeResolver::startOfDay(day, zone());
}

// The same clock reading on another day; a reading the clocks skip there moves
// past the gap. Unchanged when the target day cannot be computed.
QDateTime movedToDay(const QDateTime &instant, QDate day)
{
    if (!instant.isValid() || !day.isValid())
        return instant;
    const QTime reading = instant.toTimeZone(zone()).time();
    const auto moved =
        LocalTimeResolver::resolve(day, reading, zone(), LocalTimeResolver::Policy::nextExisting);
    return moved ? *moved : instant;
}

QDateTime plusDays(const QDateTime &instant, int days)
{
    return movedToDay(instant, dayOf(instant).addDays(days));
}

// Qt's month addition clamps: 31 January plus one month is the last day of February.
QDateTime plusMonths(const QDateTime &instant, int months)
{
    return movedToDay(instant, dayOf(instant).addMonths(months));
}

QDate plusThreeDays(QDate day)
{
    const QDate later = day.addDays(3);
    return later.isValid() ? later : day;
}

} // namespace

CalendarNavigation CalendarNavigation::initial(const Clock &clock)
{
    CalendarNavigation navigation;
    const QDateTime now = clock.now();
    navigation.weekStart = startOfWeek(dayOf(now), 1);
    navigation.monthDate = now;
    navigation.selectedDate = now;
    navigation.dayTracking = CalendarDayTracking::initial(clock, zone());
    return navigation;
}

QList<QDate> CalendarNavigation::weekDays() const
{
    QList<QDate> days;
    for (int i = 0; i < 7 && weekStart.isValid(); ++i)
        days.append(weekStart.addDays(i));
    return days;
}

void CalendarNavigation::shiftPeriod(int days, int months, const Clock &clock)
{
    if (displayMode == CalendarDisplayMode::month) {
        monthDate = plusMonths(monthDate, months);
        selectedDate = plusMonths(selectedDate, months);
    } else {
        if (const QDate moved = weekStart.addDays(days); moved.isValid())
            weekStart = moved;
        selectedDate = plusDays(selectedDate, days);
    }
    dayTracking.shownDayChanged(dayOf(selectedDate), clock, zone());
}

void CalendarNavigation::goToToday(const Clock &clock)
{
    const QDateTime now = clock.now();
    dayTracking = {startOf(dayOf(now)), true};
    weekStart = startOfWeek(dayOf(now), firstWeekday);
    monthDate = now;
    selectedDate = now;
    if (displayMode == CalendarDisplayMode::week)
        ++scrollToNowRequest;
}

void CalendarNavigation::showDate(const QDateTime &date, const Clock &clock)
{
    if (!date.isValid())
        return;
    selectedDate = date;
    dayTracking.shownDayChanged(dayOf(date), clock, zone());
    if (displayMode == CalendarDisplayMode::month)
        monthDate = date;
    else
        weekStart = startOfWeek(dayOf(date), firstWeekday);
}

void CalendarNavigation::setDisplayMode(CalendarDisplayMode mode, const Clock &clock)
{
    if (mode == displayMode)
        return;
    displayMode = mode;
    const QDate selected = dayOf(selectedDate);
    if (mode == CalendarDisplayMode::week) {
        const QList<QDate> grid = monthGridDays(dayOf(monthDate), firstWeekday);
        const QDateTime newDay = grid.contains(selected) ? startOf(selected) : monthDate;
        selectedDate = newDay;
        weekStart = startOfWeek(dayOf(newDay), firstWeekday);
        return;
    }
    const QList<QDate> week = weekDays();
    QDate newDay = plusThreeDays(weekStart);
    if (week.contains(selected))
        newDay = selected;
    else if (const QDate today = dayOf(clock.now()); week.contains(today))
        newDay = today;
    selectedDate = startOf(newDay);
    monthDate = selectedDate;
}

void CalendarNavigation::setFirstWeekday(int weekday)
{
    if (weekday == firstWeekday)
        return;
    firstWeekday = weekday;
    weekStart = startOfWeek(plusThreeDays(weekStart), weekday);
}

QStringList CalendarNavigation::titleParts() const
{
    return displayMode == CalendarDisplayMode::month ? monthTitle(monthDate)
                                                     : weekTitle(weekDays());
}

QStringList CalendarNavigation::monthTitle(const QDateTime &monthDate)
{
    const QDate day = dayOf(monthDate);
    return {QString::number(day.month()), u"月"_s, QString::number(day.year())};
}

QStringList CalendarNavigation::weekTitle(const QList<QDate> &days)
{
    if (days.isEmpty())
        return {};
    const QDate first = days.first();
    const QDate last = days.last();
    QStringList parts = {QString::number(first.month()), u"月"_s, QString::number(first.day()),
                         u"日"_s, u"–"_s};
    if (last.month() != first.month())
        parts << QString::number(last.month()) << u"月"_s;
    parts << QString::number(last.day()) << u"日"_s << QString::number(first.year());
    return parts;
}
