#pragma once

#include <QString>

#include <memory>
#include <optional>

class Clock;
class GoogleSignInService;
class ModelContext;
class MutationQueueRunner;
class TaskMutationSender;
class TaskRecord;

// Where a task stands: the task queue's moves to another list, nestings
// under another task and reorders. Each refuses what Google would refuse
// once an earlier unsent row reaches it, saying why through the runner.
// Everything it is handed must outlive it.
class TaskPlacement
{
public:
    TaskPlacement(MutationQueueRunner &runner, const TaskMutationSender &sender, Clock &clock);

    bool moveTaskToList(const std::shared_ptr<TaskRecord> &task, const QString &destinationListID,
                        GoogleSignInService &signIn, ModelContext &context);
    bool setParent(const std::shared_ptr<TaskRecord> &task, const std::optional<QString> &parentID,
                   const std::optional<QString> &previousSiblingID, GoogleSignInService &signIn,
                   ModelContext &context);
    bool reorderTask(const std::shared_ptr<TaskRecord> &task,
                     const std::optional<QString> &previousSiblingID, GoogleSignInService &signIn,
                     ModelContext &context);

private:
    MutationQueueRunner &m_runner;
    const TaskMutationSender &m_sender;
    Clock &m_clock;
};
