#pragma once

class QColor;
class QPainter;
class QRectF;

// Fills a rectangle in bands of rows. The raster engine hands a blend of 96
// spans or more to its thread pool. A translucent rectangle gives one span
// per row, an antialiased one up to three (its two soft edges and the
// inside): a tall thin one (a card's side, a column's separator, a tinted
// column) is little work, and waking the pool for it costs far more than the
// fill. Bands of fewer spans stay on this thread. The bands meet on whole
// device rows, so the pixels are those of one fill.
namespace BandedFill {

void fill(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace BandedFill
