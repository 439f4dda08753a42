#include "ui/capture/CapturePanelGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace CapturePanelGeometry {

QSizeF openingSize(const QSizeF &hint)
{
    if (hint.width() > 0)
        return {panelWidth, hint.height()};
    return {panelWidth, fallbackHeight};
}

double centredTop(const QSizeF &content, const QRectF &room)
{
    return room.top() + std::max(0.0, (room.height() - content.height()) / 2);
}

bool isUsableReport(const QSizeF &current, const QSizeF &report)
{
    if (report.width() <= smallestUsableSide || report.height() <= smallestUsableSide)
        return false;
    return std::abs(report.width() - current.width()) > smallestChange ||
           std::abs(report.height() - current.height()) > smallestChange;
}

QRectF frame(const QSizeF &content, double anchoredTop, const QRectF &room)
{
    const double height = std::min(content.height(), room.height());
    const double top =
        std::clamp(anchoredTop, room.top(), std::max(room.top(), room.bottom() - height));
    const double left = room.center().x() - content.width() / 2;
    return {left, top, content.width(), height};
}

} // namespace CapturePanelGeometry
