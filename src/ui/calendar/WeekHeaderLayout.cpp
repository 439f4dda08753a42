#include "WeekHeaderLayout.h"

#include "ui/base/DorvikPalette.h"
#include "ui/calendar/AllDayRowDays.h"
#include "ui/calendar/BandedFill.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/DayItems.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/WeekHeaderLook.h"

#include "model/DayKey.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double columnHorizontalPadding = 9;
constexpr double columnVerticalPadding = 8;
constexpr double headingSpacing = 3;
constexpr double headingToItems = 6;
constexpr double itemSpacing = 4;
constexpr double dayLabelMinimum = 29;
constexpr double overflowLeadingPadding = 4;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Saturday blue and Sunday red whatever day the week starts on, as they
// show and kept readable on the header.
QColor weekdayColor(QDate day, const WeekHeaderLook &look)
{
    switch (day.dayOfWeek()) {
    case Qt::Saturday:
        return DorvikPalette::standingOutAt(DorvikPalette::systemBlue(), 0.78f, look.palette,
                                            DorvikPalette::minimumTextContrast);
    case Qt::Sunday:
        return DorvikPalette::standingOutAt(DorvikPalette::errorRed(), 0.75f, look.palette,
                                            DorvikPalette::minimumTextContrast);
    default:
        return look.secondary;
    }
}

// The circle alone marks today: it stands out from the header, and the
// number reads on it, whatever the accent and the scheme.
DorvikPalette::InkedPlate todayPlate(const WeekHeaderLook &look, const QList<QColor> &grounds)
{
    return DorvikPalette::standingTextPlate(look.accent.stops(), look.palette, grounds);
}

QBrush todayGradient(const QRectF &circle, const QList<QColor> &colors)
{
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.first());
        gradient.setColorAt(1, colors.first());
    } else {
        for (qsizetype i = 0; i < colors.size(); ++i)
            gradient.setColorAt(double(i) / double(colors.size() - 1), colors.at(i));
    }
    return QBrush(gradient);
}

} // namespace

WeekHeaderLayout::WeekHeaderLayout(const CalendarGridData &data, const QSizeF &size,
                                   const WeekHeaderLook &look, QDate today)
    : m_todayTint(withAlpha(look.accent.color, 0.045)),
      m_todayOverlay(withAlpha(look.primary, 0.012)),
      m_grounds(DorvikPalette::tintedSurfaces({m_todayTint, m_todayOverlay}, look.palette)),
      m_overflowColor(DorvikPalette::standingOut(look.accent.color, look.palette,
                                                 DorvikPalette::minimumTextContrast, m_grounds)),
      m_weekdayFont(look.weekdayFont), m_dayLabelFont(look.dayLabelFont),
      m_overflowFont(look.overflowFont)
{
    if (data.days.isEmpty())
        return;
    const double columnWidth = std::max(0.0, size.width() - gutterWidth) / double(data.days.size());
    for (qsizetype i = 0; i < data.days.size(); ++i) {
        const QRectF rect(gutterWidth + double(i) * columnWidth, 0, columnWidth, rowHeight);
        m_columns.append(makeColumn(data, data.days.at(i), rect, look, today));
    }
}

WeekHeaderLayout::Column WeekHeaderLayout::makeColumn(const CalendarGridData &data, QDate day,
                                                      const QRectF &rect,
                                                      const WeekHeaderLook &look, QDate today) const
{
    Column column;
    column.day = day;
    column.dayKey = dayKey(day);
    column.isToday = day == today;
    column.rect = rect;
    const QRectF content = rect.adjusted(columnHorizontalPadding, columnVerticalPadding,
                                         -columnHorizontalPadding, -columnVerticalPadding);
    placeHeading(column, content, look);
    placeCards(column, data, content, look);
    return column;
}

void WeekHeaderLayout::placeHeading(Column &column, const QRectF &content,
                                    const WeekHeaderLook &look) const
{
    const QFontMetricsF weekdayMetrics(look.weekdayFont);
    const QFontMetricsF labelMetrics(look.dayLabelFont);
    // The window speaks Japanese whatever the system's language: "日", "月", ….
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    column.weekdayName = japanese.dayName(column.day.dayOfWeek(), QLocale::ShortFormat);
    column.weekdayColor = weekdayColor(column.day, look);
    column.weekdayRect =
        QRectF(content.left(), content.top(), content.width(), weekdayMetrics.height());
    column.dayLabel = GridHelpers::dayNumberLabel(column.day);
    const double labelWidth =
        std::max(dayLabelMinimum, labelMetrics.horizontalAdvance(column.dayLabel));
    const double labelHeight = std::max(dayLabelMinimum, labelMetrics.height());
    column.dayLabelRect =
        QRectF(content.center().x() - labelWidth / 2, column.weekdayRect.bottom() + headingSpacing,
               labelWidth, labelHeight);
    column.dayLabelColor = look.primary;
    if (column.isToday) {
        const DorvikPalette::InkedPlate plate = todayPlate(look, m_grounds);
        column.dayLabelColor = plate.ink;
        const double diameter = std::min(labelWidth, labelHeight);
        column.todayCircle =
            QRectF(column.dayLabelRect.center().x() - diameter / 2,
                   column.dayLabelRect.center().y() - diameter / 2, diameter, diameter);
        column.todayCircleBrush = todayGradient(column.todayCircle, plate.stops);
    }
    column.headingRect = QRectF(content.left(), content.top(), content.width(),
                                column.dayLabelRect.bottom() - content.top());
}

