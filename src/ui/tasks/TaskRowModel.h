#pragma once

#include <QAbstractListModel>
#include <QList>

#include <memory>

class TaskRecord;

// One painted row of the task list: the task, its depth in the tree and what
// its buttons may do, decided when the rows are set, never while painting.
struct TaskRow
{
    std::shared_ptr<TaskRecord> task;
    int depth = 0;
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool showsAddSubtask = false;
};

// The rows of the task list panel. Rows are replaced whole; a row's identity
// is its task's.
class TaskRowModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // `manualOrder`: the rows show their move buttons.
    void setRows(QList<TaskRow> rows, bool manualOrder);
    const QList<TaskRow> &rows() const { return m_rows; }
    const TaskRow &row(int index) const { return m_rows.at(index); }
    bool isManualOrder() const { return m_manualOrder; }
    // The row of `task`, or -1.
    int rowOf(const TaskRecord &task) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<TaskRow> m_rows;
    bool m_manualOrder = false;
};
