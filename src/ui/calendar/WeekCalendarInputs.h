#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/base/DorvikThemeAccent.h"

#include <QCoroTask>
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

// What the window hands the calendar screen on every refresh: its cached
// tasks, the visibility and hiding sets, the sync and queue status, and one
// action per change the screen offers. The screen never acts on its own; an
// unset action is not offered.
struct WeekCalendarInputs
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using EventPointer = std::shared_ptr<CalendarEventRecord>;
    using TaskAction = std::function<void(const TaskPointer &)>;
    using EventAction = std::function<void(const EventPointer &)>;
    using Action = std::function<void()>;

    QString email;
    QSet<QString> visibleTaskListIDs;
    QSet<QString> visibleCalendarIDs;
    // The open tasks and those still showing their completion, of visible
    // lists and not hidden.
    QList<TaskPointer> allTasks;
    QSet<QString> locallyHiddenTaskIDs;
    QSet<QString> locallyHiddenEventKeys;
    // Raised by the window after each change it makes to tasks or events.
    int dataRevision = 0;
    std::optional<QString> defaultWriteCalendarID;
    std::optional<QDateTime> taskSyncDate;
    std::optional<QDateTime> calendarSyncDate;
    // When each polling loop, backing off after errors, tries again.
    std::optional<QDateTime> taskBackOffUntil;
    std::optional<QDateTime> calendarBackOffUntil;
    TaskAction toggle;
    TaskAction edit;
    TaskAction deleteTask;
    // A new due day key; the window ignores the task's own.
    std::function<void(const TaskPointer &, const QString &)> moveDue;
    std::optional<QString> mutationError;
    // Sends the waiting task changes now; offered only when some change is
    // not stopped for good, for resending a refused one cannot help.
    Action retry;
    bool canRetryTaskMutation = true;
    // Set while a typed task waits because its list was deleted on Google:
    // the task queue's banner then offers this choice instead of the retry.
    Action chooseListForStoppedCreate;
    // Set while the task queue's message tells of a task's stopped change:
    // opens that task's editor, where the user answers it, shown or not.
    Action openStoppedTask;
    std::optional<QString> taskSyncError;
    Action retryTaskSync;
    std::optional<QString> calendarError;
    Action retryCalendar;
    // A task sync, then a calendar sync; ends when both have, never throws.
    std::function<QCoro::Task<>()> manualSync;
    std::optional<QString> calendarMutationError;
    // Whether the event queue holds a change that a retry would send; its
    // banner offers the retry only then. The window always says.
    bool canRetryCalendarMutation = true;
    // Whether the store takes writes. While it does not (read-only, or full),
    // no retry could record its outcome, so no banner offers one: the queues
    // and the syncs go on by themselves once a full store has room again.
    bool storeTakesWrites = true;
    // Why the syncs and the queues wait where nothing in this run can start
    // them again (a store opened read-only): one banner, with no retry.
    std::optional<QString> syncHeld;
    Action retryCalendarMutation;
    EventAction editEvent;
    std::function<void(const EventPointer &, const QDateTime &)> moveEvent;
    // Says why an event of a read-only calendar stays where it was dragged from.
    EventAction refuseEventMove;
    EventAction deleteEvent;
    std::function<void(const QDate &)> quickAdd;
    std::function<void(const QDateTime &)> quickAddEvent;
    std::function<void(const TaskPointer &, const QDateTime &)> scheduleTask;
    Action createTask;
    Action createEvent;
    bool canCreateTask = false;
    bool canCreateEvent = false;
    bool sampleMode = false;
    // The window is narrower than 900 px.
    bool isCompactWindow = false;
    Action disconnect;
    // Whether a completed task still shows as just completed; unset: never.
    std::function<bool(const TaskRecord &)> isShowingCompletionFeedback;

    // How the window draws calendars: which it may write, their colours.
    QSet<QString> writableCalendarIDs;
    DorvikThemeAccent themeAccent = DorvikThemeAccent::standard();
    CalendarColorOverrides::Map colorOverrides;
    CalendarEventDisplayStyle displayStyle = CalendarEventDisplayStyle::minimal;
    // The settings link of the write-target notice.
    Action openSettings;
};
