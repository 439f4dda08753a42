#include "EventCardPainting.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/HexColor.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

int accentBarWidth(CalendarEventDisplayStyle style)
{
    switch (style) {
    case CalendarEventDisplayStyle::minimal:
        return 3;
    case CalendarEventDisplayStyle::soft:
        return 2;
    default:
        return 0;
    }
}

} // namespace

EventCardPainting::EventCardPainting(const QRectF &rect, CalendarEventDisplayStyle style,
                                     const std::optional<QString> &colorHex, const Shape &shape,
                                     const QPalette &palette)
    : m_rect(rect), m_eventColor(HexColor::color(colorHex))
{
    const QColor primary = palette.color(QPalette::WindowText);
    const bool continues = shape.continuesFromPrevious || shape.continuesToNext;
    m_textColor = primary;
    switch (style) {
    case CalendarEventDisplayStyle::minimal:
        m_fill = continues ? withAlpha(m_eventColor, 0.075) : DorvikPalette::canvas(palette);
        m_borderColor = withAlpha(primary, 0.12);
        m_contentLeadingInset = shape.continuesFromPrevious ? 0 : 4;
        break;
    case CalendarEventDisplayStyle::soft:
        m_fill = withAlpha(m_eventColor, 0.12);
        break;
    case CalendarEventDisplayStyle::dot:
        m_showsDot = true;
        break;
    case CalendarEventDisplayStyle::color:
        if (!shape.isMonthTimedRow) {
            // The palette's one ink rule: the ink that reads better on the
            // colour, the colour moved only where neither ink reads.
            const DorvikPalette::InkedPlate plate =
                DorvikPalette::textPlate({m_eventColor}, palette);
            m_fill = plate.stops.first();
            m_textColor = plate.ink;
        }
        break;
    }
    m_tiles =
        EventCardTiles(rect, {m_fill, m_borderColor, shape.leadingRadius, shape.trailingRadius,
                              shape.continuesFromPrevious, shape.continuesToNext});
    // Square ends: at two or three pixels wide a rounded end does not show.
    const QRect card = m_tiles.pixelRect();
    const int barWidth = accentBarWidth(style);
    if (barWidth > 0 && !shape.continuesFromPrevious && card.height() > 4)
        m_accentBar = QRect(card.left(), card.top() + 2, barWidth, card.height() - 4);
}

void EventCardPainting::paint(QPainter &painter) const
{
    const EventCardTiles::WholePixels wholePixels(painter);
    m_tiles.paint(painter);
    if (!m_accentBar.isEmpty())
        painter.fillRect(m_accentBar, m_eventColor);
}

QPainterPath EventCardPainting::cardPath(const QRectF &rect, double leadingRadius,
                                         double trailingRadius)
{
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double lead = std::clamp(leadingRadius, 0.0, limit);
    const double trail = std::clamp(trailingRadius, 0.0, limit);
    QPainterPath path;
    path.moveTo(rect.left() + lead, rect.top());
    path.lineTo(rect.right() - trail, rect.top());
    path.arcTo(rect.right() - 2 * trail, rect.top(), 2 * trail, 2 * trail, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - trail);
    path.arcTo(rect.right() - 2 * trail, rect.bottom() - 2 * trail, 2 * trail, 2 * trail, 0, -90);
    path.lineTo(rect.left() + lead, rect.bottom());
    path.arcTo(rect.left(), rect.bottom() - 2 * lead, 2 * lead, 2 * lead, 270, -90);
    path.lineTo(rect.left(), rect.top() + lead);
    path.arcTo(rect.left(), rect.top(), 2 * lead, 2 * lead, 180, -90);
    path.closeSubpath();
    return path;
}
