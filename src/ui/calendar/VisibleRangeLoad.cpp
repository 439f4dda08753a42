#include "ui/calendar/VisibleRangeLoad.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/DateRuns.h"
#include "model/DayKey.h"
#include "model/DistantPast.h"
#include "model/LocalTimeResolver.h"
#include "ui/calendar/GridHelpers.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace VisibleRangeLoad {

namespace {

QList<QDateTime> startsOfDays(const QList<QDate> &days, const QTimeZone &zone)
{
    QList<QDateTime> starts;
    for (const QDate day : days)
        starts.append(LocalTimeResolver::startOfDay(day, zone));
    return starts;
}

// The run's events, in fetch order: timed, then all-day. No value when a
// read failed; an empty list when the run has no end day.
std::optional<QList<EventPointer>> fetchRun(const QList<QDateTime> &run, const EventSource &source,
                                            const QTimeZone &zone)
{
    if (run.isEmpty())
        return QList<EventPointer>();
    const QDate firstDay = LocalTimeResolver::dateIn(run.first(), zone);
    const QDate endDay = LocalTimeResolver::dateIn(run.last(), zone).addDays(1);
    if (!endDay.isValid())
        return QList<EventPointer>();
    try {
        QList<EventPointer> events = source.timed(LocalTimeResolver::startOfDay(firstDay, zone),
                                                  LocalTimeResolver::startOfDay(endDay, zone));
        events += source.allDay(dayKey(firstDay), dayKey(endDay));
        return events;
    } catch (...) {
        return std::nullopt;
    }
}

QDateTime sortDate(const CalendarEventRecord &event)
{
    if (const auto &start = event.startAt())
        return *start;
    return GridHelpers::dateForDayKey(event.startDateKey()).value_or(distantPast());
}

// eventOrder, with each event's sort date read once rather than at every
// comparison, and the start of each all-day event's first day found once per
// day: a month of a busy account holds hundreds of all-day events on a few
// dozen days, and finding a day's start in the zone costs far more than
// looking it up.
QList<EventPointer> sortedByEventOrder(const QList<EventPointer> &events)
{
    struct Keyed
    {
        qint64 sortInstant;
        EventPointer event;
    };
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QHash<QString, qint64> dayStarts;
    const auto sortInstant = [&](const CalendarEventRecord &event) {
        if (const auto &start = event.startAt())
            return start->toMSecsSinceEpoch();
        const QString key = event.startDateKey().value_or(QString());
        auto found = dayStarts.constFind(key);
        if (found == dayStarts.constEnd()) {
            const QDateTime dayStart =
                GridHelpers::dateForDayKey(event.startDateKey(), zone).value_or(distantPast());
            found = dayStarts.insert(key, dayStart.toMSecsSinceEpoch());
        }
        return *found;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(events.size()));
    for (const EventPointer &event : events)
        keyed.push_back({sortInstant(*event), event});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.sortInstant != b.sortInstant)
            return a.sortInstant < b.sortInstant;
        return a.event->remoteKey() < b.event->remoteKey();
    });
    QList<EventPointer> sorted;
    sorted.reserve(events.size());
    for (const Keyed &entry : keyed)
        sorted.append(entry.event);
    return sorted;
}

} // namespace

EventSource EventSource::of(CalendarRangeIndex &index)
{
    return {[&index](const QDateTime &start, const QDateTime &end) {
                return index.timedEvents(start, end);
            },
            [&index](const QString &startKey, const QString &endKey) {
                return index.allDayEvents(startKey, endKey);
            }};
}

std::optional<QList<EventPointer>> loadEvents(const QList<QDate> &weekDays,
                                              const QList<QDate> &monthDays,
                                              const EventSource &source,
                                              const Visibility &visibility)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto runs =
        mergeOverlappingDateRuns({startsOfDays(weekDays, zone), startsOfDays(monthDays, zone)});
    QHash<QString, EventPointer> byKey;
    for (const auto &run : runs) {
        const auto fetched = fetchRun(run, source, zone);
        if (!fetched)
            return std::nullopt;
        for (const auto &event : *fetched) {
            if (visibility.visibleCalendarIDs.contains(event->calendarID()) &&
                !visibility.hiddenEventKeys.contains(event->remoteKey()))
                byKey.insert(event->remoteKey(), event);
        }
    }
    return sortedByEventOrder(byKey.values());
}

bool eventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b)
{
    const QDateTime dateA = sortDate(a);
    const QDateTime dateB = sortDate(b);
    if (dateA != dateB)
        return dateA < dateB;
    return a.remoteKey() < b.remoteKey();
}

bool differs(const QList<EventPointer> &stored, const QList<EventPointer> &loaded)
{
    // One record object per row: the same objects in the same places mean the
    // same keys too.
    return stored != loaded;
}

} // namespace VisibleRangeLoad
