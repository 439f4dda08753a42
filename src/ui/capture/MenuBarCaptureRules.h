#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <utility>

class CalendarRecord;
class TaskListRecord;

// The tray window's form rules that need no widget: which targets may be
// chosen, how the end follows the start, and what an entry creates.
class MenuBarCaptureRules
{
public:
    using Calendars = QList<std::shared_ptr<CalendarRecord>>;
    using TaskLists = QList<std::shared_ptr<TaskListRecord>>;

    // The title without white space and line breaks at either end.
    static QString trimmedTitle(const QString &title);

    // Exactly "owner" or "writer".
    static bool isWritable(const CalendarRecord &calendar);
    // `calendars` in title order, the writable ones in that order.
    static Calendars writableCalendars(const Calendars &calendars);
    // The calendar of that remote ID, or null.
    static std::shared_ptr<CalendarRecord> calendarWithID(const Calendars &calendars,
                                                          const QString &remoteID);
    static std::shared_ptr<TaskListRecord> listWithID(const TaskLists &lists,
                                                      const QString &remoteID);

    // The selection when it names a visible list; else the first visible list
    // in title order; else "".
    static QString repairedTaskListID(const QString &selected, const TaskLists &visibleLists);
    // The selection when it names a writable calendar; else the first writable
    // default write target in title order, the first writable calendar, or "".
    static QString repairedCalendarID(const QString &selected, const Calendars &calendars);

    // The end after the start moved from `oldStart` to `newStart`: the same
    // length, but never less than 15 minutes.
    static QDateTime followingEnd(const QDateTime &oldStart, const QDateTime &newStart,
                                  const QDateTime &end);
    // `day` at the hour and minute `start` shows in `zone` (second 0); a
    // skipped time takes the next one that exists; `day`'s start when even
    // that fails.
    static QDateTime startOnDay(const QDate &day, const QDateTime &start, const QTimeZone &zone);

    // The days an all-day event covers: the day that `start` shows in the
    // event's zone, as the first instant of that day and of the next in the
    // system's zone, where the event queue reads all-day days.
    static std::pair<QDateTime, QDateTime> allDayBounds(const QDateTime &start,
                                                        const QTimeZone &eventZone);

    // Whether a timed entry may be sent: both times read and the end after the start.
    static bool timesAreSubmittable(bool startValid, bool endValid, const QDateTime &start,
                                    const QDateTime &end);
};
