#include "ui/calendar/DayCalendarItem.h"

DayCalendarItem::DayCalendarItem(std::shared_ptr<CalendarEventRecord> event)
    : m_record(std::move(event))
{}

DayCalendarItem::DayCalendarItem(std::shared_ptr<TaskRecord> task) : m_record(std::move(task))
{}

std::shared_ptr<CalendarEventRecord> DayCalendarItem::event() const
{
    return isEvent() ? std::get<EventRef>(m_record) : nullptr;
}

std::shared_ptr<TaskRecord> DayCalendarItem::task() const
{
    return isEvent() ? nullptr : std::get<TaskRef>(m_record);
}

QString DayCalendarItem::id() const
{
    if (isEvent())
        return QStringLiteral("event:") + std::get<EventRef>(m_record)->remoteKey();
    const TaskRef &task = std::get<TaskRef>(m_record);
    return QStringLiteral("task:") + task->taskListID() + u':' + task->remoteID();
}
