#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// A thin vertical scroller: no track, only a rounded knob in the scroll thumb
// colour, inset 4 points at the sides and 1 at the ends.
class DorvikTaskScroller : public QScrollBar
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 11;

    explicit DorvikTaskScroller(QWidget *parent = nullptr);

    // Gives `area` a DorvikTaskScroller as its vertical scroller, shown as
    // needed, and no horizontal one. Running it again keeps the scroller.
    static void configure(QAbstractScrollArea &area);
    // The knob's rectangle, empty when there is nothing to scroll.
    QRect knobRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
