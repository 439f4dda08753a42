#pragma once

#include <QListView>

// The list of cards in the matrix. Cards are never selected, and a list view
// drags only selected items, so this one starts the drag of the card under a
// press itself once the pointer has moved far enough.
class TaskCardListView : public QListView
{
    Q_OBJECT

public:
    explicit TaskCardListView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPersistentModelIndex m_pressedCard;
    QPoint m_pressPosition;
};
