#include "ui/calendar/CalendarDetailPopovers.h"

#include "ui/calendar/DayOverflowPopover.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/tasks/TaskDetailPopover.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

#include <algorithm>

namespace {

bool containsEvent(const CalendarGridData &data, const CalendarEventRecord &event)
{
    return std::any_of(data.events.cbegin(), data.events.cend(),
                       [&](const auto &shown) { return shown->remoteKey() == event.remoteKey(); });
}

bool containsTask(const CalendarGridData &data, const TaskRecord &task)
{
    return std::any_of(data.tasks.cbegin(), data.tasks.cend(), [&](const auto &shown) {
        return shown->remoteID() == task.remoteID() && shown->taskListID() == task.taskListID();
    });
}

} // namespace

CalendarDetailPopovers::CalendarDetailPopovers(QWidget *host) : QObject(host), m_host(host)
{}

// The popover follows the grid's data: the store told the screen of a change,
// the screen handed every grid its new records, and a record missing from
// them has left the store (or the shown range) for this popover.
void CalendarDetailPopovers::refresh(const CalendarGridData &data, const DayItemsLookup &itemsOfDay)
{
    m_data = data;
    if (m_event && !containsEvent(data, *m_event->shownEvent()))
        m_event->close();
    if (m_task && !containsTask(data, *m_task->task()))
        m_task->close();
    else if (m_task)
        m_task->refresh();
    if (!m_day)
        return;
    const std::optional<QList<DayCalendarItem>> items = itemsOfDay(m_day->day());
    if (!items || items->isEmpty())
        m_day->close();
    else
        m_day->setItems(*items, data, m_accent);
}

void CalendarDetailPopovers::openEvent(const CalendarGridData::EventPointer &event,
                                       const QRect &anchor)
{
    openEventAt(event, globalRect(anchor));
}

void CalendarDetailPopovers::openTask(const CalendarGridData::TaskPointer &task,
                                      const QRect &anchor)
{
    openTaskAt(task, globalRect(anchor));
}

void CalendarDetailPopovers::openEventAt(const CalendarGridData::EventPointer &event,
                                         const QRect &globalAnchor)
{
    EventDetailPopover::Inputs inputs;
    inputs.event = event;
    inputs.isEditable = m_data.isEditable(*event);
    inputs.allowsDeletion = true;
    inputs.edit = [edit = m_actions.editEvent, event] {
        if (edit)
            edit(event);
    };
    inputs.remove = [remove = m_actions.deleteEvent, event] {
        if (remove)
            remove(event);
    };
    inputs.colorOverrides = m_data.colorOverrides;
    inputs.screenHeight = EventDetailPopover::screenHeight(m_host);
    auto *popover = new EventDetailPopover(std::move(inputs), m_host);
    track(m_event, popover);
    popover->showBeside(globalAnchor);
}

void CalendarDetailPopovers::openTaskAt(const CalendarGridData::TaskPointer &task,
                                        const QRect &globalAnchor)
{
    auto *popover = new TaskDetailPopover(
        task,
        [edit = m_actions.edit, task] {
            if (edit)
                edit(task);
        },
        [remove = m_actions.deleteTask, task] {
            if (remove)
                remove(task);
        },
        m_host);
    if (m_actions.toggle)
        popover->setToggle([toggle = m_actions.toggle, task] { toggle(task); });
    track(m_task, popover);
    popover->showBeside(globalAnchor);
}

void CalendarDetailPopovers::openDay(QDate day, const QList<DayCalendarItem> &items,
                                     const QRect &anchor)
{
    auto *popover = new DayOverflowPopover(day, m_host);
    popover->list()->setActions(
        m_actions,
        [this](const auto &task, const QRect &globalAnchor) { openTaskAt(task, globalAnchor); },
        [this](const auto &event, const QRect &globalAnchor) { openEventAt(event, globalAnchor); });
    popover->setItems(items, m_data, m_accent);
    track(m_day, popover);
    popover->showBeside(globalRect(anchor));
}

QRect CalendarDetailPopovers::globalRect(const QRect &anchor) const
{
    return QRect(m_host->mapToGlobal(anchor.topLeft()), anchor.size());
}

// One popover of a kind at a time; a closed one clears its slot and goes.
template<typename Popover>
void CalendarDetailPopovers::track(QPointer<Popover> &slot, Popover *popover)
{
    if (Popover *previous = slot.data())
        previous->close();
    slot = popover;
    connect(popover, &DetailPopoverFrame::closed, this, [this, popover, &slot] {
        if (slot == popover)
            slot = nullptr;
        popover->deleteLater();
    });
}
