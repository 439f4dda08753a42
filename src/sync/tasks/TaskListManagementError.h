#pragma once

#include "platform/CaseError.h"

enum class TaskListManagementErrorCase {
    invalidName,
    lastList,
    defaultList,
    defaultUnverified,
    assignedTasks,
    changedSincePreview,
    pendingWrites,
    listMissing,
    accountChanged,
};

// Why a task-list operation (create, rename, delete, clean-up) was refused or
// stopped. Raised by the Tasks client and by the task-list controllers.
class TaskListManagementError
    : public CaseError<TaskListManagementError, TaskListManagementErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
