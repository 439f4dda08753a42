#include "ui/calendar/GlobalSearchResultModel.h"

#include "model/CalendarEventRecord.h"
#include "model/DisplayTitle.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// "予定 3件"; with more matches than are listed, "予定 100件以上".
QString heading(const QString &kind, qsizetype count, bool hasMore)
{
    return kind + u' ' + QString::number(count) + (hasMore ? u"件以上"_s : u"件"_s);
}

} // namespace

GlobalSearchResultModel::GlobalSearchResultModel(QObject *parent) : QAbstractListModel(parent)
{}

void GlobalSearchResultModel::setResults(const GlobalSearchResults &results)
{
    beginResetModel();
    m_rows.clear();
    if (!results.events.isEmpty()) {
        m_rows.append({RowKind::heading,
                       heading(u"予定"_s, results.events.size(), results.hasMoreEvents),
                       {},
                       {},
                       {}});
        for (const auto &event : results.events)
            m_rows.append({RowKind::event,
                           DisplayTitle::of(event->title()),
                           dateText(GlobalSearchResults::resultDate(*event)),
                           event,
                           {}});
    }
    if (!results.tasks.isEmpty()) {
        m_rows.append({RowKind::heading,
                       heading(u"タスク"_s, results.tasks.size(), results.hasMoreTasks),
                       {},
                       {},
                       {}});
        for (const auto &task : results.tasks)
            m_rows.append({RowKind::task,
                           DisplayTitle::of(task->title()),
                           dateText(GlobalSearchResults::resultDate(*task)),
                           {},
                           task});
    }
    endResetModel();
}

int GlobalSearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GlobalSearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.text;
    case Qt::AccessibleTextRole:
        return row.dateText.isEmpty() ? row.text : row.text + u' ' + row.dateText;
    case kindRole:
        return int(row.kind);
    case dateTextRole:
        return row.dateText;
    default:
        return {};
    }
}

Qt::ItemFlags GlobalSearchResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || kind(index.row()) == RowKind::heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

GlobalSearchResultModel::RowKind GlobalSearchResultModel::kind(int row) const
{
    return m_rows.value(row, {RowKind::heading, {}, {}, {}, {}}).kind;
}

GlobalSearchResults::EventPointer GlobalSearchResultModel::event(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].event : nullptr;
}

GlobalSearchResults::TaskPointer GlobalSearchResultModel::task(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].task : nullptr;
}

QString GlobalSearchResultModel::dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return u"日付なし"_s;
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QDate day = LocalTimeResolver::dateIn(*date, QTimeZone::systemTimeZone());
    return japanese.toString(day, u"yyyy年M月d日(ddd)"_s);
}
