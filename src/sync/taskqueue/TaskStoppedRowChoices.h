#pragma once

#include <QDateTime>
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

// What the user can do with a task whose row stopped for them: 再試行 where
// Google may yet tell what an earlier send did, discard its unsent changes,
// or keep a create whose list is gone in another list. Subtasks follow their
// parent's choice. Everything it is handed must outlive it.
class TaskStoppedRowChoices
{
public:
    TaskStoppedRowChoices(MutationQueueRunner &runner, TaskMutationSender &sender,
                          Settings &settings, Clock &clock);

    // 再試行: every row stopped because no read could tell what its earlier
    // send did looks on Google again, at once or, for a create whose last
    // send may still be on its way, once it can no longer arrive (the
    // queue's message then says when). A copy found is taken; a create goes
    // again only once a read proves Google has none, a repeat occurrence
    // too. Rows refused for good stay stopped. Changes the context without
    // saving; false when no row was stopped so.
    bool lookAgain(ModelContext &context);
    // Has a stopped row of untold outcome look on Google again from
    // `notBefore` on, its count of reads begun afresh.
    static void reopenLookup(PendingTaskMutation &row, const QDateTime &notBefore);
    // See TaskMutationController's calls of the same names.
    bool discardStoppedChanges(const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    bool keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                 const QString &destinationListID, GoogleSignInService &signIn,
                                 ModelContext &context);

    static inline const QString discardFailedMessage =
        QStringLiteral("停止中の変更を破棄できませんでした。もう一度お試しください。");
    // %1: the task's title, %2: the time of day of the look.
    static inline const QString lookAgainLater =
        QStringLiteral("タスク「%1」の前回の送信がまだGoogleに届く可能性があるため、"
                       "%2にGoogle側を確認し直します。");

private:
    QDateTime earliestLook(const PendingTaskMutation &row) const;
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
