#pragma once

#include <QList>
#include <QString>

#include <memory>

class Clock;
class GoogleSignInService;
class ModelContext;
class MutationQueueRunner;
class PendingTaskMutation;
class Settings;
class TaskMutationSender;
class TaskRecord;

// What the user can do with a task whose row stopped for them, besides
// 再試行: discard its unsent changes, or keep a create whose list is gone in
// another list. Subtasks follow their parent's choice. Everything it is
// handed must outlive it.
class TaskStoppedRowChoices
{
public:
    TaskStoppedRowChoices(MutationQueueRunner &runner, TaskMutationSender &sender,
                          Settings &settings, Clock &clock);

    // See TaskMutationController's calls of the same names.
    bool discardStoppedChanges(const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    bool keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                 const QString &destinationListID, GoogleSignInService &signIn,
                                 ModelContext &context);

    static inline const QString discardFailedMessage =
        QStringLiteral("停止中の変更を破棄できませんでした。もう一度お試しください。");

private:
    static QList<std::shared_ptr<TaskRecord>>
    subtasksLeftByDiscardedMove(const std::shared_ptr<TaskRecord> &task,
                                const QList<std::shared_ptr<PendingTaskMutation>> &discardedRows,
                                ModelContext &context);
    static bool
    isLeftInAListGoneFromGoogle(const TaskRecord &task,
                                const QList<std::shared_ptr<PendingTaskMutation>> &discardedRows,
                                ModelContext &context);
    static void detachFromParent(TaskRecord &task, ModelContext &context);
    QList<std::shared_ptr<PendingTaskMutation>>
    moveTaskNeverMade(TaskRecord &task, const QString &destinationListID, ModelContext &context);
    // The task, then its subtasks, deleted ones included.
    static QList<std::shared_ptr<TaskRecord>> withSubtasks(const std::shared_ptr<TaskRecord> &task,
                                                           ModelContext &context);
    static QList<std::shared_ptr<PendingTaskMutation>>
    rowsOf(const QList<std::shared_ptr<TaskRecord>> &tasks, ModelContext &context);

    MutationQueueRunner &m_runner;
    TaskMutationSender &m_sender;
    Settings &m_settings;
    Clock &m_clock;
};
