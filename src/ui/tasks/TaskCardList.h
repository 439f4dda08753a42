#pragma once

#include "ui/base/AccessibleListItem.h"

#include <QWidget>

#include <functional>
#include <memory>

class PaintedItemList;
class QStackedLayout;
class TaskCardDelegate;
class TaskCardModel;
class TaskRecord;

// One list of the matrix: painted task cards in a list view, or an empty
// state when there are none.
class TaskCardList : public QWidget
{
    Q_OBJECT

public:
    using TaskPointer = std::shared_ptr<TaskRecord>;

    struct EmptyState
    {
        QString symbol;
        QString title;
        QString message;
    };

    TaskCardList(const QString &listName, const EmptyState &empty, QWidget *parent = nullptr);

    void setTasks(const QList<TaskPointer> &tasks, const QString &accountID);
    void setCompact(bool compact);
    // What a screen reader calls the list: its column's title.
    void setListName(const QString &name);
    void setToggle(std::function<void(const TaskPointer &)> toggle);
    // Called with a card's task and the global position of a context-menu request.
    void setContextMenu(std::function<void(const TaskPointer &, const QPoint &)> menu);
    // The actions a card offers besides completion and its menu; the first
    // is its press.
    void
    setCardActions(std::function<QList<AccessibleListItem::Action>(const TaskPointer &)> actions);

    PaintedItemList *listView() const { return m_list; }
    // What the keyboard and assistive technology know of a card.
    AccessibleListItem describeCard(int row) const;
    TaskCardModel *model() const { return m_model; }
    TaskCardDelegate *delegate() const { return m_delegate; }

private:
    QWidget *buildEmptyState(const EmptyState &empty);

    QStackedLayout *m_stack;
    PaintedItemList *m_list;
    TaskCardModel *m_model;
    TaskCardDelegate *m_delegate;
    QWidget *m_empty;
    std::function<void(const TaskPointer &, const QPoint &)> m_contextMenu;
    std::function<void(const TaskPointer &)> m_toggle;
    std::function<QList<AccessibleListItem::Action>(const TaskPointer &)> m_cardActions;
};
