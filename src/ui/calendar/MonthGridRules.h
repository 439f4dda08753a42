#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CalendarEventRecord;
class TaskRecord;

// The computations behind the month grid that drawing, hit testing and drops
// share. Days are those of the system zone, read afresh on every call.
namespace MonthGridRules {

using TaskPointer = std::shared_ptr<TaskRecord>;
using EventPointer = std::shared_ptr<CalendarEventRecord>;

inline constexpr double headerHeight = 30;
inline constexpr double separatorHeight = 1;
inline constexpr int rowCount = 6;
inline constexpr int columnCount = 7;

// The seven weekday labels in display order from `firstWeekday`, 1 (Sunday) to
// 7 (Saturday); Sunday first for any other value.
QStringList weekdayHeaderTexts(int firstWeekday);

// The first weekday, 1 (Sunday) to 7 (Saturday), of a grid whose first shown
// day is `firstShownDay`; Sunday for an invalid day.
int firstWeekdayOf(QDate firstShownDay);

enum class HeaderTint { secondary, red, blue };
// Sunday red and Saturday blue, wherever the first weekday puts them.
HeaderTint weekdayHeaderTint(int firstWeekday, int column);

// The height of each of the six week rows below the header and between the
// five separators, never below 1.
double rowHeight(double gridHeight);

// The tasks with a due key, grouped by it, in the order given.
QHash<QString, QList<TaskPointer>> tasksByDay(const QList<TaskPointer> &tasks);
// The events of each shown day, in the order given: an all-day event on every
// day from its start key up to, not including, its end key; a timed one on the
// day of its start only. Events without the keys or the start are on no day.
QHash<QString, QList<EventPointer>> eventsByDay(const QList<EventPointer> &events,
                                                const QList<QDate> &days);

// How a multi-day all-day band passes through the cell of `day` in column
// `weekdayIndex`: it never continues past the ends of a week row, so its label
// shows on its first day and again at the start of every following row.
struct Segment
{
    bool continuesFromPrevious = false;
    bool continuesToNext = false;
    bool showsLabel = true;
    friend bool operator==(const Segment &, const Segment &) = default;
};
Segment monthEventSegment(const CalendarEventRecord &event, QDate day, int weekdayIndex);
// The same for a band that runs from `first` up to, not including, `end`.
Segment bandSegment(QDate first, QDate end, QDate day, int weekdayIndex);
// The days an all-day event's band runs, at least one; none for an event
// that is not all-day or whose days cannot be read.
std::optional<int> bandLength(const CalendarEventRecord &event);

// The index 0 to 41 of the cell under (x, y) in a grid of width × height; none
// over the header, on a separator line or outside the grid.
std::optional<int> dayIndex(double x, double y, double width, double height);

// How many of `itemCount` items a cell of `cellHeight` shows as rows; when not
// all fit, room is kept for the overflow count.
int visibleItemCount(int itemCount, double cellHeight);

// What a text dropped on `day` asks for. A task takes the day's key; an event
// keeps its clock time on the new day (an all-day event starts the new day).
// An unchanged day or start is still handed on: the window ignores it.
struct Drop
{
    EventPointer event;
    QDateTime newStart;
    TaskPointer task;
    QString dayKey;
};
// None for a text that names no shown item, an event of a calendar outside
// `writableCalendarIDs`, one that is not a single occurrence, or one whose
// start cannot be put on the day. A "calendar-event:" text is never taken for
// a task ID.
std::optional<Drop> resolveDrop(const QString &text, QDate day, const QList<EventPointer> &events,
                                const QList<TaskPointer> &tasks,
                                const QSet<QString> &writableCalendarIDs);

// The day a drop of `text` names when the item taken in the cell of
// `takenDay` is let go over the cell of `targetDay`: the target, except for
// an all-day event taken on a later day of its run, which moves by as many
// days as that piece of it did, so that the piece lands where it was let go.
QDate dropDay(const QString &text, QDate takenDay, QDate targetDay,
              const QList<EventPointer> &events);

} // namespace MonthGridRules
