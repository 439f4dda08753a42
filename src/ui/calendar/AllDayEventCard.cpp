#include "AllDayEventCard.h"

#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/SpokenEventFacts.h"
#include "ui/calendar/WeekHeaderLook.h"

#include "model/CalendarEventRecord.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>

namespace {

constexpr double horizontalPadding = 6;
constexpr double verticalPadding = 5;
constexpr double spacing = 4;
constexpr double dotSize = 6;
constexpr double cornerRadius = 6;

EventCardPainting::Shape cardShape()
{
    EventCardPainting::Shape shape;
    shape.leadingRadius = cornerRadius;
    shape.trailingRadius = cornerRadius;
    return shape;
}

} // namespace

AllDayEventCard::AllDayEventCard(std::shared_ptr<CalendarEventRecord> event, QDate day,
                                 bool isEditable, const QRectF &rect, const WeekHeaderLook &look)
    : m_event(std::move(event)), m_day(day), m_isEditable(isEditable),
      m_painting(rect, look.displayStyle,
                 CalendarColorOverrides::displayColorHex(*m_event, look.colorOverrides),
                 cardShape(), look.palette),
      m_font(look.captionFont)
{
    double left = rect.left() + horizontalPadding + m_painting.contentLeadingInset();
    if (m_painting.showsDot()) {
        m_dotRect = QRectF(left, rect.center().y() - dotSize / 2, dotSize, dotSize);
        left = m_dotRect.right() + spacing;
    }
    m_labelRect = QRectF(left, rect.top() + verticalPadding,
                         std::max(0.0, rect.right() - horizontalPadding - left),
                         rect.height() - 2 * verticalPadding);
    const QString label = labelText(*m_event);
    m_shownLabel = QFontMetricsF(m_font).elidedText(label, Qt::ElideRight, m_labelRect.width(),
                                                    Qt::TextSingleLine);
    m_isLabelElided = m_shownLabel != label;
}

double AllDayEventCard::height(const WeekHeaderLook &look)
{
    return QFontMetricsF(look.captionFont).height() + 2 * verticalPadding;
}

QString AllDayEventCard::labelText(const CalendarEventRecord &event)
{
    if (event.isAllDay() || !event.startAt())
        return event.title();
    return GridHelpers::formatTimeHM(*event.startAt(), QTimeZone::systemTimeZone()) +
           QLatin1Char(' ') + event.title();
}

QString AllDayEventCard::accessibleName() const
{
    return SpokenEventFacts::name(*m_event, m_day, m_isEditable);
}

void AllDayEventCard::paint(QPainter &painter) const
{
    m_painting.paint(painter);
    if (m_painting.showsDot()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_painting.eventColor());
        painter.drawEllipse(m_dotRect);
    }
    painter.setFont(m_font);
    painter.setPen(m_painting.textColor());
    painter.drawText(m_labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_shownLabel);
}
