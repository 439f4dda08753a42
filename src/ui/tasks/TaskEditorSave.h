#pragma once

#include "model/TaskRepeatRule.h"

#include <QString>

#include <optional>

// What the task editor hands its presenter on save. The values come twice:
// as the form opened and as they are now, so that the presenter changes only
// what the user changed and keeps what the cache learnt meanwhile for every
// field the user left alone. The title is trimmed, the notes are exactly as
// typed; no due day means none is set.
struct TaskEditorSave
{
    struct Fields
    {
        QString title;
        QString taskListID;
        std::optional<QString> dueDateKey;
        QString notes;
        std::optional<QString> parentTaskID;
        std::optional<TaskRepeatRule> repeatRule;
    };

    Fields opening;
    Fields edited;
};
