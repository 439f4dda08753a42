#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <memory>

class CalendarEventRecord;
class TaskRecord;

// The tray window's today area as one flat list: the events' header, their
// rows or the empty text, then the same for the tasks.
class MenuBarTodayModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { header, emptyText, event, task };

    struct Row
    {
        Kind kind = Kind::emptyText;
        QString symbol; // header only
        QString text;   // header title or empty text
        qsizetype count = 0;
        std::shared_ptr<CalendarEventRecord> event;
        std::shared_ptr<TaskRecord> task;
    };

    static inline const QString noEventsText = QStringLiteral("今日の予定はありません");
    static inline const QString noTasksText = QStringLiteral("今日のタスクはありません");

    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<std::shared_ptr<CalendarEventRecord>> &events,
                  const QList<std::shared_ptr<TaskRecord>> &tasks);
    const Row &row(int index) const { return m_rows[index]; }
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display role is what a reader says for the row.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};
