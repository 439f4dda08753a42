#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class TaskRecord;

// Paints the matrix's task cards: a completion mark, the title on one or two
// lines (struck through once completed), a subtask mark and the due day. The
// completion mark is a hit rectangle, not a widget, so that a column of
// thousands of cards stays cheap.
class TaskCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using TaskPointer = std::shared_ptr<TaskRecord>;

    explicit TaskCardDelegate(QObject *parent = nullptr);

    // "compact": lower cards with one title line; otherwise two lines.
    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }
    void setToggle(std::function<void(const TaskPointer &)> toggle)
    {
        m_toggle = std::move(toggle);
    }

    // The height of every item: the card and the gap below it.
    int itemHeight() const;
    // Where a card's completion mark reacts, in the coordinates of `itemRect`.
    QRect completionRect(const QRect &itemRect) const;
    // The completion mark's tooltip and accessible text.
    static QString completionLabel(const TaskRecord &task);
    // The title as painted in a card at `itemRect`: one or two lines, the last elided.
    QStringList titleLines(const QRect &itemRect, const TaskRecord &task) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct CardLayout
    {
        QRect card;
        QRect mark;
        QRect title;
        QRect subtask;
        QRect due;
    };

    int cardHeight() const;
    int spacing() const { return m_compact ? 7 : 10; }
    int maxTitleLines() const { return m_compact ? 1 : 2; }
    QFont titleFont() const;
    CardLayout cardLayout(const QRect &itemRect, const TaskRecord &task) const;
    void paintMark(QPainter &painter, const QRect &mark, const QPalette &palette,
                   bool completed) const;
    void paintTitle(QPainter &painter, const QRect &rect, const QPalette &palette,
                    const TaskRecord &task) const;

    bool m_compact = false;
    QPersistentModelIndex m_pressedMark;
    std::function<void(const TaskPointer &)> m_toggle;
};
