#pragma once

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class TaskRecord;

// What opens the task editor: a task to edit, or none for a new task with
// optional presets. Each opening gets its own id, so that opening the same
// task again makes a fresh editor.
struct TaskEditorDraft
{
    QUuid id = QUuid::createUuid();
    std::shared_ptr<TaskRecord> task;
    // A day key "yyyy-MM-dd" as it came; the editor reads it leniently.
    std::optional<QString> initialDueDateKey;
    QString initialTitle;
    std::optional<QString> initialParentTaskID;
    std::optional<QString> initialTaskListID;

    bool isNewTask() const { return task == nullptr; }
    // The id as text, the identity the window presents the draft under.
    QString identity() const { return id.toString(QUuid::WithoutBraces); }
};
