#include "ui/calendar/DayPanelRowModel.h"

#include "model/CalendarEventRecord.h"
#include "model/DisplayTitle.h"
#include "model/TaskRecord.h"
#include "ui/calendar/RepeatTaskPreviewCard.h"

using namespace Qt::Literals::StringLiterals;

void DayPanelRowModel::setSections(const QList<DayPanelContent::Section> &sections)
{
    beginResetModel();
    m_rows.clear();
    for (const auto &section : sections) {
        if (section.kind == DayPanelContent::SectionKind::emptyDay) {
            m_rows.append({Kind::emptyDay, section.kind, {}, 0, {}, {}});
            continue;
        }
        m_rows.append({Kind::sectionTitle, section.kind, section.title, section.count(), {}, {}});
        for (const auto &event : section.events)
            m_rows.append({Kind::event, section.kind, event->title(), 0, {}, event});
        for (const auto &task : section.tasks) {
            const Kind kind = task->repeatPreviewSourceID() ? Kind::repeatPreview : Kind::task;
            m_rows.append({kind, section.kind, task->title(), 0, task, {}});
        }
    }
    endResetModel();
}

int DayPanelRowModel::rowOf(const TaskRecord &task) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).task.get() == &task)
            return row;
    }
    return -1;
}

int DayPanelRowModel::rowOf(const CalendarEventRecord &event) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).event.get() == &event)
            return row;
    }
    return -1;
}

int DayPanelRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DayPanelRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    if (role == Qt::ToolTipRole && row.kind == Kind::repeatPreview)
        return RepeatTaskPreviewCard::toolTip();
    if (role != Qt::DisplayRole)
        return {};
    switch (row.kind) {
    case Kind::emptyDay:
        return u"予定はありません"_s;
    case Kind::task:
    case Kind::repeatPreview:
        return DisplayTitle::of(row.title);
    default:
        return row.title;
    }
}
