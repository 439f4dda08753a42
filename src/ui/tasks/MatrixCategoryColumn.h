#pragma once

#include "ui/tasks/MatrixDropTarget.h"

#include <QColor>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QToolButton;
class TaskCardList;
class TaskRecord;

// One of the matrix's four category columns: a header with the category's
// colour, name, count and menu (sort order, emptying), and its cards. Its
// border and tint show a drag over it and, for a moment, a card just put here.
class MatrixCategoryColumn : public MatrixDropTarget
{
    Q_OBJECT

public:
    explicit MatrixCategoryColumn(int index, QWidget *parent = nullptr);

    TaskCardList *cards() const { return m_cards; }
    QMenu *menu() const { return m_menu; }

    void setCategory(const QString &name, const QColor &color, const QString &sortName);
    void setTasks(const QList<std::shared_ptr<TaskRecord>> &tasks, const QString &accountID);
    void setCompact(bool compact);
    void setLook(bool targeted, bool showsFeedback);
    void setSortHandler(std::function<void(int index, const QString &sortName)> handler);
    void setEmptyHandler(std::function<void(int index)> handler);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    void buildMenu();

    QLabel *m_dot;
    QLabel *m_name;
    QLabel *m_count;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QList<QAction *> m_sortActions;
    TaskCardList *m_cards;
    QColor m_color;
    QString m_sortName;
    bool m_targeted = false;
    bool m_showsFeedback = false;
    std::function<void(int, const QString &)> m_sort;
    std::function<void(int)> m_empty;
};
