#pragma once

#include "model/CalendarDayTracking.h"
#include "ui/calendar/CalendarDisplayMode.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

class Clock;

// Where the calendar screen stands: the shown week and month, the selected
// day and the first weekday, with the user's steps that move them and the
// header title that names them. Days are those of the system zone, read afresh
// on every call.
class CalendarNavigation
{
public:
    // A new screen: the month of now, today selected and followed, and the week
    // of now counted from Sunday until the screen aligns it to the setting.
    static CalendarNavigation initial(const Clock &clock);

    CalendarDisplayMode displayMode = CalendarDisplayMode::month;
    // The first day of the shown week. Stepping keeps it off the first weekday
    // if it already was; only today and a first-weekday change realign it.
    QDate weekStart;
    // Any instant inside the shown month.
    QDateTime monthDate;
    // The day the day panel shows; may carry a time of day.
    QDateTime selectedDate;
    // 1 = Sunday … 7 = Saturday.
    int firstWeekday = 1;
    CalendarDayTracking dayTracking;
    // Raised to make the week's hour grid scroll to the current time.
    int scrollToNowRequest = 0;

    // The seven days from weekStart.
    QList<QDate> weekDays() const;

    // Previous and next: whole months in month mode (a day past the end of the
    // target month becomes its last day), days in week mode. The selection
    // follows today afterwards only if the step lands on today.
    void shiftPeriod(int days, int months, const Clock &clock);
    void goToToday(const Clock &clock);
    // Selects `date` and brings it into view: its month in month mode, its
    // week (realigned to the first weekday) in week mode; the other stays.
    void showDate(const QDateTime &date, const Clock &clock);

    // Keeps the selected day in view across a mode switch.
    void setDisplayMode(CalendarDisplayMode mode, const Clock &clock);
    // Keeps the same week in view: the new week is the one holding the fourth
    // day of the old one.
    void setFirstWeekday(int weekday);

    // The header title of the current mode, one text per part.
    QStringList titleParts() const;
    // "3", "月", "2026".
    static QStringList monthTitle(const QDateTime &monthDate);
    // "3", "月", "30", "日", "–", "4", "月", "5", "日", "2026": the last day's
    // month only when it differs, the first day's year. Empty without days.
    static QStringList weekTitle(const QList<QDate> &days);
};
