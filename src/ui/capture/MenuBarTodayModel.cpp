#include "ui/capture/MenuBarTodayModel.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

using namespace Qt::Literals::StringLiterals;

void MenuBarTodayModel::setItems(const QList<std::shared_ptr<CalendarEventRecord>> &events,
                                 const QList<std::shared_ptr<TaskRecord>> &tasks)
{
    beginResetModel();
    m_rows.clear();
    m_rows.append({Kind::header, u"calendar"_s, u"予定"_s, events.size(), nullptr, nullptr});
    if (events.isEmpty())
        m_rows.append({Kind::emptyText, {}, noEventsText, 0, nullptr, nullptr});
    for (const auto &event : events)
        m_rows.append({Kind::event, {}, {}, 0, event, nullptr});
    m_rows.append(
        {Kind::header, u"checkmark.circle"_s, u"タスク"_s, tasks.size(), nullptr, nullptr});
    if (tasks.isEmpty())
        m_rows.append({Kind::emptyText, {}, noTasksText, 0, nullptr, nullptr});
    for (const auto &task : tasks)
        m_rows.append({Kind::task, {}, {}, 0, nullptr, task});
    endResetModel();
}

int MenuBarTodayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MenuBarTodayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    const Row &row = m_rows[index.row()];
    switch (row.kind) {
    case Kind::header:
        return u"%1 %2"_s.arg(row.text).arg(row.count);
    case Kind::emptyText:
        return row.text;
    case Kind::event:
        return row.event->title();
    case Kind::task:
        return row.task->title();
    }
    return {};
}
