#pragma once

#include "sync/retry/MutationQueueSteps.h"
#include "sync/retry/QueueRetry.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>

class Clock;
class MutationQueueRunner;
class PendingTaskMutation;
class Settings;
class TaskMutationSender;
class TaskShownState;
class TaskSyncEngine;

// The task queue's own part of a pass: which rows may go (each task's rows
// in order, a subtask after its parent), how a row is sent (a create's
// completion follows it), and what a failure does to the row: back off, look
// again for a lost create's or move's copy a bounded number of times, or
// stop for the user. Everything it is handed must outlive it.
class TaskQueueSteps : public MutationQueueSteps<PendingTaskMutation>
{
public:
    // Lookups that cannot tell whether Google made a lost create's task, or
    // where a lost move left it, before the row stops for the user; counted
    // on the row, so that restarts do not begin the count again.
    static constexpr int inconclusiveLookupLimit = 5;

    TaskQueueSteps(MutationQueueRunner &runner, TaskMutationSender &sender, TaskSyncEngine &engine,
                   TaskShownState &shown, Settings &settings, Clock &clock);

    // Whether the row at `index` of `queue` (oldest first) may be sent at `now`.
    static bool isMutationEligible(qsizetype index, const PendingTaskMutation &row,
                                   const QDateTime &now, const Rows &queue);
    // Sends one row, without what follows a create.
    QCoro::Task<> sendMutation(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                               ModelContext &context);
    // Prepares due repeat occurrences; false when the store could not keep them.
    bool advanceRepeatingTasks(ModelContext &context);

    std::optional<Rows> readQueue(const ModelContext &context) const override;
    Choice choose(const Rows &queue, const QDateTime &now, const Rows &skipped) override;
    QCoro::Task<> send(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                       ModelContext &context) override;
    void settle(const std::shared_ptr<PendingTaskMutation> &row, ModelContext &context) override;
    MutationPassStep fail(const std::exception_ptr &failure,
                          const std::shared_ptr<PendingTaskMutation> &row, qint64 generation,
                          GoogleSignInService &signIn, ModelContext &context) override;
    void waitOutCutOffWrite(PendingTaskMutation &row) override;
    void endPass(ModelContext *context) override;

    static inline const QString transientFailureMessage =
        QStringLiteral("タスクの送信に失敗しました。ローカル保存済みで、自動再試行します。");
    static inline const QString storeUnwritableMessage =
        QStringLiteral("端末に保存できないため、タスクの送信を止めています。"
                       "保存できるようになると自動で再開します。");
    static inline const QString createOutcomeUnknownMessage = QStringLiteral(
        "タスクの作成結果を確認できませんでした。ローカル保存済みです。二重に作成しないよう、"
        "Google側を確認してから送り直します。");
    static inline const QString repeatAdvanceFailed =
        QStringLiteral("次回タスクの準備を保存できませんでした。再同期してください。");

private:
    void retryAfterBackoff(PendingTaskMutation &row, const std::exception_ptr &failure,
                           qint64 generation, GoogleSignInService &signIn, ModelContext &context);
    void waitForUser(PendingTaskMutation &row, const std::exception_ptr &failure,
                     ModelContext &context);
    void waitForLookup(PendingTaskMutation &row, const std::exception_ptr &failure,
                       ModelContext &context);
    void waitForOutcomeLookup(const std::shared_ptr<PendingTaskMutation> &row,
                              const std::exception_ptr &failure, ModelContext &context);
    void dropWithdrawnCreate(const std::shared_ptr<PendingTaskMutation> &row,
                             ModelContext &context);

    MutationQueueRunner &m_runner;
    TaskMutationSender &m_sender;
    TaskSyncEngine &m_engine;
    TaskShownState &m_shown;
    Settings &m_settings;
    Clock &m_clock;
};
