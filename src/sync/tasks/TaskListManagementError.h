#pragma once

#include <QString>

#include <stdexcept>

// Why a task-list operation (create, rename, delete, clean-up) was refused or
// stopped. Raised by the Tasks client and by the task-list controllers.
class TaskListManagementError : public std::runtime_error
{
public:
    enum class Case {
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

    explicit TaskListManagementError(Case errorCase);

    Case errorCase() const { return m_case; }
    // The fixed sentence shown to the user.
    QString description() const;
    static QString description(Case errorCase);

    friend bool operator==(const TaskListManagementError &a, const TaskListManagementError &b)
    {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};
