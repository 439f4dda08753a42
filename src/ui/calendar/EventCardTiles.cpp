#include "ui/calendar/EventCardTiles.h"

#include "ui/calendar/BandedFill.h"
#include "ui/calendar/EventCardPainting.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Corner images by colours, radius, corner and pixel ratio; a handful in
// practice, one set per event colour. Dropped whole should it ever grow.
struct CornerKey
{
    QRgb fill;
    QRgb border;
    int radius;
    int corner;
    int scaledRatio;
    friend bool operator==(const CornerKey &, const CornerKey &) = default;
};

size_t qHash(const CornerKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.border, key.radius, key.corner, key.scaledRatio);
}

// Each cache below is dropped whole should it ever grow past this.
constexpr qsizetype cacheLimit = 1024;

QRect pixelRectOf(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    const int right = std::max(left + 1, int(std::lround(rect.right())));
    const int bottom = std::max(top + 1, int(std::lround(rect.bottom())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool isWhole(qreal value)
{
    return value == std::round(value);
}

bool mapsWholePixelsToWholePixels(const QTransform &transform)
{
    return transform.type() <= QTransform::TxScale && isWhole(transform.m11()) &&
           isWhole(transform.m22()) && isWhole(transform.dx()) && isWhole(transform.dy());
}

QColor halfOpacity(QColor color)
{
    color.setAlphaF(color.alphaF() / 2);
    return color;
}

// `line` blended over the opaque `fill` by the raster engine itself, so that
// filling with the result gives the very pixels blending would. A handful of
// pairs in practice, one per palette.
QColor blendedOver(const QColor &line, const QColor &fill)
{
    static QHash<QPair<QRgb, QRgb>, QColor> cache;
    const QPair<QRgb, QRgb> key(line.rgba(), fill.rgba());
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= cacheLimit)
        cache.clear();
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(fill);
    QPainter painter(&pixel);
    painter.fillRect(pixel.rect(), line);
    painter.end();
    return *cache.insert(key, pixel.pixelColor(0, 0));
}

} // namespace

EventCardTiles::EventCardTiles(const QRectF &rect, const Look &look)
    : m_pixelRect(pixelRectOf(rect)), m_look(look)
{
    const QRect &r = m_pixelRect;
    const int limit = std::min(r.width(), r.height()) / 2;
    const int lead =
        look.leadingOpen ? 0 : std::clamp(int(std::lround(look.leadingRadius)), 0, limit);
    const int trail =
        look.trailingOpen ? 0 : std::clamp(int(std::lround(look.trailingRadius)), 0, limit);
    m_look.leadingRadius = lead;
    m_look.trailingRadius = trail;
    addFill(QRect(r.left(), r.top() + lead, lead, r.height() - 2 * lead));
    addFill(QRect(r.left() + lead, r.top(), r.width() - lead - trail, r.height()));
    addFill(QRect(r.right() + 1 - trail, r.top() + trail, trail, r.height() - 2 * trail));
    if (lead > 0) {
        m_corners.append({r.topLeft(), Corner::topLeft, lead});
        m_corners.append({QPoint(r.left(), r.bottom() + 1 - lead), Corner::bottomLeft, lead});
    }
    if (trail > 0) {
        m_corners.append({QPoint(r.right() + 1 - trail, r.top()), Corner::topRight, trail});
        m_corners.append(
            {QPoint(r.right() + 1 - trail, r.bottom() + 1 - trail), Corner::bottomRight, trail});
    }
    if (look.border.alpha() > 0)
        addBorderLines();
}

void EventCardTiles::addFill(const QRect &rect)
{
    if (m_look.fill.alpha() > 0 && rect.isValid() && !rect.isEmpty())
        m_fills.append(rect);
}

// The straight parts of the hairline; the corners carry their arcs.
void EventCardTiles::addBorderLines()
{
    const QRect &r = m_pixelRect;
    const int lead = int(m_look.leadingRadius);
    const int trail = int(m_look.trailingRadius);
    m_lineColor = halfOpacity(m_look.border);
    const int width = r.width() - lead - trail;
    addLine(m_borderLines, QRect(r.left() + lead, r.top(), width, 1));
    if (r.height() > 1)
        addLine(m_borderLines, QRect(r.left() + lead, r.bottom(), width, 1));
    // A side's line is a column of one-pixel rows, and blending it costs a
    // call per row. Down an opaque fill each of its pixels ends up the same
    // colour, worked out once, which a plain fill gives far more cheaply. It
    // is painted before the top and bottom lines, which blend over its ends
    // as they would over the fill.
    const bool overOpaqueFill = m_look.fill.alpha() == 255;
    QVarLengthArray<QRect, 4> &sides = overOpaqueFill ? m_sideLines : m_borderLines;
    if (overOpaqueFill)
        m_sideLineColor = blendedOver(m_lineColor, m_look.fill);
    if (!m_look.leadingOpen)
        addLine(sides, QRect(r.left(), r.top() + lead, 1, r.height() - 2 * lead));
    if (!m_look.trailingOpen && r.width() > 1)
        addLine(sides, QRect(r.right(), r.top() + trail, 1, r.height() - 2 * trail));
}

void EventCardTiles::addLine(QVarLengthArray<QRect, 4> &lines, const QRect &line)
{
    if (line.isValid() && !line.isEmpty())
        lines.append(line);
}

EventCardTiles::WholePixels::WholePixels(QPainter &painter)
    : m_painter(painter), m_wasAntialiased(painter.testRenderHint(QPainter::Antialiasing))
{
    if (m_wasAntialiased && mapsWholePixelsToWholePixels(painter.deviceTransform()))
        painter.setRenderHint(QPainter::Antialiasing, false);
}

EventCardTiles::WholePixels::~WholePixels()
{
    if (m_painter.testRenderHint(QPainter::Antialiasing) != m_wasAntialiased)
        m_painter.setRenderHint(QPainter::Antialiasing, m_wasAntialiased);
}

void EventCardTiles::paint(QPainter &painter) const
{
    const WholePixels wholePixels(painter);
    for (const QRect &rect : m_fills)
        BandedFill::fill(painter, rect, m_look.fill);
    // Antialiased (a fractional scale), the fill's edges are soft and the
    // side lines are blended over them as they are.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    for (const QRect &rect : m_sideLines)
        BandedFill::fill(painter, rect, antialiased ? m_lineColor : m_sideLineColor);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const CornerPiece &corner : m_corners)
        painter.drawImage(corner.at, cornerImage(corner, ratio));
    for (const QRect &rect : m_borderLines)
        BandedFill::fill(painter, rect, m_lineColor);
}

