#include "ui/calendar/EventCardTiles.h"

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

constexpr qsizetype cornerCacheLimit = 1024;

// The raster engine hands a fill of 96 spans or more to its thread pool; a
// card's translucent rectangle gives one span per row. Bands of fewer rows
// stay on this thread, where a card's fill takes far less than the handover.
constexpr int bandRows = 64;

QRect pixelRectOf(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    const int right = std::max(left + 1, int(std::lround(rect.right())));
    const int bottom = std::max(top + 1, int(std::lround(rect.bottom())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QColor halfOpacity(QColor color)
{
    color.setAlphaF(color.alphaF() / 2);
    return color;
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
    // Room for every band up front: a week's layout makes hundreds of cards,
    // and growing the lists piece by piece took a good share of it.
    const qsizetype bands = r.height() / bandRows + 1;
    m_fills.reserve(3 * bands);
    m_borderLines.reserve(2 + 2 * bands);

    addFill(QRect(r.left(), r.top() + lead, lead, r.height() - 2 * lead), look.fill);
    addFill(QRect(r.left() + lead, r.top(), r.width() - lead - trail, r.height()), look.fill);
    addFill(QRect(r.right() + 1 - trail, r.top() + trail, trail, r.height() - 2 * trail),
            look.fill);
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

void EventCardTiles::addFill(const QRect &rect, const QColor &color)
{
    if (color.alpha() > 0)
        addBanded(m_fills, rect, color);
}

void EventCardTiles::addBanded(QList<Piece> &pieces, const QRect &rect, const QColor &color)
{
    if (!rect.isValid() || rect.isEmpty())
        return;
    for (int top = rect.top(); top <= rect.bottom(); top += bandRows)
        pieces.append(
            {QRect(rect.left(), top, rect.width(), std::min(bandRows, rect.bottom() + 1 - top)),
             color});
}

// The straight parts of the hairline; the corners carry their arcs.
void EventCardTiles::addBorderLines()
{
    const QRect &r = m_pixelRect;
    const int lead = int(m_look.leadingRadius);
    const int trail = int(m_look.trailingRadius);
    const QColor line = halfOpacity(m_look.border);
    const int width = r.width() - lead - trail;
    const auto add = [&](const QRect &rect) { addBanded(m_borderLines, rect, line); };
    add(QRect(r.left() + lead, r.top(), width, 1));
    if (r.height() > 1)
        add(QRect(r.left() + lead, r.bottom(), width, 1));
    if (!m_look.leadingOpen)
        add(QRect(r.left(), r.top() + lead, 1, r.height() - 2 * lead));
    if (!m_look.trailingOpen && r.width() > 1)
        add(QRect(r.right(), r.top() + trail, 1, r.height() - 2 * trail));
}

void EventCardTiles::paint(QPainter &painter) const
{
    for (const Piece &piece : m_fills)
        painter.fillRect(piece.rect, piece.color);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const CornerPiece &corner : m_corners)
        painter.drawImage(corner.at, cornerImage(corner, ratio));
    for (const Piece &piece : m_borderLines)
        painter.fillRect(piece.rect, piece.color);
}

// A corner painted as the rounded card's outline would be, fill and hairline.
const QImage &EventCardTiles::cornerImage(const CornerPiece &piece, qreal devicePixelRatio) const
{
    static QHash<CornerKey, QImage> cache;
    const CornerKey key{m_look.fill.rgba(), m_look.border.rgba(), piece.radius, int(piece.corner),
                        int(std::lround(devicePixelRatio * 100))};
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= cornerCacheLimit)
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
