/*
 * Decides where a captured entry goes and which times it gets, without touching a widget. Lookups
 * by remote ID give null on a miss, and the two repair functions build on them to replace a
 * selection that no longer fits with the first usable target. The time functions work on the dates
 * and zones passed in; allDayBounds also reads the system's zone. Nothing is kept between calls,
 * so they can be called in any order.
 */
#include "ui/capture/MenuBarCaptureRules.h"

#include "model/CalendarRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskListRecord.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// In seconds, so 15 minutes. The type matches what secsTo() returns, which std::max in
// followingEnd needs.
constexpr qint64 shortestEventSeconds = 900;

} // namespace

QString MenuBarCaptureRules::trimmedTitle(const QString &title)
{
    return title.trimmed();
}

bool MenuBarCaptureRules::isWritable(const CalendarRecord &calendar)
{
    return calendar.accessRole() == u"owner" || calendar.accessRole() == u"writer";
}

MenuBarCaptureRules::Calendars MenuBarCaptureRules::writableCalendars(const Calendars &calendars)
{
    Calendars writable;
    // copy_if keeps the order of the input, and repairedCalendarID relies on that when it takes
    // the first match. The pointers are dereferenced unchecked, so the list must hold no null.
    std::copy_if(calendars.begin(), calendars.end(), std::back_inserter(writable),
                 [](const auto &calendar) { return isWritable(*calendar); });
    return writable;
}

std::shared_ptr<CalendarRecord> MenuBarCaptureRules::calendarWithID(const Calendars &calendars,
                                                                    const QString &remoteID)
{
    const auto found = std::find_if(calendars.begin(), calendars.end(), [&](const auto &calendar) {
        return calendar->remoteID() == remoteID;
    });
    return found == calendars.end() ? nullptr : *found;
}

std::shared_ptr<TaskListRecord> MenuBarCaptureRules::listWithID(const TaskLists &lists,
                                                                const QString &remoteID)
{
    const auto found = std::find_if(lists.begin(), lists.end(),
                                    [&](const auto &list) { return list->remoteID() == remoteID; });
    return found == lists.end() ? nullptr : *found;
}

QString MenuBarCaptureRules::repairedTaskListID(const QString &selected,
                                                const TaskLists &visibleLists)
{
    // An empty or unknown ID finds nothing and falls through to the first visible list.
    if (listWithID(visibleLists, selected))
        return selected;
    return visibleLists.isEmpty() ? QString() : visibleLists.first()->remoteID();
}

QString MenuBarCaptureRules::repairedCalendarID(const QString &selected, const Calendars &calendars)
{
    const auto current = calendarWithID(calendars, selected);
    // Being found is not enough: a selected calendar whose role has become read-only is replaced
    // as well.
    if (current && isWritable(*current))
        return selected;
    const Calendars writable = writableCalendars(calendars);
    const auto target = std::find_if(writable.begin(), writable.end(), [](const auto &calendar) {
        return calendar->isDefaultWriteTarget();
    });
    if (target != writable.end())
        return (*target)->remoteID();
    return writable.isEmpty() ? QString() : writable.first()->remoteID();
}

QDateTime MenuBarCaptureRules::followingEnd(const QDateTime &oldStart, const QDateTime &newStart,
                                            const QDateTime &end)
{
    // An event from 10:00 to 11:00 moved to 14:00 ends at 15:00. One from 10:00 to 10:05 ends at
    // 14:15, and so does one whose end lay before its start, as the negative length loses to the
    // minimum.
    return newStart.addSecs(std::max(oldStart.secsTo(end), shortestEventSeconds));
}

QDateTime MenuBarCaptureRules::startOnDay(const QDate &day, const QDateTime &start,
                                          const QTimeZone &zone)
{
    // Only hour and minute go on, so 09:30:45 becomes 09:30:00 on the new day.
    const QTime shown = start.toTimeZone(zone).time();
    const auto moved = LocalTimeResolver::resolve(day, QTime(shown.hour(), shown.minute()), zone,
                                                  LocalTimeResolver::Policy::nextExisting);
    return moved.value_or(LocalTimeResolver::startOfDay(day, zone));
}

std::pair<QDateTime, QDateTime> MenuBarCaptureRules::allDayBounds(const QDateTime &start,
                                                                  const QTimeZone &eventZone)
{
    const QDate day = LocalTimeResolver::dateIn(start, eventZone);
    const QTimeZone system = QTimeZone::systemTimeZone();
    // The next day comes from the calendar, not from adding 24 hours, because a day with a clock
    // change can last 23 or 25. A start of 20:00 UTC on 3 May in a Tokyo event gives 4 May, hence
    // the starts of 4 and 5 May in the system's zone.
    return {LocalTimeResolver::startOfDay(day, system),
            LocalTimeResolver::startOfDay(day.addDays(1), system)};
}

bool MenuBarCaptureRules::timesAreSubmittable(bool startValid, bool endValid,
                                              const QDateTime &start, const QDateTime &end)
{
    // The comparison is strict, so an entry whose start and end are the same instant is refused.
    return startValid && endValid && end > start;
}
