#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class TaskRecord;

// What the calendar screen hands each grid: the shown days and what lies in
// them, and how to paint the events.
struct CalendarGridData
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using EventPointer = std::shared_ptr<CalendarEventRecord>;

    // Days of the system zone, in display order.
    QList<QDate> days;
    // The shown tasks, repeat previews included.
    QList<TaskPointer> tasks;
    // The events of the shown range.
    QList<EventPointer> events;
    std::optional<QString> defaultWriteCalendarID;
    // Calendars the user may write; events of the others are read-only.
    QSet<QString> writableCalendarIDs;
    CalendarEventDisplayStyle displayStyle = CalendarEventDisplayStyle::minimal;
    CalendarColorOverrides::Map colorOverrides;

    bool isEditable(const CalendarEventRecord &event) const;
};

// The window's actions as the grids call them. A grid only calls; every
// check and every write is the window's. An unset action is not offered.
struct CalendarGridActions
{
    using TaskPointer = CalendarGridData::TaskPointer;
    using EventPointer = CalendarGridData::EventPointer;

    std::function<void(const TaskPointer &)> toggle;
    std::function<void(const TaskPointer &)> edit;
    std::function<void(const TaskPointer &)> deleteTask;
    // A new due day key; the window ignores the task's own key.
    std::function<void(const TaskPointer &, const QString &)> moveDue;
    std::function<void(const EventPointer &, const QDateTime &)> moveEvent;
    // An event of a read-only calendar was dragged: it stays, and the
    // window says why.
    std::function<void(const EventPointer &)> refuseEventMove;
    std::function<void(const EventPointer &)> editEvent;
    std::function<void(const EventPointer &)> deleteEvent;
    // Add a task on a day.
    std::function<void(const QDate &)> quickAdd;
    // A new event starting then.
    std::function<void(const QDateTime &)> quickAddEvent;
    // A new event for the task starting then; the task stays as it is.
    std::function<void(const TaskPointer &, const QDateTime &)> scheduleTask;
};

// The payloads the grids drag: an event as this prefix and its remote key, a
// task as its remote ID alone.
namespace CalendarDragPayload {
inline const QString eventPrefix = QStringLiteral("calendar-event:");
} // namespace CalendarDragPayload
