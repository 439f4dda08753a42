#pragma once

#include <QScrollBar>

#include <optional>

class QAbstractScrollArea;

// A thin vertical scroller: no track, only a rounded knob in the scroll thumb
// colour, inset 4 points at the sides and 1 at the ends.
//
// The knob is where the scroller draws it, not where the style would put a
// slider between its arrow buttons: a press anywhere across the scroller's
// width at the knob's height drags it, and a press above or below it pages.
class DorvikTaskScroller : public QScrollBar
{
    Q_OBJECT

public:
    // The small size fits fields and lists; a window whose whole content is
    // text to read gets the regular one, easier to see and to take.
    enum class Size { small, regular };
    static constexpr int fixedWidth = 11;
    static constexpr int regularWidth = 17;

    explicit DorvikTaskScroller(QWidget *parent = nullptr, Size size = Size::small);

    // Gives `area` a DorvikTaskScroller of `size` as its vertical scroller,
    // shown as needed, and no horizontal one. Running it again keeps the
    // scroller.
    static void configure(QAbstractScrollArea &area, Size size = Size::small);
    // The knob's rectangle, empty when there is nothing to scroll.
    QRect knobRect() const;
    int scrollerWidth() const { return m_width; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The knob's span along the scroller, before the inset.
    int knobLength() const;
    int knobTop() const;
    int valueAtKnobTop(int top) const;

    int m_width;
    // Where in the knob the press took it, while it is dragged.
    std::optional<int> m_grip;
};
