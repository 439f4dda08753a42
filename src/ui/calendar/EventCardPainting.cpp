#include "EventCardPainting.h"

#include "ui/calendar/GridHelpers.h"
#include "ui/window/base/DorvikPalette.h"
#include "ui/window/base/HexColor.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

double accentBarWidth(CalendarEventDisplayStyle style)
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

// The hairline as an area to fill: stroking it at every paint costs far more.
QPainterPath outlineOf(const QPainterPath &border)
{
    QPainterPathStroker stroker;
    stroker.setWidth(0.5);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    return stroker.createStroke(border);
}

} // namespace

EventCardPainting::EventCardPainting(const QRectF &rect, CalendarEventDisplayStyle style,
                                     const std::optional<QString> &colorHex, const Shape &shape,
                                     const QPalette &palette)
    : m_rect(rect), m_card(cardPath(rect, shape.leadingRadius, shape.trailingRadius)),
      m_eventColor(HexColor::color(colorHex))
{
    const QColor primary = palette.color(QPalette::WindowText);
    const bool continues = shape.continuesFromPrevious || shape.continuesToNext;
    m_textColor = primary;
    switch (style) {
    case CalendarEventDisplayStyle::minimal:
        m_fill = continues ? withAlpha(m_eventColor, 0.075) : DorvikPalette::canvas(palette);
        m_border = outlineOf(borderPath(rect, shape));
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
            m_fill = m_eventColor;
            m_textColor = GridHelpers::contrastingTextColor(colorHex);
        }
        break;
    }
    const double barWidth = accentBarWidth(style);
    if (barWidth > 0 && !shape.continuesFromPrevious && rect.height() > 4)
        m_accentBar = QRectF(rect.left(), rect.top() + 2, barWidth, rect.height() - 4);
}

void EventCardPainting::paint(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_fill.alpha() > 0)
        painter.fillPath(m_card, m_fill);
    if (!m_border.isEmpty())
        painter.fillPath(m_border, m_borderColor);
    if (!m_accentBar.isEmpty()) {
        const double radius = m_accentBar.width() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_eventColor);
        painter.drawRoundedRect(m_accentBar, radius, radius);
    }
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

QPainterPath EventCardPainting::borderPath(const QRectF &rect, const Shape &shape)
{
    const bool roundsLeading = !shape.continuesFromPrevious;
    const bool roundsTrailing = !shape.continuesToNext;
    if (roundsLeading && roundsTrailing)
        return cardPath(rect, shape.leadingRadius, shape.trailingRadius);
    // An open side keeps only its top and bottom lines, which run to the
    // card's end so that neighbouring segments read as one bar.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double lead = roundsLeading ? std::clamp(shape.leadingRadius, 0.0, limit) : 0;
    const double trail = roundsTrailing ? std::clamp(shape.trailingRadius, 0.0, limit) : 0;
    QPainterPath path;
    path.moveTo(rect.left() + lead, rect.top());
    path.lineTo(rect.right() - trail, rect.top());
    if (roundsTrailing) {
        path.arcTo(rect.right() - 2 * trail, rect.top(), 2 * trail, 2 * trail, 90, -90);
        path.lineTo(rect.right(), rect.bottom() - trail);
        path.arcTo(rect.right() - 2 * trail, rect.bottom() - 2 * trail, 2 * trail, 2 * trail, 0,
                   -90);
    } else {
        path.moveTo(rect.right(), rect.bottom());
    }
    path.lineTo(rect.left() + lead, rect.bottom());
    if (roundsLeading) {
        path.arcTo(rect.left(), rect.bottom() - 2 * lead, 2 * lead, 2 * lead, 270, -90);
        path.lineTo(rect.left(), rect.top() + lead);
        path.arcTo(rect.left(), rect.top(), 2 * lead, 2 * lead, 180, -90);
    }
    return path;
}
