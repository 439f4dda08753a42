#pragma once

#include <QAbstractListModel>

#include <memory>

class TaskRecord;

// The cards of one matrix list. A card drags its task key as plain text, as
// a copy: the drop decides where the task goes, the source keeps its row
// until the next refresh.
class TaskCardModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using TaskPointer = std::shared_ptr<TaskRecord>;

    using QAbstractListModel::QAbstractListModel;

    // Same tasks in the same order repaint in place; anything else resets.
    void setTasks(const QList<TaskPointer> &tasks, const QString &accountID);
    const TaskPointer &task(int row) const { return m_tasks[row]; }
    const QList<TaskPointer> &tasks() const { return m_tasks; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display role is the shown title; the user role the task key.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QList<TaskPointer> m_tasks;
    QString m_accountID;
};
