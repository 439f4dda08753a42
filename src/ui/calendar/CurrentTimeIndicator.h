#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The red line at the current time across today's column of the hour grid: a
// 7 px dot centred on a 1 px line that starts at the current minute's height.
// Clicks pass through it.
class CurrentTimeIndicator
{
public:
    // `minutes` after 00:00 on the column's clock; the column's left edge and
    // width in the grid's coordinates.
    CurrentTimeIndicator(int minutes, double hourHeight, double columnX, double columnWidth,
                         const QColor &color);

    void paint(QPainter &painter) const;

    const QRectF &dotRect() const { return m_dot; }
    const QRectF &lineRect() const { return m_line; }

    static constexpr double dotSize = 7;

private:
    QRectF m_dot;
    QRectF m_line;
    QColor m_color;
};
