#pragma once

#include "model/TaskRepeatRule.h"

#include <QString>

#include <optional>

// What the task editor hands its presenter on save. The title is trimmed,
// the notes are exactly as typed; no due day means none is set.
struct TaskEditorSave
{
    QString title;
    QString taskListID;
    std::optional<QString> dueDateKey;
    QString notes;
    std::optional<QString> parentTaskID;
    std::optional<TaskRepeatRule> repeatRule;
};
