#pragma once

#include "ui/base/AccessibleListItem.h"
#include "ui/calendar/DayPanelContent.h"
#include "ui/calendar/DayTaskPanelInputs.h"
#include "ui/calendar/EventDetailPopover.h"

#include <QPointer>

#include <QWidget>

class Clock;
class DayPanelRowDelegate;
class DayPanelRowModel;
class DorvikPrimaryButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class PaintedItemList;
class QMenu;
class QStackedWidget;
class QToolButton;
class Settings;

// The right-hand pane of the calendar screen: either the panel's day (its
// events, its tasks and, on today, the overdue tasks) or the list of open
// tasks, chosen with two segments whose choice is kept in the settings.
// A header names the day or the list; a menu sets the task order and resets
// the panel's width; a button adds a task on the day. The panel only calls
// the actions it is given and writes nothing but its three settings.
class DayTaskPanel : public QWidget
{
    Q_OBJECT

public:
    DayTaskPanel(Settings &settings, const Clock &clock, QWidget *parent = nullptr);

    void setInputs(const DayTaskPanelInputs &inputs);

    // "Nimbrel.rightPanelMode": 0 the day, 1 the task list.
    int panelMode() const;
    void setPanelMode(int mode);
    // The sections on show.
    const QList<DayPanelContent::Section> &sections() const { return m_sections; }
    DayPanelRowModel *rows() const { return m_model; }
    bool isCompactHeader() const { return m_isCompactHeader; }
    // The event whose details are open, and their popover; none when closed.
    const DayTaskPanelInputs::EventPointer &readOnlyEvent() const { return m_readOnlyEvent; }
    EventDetailPopover *eventPopover() const { return m_eventPopover; }

    // The context menu of a row; none for headers, previews and the free day.
    QMenu *contextMenuForRow(int row, QWidget *parent);
    void activateRow(int row, int x);
    // What the keyboard and assistive technology know of a row.
    AccessibleListItem describeRow(int row);
    PaintedItemList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildDayTitle();
    QWidget *buildTaskListTitle();
    QMenu *buildPanelMenu();
    void showPanelMenu();
    void connectSettings();
    void refresh();
    void updateHeaderTexts();
    void updateSegments();
    void layOutHeader();
    void fitDateLine();
    DayPanelContent::Inputs contentInputs() const;
    bool isToday() const;
    bool isEditable(const CalendarEventRecord &event) const;
    void showEventDetails(const DayTaskPanelInputs::EventPointer &event, int row);
    void showRowMenu(int row, const QPoint &position);
    AccessibleListItem describeEvent(int row, const QRect &rect);
    AccessibleListItem describeTask(int row, const QRect &rect);
    void closeEventDetailsUnlessShown();
    QString taskSortMode() const;

    Settings &m_settings;
    const Clock &m_clock;
    DayTaskPanelInputs m_inputs;
    QList<DayPanelContent::Section> m_sections;
    DayTaskPanelInputs::EventPointer m_readOnlyEvent;
    QPointer<EventDetailPopover> m_eventPopover;
    bool m_isCompactHeader = false;

    QWidget *m_header = nullptr;
    QButtonGroup *m_segments = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_panelMenu = nullptr;
    QMenu *m_sortMenu = nullptr;
    QStackedWidget *m_titles = nullptr;
    QLabel *m_todayMark = nullptr;
    QWidget *m_dateLine = nullptr;
    QBoxLayout *m_dateLineLayout = nullptr;
    QWidget *m_date = nullptr;
    QLabel *m_month = nullptr;
    QLabel *m_dayOfMonth = nullptr;
    QLabel *m_weekday = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_openCount = nullptr;
    PaintedItemList *m_list = nullptr;
    DayPanelRowModel *m_model = nullptr;
    DayPanelRowDelegate *m_delegate = nullptr;
    DorvikPrimaryButton *m_addButton = nullptr;
};
