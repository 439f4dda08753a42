#pragma once

class QColor;
class QPainter;
class QRectF;

// Fills a rectangle in bands of rows. The raster engine hands a blend of 96
// spans or more to its thread pool, and a translucent or antialiased
// rectangle gives at least one span per row: a tall thin one (a card's side,
// a column's separator) is little work, and waking the pool for it costs far
// more than the fill. Bands of fewer rows stay on this thread. The bands meet
// on whole device rows, so the pixels are those of one fill.
namespace BandedFill {

void fill(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace BandedFill