void WeekHeaderLayout::placeCards(Column &column, const CalendarGridData &data,
                                  const QRectF &content, const WeekHeaderLook &look) const
{
    column.items = DayItems::dayItems(AllDayRowDays::tasksDue(data.tasks, column.dayKey),
                                      AllDayRowDays::allDayEventsOn(data.events, column.dayKey));
    const qsizetype shown = std::min<qsizetype>(column.items.size(), maxShownItems);
    column.hiddenCount = int(column.items.size() - shown);
    double y = column.headingRect.bottom() + headingToItems;
    for (qsizetype i = 0; i < shown; ++i) {
        const DayCalendarItem &item = column.items.at(i);
        const QRectF rect(content.left(), y, content.width(), WeekHeaderCard::height(item, look));
        column.cards.append(WeekHeaderCard::make(item, column.day, rect, data, look));
        y = rect.bottom() + itemSpacing;
    }
    if (column.hiddenCount > 0) {
        column.overflowText = QStringLiteral("ほか %1 件").arg(column.hiddenCount);
        const QFontMetricsF metrics(look.overflowFont);
        const double left = content.left() + overflowLeadingPadding;
        column.overflowRect = QRectF(left, y,
                                     std::min(metrics.horizontalAdvance(column.overflowText),
                                              std::max(0.0, content.right() - left)),
                                     metrics.height());
    }
}

int WeekHeaderLayout::columnAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).rect.contains(point))
            return int(i);
    }
    return -1;
}

WeekHeaderLayout::Hit WeekHeaderLayout::hitAt(const QPointF &point) const
{
    const int index = columnAt(point);
    if (index < 0)
        return {};
    const Column &column = m_columns.at(index);
    if (column.headingRect.contains(point))
        return {Hit::Part::heading, index, -1};
    for (qsizetype i = 0; i < column.cards.size(); ++i) {
        const WeekHeaderCard &card = column.cards.at(i);
        if (!card.rect().contains(point))
            continue;
        const WeekTaskCard *task = card.taskCard();
        const bool onCheckbox = task && task->checkboxRect().contains(point);
        return {onCheckbox ? Hit::Part::checkbox : Hit::Part::card, index, int(i)};
    }
    if (column.overflowRect.contains(point))
        return {Hit::Part::overflow, index, -1};
    return {Hit::Part::none, index, -1};
}

const WeekHeaderCard *WeekHeaderLayout::card(const Hit &hit) const
{
    if (hit.column < 0 || hit.column >= m_columns.size())
        return nullptr;
    const QList<WeekHeaderCard> &cards = m_columns.at(hit.column).cards;
    if (hit.card < 0 || hit.card >= cards.size())
        return nullptr;
    return &cards.at(hit.card);
}

int WeekHeaderLayout::cardCount() const
{
    int count = 0;
    for (const Column &column : m_columns)
        count += int(column.cards.size());
    return count;
}

const WeekHeaderCard *WeekHeaderLayout::cardAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (const Column &column : m_columns) {
        if (index < column.cards.size())
            return &column.cards.at(index);
        index -= int(column.cards.size());
    }
    return nullptr;
}

void WeekHeaderLayout::paint(QPainter &painter) const
{
    for (const Column &column : m_columns) {
        painter.save();
        painter.setClipRect(column.rect);
        if (column.isToday) {
            BandedFill::fill(painter, column.rect, m_todayTint);
            BandedFill::fill(painter, column.rect, m_todayOverlay);
        }
        painter.setFont(m_weekdayFont);
        painter.setPen(column.weekdayColor);
        painter.drawText(column.weekdayRect, Qt::AlignCenter | Qt::TextSingleLine,
                         column.weekdayName);
        if (column.isToday) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(column.todayCircleBrush);
            painter.drawEllipse(column.todayCircle);
        }
        painter.setFont(m_dayLabelFont);
        painter.setPen(column.dayLabelColor);
        painter.drawText(column.dayLabelRect, Qt::AlignCenter | Qt::TextSingleLine,
                         column.dayLabel);
        for (const WeekHeaderCard &card : column.cards)
            card.paint(painter);
        if (column.hiddenCount > 0) {
            painter.setFont(m_overflowFont);
            painter.setPen(m_overflowColor);
            painter.drawText(column.overflowRect, Qt::AlignLeft | Qt::AlignVCenter,
                             column.overflowText);
        }
        painter.restore();
    }
}
