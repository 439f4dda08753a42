/*
 * Turns the inputs into finished geometry, colours and prepared texts, so that painting and hit
 * testing only read them. The constructor fixes the row height and fonts first, because the
 * header, the separators and the cells are built from them. Each cell gets its tints, then its day
 * label, then as many item rows as fit, and a count for the rest. `hitTest` goes the other way,
 * from a point to a cell through `MonthGridRules::dayIndex`, so both sides must keep the same
 * arithmetic.
 */
#include "MonthGridLayout.h"

#include "model/DayKey.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/DayItems.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/MonthDragSource.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The vertical sizes are tied to the constants of `MonthGridRules::visibleItemCount`: 5 + 22 + 2 =
// 29 of its 32 units of chrome lie above the first row, and 17 + 2 is its row pitch of 19.
// Changing one side alone makes rows overflow the cell or leaves room unused.
constexpr double cellPaddingX = 7;
constexpr double cellPaddingTop = 5;
constexpr double labelSize = 22;
constexpr double columnSpacing = 2;
constexpr double itemRowHeight = 17;
constexpr double overflowHeight = 12;
constexpr double repeatIconSize = 9;

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has: a half-transparent colour at 0.22 ends at 0.11.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor headerColor(MonthGridRules::HeaderTint tint, const QPalette &palette)
{
    switch (tint) {
    // Text: the tint as it shows, kept readable on the header.
    case MonthGridRules::HeaderTint::red:
        return DorvikPalette::standingOutAt(DorvikPalette::errorRed(), 0.75f, palette,
                                            DorvikPalette::minimumTextContrast);
    case MonthGridRules::HeaderTint::blue:
        return DorvikPalette::standingOutAt(DorvikPalette::systemBlue(), 0.78f, palette,
                                            DorvikPalette::minimumTextContrast);
    case MonthGridRules::HeaderTint::secondary:
        break;
    }
    return DorvikPalette::secondaryText(palette);
}

QFont fontOf(DorvikTheme::TextStyle style, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(style);
    font.setWeight(weight);
    return font;
}

// Plain text keeps markup-like characters literal. Preparing with the font makes `size()` right
// for the centring that follows, so the text has to be painted in that same font.
QStaticText plainText(const QString &text, const QFont &font)
{
    QStaticText staticText;
    staticText.setTextFormat(Qt::PlainText);
    staticText.setText(text);
    staticText.prepare(QTransform(), font);
    return staticText;
}

QPointF centredIn(const QRectF &rect, const QStaticText &text)
{
    return QPointF(rect.center().x() - text.size().width() / 2,
                   rect.center().y() - text.size().height() / 2);
}

} // namespace

MonthGridLayout::MonthGridLayout(const Inputs &inputs)
    : m_size(inputs.size), m_rowHeight(MonthGridRules::rowHeight(inputs.size.height())),
      m_headerFont(fontOf(DorvikTheme::TextStyle::caption, QFont::Medium)),
      m_labelFont(fontOf(DorvikTheme::TextStyle::caption, QFont::DemiBold)),
      m_rowFont(DorvikTheme::font(DorvikTheme::TextStyle::caption2))
{
    buildHeader(inputs);
    buildSeparators(inputs);
    buildCells(inputs);
}

void MonthGridLayout::buildHeader(const Inputs &inputs)
{
    // The first weekday is read from the days themselves, so the header agrees with the columns;
    // without days it falls back to Sunday.
    const int firstWeekday = MonthGridRules::firstWeekdayOf(inputs.data.days.value(0, QDate()));
    const QStringList texts = MonthGridRules::weekdayHeaderTexts(firstWeekday);
    const double columnWidth = m_size.width() / MonthGridRules::columnCount;
    for (int column = 0; column < MonthGridRules::columnCount; ++column) {
        HeaderLabel label;
        label.rect = QRectF(column * columnWidth, 0, columnWidth, MonthGridRules::headerHeight);
        label.text = plainText(texts.at(column), m_headerFont);
        label.origin = centredIn(label.rect, label.text);
        label.color =
            headerColor(MonthGridRules::weekdayHeaderTint(firstWeekday, column), inputs.palette);
        m_header.append(label);
    }
}

