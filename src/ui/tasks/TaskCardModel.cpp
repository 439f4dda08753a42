/*
 * Feeds one list of task cards to a Qt view and lets a card be dragged out as text. setTasks
 * stores the tasks and the account ID together, since the user role builds its key from both.
 * mimeData fetches that key back through the index, so the dragged text and the user role cannot
 * differ.
 */
#include "ui/tasks/TaskCardModel.h"

#include "model/DisplayTitle.h"
#include "model/TaskRecord.h"
#include "ui/tasks/MatrixTaskSet.h"

#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

void TaskCardModel::setTasks(const QList<TaskPointer> &tasks, const QString &accountID)
{
    // Pointers are compared, not contents: the same records edited in place count as equal and
    // only need a repaint. A reset would cost the view its selection.
    if (tasks == m_tasks && accountID == m_accountID) {
        if (!m_tasks.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_tasks.size()) - 1));
        return;
    }
    beginResetModel();
    m_tasks = tasks;
    m_accountID = accountID;
    endResetModel();
}

int TaskCardModel::rowCount(const QModelIndex &parent) const
{
    // Cards have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant TaskCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const TaskRecord &task = *m_tasks[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return DisplayTitle::of(task.title());
    if (role == Qt::UserRole)
        return MatrixTaskSet::taskKey(m_accountID, task);
    return {};
}

Qt::ItemFlags TaskCardModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList TaskCardModel::mimeTypes() const
{
    return {u"text/plain"_s};
}

QMimeData *TaskCardModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(indexes.first().data(Qt::UserRole).toString());
    return data;
}

Qt::DropActions TaskCardModel::supportedDragActions() const
{
    // A move would have the view remove the dragged row itself.
    return Qt::CopyAction;
}
