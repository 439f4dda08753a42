#pragma once

#include "ui/calendar/DayPanelContent.h"

#include <QAbstractListModel>
#include <QColor>

// The day panel's sections as one flat list: a header row per section, then
// one row per event or task, or the single row of a free day.
class DayPanelRowModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { sectionTitle, event, task, repeatPreview, emptyDay };

    struct Row
    {
        Kind kind = Kind::emptyDay;
        DayPanelContent::SectionKind section = DayPanelContent::SectionKind::emptyDay;
        QString title;
        qsizetype count = 0;
        DayPanelContent::TaskPointer task;
        DayPanelContent::EventPointer event;
    };

    using QAbstractListModel::QAbstractListModel;

    void setSections(const QList<DayPanelContent::Section> &sections);
    const Row &row(int index) const { return m_rows[index]; }
    const QList<Row> &rows() const { return m_rows; }
    // The row that shows the record, or -1.
    int rowOf(const TaskRecord &task) const;
    int rowOf(const CalendarEventRecord &event) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display role is the row's text, as a reader would say it.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};
