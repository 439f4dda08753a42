#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ModelContext;
class PendingTaskMutation;
class TaskRecord;

// What the task queue says of rows stopped for the user, told from the
// tasks as they are now, so that a renamed task is never quoted by its old
// title.
class TaskStopMessages
{
public:
    // The text of the first stopped row, told afresh where it quotes the
    // task; else its task's error, else the row's.
    static std::optional<QString>
    stoppedRowMessage(const QList<std::shared_ptr<PendingTaskMutation>> &rows,
                      ModelContext &context);
    // What the window says of the task's stopped row.
    static std::optional<QString> stopMessageOf(const TaskRecord &task,
                                                const ModelContext &context);
    // Whether the queue's `message` is the task's: its error, or what its
    // stopped row says, which may differ when the error was cleared or told
    // before a rename.
    static bool isMessageOf(const std::optional<QString> &message, const TaskRecord &task,
                            const ModelContext &context);
    // The queue's message after a stopped row left: the next stopped row's.
    static std::optional<QString> afterStoppedRowLeft(ModelContext &context);
};
