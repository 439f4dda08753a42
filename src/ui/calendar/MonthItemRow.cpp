/*
 * Turns one calendar item into a row whose geometry, colours and elided text are fixed at
 * construction, then paints it as often as asked. The constructor sends the item to one of three
 * build methods, which record the kind, work out fills, pens and rectangles, and end in setText()
 * for the label. paint() picks its routine by that recorded kind and changes nothing in the row. A
 * change of width, palette, style, font or time zone therefore shows up after a new row is built,
 * not after a repaint.
 */
#include "MonthItemRow.h"

#include "model/CalendarEventRecord.h"
#include "model/ShownText.h"
#include "model/TaskRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/SpokenEventFacts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double taskPadding = 4;
constexpr double eventPadding = 3;
constexpr double contentSpacing = 3;
constexpr double previewSpacing = 4;
constexpr double cornerRadius = 5;
constexpr double checkboxSize = 10;
constexpr double dotSize = 7;
constexpr double repeatIconSize = 9;
// A band that runs on into the neighbouring cell reaches over the cell's
// padding to meet it.
constexpr double bandOverhang = 7;
constexpr double completedOpacity = 0.55;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 given 0.06 ends
// at 0.03.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// `left` is an absolute position, while the top follows from the row's middle: a 10 px square in a
// row 18 px high from y = 0 starts at y = 4.
QRectF squareAt(double left, const QRectF &row, double size)
{
    return QRectF(left, row.center().y() - size / 2, size, size);
}

// The points are fractions of the circle's box, so the mark grows with checkboxSize. At 10 px it
// runs from (2.8, 5.2) down to (4.4, 6.8) and up to (7.3, 3.4).
QPainterPath checkmarkIn(const QRectF &circle)
{
    QPainterPath path;
    path.moveTo(circle.left() + circle.width() * 0.28, circle.top() + circle.height() * 0.52);
    path.lineTo(circle.left() + circle.width() * 0.44, circle.top() + circle.height() * 0.68);
    path.lineTo(circle.left() + circle.width() * 0.73, circle.top() + circle.height() * 0.34);
    return path;
}

} // namespace

MonthItemRow::MonthItemRow(const DayCalendarItem &item, const QRectF &rect, QDate day,
                           int weekdayIndex, const Context &context,
                           const std::optional<MonthGridRules::Segment> &band)
    : m_item(item), m_rect(rect), m_textFont(context.font)
{
    // The event test has to come first: the other branches dereference item.task() and rely on an
    // item that is no event having one. A given `band` counts for events and is ignored for tasks
    // and previews.
    if (item.isEvent())
        buildEvent(
            *item.event(), day,
            band.value_or(MonthGridRules::monthEventSegment(*item.event(), day, weekdayIndex)),
            context);
    else if (item.task()->repeatPreviewSourceID())
        buildPreview(*item.task(), day, context);
    else
        buildTask(*item.task(), day, context);
}

// Elides the text to the span from `left` to `right` and centres it vertically. m_rect and
// m_textFont must be final before the call, as both the measuring and the origin depend on them.
void MonthItemRow::setText(const QString &text, double left, double right)
{
    const QFontMetricsF metrics(m_textFont);
    // A row too narrow for its icon and padding can put `left` beyond `right`; 20 and 15 would
    // give -5, so the room stops at 0.
    m_textRoom = std::max(right - left, 0.0);
    const QString elided = metrics.elidedText(ShownText::oneLine(text), Qt::ElideRight, m_textRoom);
    m_textWidth = metrics.horizontalAdvance(elided);
    // Without this, a title that looks like markup would be rendered as rich text instead of shown
    // as typed.
    m_text.setTextFormat(Qt::PlainText);
    m_text.setText(elided);
    // Laid out in the row's font before size() is read; otherwise the height used for centring
    // would be that of a default font.
    m_text.prepare(QTransform(), m_textFont);
    m_textOrigin = QPointF(left, m_rect.center().y() - m_text.size().height() / 2);
}

