#include "TaskRowModel.h"

#include "model/TaskRecord.h"

void TaskRowModel::setRows(QList<TaskRow> rows, bool manualOrder)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_manualOrder = manualOrder;
    endResetModel();
}

int TaskRowModel::rowOf(const TaskRecord &task) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).task.get() == &task)
            return i;
    }
    return -1;
}

int TaskRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaskRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_rows.at(index.row()).task->title();
    return {};
}