// A corner painted as the rounded card's outline would be, fill and hairline.
const QImage &EventCardTiles::cornerImage(const CornerPiece &piece, qreal devicePixelRatio) const
{
    static QHash<CornerKey, QImage> cache;
    const CornerKey key{m_look.fill.rgba(), m_look.border.rgba(), piece.radius, int(piece.corner),
                        int(std::lround(devicePixelRatio * 100))};
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= cacheLimit)
        cache.clear();

    const int radius = piece.radius;
    QImage image(int(std::ceil(radius * devicePixelRatio)),
                 int(std::ceil(radius * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // A card larger than the corner, placed so that the wanted corner lands in the image.
    const double side = 2.0 * radius + 2;
    const bool right = piece.corner == Corner::topRight || piece.corner == Corner::bottomRight;
    const bool bottom = piece.corner == Corner::bottomLeft || piece.corner == Corner::bottomRight;
    const QRectF card(right ? radius - side : 0, bottom ? radius - side : 0, side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(EventCardPainting::cardPath(card, radius, radius), m_look.fill);
    if (m_look.border.alpha() > 0) {
        const QRectF inner = card.adjusted(0.25, 0.25, -0.25, -0.25);
        painter.strokePath(EventCardPainting::cardPath(inner, radius - 0.25, radius - 0.25),
                           QPen(m_look.border, 0.5));
    }
    painter.end();
    return *cache.insert(key, image);
}
