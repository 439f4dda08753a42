#pragma once

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>

class EventDateCalendarDay;
class Settings;
class QLabel;
class QToolButton;

// A month of day buttons under a title with previous and next buttons, six
// full weeks from the week of the first. It marks the selection and reports
// the clicked day to `select`; what to store, and whether the surrounding
// popup closes, is the caller's. Only the header buttons change the month
// shown; a new selection does not.
//
// Days are calendar days of the Gregorian calendar: the caller turns them
// into instants in whichever time zone it works in.
//
// From the keyboard, Tab stops at one day (the selection, else the first of
// the month); the arrows move a day or a week, turning the month when they
// leave it, and Space or Enter picks the focused day.
class EventDateCalendar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 324;
    static constexpr int fixedHeight = 368;
    static constexpr int dayCount = 42;
    using Select = std::function<void(const QDate &)>;

    // `month`: any day of the month shown first. `firstWeekday`: the weekday
    // of the grid's first column.
    EventDateCalendar(const QDate &selection, Select select, const QDate &month,
                      Qt::DayOfWeek firstWeekday, QWidget *parent = nullptr);

    const QDate &selection() const { return m_selection; }
    void setSelection(const QDate &selection);
    const QDate &month() const { return m_month; }
    QString monthTitle() const;
    QStringList weekdayTitles() const;
    EventDateCalendarDay *day(int index) const { return m_days[std::size_t(index)]; }

    // The first of `month`'s month, moved back to the last `firstWeekday`.
    static QDate firstGridDay(const QDate &month, Qt::DayOfWeek firstWeekday);
    // The user's first day of the week, so that every date picker starts its
    // rows on the same day as the calendar; Sunday unless a valid day is stored.
    static Qt::DayOfWeek firstWeekday(const Settings &settings);

    void showPreviousMonth() { shiftMonth(-1); }
    void showNextMonth() { shiftMonth(1); }
    // Gives the keyboard to the day that Tab stops at.
    void focusDay();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    EventDateCalendarDay *dayShowing(const QDate &date) const;
    void moveFocus(int days);
    void shiftMonth(int months);
    void updateDays();

    QDate m_selection;
    Select m_select;
    QDate m_month;
    // The day Tab stops at.
    QDate m_keyDay;
    Qt::DayOfWeek m_firstWeekday;
    QLabel *m_title = nullptr;
    std::array<EventDateCalendarDay *, dayCount> m_days{};
};
