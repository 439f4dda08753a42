#pragma once

#include "ui/base/DorvikThemeAccent.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TaskRecord;

// What the window hands the task board on every refresh: the tasks to show,
// the names of the shown lists, the queue's error and one action per change
// the board offers. The board never changes a task itself; an unset action
// does nothing.
struct TaskBoardInputs
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using TaskAction = std::function<void(const TaskPointer &)>;
    using Action = std::function<void()>;

    // The signed-in address, the first part of every task key.
    QString accountID;
    // Open tasks of the shown lists, and those still showing their completion.
    QList<TaskPointer> tasks;
    // Task-list ID to title, for every list the window shows.
    QHash<QString, QString> listNames;
    TaskAction toggle;
    TaskAction edit;
    TaskAction deleteTask;
    Action create;
    Action manageLists;
    TaskAction addSubtask;
    // Moves the task to follow the sibling with that remote ID; none: first.
    std::function<void(const TaskPointer &, const std::optional<QString> &)> reorder;
    std::optional<QString> mutationError;
    // Set while a typed task waits because its list was deleted on Google:
    // the error line then offers this choice.
    Action chooseListForStoppedCreate;
    // Set while the error line tells of a task's stopped change: opens that
    // task's editor, where the user answers it, shown or not.
    Action openStoppedTask;
    // The window is narrower than 900 px: list mode whatever is stored.
    bool isCompactWindow = false;
    DorvikThemeAccent themeAccent = DorvikThemeAccent::standard();
};
