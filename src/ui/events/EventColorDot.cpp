#include "ui/events/EventColorDot.h"

#include "ui/base/HexColor.h"

#include <QPainter>

QPixmap EventColorDot::pixmap(const std::optional<QString> &hex, int size)
{
    QPixmap dot(size, size);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColor::color(hex));
    painter.drawEllipse(QRectF(0, 0, size, size));
    return dot;
}
