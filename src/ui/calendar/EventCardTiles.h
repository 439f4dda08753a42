#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QVarLengthArray>

class QImage;
class QPainter;

// A rounded card cut into plain rectangles and four small corner images, so
// that painting it fills rectangles and copies images. Filling the rounded
// shape as a path costs many times more: the raster engine rasterises the
// whole outline, and hands any fill of a tall shape to its thread pool, which
// over a crowded week of cards adds up to most of the paint.
//
// The card lies on whole pixels. Its hairline border, when it has one, is
// half a pixel wide along the inside of the outline, drawn as one pixel of
// half the colour's opacity. A side that is open (the card runs on into the
// next cell) has square corners and no border line down it.
class EventCardTiles
{
public:
    struct Look
    {
        QColor fill = Qt::transparent;
        // Transparent for none.
        QColor border = Qt::transparent;
        double leadingRadius = 0;
        double trailingRadius = 0;
        bool leadingOpen = false;
        bool trailingOpen = false;
    };

    // Rectangles on whole pixels cover the same pixels with or without
    // antialiasing, but antialiased the raster engine sends each one through
    // its scanline rasteriser, which costs several times a plain fill. Turns
    // antialiasing off for its lifetime where the painter maps whole pixels
    // to whole device pixels; where it does not (a fractional scale), the
    // soft edges stay.
    class WholePixels
    {
    public:
        explicit WholePixels(QPainter &painter);
        ~WholePixels();
        WholePixels(const WholePixels &) = delete;
        WholePixels &operator=(const WholePixels &) = delete;

    private:
        QPainter &m_painter;
        bool m_wasAntialiased;
    };

    EventCardTiles() = default;
    EventCardTiles(const QRectF &rect, const Look &look);

    void paint(QPainter &painter) const;

    // The card's rectangle on whole pixels.
    const QRect &pixelRect() const { return m_pixelRect; }

private:
    enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
    struct CornerPiece
    {
        QPoint at;
        Corner corner;
        int radius;
    };

    void addFill(const QRect &rect);
    void addBorderLines();
    static void addLine(QVarLengthArray<QRect, 4> &lines, const QRect &line);
    const QImage &cornerImage(const CornerPiece &piece, qreal devicePixelRatio) const;

    // Built for every card of every layout: held inline, so that building
    // one allocates nothing.
    QRect m_pixelRect;
    Look m_look;
    QColor m_lineColor;
    QColor m_sideLineColor;
    QVarLengthArray<QRect, 3> m_fills;
    QVarLengthArray<CornerPiece, 4> m_corners;
    // Blended over what lies beneath them.
    QVarLengthArray<QRect, 4> m_borderLines;
    // Filled with m_sideLineColor over an opaque fill (see addBorderLines).
    QVarLengthArray<QRect, 4> m_sideLines;
};
