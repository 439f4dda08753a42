#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/DorvikThemeAccent.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class TaskRecord;

// What the calendar screen hands the day panel: its day, the tasks and
// events to list, how to draw them and the actions its rows call. An unset
// action is not offered.
struct DayTaskPanelInputs
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using EventPointer = std::shared_ptr<CalendarEventRecord>;
    using TaskAction = std::function<void(const TaskPointer &)>;
    using EventAction = std::function<void(const EventPointer &)>;

    QDate day;
    // The screen's open tasks and those still showing their completion.
    QList<TaskPointer> allTasks;
    // The day's tasks (repeat previews included) and events.
    QList<TaskPointer> tasks;
    QList<EventPointer> events;
    QSet<QString> writableCalendarIDs;
    CalendarColorOverrides::Map colorOverrides;
    DorvikThemeAccent themeAccent = DorvikThemeAccent::standard();
    std::function<bool(const TaskRecord &)> isShowingCompletionFeedback;

    TaskAction toggle;
    TaskAction edit;
    TaskAction deleteTask;
    EventAction editEvent;
    // Adds a task on the panel's day.
    std::function<void()> add;
    std::function<void()> resetPanelWidth;
};
