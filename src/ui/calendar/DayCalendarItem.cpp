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
        return idOf(*std::get<EventRef>(m_record));
    return idOf(*std::get<TaskRef>(m_record));
}

QString DayCalendarItem::idOf(const CalendarEventRecord &event)
{
    return QStringLiteral("event:") + event.remoteKey();
}

QString DayCalendarItem::idOf(const TaskRecord &task)
{
    return QStringLiteral("task:") + task.taskListID() + u':' + task.remoteID();
}
