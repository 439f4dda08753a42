#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class TaskRecord;

// Where a task assigned to the user comes from (a Google document or a Chat
// space), read-only: the source, a link to it only when it is one of Google's
// trusted addresses, what deleting would affect, and the assignment's details
// behind a collapsed group. Nothing here changes the task.
class TaskAssignmentInfoView : public QWidget
{
    Q_OBJECT

public:
    explicit TaskAssignmentInfoView(std::shared_ptr<TaskRecord> task, QWidget *parent = nullptr);

    // "Google Docs", "Google Chat" or "Googleの割り当て元", from the decoded
    // details when they decode, else from the task's surface.
    static QString sourceLabel(const TaskRecord &task);
    // The source link's raw text: the details' link when they decode and name
    // one (even an empty one), else the task's own.
    static std::optional<QString> sourceLink(const TaskRecord &task);
    // The lines inside the details group, in order.
    static QStringList detailLines(const TaskRecord &task);

private:
    std::shared_ptr<TaskRecord> m_task;
};