void MonthItemRow::buildTask(const TaskRecord &task, QDate day, const Context &context)
{
    m_kind = Kind::task;
    m_isCompleted = task.status() == u"completed"_s;
    const QColor primary = context.palette.color(QPalette::WindowText);
    m_fill = context.style == CalendarEventDisplayStyle::color
                 ? DorvikPalette::calendarTask(context.palette)
                 : DorvikPalette::canvas(context.palette);
    m_outlinePen = QPen(withAlpha(primary, 0.035), 1);
    m_textColor = primary;
    m_markColor = m_isCompleted ? context.accent : primary;
    // On a completed task the mark is stroked in the row's own fill colour over the accent disc,
    // so it looks cut out of it. An open task has just a thin ring.
    m_markPen = m_isCompleted ? QPen(m_fill, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                              : QPen(m_markColor, 1);
    m_checkCircle = squareAt(m_rect.left() + taskPadding, m_rect, checkboxSize);
    m_checkmark = checkmarkIn(m_checkCircle);
    // The click area starts at the row's edge and takes its full height, so it is larger than the
    // circle. It is 4 + 10 + 1.5 = 15.5 px wide and ends halfway through the gap before the text,
    // which starts at 17.
    m_checkboxRect = QRectF(m_rect.left(), m_rect.top(),
                            taskPadding + checkboxSize + contentSpacing / 2, m_rect.height());
    // Set ahead of setText(), which lays the title out in this font.
    m_textFont.setStrikeOut(m_isCompleted);
    setText(task.title(), m_checkCircle.right() + contentSpacing, m_rect.right() - taskPadding);
    m_accessibleName = SpokenEventFacts::taskName(task.title(), day, m_isCompleted);
    m_markName = SpokenEventFacts::taskMarkName(task.title(), m_isCompleted);
    m_toolTip = task.title();
    // The bare ID, without the prefix an event's payload carries, is how a drop tells a task from
    // an event.
    m_dragPayload = task.remoteID();
}

// Leaves the checkbox rectangle, the mark name and the drag payload unset, so a preview offers
// nothing to toggle and cannot be dragged.
void MonthItemRow::buildPreview(const TaskRecord &task, QDate day, const Context &context)
{
    m_kind = Kind::repeatPreview;
    const QColor secondary = DorvikPalette::secondaryText(context.palette);
    m_fill = withAlpha(secondary, 0.06);
    m_outlinePen =
        QPen(withAlpha(secondary, 0.25), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths; at width 1 that is 3 px drawn and 2 px left out. The flat
    // cap keeps the dashes from growing into the gaps.
    m_outlinePen.setDashPattern({3, 2});
    m_textColor = secondary;
    m_icon = context.repeatIcon;
    m_iconRect = squareAt(m_rect.left() + taskPadding, m_rect, repeatIconSize);
    setText(task.title(), m_iconRect.right() + previewSpacing, m_rect.right() - taskPadding);
    m_accessibleName = SpokenEventFacts::previewName(task.title(), day);
    m_toolTip =
        u"繰り返しのプレビューです。Googleには未作成です。クリックで元のタスクを編集します"_s;
}

void MonthItemRow::buildEvent(const CalendarEventRecord &event, QDate day,
                              const MonthGridRules::Segment &segment, const Context &context)
{
    m_kind = Kind::event;
    m_segment = segment;
    // The rectangle is widened before the card and the text are built, since both are measured
    // from it. A row from 107 to 193 that continues both ways becomes 100 to 200.
    if (m_segment.continuesFromPrevious)
        m_rect.setLeft(m_rect.left() - bandOverhang);
    if (m_segment.continuesToNext)
        m_rect.setRight(m_rect.right() + bandOverhang);
    EventCardPainting::Shape shape;
    // Corners are square on a side that continues, so that neighbouring pieces join into one band.
    shape.leadingRadius = m_segment.continuesFromPrevious ? 0 : cornerRadius;
    shape.trailingRadius = m_segment.continuesToNext ? 0 : cornerRadius;
    shape.continuesFromPrevious = m_segment.continuesFromPrevious;
    shape.continuesToNext = m_segment.continuesToNext;
    shape.isMonthTimedRow = !event.isAllDay();
    const std::optional<QString> colorHex =
        CalendarColorOverrides::displayColorHex(event, context.colorOverrides);
    m_card = EventCardPainting(m_rect, context.style, colorHex, shape, context.palette);
    m_textColor = m_card.textColor();
    // Dot style marks all-day and timed events alike, colour style just the timed ones. A piece of
    // a band without its label gets no dot either.
    m_showsDot = m_segment.showsLabel &&
                 (context.style == CalendarEventDisplayStyle::dot ||
                  (context.style == CalendarEventDisplayStyle::color && !event.isAllDay()));
    double left = m_rect.left() + eventPadding + m_card.contentLeadingInset();
    if (m_showsDot) {
        m_dotRect = squareAt(left, m_rect, dotSize);
        left = m_dotRect.right() + contentSpacing;
    }
    // Stays blank on a later piece of a band within the same week row. An all-day event shows its
    // title alone, a timed one its start time in the system zone and then the title.
    QString label = u" "_s;
    if (m_segment.showsLabel && event.isAllDay()) {
        label = event.title();
    } else if (m_segment.showsLabel) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        label = GridHelpers::formatTimeHM(event.startAt().value_or(context.now), zone) + u' ' +
                event.title();
    }
    setText(label, left, m_rect.right() - eventPadding);
    m_isEditableEvent = context.writableCalendarIDs.contains(event.calendarID());
    m_accessibleName = SpokenEventFacts::name(event, day, m_isEditableEvent);
    m_toolTip = event.title();
    // Editable is not enough to be dragged: a repeating event in a writable calendar reports
    // isEditableEvent() but gets no payload, in line with resolveDrop(), which refuses such
    // events.
    if (m_isEditableEvent && event.isSingleOccurrence())
        m_dragPayload = CalendarDragPayload::eventPrefix + event.remoteKey();
}

void MonthItemRow::paint(QPainter &painter) const
{
    switch (m_kind) {
    case Kind::task:
        paintTask(painter);
        break;
    case Kind::repeatPreview:
        paintPreview(painter);
        break;
    case Kind::event:
        paintEvent(painter);
        break;
    }
}

void MonthItemRow::paintTask(QPainter &painter) const
{
    painter.save();
    // Multiplied into the painter's opacity, so a fade set by the caller survives: 0.5 becomes
    // 0.275. restore() undoes it before the next row.
    if (m_isCompleted)
        painter.setOpacity(painter.opacity() * completedOpacity);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_outlinePen);
    painter.setBrush(m_fill);
    // A 1 px line is centred on its path; the half-pixel inset keeps it inside the row and on
    // whole pixels when the row's edges are whole.
    painter.drawRoundedRect(m_rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (m_isCompleted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_markColor);
        painter.drawEllipse(m_checkCircle);
        painter.setPen(m_markPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_checkmark);
    } else {
        painter.setPen(m_markPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(m_checkCircle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setFont(m_textFont);
    painter.setPen(m_textColor);
    painter.drawStaticText(m_textOrigin, m_text);
    painter.restore();
}

void MonthItemRow::paintPreview(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF inside = m_rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    // The fill covers the full row while the dashes are inset, so the tint also shows between them
    // and reaches the edge.
    painter.drawRoundedRect(m_rect, cornerRadius, cornerRadius);
    painter.setPen(m_outlinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inside, cornerRadius, cornerRadius);
    // The source is the whole pixmap in its own pixels, so a high-resolution icon is scaled into
    // the 9 px square and not cropped.
    painter.drawPixmap(m_iconRect, m_icon, QRectF(m_icon.rect()));
    painter.setFont(m_textFont);
    painter.setPen(m_textColor);
    painter.drawStaticText(m_textOrigin, m_text);
    painter.restore();
}

void MonthItemRow::paintEvent(QPainter &painter) const
{
    painter.save();
    // The card goes first because the dot and the text lie on top of it.
    m_card.paint(painter);
    if (m_showsDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_card.eventColor());
        painter.drawEllipse(m_dotRect);
    }
    painter.setFont(m_textFont);
    painter.setPen(m_textColor);
    painter.drawStaticText(m_textOrigin, m_text);
    painter.restore();
}
