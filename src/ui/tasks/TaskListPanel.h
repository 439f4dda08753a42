#pragma once

#include "TaskBoardInputs.h"
#include "TaskRowDelegate.h"
#include "TaskSiblingMoves.h"

#include "ui/base/AccessibleListItem.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QMenu;
class TaskRowModel;
class TaskRowsView;

// The card of the board's list mode: a header with the title, the order
// picker and the count, a hint in manual order, and the task rows in tree
// order with subtasks indented. The rows scroll under the fixed header. The
// panel changes nothing itself: every control calls one of its actions.
class TaskListPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumWidth = 760;
    static constexpr int padding = 18;
    static constexpr int spacing = 10;
    static constexpr int sortPickerWidth = 160;

    static inline const QString dateSort = QStringLiteral("date");
    static inline const QString manualSort = QStringLiteral("manual");
    static inline const QString emptyText = QStringLiteral("タスクはありません");
    static inline const QString enabledHint =
        QStringLiteral("矢印で同じ親の中を移動。Googleと同期します。");
    static inline const QString disabledHint =
        QStringLiteral("並べ替えはリストを1つ選び、検索・完了済み表示をオフにして、未送信変更の同"
                       "期後に行えます。");
    static inline const QString deleteText = QStringLiteral("削除");

    struct Actions
    {
        TaskBoardInputs::TaskAction toggle;
        TaskBoardInputs::TaskAction edit;
        TaskBoardInputs::TaskAction deleteTask;
        TaskBoardInputs::TaskAction addSubtask;
        std::function<void(const TaskBoardInputs::TaskPointer &, const std::optional<QString> &)>
            reorder;
    };

    struct Contents
    {
        QString title;
        // Already in the board's order: due order, or sibling order in manual order.
        QList<std::shared_ptr<TaskRecord>> tasks;
        QString listSort = dateSort;
        bool reorderEnabled = false;
    };

    explicit TaskListPanel(QWidget *parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setContents(const Contents &contents);

    QListView *rowsView() const;
    TaskRowModel *rowModel() const { return m_model; }
    TaskRowDelegate *rowDelegate() const { return m_delegate; }
    // The context menu of a row: "削除", disabled for an assigned task.
    QMenu *makeContextMenu(const QModelIndex &index, QWidget *parent);
    // What the keyboard and assistive technology know of a row.
    AccessibleListItem describeRow(int row);

Q_SIGNALS:
    // The user chose another order in the picker: "date" or "manual".
    void listSortRequested(const QString &listSort);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    void reserveHintRoom();
    void handleButton(const std::shared_ptr<TaskRecord> &task, TaskRowDelegate::Button button);
    void move(const std::shared_ptr<TaskRecord> &task, TaskSiblingMoves::Direction direction);
    void showContextMenu(const QPoint &position);
    AccessibleListItem::Part describeButton(const TaskRow &row, const QRect &rowRect,
                                            TaskRowDelegate::Button button);

    Actions m_actions;
    TaskSiblingMoves m_moves;
    QLabel *m_title = nullptr;
    QComboBox *m_sortPicker = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_empty = nullptr;
    TaskRowsView *m_rows = nullptr;
    TaskRowModel *m_model = nullptr;
    TaskRowDelegate *m_delegate = nullptr;
};
