/*
 * Holds the calculations behind the month grid: weekday order and tints, sorting items into days,
 * the shape of bands, cell geometry and what a drop means. The functions keep no state between
 * calls and work only on their arguments and the system time zone. Days are matched to items
 * through day-key text, and an all-day event's end key is the first day after it. A drop usually
 * needs two steps: `dropDay` corrects the day for a band grabbed in its middle, and `resolveDrop`
 * turns payload and day into a change.
 */
#include "MonthGridRules.h"

#include "model/CalendarEventRecord.h"
#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/GridHelpers.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace MonthGridRules {

namespace {

constexpr int firstWeekdaySunday = 1;

int usableFirstWeekday(int firstWeekday)
{
    return firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : firstWeekdaySunday;
}
// Top padding, the day label and the spacing below it, and the bottom padding.
constexpr double cellChrome = 32;
// One item row plus the spacing below it, 17 + 2 in the layout; this and the overflow height must
// follow the layout's values.
constexpr double itemRowPitch = 19;
constexpr double overflowHeight = 12;

// A timed event has its own start; otherwise the start key supplies one, and without either there
// is nothing to move.
std::optional<QDateTime> currentStart(const CalendarEventRecord &event)
{
    if (event.startAt())
        return event.startAt();
    return GridHelpers::dateForDayKey(event.startDateKey());
}

std::optional<Drop> resolveEventDrop(const QString &remoteKey, QDate day,
                                     const QList<EventPointer> &events,
                                     const QSet<QString> &writableCalendarIDs)
{
    const auto found = std::find_if(events.begin(), events.end(), [&](const EventPointer &event) {
        return event->remoteKey() == remoteKey;
    });
    if (found == events.end())
        return std::nullopt;
    const EventPointer &event = *found;
    // Only single occurrences in writable calendars can be moved; others resolve to no drop.
    if (!writableCalendarIDs.contains(event->calendarID()) || !event->isSingleOccurrence())
        return std::nullopt;
    const std::optional<QDateTime> start = currentStart(*event);
    if (!start)
        return std::nullopt;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The event keeps its local time of day and changes only its date. That time may not exist on
    // the new day, when clocks go forward, so the resolver is asked for the next existing one.
    const QTime clock = start->toTimeZone(zone).time();
    const std::optional<QDateTime> newStart =
        LocalTimeResolver::resolve(day, QTime(clock.hour(), clock.minute(), clock.second()), zone,
                                   LocalTimeResolver::Policy::nextExisting);
    if (!newStart)
        return std::nullopt;
    return Drop{event, *newStart, nullptr, QString()};
}

std::optional<Drop> resolveTaskDrop(const QString &remoteID, QDate day,
                                    const QList<TaskPointer> &tasks)
{
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const TaskPointer &task) {
        return task->remoteID() == remoteID;
    });
    if (found == tasks.end())
        return std::nullopt;
    // A task drop carries only the task and the new day key; the event and its start stay empty.
    return Drop{nullptr, QDateTime(), *found, dayKey(day)};
}

} // namespace

QStringList weekdayHeaderTexts(int firstWeekday)
{
    static const QStringList sundayFirst{u"日"_s, u"月"_s, u"火"_s, u"水"_s,
                                         u"木"_s, u"金"_s, u"土"_s};
    const int first = usableFirstWeekday(firstWeekday);
    QStringList texts;
    // The number is 1-based and the list 0-based: for Monday, 2, column 0 reads entry 1 and column
    // 6 wraps round to entry 0, Sunday.
    for (int column = 0; column < columnCount; ++column)
        texts.append(sundayFirst.at((first - 1 + column) % columnCount));
    return texts;
}

int firstWeekdayOf(QDate firstShownDay)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return firstShownDay.isValid() ? firstShownDay.dayOfWeek() % columnCount + 1
                                   : firstWeekdaySunday;
}

HeaderTint weekdayHeaderTint(int firstWeekday, int column)
{
    const int first = usableFirstWeekday(firstWeekday);
    // With Monday first, 2, Sunday falls in column (7 + 1 - 2) % 7 = 6 and Saturday in (7 + 7 - 2)
    // % 7 = 5.
    const int sundayColumn = (columnCount + 1 - first) % columnCount;
    const int saturdayColumn = (columnCount + 7 - first) % columnCount;
    if (column == sundayColumn)
        return HeaderTint::red;
    if (column == saturdayColumn)
        return HeaderTint::blue;
    return HeaderTint::secondary;
}

double rowHeight(double gridHeight)
{
    const double separators = separatorHeight * (rowCount - 1);
    // The floor of 1 keeps rows from having zero or negative height in a grid too low for its
    // header and separators.
    return std::max((gridHeight - headerHeight - separators) / rowCount, 1.0);
}

QHash<QString, QList<TaskPointer>> tasksByDay(const QList<TaskPointer> &tasks)
{
    QHash<QString, QList<TaskPointer>> byDay;
    for (const TaskPointer &task : tasks) {
        // Tasks without a due day have no place in the grid; the others keep their given order
        // within the day.
        if (task->dueDateKey())
            byDay[*task->dueDateKey()].append(task);
    }
    return byDay;
}

