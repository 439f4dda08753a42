#pragma once

#include "ui/tasks/MatrixDropTarget.h"

#include <memory>

class QLabel;
class TaskCardList;
class TaskRecord;

// The matrix's left tray of tasks in no category, 250 wide. While a drag is
// over it, it is tinted with the accent; a bar on its trailing edge shows
// the drag and, for a moment, a card just put here.
class MatrixUnassignedTray : public MatrixDropTarget
{
    Q_OBJECT

public:
    static constexpr int width = 250;

    explicit MatrixUnassignedTray(QWidget *parent = nullptr);

    TaskCardList *cards() const { return m_cards; }
    void setTasks(const QList<std::shared_ptr<TaskRecord>> &tasks, const QString &accountID);
    void setLook(bool targeted, bool showsFeedback);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_count;
    TaskCardList *m_cards;
    bool m_targeted = false;
    bool m_showsFeedback = false;
};
