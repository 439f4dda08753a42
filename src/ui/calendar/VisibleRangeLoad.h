#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarRangeIndex;

// Loads the events of the calendar screen's shown week and month grid: the
// two day lists merged into as few runs as possible, each run read once,
// filtered by the shown calendars and the window's hidden events, one event
// per remote key, in event order.
namespace VisibleRangeLoad {

using EventPointer = std::shared_ptr<CalendarEventRecord>;

// Where the events of a range come from: timed events overlapping [start,
// end) and all-day events overlapping the day keys [startKey, endKey). Either
// may throw when the store cannot be read.
struct EventSource
{
    std::function<QList<EventPointer>(const QDateTime &, const QDateTime &)> timed;
    std::function<QList<EventPointer>(const QString &, const QString &)> allDay;

    // The index's two queries; `index` must outlive the source.
    static EventSource of(CalendarRangeIndex &index);
};

struct Visibility
{
    // An empty set shows no event.
    QSet<QString> visibleCalendarIDs;
    QSet<QString> hiddenEventKeys;
};

// The events of both day lists, or no value when a read failed: the caller
// keeps what it showed rather than a calendar with half its events missing.
std::optional<QList<EventPointer>> loadEvents(const QList<QDate> &weekDays,
                                              const QList<QDate> &monthDays,
                                              const EventSource &source,
                                              const Visibility &visibility);

// Earlier start first (an all-day event starts at the start of its first
// day, one without a readable start in the distant past), then remote key.
bool eventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b);

// Whether `loaded` must replace `stored`: another list of remote keys, or a
// different record object under one of them.
bool differs(const QList<EventPointer> &stored, const QList<EventPointer> &loaded);

} // namespace VisibleRangeLoad