QHash<QString, QList<EventPointer>> eventsByDay(const QList<EventPointer> &events,
                                                const QList<QDate> &days)
{
    QStringList keys;
    keys.reserve(days.size());
    for (const QDate &day : days)
        keys.append(dayKey(day));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QHash<QString, QList<EventPointer>> byDay;
    for (const EventPointer &event : events) {
        if (event->isAllDay()) {
            if (!event->startDateKey() || !event->endDateKey())
                continue;
            for (const QString &key : keys) {
                // ISO day keys sort as text in date order. An event from the 3rd to an end key of
                // the 5th is listed on the 3rd and the 4th.
                if (*event->startDateKey() <= key && key < *event->endDateKey())
                    byDay[key].append(event);
            }
        } else if (event->startAt()) {
            // A timed event appears only on the local day it starts, even if it runs past
            // midnight.
            byDay[dayKey(LocalTimeResolver::dateIn(*event->startAt(), zone))].append(event);
        }
    }
    return byDay;
}

Segment monthEventSegment(const CalendarEventRecord &event, QDate day, int weekdayIndex)
{
    const std::optional<QString> &start = event.startDateKey();
    const std::optional<QString> &end = event.endDateKey();
    if (!event.isAllDay() || !start || !end || !(*start < *end))
        return {};
    return bandSegment(QDate::fromString(*start, Qt::ISODate), QDate::fromString(*end, Qt::ISODate),
                       day, weekdayIndex);
}

Segment bandSegment(QDate first, QDate end, QDate day, int weekdayIndex)
{
    if (!first.isValid() || !end.isValid() || !(first < end))
        return {};
    const QDate next = day.addDays(1);
    Segment segment;
    // A band breaks at the week's edges and is labelled again in each new row. With Sunday first,
    // a band from Friday to an exclusive end on Monday has its label on Friday, runs on into
    // Saturday, and starts afresh with a label on Sunday.
    segment.continuesFromPrevious = weekdayIndex > 0 && first < day;
    segment.continuesToNext = weekdayIndex < columnCount - 1 && (next.isValid() ? next : day) < end;
    segment.showsLabel = !segment.continuesFromPrevious;
    return segment;
}

std::optional<int> bandLength(const CalendarEventRecord &event)
{
    if (!event.isAllDay() || !event.startDateKey() || !event.endDateKey())
        return std::nullopt;
    const QDate first = QDate::fromString(*event.startDateKey(), Qt::ISODate);
    const QDate end = QDate::fromString(*event.endDateKey(), Qt::ISODate);
    if (!first.isValid() || !end.isValid())
        return std::nullopt;
    // From the 3rd to an end on the 5th is 2 days; an end on or before the start still counts as
    // 1.
    return int(std::max<qint64>(first.daysTo(end), 1));
}

std::optional<int> dayIndex(double x, double y, double width, double height)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    const double separators = separatorHeight * (rowCount - 1);
    if (width <= 0 || height <= headerHeight + separators || x < 0 || x >= width ||
        y < headerHeight || y >= height)
        return std::nullopt;
    const double cellHeight = (height - headerHeight - separators) / rowCount;
    const double pitch = cellHeight + separatorHeight;
    const double below = y - headerHeight;
    // Each row is taken together with the separator below it; the remainder then tells whether the
    // point is on the cell or on that line, which belongs to no day.
    const int row = int(below / pitch);
    if (row > rowCount - 1)
        return std::nullopt;
    if (below - pitch * row >= cellHeight)
        return std::nullopt;
    // Rounding in the division could give 7 just inside the right edge, so the column is capped at
    // 6.
    const int column = std::min(int(x / (width / columnCount)), columnCount - 1);
    return row * columnCount + column;
}

int visibleItemCount(int itemCount, double cellHeight)
{
    if (itemCount <= 0)
        return 0;
    const double room = std::max(cellHeight - cellChrome, 0.0);
    // The last row needs no spacing after it, hence the 2 added back. A cell 100 high has room for
    // 68, and 70 / 19 lets 3 items show in full.
    if (std::floor((room + 2) / itemRowPitch) >= itemCount)
        return itemCount;
    // With 5 items in that cell the overflow line takes 12 of the 68, and 56 / 19 leaves 2 rows
    // and 3 hidden items. With no room at all, -12 / 19 truncates to 0.
    const int rows = int(std::trunc((room - overflowHeight) / itemRowPitch));
    return rows < 0 ? 0 : std::min(rows, itemCount);
}

std::optional<Drop> resolveDrop(const QString &text, QDate day, const QList<EventPointer> &events,
                                const QList<TaskPointer> &tasks,
                                const QSet<QString> &writableCalendarIDs)
{
    if (!day.isValid() || text.isEmpty())
        return std::nullopt;
    // The prefix alone tells events from tasks; text without it is taken whole as a task's remote
    // id.
    if (text.startsWith(CalendarDragPayload::eventPrefix))
        return resolveEventDrop(text.mid(CalendarDragPayload::eventPrefix.size()), day, events,
                                writableCalendarIDs);
    return resolveTaskDrop(text, day, tasks);
}

QDate dropDay(const QString &text, QDate takenDay, QDate targetDay,
              const QList<EventPointer> &events)
{
    if (!text.startsWith(CalendarDragPayload::eventPrefix) || !takenDay.isValid())
        return targetDay;
    const QStringView key = QStringView(text).mid(CalendarDragPayload::eventPrefix.size());
    const auto found = std::find_if(events.begin(), events.end(), [&](const EventPointer &event) {
        return event->remoteKey() == key;
    });
    if (found == events.end() || !(*found)->isAllDay() || !(*found)->startDateKey())
        return targetDay;
    const QDate start = QDate::fromString(*(*found)->startDateKey(), Qt::ISODate);
    if (!start.isValid() || !(start < takenDay))
        return targetDay;
    // Keeps the grabbed day under the pointer: a band starting on the 3rd, taken on the 5th and
    // dropped on the 10th, moves by 5 days and starts on the 8th.
    return start.addDays(takenDay.daysTo(targetDay));
}

} // namespace MonthGridRules