void MonthGridLayout::buildSeparators(const Inputs &inputs)
{
    m_separatorColor = withAlpha(DorvikPalette::secondaryText(inputs.palette), 0.22);
    for (int row = 0; row < MonthGridRules::rowCount - 1; ++row) {
        // Separator n lies under row n, below n + 1 rows and n earlier separators. The last row
        // has none, hence one fewer than the rows.
        const double top = MonthGridRules::headerHeight + (row + 1) * m_rowHeight +
                           row * MonthGridRules::separatorHeight;
        m_separators.append(QRectF(0, top, m_size.width(), MonthGridRules::separatorHeight));
    }
}

void MonthGridLayout::buildCells(const Inputs &inputs)
{
    // Filled in the member rather than in a local, because `bandAt` later builds its pieces with
    // the same fonts, colours and time as the rows.
    MonthItemRow::Context &context = m_rowContext;
    context.palette = inputs.palette;
    context.style = inputs.data.displayStyle;
    context.colorOverrides = inputs.data.colorOverrides;
    context.writableCalendarIDs = inputs.data.writableCalendarIDs;
    context.accent = DorvikPalette::standingOut(inputs.accent.color, inputs.palette,
                                                DorvikPalette::minimumMarkContrast);
    context.font = m_rowFont;
    context.now = inputs.now;
    context.repeatIcon = DorvikTheme::icon(u"repeat"_s).pixmap(int(repeatIconSize));
    const auto tasksByDay = MonthGridRules::tasksByDay(inputs.data.tasks);
    const auto eventsByDay = MonthGridRules::eventsByDay(inputs.data.events, inputs.data.days);
    // Days beyond the 42 places are ignored, and a shorter list simply gives fewer cells.
    const int count = std::min<int>(int(inputs.data.days.size()),
                                    MonthGridRules::rowCount * MonthGridRules::columnCount);
    m_cells.reserve(count);
    for (int index = 0; index < count; ++index)
        m_cells.append(buildCell(inputs, index, context, tasksByDay, eventsByDay));
    // Gathers each distinct ground once. Cells share few tints, so the linear search stays short.
    for (const Cell &cell : std::as_const(m_cells))
        for (const QColor &ground :
             DorvikPalette::tintedSurfaces({cell.tint, cell.todayOverlay}, inputs.palette))
            if (!m_grounds.contains(ground))
                m_grounds.append(ground);
}

QList<MonthItemRow> MonthGridLayout::bandAt(const DayCalendarItem &item, QDate first, int days,
                                            double offsetY) const
{
    QList<MonthItemRow> pieces;
    // `end` is the first day after the run: 3 days from the 10th cover the 10th to the 12th. Days
    // outside the grid get no piece, but `bandSegment` still sees the whole run, so a piece at the
    // grid's edge can show that the band goes on.
    const QDate end = first.addDays(days);
    for (const Cell &cell : m_cells) {
        if (cell.day < first || !(cell.day < end))
            continue;
        // The same side padding and height as the rows in `buildCell`, so a landing band lines up
        // with them; the width stops at 0 in very narrow cells.
        const QRectF rect(cell.rect.left() + cellPaddingX, cell.rect.top() + offsetY,
                          std::max(cell.rect.width() - 2 * cellPaddingX, 0.0), itemRowHeight);
        pieces.append(
            MonthItemRow(item, rect, cell.day, cell.weekdayIndex, m_rowContext,
                         MonthGridRules::bandSegment(first, end, cell.day, cell.weekdayIndex)));
    }
    return pieces;
}

