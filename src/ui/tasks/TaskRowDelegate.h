#pragma once

#include "TaskRowModel.h"

#include <QFont>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

// Paints the task list's rows as cards: the completion mark, the title
// (struck through once completed), the subtask and due lines, and the row's
// buttons. The buttons are rectangles of the row, not widgets, so that ten
// thousand rows cost no widget each; a click on one is reported through
// buttonClicked, and each has its label as tooltip.
class TaskRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { complete, moveUp, moveDown, addSubtask, edit };

    static constexpr int rowSpacing = 10;
    static constexpr int cardPadding = 13;
    static constexpr int contentSpacing = 12;
    static constexpr int indentPerLevel = 20;
    static constexpr int maximumIndentLevels = 3;
    static constexpr int markSize = 18;
    static constexpr int iconButtonSize = 22;

    static inline const QString subtaskText = QStringLiteral("サブタスク");
    static inline const QString orphanSubtaskText = QStringLiteral("サブタスク（親は表示外）");
    static inline const QString noDueText = QStringLiteral("日付なし");
    static inline const QString editText = QStringLiteral("編集");
    static inline const QString addSubtaskHelp = QStringLiteral("サブタスクを追加");

    explicit TaskRowDelegate(QObject *parent = nullptr);

    static int indent(int depth);
    // The card of a row drawn in `rowRect`, indented by its depth.
    static QRect cardRect(const QRect &rowRect, const TaskRow &row);
    // The height a row takes in the list, its gap below included.
    int rowHeight(const TaskRow &row) const { return cardHeight(row) + rowSpacing; }
    // Where `button` sits in a row drawn in `rowRect`; an empty rectangle
    // when the row does not show it.
    QRect buttonRect(const QRect &rowRect, const TaskRow &row, bool manualOrder,
                     Button button) const;
    bool isEnabled(const TaskRow &row, Button button) const;
    // The tooltip and accessible text of a row's button.
    static QString buttonLabel(Button button, const TaskRow &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void buttonClicked(const std::shared_ptr<TaskRecord> &task, TaskRowDelegate::Button button);

private:
    int cardHeight(const TaskRow &row) const;
    std::optional<Button> buttonAt(const QPoint &point, const QRect &rowRect, const TaskRow &row,
                                   bool manualOrder) const;
    void paintCard(QPainter &painter, const QRect &card, const QPalette &palette) const;
    void paintMark(QPainter &painter, const QRect &rect, const QPalette &palette,
                   bool completed) const;
    void paintTexts(QPainter &painter, const QRect &card, const QRect &rowRect, const TaskRow &row,
                    bool manualOrder, const QPalette &palette) const;
    void paintButtons(QPainter &painter, const QRect &rowRect, const TaskRow &row, bool manualOrder,
                      const QPalette &palette) const;

    QFont m_titleFont;
    QFont m_captionFont;
    int m_titleHeight = 0;
    int m_captionHeight = 0;
    int m_editWidth = 0;
    QPersistentModelIndex m_pressedIndex;
    std::optional<Button> m_pressedButton;
};
