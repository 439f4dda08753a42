#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <memory>

class CalendarRecord;
#include "ui/base/EditorPopup.h"
#include "ui/capture/MenuBarValueButton.h"

class EventTimeInput;
class QCheckBox;
class QLabel;
class QToolButton;

// The event form's fields of the tray window: the day button with its month
// popover, the start and end times, the "終日" switch, the target calendar
// menu and, without any writable calendar, a line that says so. Every date is
// shown and read in the event time zone. It shows what it is given and
// reports what the user chose.
class MenuBarEventFields : public QWidget
{
    Q_OBJECT

public:
    static inline const QString noCalendarTitle = QStringLiteral("カレンダーを選択");
    static inline const QString noWritableCalendarText =
        QStringLiteral("書き込み可能なカレンダーがありません");

    // `choicesHost`: the window the time lists hang in.
    MenuBarEventFields(QWidget *choicesHost, QWidget *parent = nullptr);
    void setFirstWeekday(Qt::DayOfWeek day) { m_firstWeekday = day; }

    struct Values
    {
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;
        QTimeZone zone;
        QString selectedCalendarID;
        // Title order; the menu offers the writable ones.
        QList<std::shared_ptr<CalendarRecord>> calendars;
    };
    void setValues(const Values &values);
    void closePopups();

    MenuBarValueButton *dateButton() const { return m_dateButton; }
    EventTimeInput *startInput() const { return m_startInput; }
    EventTimeInput *endInput() const { return m_endInput; }
    // A typed start or end is a time that the day skips (a clock change).
    bool showsSkippedTime() const;
    QCheckBox *allDaySwitch() const { return m_allDay; }
    QToolButton *calendarMenu() const { return m_calendarMenu; }
    QLabel *noWritableCalendarLabel() const { return m_noWritable; }
    EditorPopup *datePopup() const { return m_datePopup; }

Q_SIGNALS:
    void dayPicked(const QDate &day);
    void startEdited(const QDateTime &start);
    void endEdited(const QDateTime &end);
    void startValidityChanged(bool valid);
    void endValidityChanged(bool valid);
    void skippedTimeChanged();
    void allDaySwitched(bool on);
    void calendarChosen(const QString &remoteID);

private:
    QWidget *timeRow(QWidget *choicesHost);
    QWidget *calendarRow();
    void openDatePicker();
    void fillCalendarMenu(const QList<std::shared_ptr<CalendarRecord>> &writable);

    Values m_values;
    Qt::DayOfWeek m_firstWeekday = Qt::Sunday;
    MenuBarValueButton *m_dateButton = nullptr;
    EventTimeInput *m_startInput = nullptr;
    QLabel *m_arrow = nullptr;
    EventTimeInput *m_endInput = nullptr;
    QCheckBox *m_allDay = nullptr;
    QToolButton *m_calendarMenu = nullptr;
    QLabel *m_noWritable = nullptr;
    QPointer<EditorPopup> m_datePopup;
};
