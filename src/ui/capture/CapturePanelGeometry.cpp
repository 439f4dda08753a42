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

double centredTop(const QSizeF &content, const QSizeF &window)
{
    return std::max(0.0, (window.height() - content.height()) / 2);
}

bool isUsableReport(const QSizeF &current, const QSizeF &report)
{
    if (report.width() <= smallestUsableSide || report.height() <= smallestUsableSide)
        return false;
    return std::abs(report.width() - current.width()) > smallestChange ||
           std::abs(report.height() - current.height()) > smallestChange;
}

QRectF frame(const QSizeF &content, double anchoredTop, const QSizeF &window)
{
    const double height = std::min(content.height(), window.height());
    const double top = std::clamp(anchoredTop, 0.0, std::max(0.0, window.height() - height));
    const double left = (window.width() - content.width()) / 2;
    return {left, top, content.width(), height};
}

} // namespace CapturePanelGeometry
