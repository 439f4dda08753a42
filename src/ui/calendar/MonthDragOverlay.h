#pragma once

#include <QPointF>
#include <QWidget>

class MonthDragState;

// The floating image of the item dragged across the month grid, on a rounded
// card with a hairline and a soft shadow. A child of the grid, so the grid's
// edges cut it off; it never takes the pointer. Shown only while something
// floats, and not while the grid shows where it would land instead.
class MonthDragOverlay : public QWidget
{
    Q_OBJECT

public:
    MonthDragOverlay(const MonthDragState &state, QWidget *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    const MonthDragState &m_state;
    // Where the card's top-left corner lies inside this widget.
    QPointF m_cardOrigin;
};
