#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class CalendarRecord;
class ModelContext;
class PendingCalendarMutation;
class TaskListRecord;
class TaskMutationController;
class TaskRecord;

// The cache as the window shows it: the live queries, read again on every
// change of the cache, and the values the screens derive from them, computed
// afresh on every call.
class WindowQueries
{
public:
    WindowQueries(const ModelContext &context, const TaskMutationController &taskMutations);

    // Reads every query again; a query the store refuses reads as empty.
    void reload();

    const QList<std::shared_ptr<TaskListRecord>> &taskLists() const { return m_taskLists; }
    const QList<std::shared_ptr<CalendarRecord>> &calendars() const { return m_calendars; }
    const QList<std::shared_ptr<PendingCalendarMutation>> &pendingSeriesOperations() const
    {
        return m_pendingSeriesOperations;
    }
    const QList<std::shared_ptr<TaskRecord>> &openTasks() const { return m_openTasks; }

    QSet<QString> visibleTaskListIDs() const;
    QSet<QString> visibleCalendarIDs() const;
    // The open tasks, with those that show their completion a moment longer.
    QList<std::shared_ptr<TaskRecord>> liveTasks() const;
    // Of the tasks hidden here, those whose delete is not yet undone.
    QSet<QString> hiddenTaskIDsInForce(QSet<QString> hidden) const;
    // Of the event keys hidden by a delete, those whose event is still
    // deleted here: an event whose delete Google refused shows again.
    QSet<QString> hiddenEventKeysInForce(QSet<QString> hidden) const;
    // Rows the queue would send on a retry: neither held for the user nor
    // held back behind a blocking row of their event.
    bool hasCalendarChangesToSend() const;
    // A queued task change a retry would send, or look for on Google again:
    // one not stopped for good.
    bool hasTaskChangesToSend() const;
    // The task whose stopped change the task queue's message tells, when the
    // user answers it in the task's editor, wherever the task is shown or
    // not; none for a create into a deleted list, which has its own choice.
    std::shared_ptr<TaskRecord> taskOfStopMessage() const;
    // The calendar new events go to: the first writable default target in
    // title order; none when no calendar qualifies.
    std::optional<QString> defaultWriteCalendarID() const;
    // Every cached calendar the account may write, shown or not.
    QSet<QString> writableCalendarIDs() const;

private:
    const ModelContext &m_context;
    const TaskMutationController &m_taskMutations;
    QList<std::shared_ptr<TaskListRecord>> m_taskLists;
    QList<std::shared_ptr<CalendarRecord>> m_calendars;
    QList<std::shared_ptr<PendingCalendarMutation>> m_pendingSeriesOperations;
    QList<std::shared_ptr<TaskRecord>> m_openTasks;
};
