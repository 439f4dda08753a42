#pragma once

#include <QString>

class TaskRecord;

// What a preview built from the cache remembers of one task, so that a
// preview built again later differs when the task changed in between.
// "id|title|status": the deletion's view of a task.
QString deletionFingerprint(const TaskRecord &task);
// "id|status|true" or "id|status|false" (hidden or not): the clean-up's view.
QString cleanupFingerprint(const TaskRecord &task);
