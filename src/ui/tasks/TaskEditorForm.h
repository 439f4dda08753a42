#pragma once

#include "model/TaskRepeatRule.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class TaskListRecord;
struct TaskEditorDraft;

// The editable state of the task editor, seeded once from its draft and
// never read again from the task while the editor is open.
struct TaskEditorForm
{
    QString title;
    // Empty when no list could be chosen for a new task.
    QString selectedListID;
    // Absent with hasDueDate on when the preset day key did not convert:
    // the editor then shows and saves today.
    std::optional<QDate> dueDate;
    bool hasDueDate = false;
    QString notes;
    std::optional<QString> selectedParentID;
    bool expandsParentOptions = false;
    bool repeats = false;
    TaskRepeatRule::Frequency repeatFrequency = TaskRepeatRule::Frequency::monthly;

    // Every value the user can change, the disclosure of the parent
    // options aside, equals `other`'s.
    bool hasSameValues(const TaskEditorForm &other) const;

    static TaskEditorForm initial(const TaskEditorDraft &draft,
                                  const QList<std::shared_ptr<TaskListRecord>> &taskLists);
    // The day of a day key, read leniently: three numbers split at "-", an
    // out-of-range month or day rolling over. No value for any other text.
    static std::optional<QDate> localDate(const QString &key);
};
