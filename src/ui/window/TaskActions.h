#pragma once

#include <QString>

#include <memory>
#include <optional>

class GoogleSignInService;
class ModelContext;
class SyncScheduler;
class TaskMutationController;
class TaskRecord;
class UndoHistory;
class WindowState;

// The task actions that the main window hands its screens. Each goes through
// the shared task mutation controller, which changes the cache and queues the
// change for Google, and registers its undo step on the window.
class TaskActions
{
public:
    static inline const QString dueMoveActionName = QStringLiteral("タスクの移動");
    static inline const QString deleteActionName = QStringLiteral("タスクの削除");
    static inline const QString deletedNotice = QStringLiteral("タスクを削除しました");
    static inline const QString assignedTaskDeleteText =
        QStringLiteral("割り当てタスクの削除は元のDocsやChatにも影響するため、Google純正から確認"
                       "して操作してください。");

    struct Services
    {
        WindowState &state;
        SyncScheduler &syncs;
        UndoHistory &undo;
        TaskMutationController &taskMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
    };

    explicit TaskActions(const Services &services);

    // Completes an open task or reopens a completed one; a second tap on the
    // same task within the controller's tap interval is ignored.
    void toggleTaskCompletion(const std::shared_ptr<TaskRecord> &task);
    // Gives the task the due day `dueDateKey` ("yyyy-MM-dd"); nothing when it
    // already has that day.
    void moveTaskDue(const std::shared_ptr<TaskRecord> &task, const QString &dueDateKey);
    // Deletes the task here at once and queues the delete, with an undo step
    // and the undo notice. An assigned task is refused with a message.
    void deleteTask(const std::shared_ptr<TaskRecord> &task);
    // Sends the waiting rows now, and has rows stopped because no read could
    // tell what their earlier send did look on Google again; rows Google
    // refused for good stay stopped until the user changes or discards them.
    void retryTaskMutations();
    // Drops the task's stopped, unsent changes and pulls its list, which
    // brings Google's copy back; false when nothing was dropped.
    bool discardStoppedChanges(const std::shared_ptr<TaskRecord> &task);

    // What a new task needs when a deleted one cannot come back itself.
    struct KeptTask
    {
        QString title;
        QString taskListID;
        std::optional<QString> dueDateKey;
        std::optional<QString> notes;
        QString status;
    };
    static KeptTask keep(const TaskRecord &task);

    // The two halves of the delete and create steps. takeBack deletes the
    // task here and queues the delete, hiding it at once; bringBack
    // withdraws that delete while it is unsent, or else makes the task again
    // from `kept` as a new task. Each returns the task it leaves in place,
    // or none when it changed nothing (the controller said why).
    std::shared_ptr<TaskRecord> takeBack(const std::shared_ptr<TaskRecord> &task);
    std::shared_ptr<TaskRecord> bringBack(const std::shared_ptr<TaskRecord> &task,
                                          const KeptTask &kept);

private:
    void writeDue(const std::shared_ptr<TaskRecord> &task,
                  const std::optional<QString> &dueDateKey);
    void setHidden(const TaskRecord &task, bool hidden);

    Services m_s;
};
