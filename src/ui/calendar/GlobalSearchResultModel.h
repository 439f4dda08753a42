#pragma once

#include "ui/calendar/GlobalSearchResults.h"

#include <QAbstractListModel>

// The rows of the calendar search's list: a heading per kind with its count
// ("予定 3件", "タスク 2件"; "予定 100件以上" when more matched than are
// listed), then one row per result. Titles are plain text;
// an empty one reads "（無題）", a missing date "日付なし".
class GlobalSearchResultModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { heading, event, task };
    enum Role { kindRole = Qt::UserRole + 1, dateTextRole };

    explicit GlobalSearchResultModel(QObject *parent = nullptr);

    void setResults(const GlobalSearchResults &results);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    RowKind kind(int row) const;
    // The record of a result row; null for a heading or another kind.
    GlobalSearchResults::EventPointer event(int row) const;
    GlobalSearchResults::TaskPointer task(int row) const;

    // "2026年3月5日(木)"; "日付なし" without a date.
    static QString dateText(const std::optional<QDateTime> &date);

private:
    struct Row
    {
        RowKind kind;
        QString text;
        QString dateText;
        GlobalSearchResults::EventPointer event;
        GlobalSearchResults::TaskPointer task;
    };

    QList<Row> m_rows;
};
