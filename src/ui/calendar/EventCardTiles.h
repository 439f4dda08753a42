#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QRectF>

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

    EventCardTiles() = default;
    EventCardTiles(const QRectF &rect, const Look &look);

    void paint(QPainter &painter) const;

    // The card's rectangle on whole pixels.
    const QRect &pixelRect() const { return m_pixelRect; }

private:
    enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
    struct Piece
    {
        QRect rect;
        QColor color;
    };
    struct CornerPiece
    {
        QPoint at;
        Corner corner;
        int radius;
    };

    void addFill(const QRect &rect, const QColor &color);
    static void addBanded(QList<Piece> &pieces, const QRect &rect, const QColor &color);
    void addBorderLines();
    const QImage &cornerImage(const CornerPiece &piece, qreal devicePixelRatio) const;

    QRect m_pixelRect;
    Look m_look;
    QList<Piece> m_fills;
    QList<CornerPiece> m_corners;
    QList<Piece> m_borderLines;
};