MonthGridLayout::Cell MonthGridLayout::buildCell(
    const Inputs &inputs, int index, const MonthItemRow::Context &context,
    const QHash<QString, QList<MonthGridRules::TaskPointer>> &tasksByDay,
    const QHash<QString, QList<MonthGridRules::EventPointer>> &eventsByDay) const
{
    // Cells run row by row: index 9 is row 1, column 2. The column doubles as the weekday index
    // because every row starts on the first weekday.
    const int row = index / MonthGridRules::columnCount;
    const int column = index % MonthGridRules::columnCount;
    const double columnWidth = m_size.width() / MonthGridRules::columnCount;
    Cell cell;
    cell.day = inputs.data.days.at(index);
    cell.weekdayIndex = column;
    cell.rect =
        QRectF(column * columnWidth,
               MonthGridRules::headerHeight + row * (m_rowHeight + MonthGridRules::separatorHeight),
               columnWidth, m_rowHeight);
    cell.isInMonth =
        cell.day.year() == inputs.month.year() && cell.day.month() == inputs.month.month();
    cell.isToday = cell.day == inputs.today;
    const QColor primary = inputs.palette.color(QPalette::WindowText);
    // Today takes precedence: when it belongs to a neighbouring month it gets the accent tint, not
    // the dimming one.
    if (cell.isToday) {
        cell.tint = withAlpha(inputs.accent.color, 0.055);
        cell.todayOverlay = withAlpha(primary, 0.015);
    } else if (!cell.isInMonth) {
        cell.tint = withAlpha(DorvikPalette::secondaryText(inputs.palette), 0.04);
    }
    // Needs the tints set above, as the contrast is worked out against the grounds they produce.
    cell.secondaryColor = DorvikPalette::standingOut(
        DorvikPalette::secondaryText(inputs.palette), inputs.palette,
        DorvikPalette::minimumTextContrast,
        DorvikPalette::tintedSurfaces({cell.tint, cell.todayOverlay}, inputs.palette));
    // Has to come after the tints and the secondary colour, which it reads, and before the rows,
    // which start below the label rectangle it sets.
    placeLabel(cell, inputs);

    const QString key = dayKey(cell.day);
    const QList<DayCalendarItem> items =
        DayItems::dayItems(tasksByDay.value(key), eventsByDay.value(key));
    // Decides how many rows fit, leaving room for the overflow line when some items must be
    // hidden.
    const int shown = MonthGridRules::visibleItemCount(int(items.size()), m_rowHeight);
    double top = cell.labelRect.bottom() + columnSpacing;
    const double left = cell.rect.left() + cellPaddingX;
    const double width = std::max(cell.rect.width() - 2 * cellPaddingX, 0.0);
    for (int i = 0; i < shown; ++i) {
        cell.rows.append(MonthItemRow(items.at(i), QRectF(left, top, width, itemRowHeight),
                                      cell.day, column, context));
        // After the last row `top` is where the next one would go; the overflow line takes that
        // place.
        top += itemRowHeight + columnSpacing;
    }
    cell.hiddenCount = int(items.size()) - shown;
    cell.items = items;
    if (cell.hiddenCount > 0)
        placeOverflow(cell, top);
    return cell;
}

void MonthGridLayout::placeLabel(Cell &cell, const Inputs &inputs) const
{
    cell.label = plainText(GridHelpers::dayNumberLabel(cell.day), m_labelFont);
    // A short number keeps the 22 by 22 square, which makes today's mark a circle. A wider one
    // grows with 4 units on each side: a text 17.2 wide gives 18 + 8 = 26.
    const double width = std::max(labelSize, std::ceil(cell.label.size().width()) + 8);
    cell.labelRect =
        QRectF(cell.rect.left() + cellPaddingX, cell.rect.top() + cellPaddingTop, width, labelSize);
    cell.labelOrigin = centredIn(cell.labelRect, cell.label);
    if (cell.isToday) {
        // The circle alone marks today: it stands out from the cell, and the
        // number reads on it, whatever the accent and the scheme.
        const DorvikPalette::InkedPlate plate = DorvikPalette::standingTextPlate(
            inputs.accent.stops(), inputs.palette,
            DorvikPalette::tintedSurfaces({cell.tint, cell.todayOverlay}, inputs.palette));
        const QList<QColor> &colors = plate.stops;
        cell.labelColor = plate.ink;
        cell.todayCircle = cell.labelRect;
        cell.todayGradient =
            QLinearGradient(cell.labelRect.topLeft(), cell.labelRect.bottomRight());
        // Spreads the colours evenly from corner to corner: three land at 0, 0.5 and 1. A single
        // colour is put at 0, which avoids dividing by zero.
        for (int i = 0; i < colors.size(); ++i)
            cell.todayGradient.setColorAt(colors.size() == 1 ? 0 : double(i) / (colors.size() - 1),
                                          colors.at(i));
    } else if (cell.isInMonth) {
        cell.labelColor = inputs.palette.color(QPalette::WindowText);
    } else {
        // A neighbouring month's day steps back to the secondary text, which
        // still reads; fainter, it would not.
        cell.labelColor = cell.secondaryColor;
    }
}

