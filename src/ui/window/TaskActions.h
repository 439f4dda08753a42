#pragma once

#include <QString>

#include <memory>
#include <optional>

class ContentView;
class GoogleSignInService;
class ModelContext;
class QUndoStack;
class TaskMutationController;
class TaskRecord;

// The task actions that the main window hands its screens. Each goes through
// the shared task mutation controller, which changes the cache and queues the
// change for Google, and registers its undo step on the window.
class TaskActions
{
public:
    static inline const QString dueMoveActionName = QStringLiteral("タスクの移動");

    struct Services
    {
        ContentView &window;
        TaskMutationController &taskMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
        QUndoStack &undoStack;
    };

    explicit TaskActions(const Services &services);

    // Completes an open task or reopens a completed one; a second tap on the
    // same task within the controller's tap interval is ignored.
    void toggleTaskCompletion(const std::shared_ptr<TaskRecord> &task);
    // Gives the task the due day `dueDateKey` ("yyyy-MM-dd"); nothing when it
    // already has that day.
    void moveTaskDue(const std::shared_ptr<TaskRecord> &task, const QString &dueDateKey);
    // Sends the queue again, including rows that stopped for the user's attention.
    void retryTaskMutations();

private:
    void undoTaskDueMove(const std::shared_ptr<TaskRecord> &task,
                         const std::optional<QString> &keptDueDateKey);

    Services m_s;
};
