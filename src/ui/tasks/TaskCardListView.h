#pragma once

#include "ui/base/PaintedItemList.h"

// The list of cards in the matrix. Cards are never selected, and a list view
// drags only selected items, so this one starts the drag of the card under a
// press itself once the pointer has moved far enough. Over a card's
// completion mark it shows the pointing hand, as over any button.
class TaskCardListView : public PaintedItemList
{
    Q_OBJECT

public:
    explicit TaskCardListView(QWidget *parent = nullptr);

protected:
    bool isOverCompletionMark(const QPoint &position) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPersistentModelIndex m_pressedCard;
    QPoint m_pressPosition;
};