void MonthGridLayout::placeOverflow(Cell &cell, double top) const
{
    // Reads `hiddenCount`, so that must be set first. The rectangle is only as wide as the text,
    // and so is the area that `hitTest` reports as overflow.
    cell.overflowText = plainText(u"ほか %1 件"_s.arg(cell.hiddenCount), m_rowFont);
    cell.overflowRect = QRectF(cell.rect.left() + cellPaddingX, top,
                               cell.overflowText.size().width(), overflowHeight);
    cell.overflowOrigin = QPointF(cell.overflowRect.left(),
                                  top + (overflowHeight - cell.overflowText.size().height()) / 2);
}

void MonthGridLayout::paint(QPainter &painter, const std::optional<QString> &lifted) const
{
    // The font must be the one the header texts were prepared with; `paintCell` does the same for
    // its label and overflow texts.
    painter.setFont(m_headerFont);
    for (const HeaderLabel &label : m_header) {
        painter.setPen(label.color);
        painter.drawStaticText(label.origin, label.text);
    }
    for (const Cell &cell : m_cells)
        paintCell(painter, cell, lifted);
    for (const QRectF &separator : m_separators)
        painter.fillRect(separator, m_separatorColor);
}

void MonthGridLayout::paintCell(QPainter &painter, const Cell &cell,
                                const std::optional<QString> &lifted) const
{
    // Save and restore keep the clip, the antialiasing and the opacity from reaching the next cell
    // or the separators.
    painter.save();
    // Cuts off whatever is larger than the cell, such as an overflow text wider than a narrow
    // column.
    painter.setClipRect(cell.rect);
    if (cell.tint.alpha() > 0)
        painter.fillRect(cell.rect, cell.tint);
    if (cell.todayOverlay.alpha() > 0)
        painter.fillRect(cell.rect, cell.todayOverlay);
    if (cell.isToday) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cell.todayGradient);
        // Half the height rounds the ends fully: a circle for the square label rectangle, a pill
        // for a wider one.
        const double radius = cell.todayCircle.height() / 2;
        painter.drawRoundedRect(cell.todayCircle, radius, radius);
    }
    painter.setFont(m_labelFont);
    painter.setPen(cell.labelColor);
    painter.drawStaticText(cell.labelOrigin, cell.label);
    for (const MonthItemRow &row : cell.rows) {
        painter.setOpacity(MonthDragSource::opacityOf(row, lifted));
        row.paint(painter);
    }
    // Without this the overflow count would take on the opacity of the last row, faded if that row
    // is lifted.
    painter.setOpacity(1);
    if (cell.hiddenCount > 0) {
        painter.setFont(m_rowFont);
        painter.setPen(cell.secondaryColor);
        painter.drawStaticText(cell.overflowOrigin, cell.overflowText);
    }
    painter.restore();
}

MonthGridLayout::Hit MonthGridLayout::hitTest(QPointF point) const
{
    Hit hit;
    const std::optional<int> index =
        MonthGridRules::dayIndex(point.x(), point.y(), m_size.width(), m_size.height());
    // The grid may have fewer cells than places, so a valid index can still point past the last
    // cell. The untouched `Hit` then says `none`, with -1 for cell and row.
    if (!index || *index >= m_cells.size())
        return hit;
    hit.cell = *index;
    const Cell &cell = m_cells.at(*index);
    for (int i = 0; i < cell.rows.size(); ++i) {
        const MonthItemRow &row = cell.rows.at(i);
        if (!row.rect().contains(point))
            continue;
        hit.row = i;
        // The checkbox lies within its row and is tested first, as otherwise the row would swallow
        // it; `row` is set in both cases.
        hit.region = row.checkboxRect().contains(point) ? Hit::Region::checkbox : Hit::Region::row;
        return hit;
    }
    // The day label counts as free space too, as does the gap between rows.
    hit.region = cell.hiddenCount > 0 && cell.overflowRect.contains(point) ? Hit::Region::overflow
                                                                           : Hit::Region::freeSpace;
    return hit;
}

const MonthItemRow *MonthGridLayout::row(const Hit &hit) const
{
    // Both indices are checked against the present cells, so a hit kept from an earlier layout
    // gives null or a current row, not an access out of range.
    if (hit.cell < 0 || hit.cell >= m_cells.size() || hit.row < 0)
        return nullptr;
    const Cell &cell = m_cells.at(hit.cell);
    return hit.row < cell.rows.size() ? &cell.rows.at(hit.row) : nullptr;
}
