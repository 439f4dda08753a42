#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class ModelContext;
class PendingTaskMutation;
class Settings;
class TaskRecord;

// How a failed send settles its row when no retry will help: Google refused
// the change for good, so the row is stopped for the user's attention or
// given up, and the cached task is put back and told why. In the sample mode,
// which never reaches Google, the row is applied to the cache instead.
//
// Everything else (network failures, 5xx, rate and quota limits, a missing
// token) is left to the processor's back-off.
class TaskQueueFailureRules
{
public:
    struct Outcome
    {
        // Present: the queue's message becomes this (none clears it).
        std::optional<std::optional<QString>> errorMessage;
        // Tasks whose deletion or completion changed.
        QList<std::shared_ptr<TaskRecord>> tasksToReconsider;
    };

    explicit TaskQueueFailureRules(Settings &settings);

    // No value when the row is to be retried after its back-off. Changes the
    // row and the cache in the context without saving.
    std::optional<Outcome> apply(const std::exception_ptr &failure,
                                 const std::shared_ptr<PendingTaskMutation> &row,
                                 ModelContext &context) const;

    static inline const QString subtaskCreateRefused =
        QStringLiteral("サブタスクを作成できませんでした。親タスクの削除・繰り返し・割り当て状態な"
                       "どを確認してください。入力内容は端末に保持しています。");
    static inline const QString reorderRefused =
        QStringLiteral("並べ替えできませんでした。Google側の階層・状態・権限をご確認ください。");
    static inline const QString reparentRefused = QStringLiteral(
        "親タスクを変更できませんでした。繰り返し・割り当て・階層や権限をご確認ください。");
    static inline const QString moveRefused = QStringLiteral(
        "リストを移動できませんでした。繰り返し・割り当て・階層やリストの権限をご確認ください。");
    // %1: the task's title. Google's own words follow behind the detail marker.
    static inline const QString writeRefusedForGood =
        QStringLiteral("タスク「%1」の送信内容をGoogleが受け付けませんでした。自動再送はしません。"
                       "タスクを開き、停止中の変更を破棄してください。");
    static inline const QString deleteRefusedForGood = QStringLiteral(
        "タスク「%1」の削除をGoogleが受け付けませんでした。タスクを元に戻しました。");
    // %1: the list's name, %2: the task's title.
    static inline const QString createListDeleted = QStringLiteral(
        "リスト「%1」はGoogleで削除されていたため、タスク「%2」を作成できませんで"
        "した。入力内容は端末に保持しています。別のリストに残すか、破棄してください。");
    // The stopped create's own error, shown with its detail.
    static inline const QString listDeletedReason =
        QStringLiteral("作成先のリストはGoogleで削除されています。");
    // %1: the task's title.
    static inline const QString createOutcomeUnknown = QStringLiteral(
        "タスク「%1」がGoogleで作成されたかどうかを確認できませんでした。二重に作成しないよう、"
        "自動では送り直しません。タスクを開いて停止中の変更を破棄すると、Googleにある分だけが"
        "残ります。");
    // %1: the task's title.
    static inline const QString moveOutcomeUnknown = QStringLiteral(
        "タスク「%1」のリスト移動がGoogleで行われたかどうかを確認できませんでした。移動先で別の"
        "端末が変更した可能性があります。自動では送り直しません。タスクを開いて停止中の変更を"
        "破棄すると、Googleにある分だけが残ります。");

    // A create stopped because its list is gone from Google: sent again, it
    // can only be refused again, so the user moves it to another list or
    // discards it.
    static bool isCreateIntoDeletedList(const PendingTaskMutation &row);
    // Removes a task that the user deleted and Google never made, with every
    // row of it, in the context without saving: nothing is left to send.
    Outcome dropDeletedTaskNeverMade(const std::shared_ptr<TaskRecord> &task,
                                     ModelContext &context) const;
    // Stops a create that an earlier send may have made, or a move that may
    // have left the task in its destination under a new identifier, when
    // Google's listings cannot tell: sent again, the task could be made
    // twice, so the user decides. In the context without saving.
    static Outcome stopSendOfUnknownOutcome(const std::shared_ptr<PendingTaskMutation> &row,
                                            ModelContext &context);
    // What the window says of a row stopped for the user, told from its
    // stored reason and the task and list as they are now, so that a title
    // quoted in it is never one the task no longer has. None when the row
    // goes by itself, or its stop quotes no title.
    static std::optional<QString> stopMessage(const PendingTaskMutation &row,
                                              const ModelContext &context);

private:
    static bool isDeleteQueued(const TaskRecord &task, const ModelContext &context);
    static Outcome dropMootOnceDeleted(const std::shared_ptr<PendingTaskMutation> &row,
                                       ModelContext &context);
    static Outcome stopCreateIntoDeletedList(const std::shared_ptr<PendingTaskMutation> &row,
                                             const std::shared_ptr<TaskRecord> &task,
                                             ModelContext &context);
    Outcome settleRefusedForGood(const std::shared_ptr<PendingTaskMutation> &row,
                                 const std::shared_ptr<TaskRecord> &task,
                                 const QString &description, ModelContext &context) const;
    static Outcome applySampleMode(const std::shared_ptr<PendingTaskMutation> &row,
                                   ModelContext &context);
    static void reorderLocally(TaskRecord &task, const PendingTaskMutation &row,
                               const std::shared_ptr<TaskRecord> &taskPointer,
                               ModelContext &context);

    Settings &m_settings;
};
