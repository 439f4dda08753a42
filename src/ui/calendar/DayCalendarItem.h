#pragma once

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

#include <QString>

#include <memory>
#include <variant>

// One entry of a day's mixed list of events and tasks. It refers to the cached
// record and copies nothing; its id stays the same while the list around it
// changes, so a view keeps the entry's state (an open popover, a hover).
class DayCalendarItem
{
public:
    explicit DayCalendarItem(std::shared_ptr<CalendarEventRecord> event);
    explicit DayCalendarItem(std::shared_ptr<TaskRecord> task);

    bool isEvent() const { return std::holds_alternative<EventRef>(m_record); }
    // Null when the item is a task.
    std::shared_ptr<CalendarEventRecord> event() const;
    // Null when the item is an event.
    std::shared_ptr<TaskRecord> task() const;

    // "event:" and the remote key, or "task:", the list ID, ":" and the remote
    // ID; the prefixes keep an event and a task with equal keys apart.
    QString id() const;
    // The id of an item that would show the record.
    static QString idOf(const CalendarEventRecord &event);
    static QString idOf(const TaskRecord &task);

    friend bool operator==(const DayCalendarItem &, const DayCalendarItem &) = default;

private:
    using EventRef = std::shared_ptr<CalendarEventRecord>;
    using TaskRef = std::shared_ptr<TaskRecord>;
    std::variant<EventRef, TaskRef> m_record;
};
