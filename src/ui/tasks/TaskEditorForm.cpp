/*
 * Seeds the task editor's state from a draft, compares two such states, and reads day keys.
 * initial takes its values either from the draft's task or, for a new task, from the presets, and
 * sends the chosen day key through localDate.
 */
#include "ui/tasks/TaskEditorForm.h"

#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "ui/tasks/TaskEditorDraft.h"

namespace {

// Stricter than toInt, which also accepts spaces around the number: only an optional sign and the
// digits 0 to 9 pass.
bool isWholeNumber(const QString &piece)
{
    qsizetype start = piece.startsWith(u'-') || piece.startsWith(u'+') ? 1 : 0;
    if (start == piece.size())
        return false;
    for (qsizetype i = start; i < piece.size(); ++i) {
        if (piece[i] < u'0' || piece[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

// "2024-13-32" starts at 1 January 2024, goes 12 months on to 1 January 2025, then 31 days on to 1
// February 2025. Empty pieces are skipped, so "2024--05-01" still reads.
std::optional<QDate> TaskEditorForm::localDate(const QString &key)
{
    QList<int> numbers;
    for (const QString &piece : key.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (isWholeNumber(piece) && ok)
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // Rolls over like the calendar does: month 13 is January of the next
    // year, day 32 a day of the next month.
    const QDate date = QDate(numbers[0], 1, 1).addMonths(numbers[1] - 1).addDays(numbers[2] - 1);
    // QDate has no year 0, so a key such as "0000-01-01" ends here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool TaskEditorForm::hasSameValues(const TaskEditorForm &other) const
{
    return title == other.title && selectedListID == other.selectedListID &&
           dueDate == other.dueDate && hasDueDate == other.hasDueDate && notes == other.notes &&
           selectedParentID == other.selectedParentID && repeats == other.repeats &&
           repeatFrequency == other.repeatFrequency;
}

TaskEditorForm TaskEditorForm::initial(const TaskEditorDraft &draft,
                                       const QList<std::shared_ptr<TaskListRecord>> &taskLists)
{
    TaskEditorForm form;
    const TaskRecord *task = draft.task.get();
    std::optional<QString> key = draft.initialDueDateKey;
    if (task) {
        form.title = task->title();
        form.selectedListID = task->taskListID();
        // The task's own day wins; the draft's preset stays only for a task without one.
        if (task->dueDateKey())
            key = task->dueDateKey();
        form.notes = task->notes().value_or(QString());
        form.selectedParentID =
            task->parentTaskID() ? task->parentTaskID() : draft.initialParentTaskID;
        form.expandsParentOptions = true;
        if (const auto rule = task->repeatRule()) {
            form.repeats = true;
            form.repeatFrequency = rule->frequency();
        }
    } else {
        form.title = draft.initialTitle;
        if (draft.initialTaskListID)
            form.selectedListID = *draft.initialTaskListID;
        else if (!taskLists.isEmpty())
            form.selectedListID = taskLists.first()->remoteID();
        form.selectedParentID = draft.initialParentTaskID;
        form.expandsParentOptions = draft.initialParentTaskID.has_value();
    }
    // Follows the key's presence, not its conversion, so an unreadable key still leaves the due
    // date on.
    form.hasDueDate = key.has_value();
    if (key)
        form.dueDate = localDate(*key);
    return form;
}
