#include "ui/calendar/CurrentTimeIndicator.h"

#include <QPainter>

#include <algorithm>

CurrentTimeIndicator::CurrentTimeIndicator(int minutes, double hourHeight, double columnX,
                                           double columnWidth, const QColor &color)
    : m_color(color)
{
    const double lineY = minutes * hourHeight / 60;
    // The dot is centred on the line, reaching 3 px above it and 3 px below it.
    m_dot = QRectF(columnX, lineY - (dotSize - 1) / 2, dotSize, dotSize);
    m_line = QRectF(columnX + dotSize, lineY, std::max(columnWidth - dotSize, 0.0), 1);
}

void CurrentTimeIndicator::paint(QPainter &painter) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(m_dot);
    painter.fillRect(m_line, m_color);
}
