#include "ui/calendar/BandedFill.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// Fewer than the 96 at which the raster engine wakes its pool.
constexpr int maximumSpans = 95;
constexpr int maximumSpansPerRow = 3;

// Whole logical rows fall on whole device rows: a plain or moved painter,
// or one scaled by a whole factor.
bool rowsAreWhole(const QTransform &transform)
{
    const auto isWhole = [](qreal value) { return value == std::round(value); };
    return transform.type() <= QTransform::TxScale && isWhole(transform.m22()) &&
           isWhole(transform.dy());
}

} // namespace

void BandedFill::fill(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // An opaque plain fill gives no spans: the rows are set directly.
    const bool givesSpans = color.alpha() < 255 || antialiased;
    const int bandRows = maximumSpans / (antialiased ? maximumSpansPerRow : 1);
    if (!givesSpans || rect.height() <= bandRows || !rowsAreWhole(painter.deviceTransform())) {
        painter.fillRect(rect, color);
        return;
    }
    double top = rect.top();
    while (top < rect.bottom()) {
        const double bottom = std::min(std::floor(top) + bandRows, rect.bottom());
        painter.fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), color);
        top = bottom;
    }
}
