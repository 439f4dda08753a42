#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/DayOverflowPopover.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/tasks/TaskDetailPopover.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// The detail popovers of one grid: at most one event popover, one task
// popover and one day list, each beside the item it was opened from. Their
// buttons call the grid's actions once the popover has closed. When the grid
// gets new data, a popover whose record is no longer among it closes, and the
// day list shows the day's items anew.
class CalendarDetailPopovers : public QObject
{
    Q_OBJECT

public:
    // The items of a shown day in the grid's own order; none when the day is
    // not shown.
    using DayItemsLookup = std::function<std::optional<QList<DayCalendarItem>>(QDate)>;

    // `host` owns the popovers, gives them their screen and runs their actions.
    explicit CalendarDetailPopovers(QWidget *host);

    void setActions(const CalendarGridActions &actions) { m_actions = actions; }
    void setThemeAccent(const DorvikThemeAccent &accent) { m_accent = accent; }
    // After the grid laid out `data`: closes what left it, refreshes the rest.
    void refresh(const CalendarGridData &data, const DayItemsLookup &itemsOfDay);

    // `anchor` is in the host's coordinates.
    void openEvent(const CalendarGridData::EventPointer &event, const QRect &anchor);
    void openTask(const CalendarGridData::TaskPointer &task, const QRect &anchor);
    void openDay(QDate day, const QList<DayCalendarItem> &items, const QRect &anchor);

    EventDetailPopover *eventPopover() const { return m_event; }
    TaskDetailPopover *taskPopover() const { return m_task; }
    DayOverflowPopover *dayPopover() const { return m_day; }

private:
    void openEventAt(const CalendarGridData::EventPointer &event, const QRect &globalAnchor);
    void openTaskAt(const CalendarGridData::TaskPointer &task, const QRect &globalAnchor);
    QRect globalRect(const QRect &anchor) const;
    template<typename Popover> void track(QPointer<Popover> &slot, Popover *popover);

    QWidget *m_host;
    CalendarGridData m_data;
    CalendarGridActions m_actions;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
    QPointer<EventDetailPopover> m_event;
    QPointer<TaskDetailPopover> m_task;
    QPointer<DayOverflowPopover> m_day;
};
