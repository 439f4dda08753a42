#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TaskRecord;

// What the task board hands its matrix: the tasks and the filter that pick
// its cards, the four categories' names and colours, and the actions its
// cards call. An unset action does nothing.
struct TaskBoardMatrixInputs
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using TaskAction = std::function<void(const TaskPointer &)>;

    static inline const std::array<QString, 4> defaultCategoryNames = {
        QStringLiteral("すぐやる"), QStringLiteral("1週間以内"), QStringLiteral("依頼中"),
        QStringLiteral("長期")};
    static inline const std::array<QString, 4> defaultCategoryColors = {
        QStringLiteral("#1685FF"), QStringLiteral("#FF7A2F"), QStringLiteral("#C13BE3"),
        QStringLiteral("#2FC66D")};

    // The signed-in address; the first part of every card's key.
    QString accountID;
    // The window's tasks, those still showing their completion included.
    QList<TaskPointer> tasks;
    // Completed tasks fetched for the board's "完了済み" switch, and whether it is on.
    QList<TaskPointer> completedTasks;
    bool showsCompleted = false;
    // None shows every list.
    std::optional<QString> selectedListID;
    QString searchText;
    // Colour texts, "#" and six hexadecimal digits.
    std::array<QString, 4> categoryNames = defaultCategoryNames;
    std::array<QString, 4> categoryColors = defaultCategoryColors;

    TaskAction toggle;
    TaskAction edit;
    TaskAction deleteTask;
    TaskAction addSubtask;
};
