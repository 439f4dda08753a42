#pragma once

#include <QHash>
#include <QString>

#include <optional>

class Settings;

// The one writer of the task board's categories, "Nimbrel.taskBoard.assignments":
// a JSON object text from task key (account address, "|", list ID, "|", task
// ID) to a category index. Every change reads, changes and writes the text in
// one call through the application's one Settings on the GUI thread, so no
// change can overwrite another.
class TaskBoardAssignments
{
public:
    explicit TaskBoardAssignments(Settings &settings);

    // The category of a task of the cached account; no value without an
    // account, an entry or a readable text.
    std::optional<int> category(const QString &taskListID, const QString &taskID) const;
    // Stores a task's category; nothing happens without a cached account.
    void setCategory(const QString &taskListID, const QString &taskID, int category);

    // Every stored entry, task key to category, values outside 0 to 3
    // included; empty when the text is missing or not an object of integers.
    QHash<QString, int> entries() const;
    // Stores the category under a whole task key as the board's cards carry
    // it, whichever account it names.
    void setCategory(const QString &key, int category);
    // Removes one entry; writes even when there is none, like every change.
    void removeEntry(const QString &key);
    // Removes every entry of the category, of shown tasks and of any other.
    void emptyCategory(int category);
    // Copies the category of the old task key to the new one, keeping the old
    // entry, for a task that a move gave a new identifier or list. Nothing is
    // written when the account, the text or the old entry is missing or unreadable.
    void moveBoardAssignment(const QString &oldTaskID, const QString &oldTaskListID,
                             const QString &newTaskID, const QString &newTaskListID);

private:
    std::optional<QString> taskKey(const QString &taskListID, const QString &taskID) const;

    Settings &m_settings;
};
