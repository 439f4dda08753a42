#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QListView;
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
    void setToggle(std::function<void(const TaskPointer &)> toggle);
    // Called with a card's task and the global position of a context-menu request.
    void setContextMenu(std::function<void(const TaskPointer &, const QPoint &)> menu);

    QListView *listView() const { return m_list; }
    TaskCardModel *model() const { return m_model; }
    TaskCardDelegate *delegate() const { return m_delegate; }

private:
    QWidget *buildEmptyState(const EmptyState &empty);

    QStackedLayout *m_stack;
    QListView *m_list;
    TaskCardModel *m_model;
    TaskCardDelegate *m_delegate;
    QWidget *m_empty;
    std::function<void(const TaskPointer &, const QPoint &)> m_contextMenu;
};
