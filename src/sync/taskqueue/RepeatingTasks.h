#pragma once

#include "model/TaskRepeatRule.h"

#include <QDateTime>

#include <memory>
#include <optional>

class ModelContext;
class TaskRecord;

// App-side repetition of tasks: Google has none, so when a repeating task's
// completion has reached Google, its next occurrence is prepared here as a new
// local task under a fixed identifier and queued as an ordinary create.
class RepeatingTasks
{
public:
    // Prepares the next occurrence of every completed repeating task whose
    // completion Google has confirmed, or marks the task when that occurrence
    // exists already; saves when anything changed. True when at least one
    // occurrence was prepared. Raises the cache's StoreError on a failed fetch
    // or save; after a failed save the changes stay in the context.
    static bool advance(ModelContext &context, const QDateTime &now);
    // Ends the task's old series on every task of it, stores `rule` (none:
    // the task stops repeating) and saves. Refuses previews, completed and
    // locally deleted tasks without a change. Raises the save's StoreError.
    static void setRule(const std::optional<TaskRepeatRule> &rule, TaskRecord &task,
                        ModelContext &context);
};
