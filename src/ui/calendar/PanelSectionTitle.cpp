/*
 * Paints a section header onto the caller's painter and reports the height to reserve for it.
 * Nothing is kept between calls; height() and paint() agree because they share topPadding and the
 * title font. The count's width is measured before the title is placed, so a long title is elided
 * and does not run into the number.
 */
#include "ui/calendar/PanelSectionTitle.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace {

constexpr int dotSize = 8;
constexpr int spacing = 9;

QFont titleFont()
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont countFont()
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

int PanelSectionTitle::height()
{
    return topPadding + QFontMetrics(titleFont()).height();
}

void PanelSectionTitle::paint(QPainter &painter, const QRect &rect, const QString &title,
                              qsizetype count, const QColor &accent, const QPalette &palette)
{
    painter.save();
    const QRect line = rect.adjusted(0, topPadding, 0, 0);
    painter.setRenderHint(QPainter::Antialiasing);
    // Faded, but never so far that it melts into the panel, whatever the
    // accent and the scheme.
    const QColor dot =
        DorvikPalette::standingOutAt(accent, 0.72f, palette, DorvikPalette::minimumMarkContrast);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(
        QRectF(line.left(), line.center().y() - dotSize / 2.0 + 0.5, dotSize, dotSize));
    const QString countText = QString::number(count);
    const int countWidth = QFontMetrics(countFont()).horizontalAdvance(countText);
    // Muted, so that the rows stand out from their headers.
    painter.setPen(DorvikPalette::secondaryText(palette));
    painter.setFont(titleFont());
    // The title gets what the dot, the count and two gaps leave. With a line of 200 and a count of
    // 14 that is 200 - 8 - 18 - 14 = 160, from 17 to 177, with 9 px free before the count at 186.
    const QRect titleRect(line.left() + dotSize + spacing, line.top(),
                          line.width() - dotSize - 2 * spacing - countWidth, line.height());
    painter.drawText(
        titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, titleRect.width()));
    painter.setPen(DorvikPalette::tertiaryText(palette));
    painter.setFont(countFont());
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, countText);
    painter.restore();
}
