#include "TaskListSidebarRow.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenValue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 11;
constexpr int symbolSize = 16;
constexpr int gap = 8;
constexpr int cornerRadius = 9;

} // namespace

TaskListSidebarRow::TaskListSidebarRow(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
}

void TaskListSidebarRow::setContents(const QString &name, int count, bool selected,
                                     const DorvikThemeAccent &accent)
{
    m_name = name;
    m_count = count;
    m_selected = selected;
    m_accent = accent;
    SpokenValue::name(*this, name);
    setToolTip(name.toHtmlEscaped());
    update();
}

QSize TaskListSidebarRow::sizeHint() const
{
    return {200, rowHeight};
}

// The symbol in the name's ink: the theme draws it for the window's ground,
// where it would melt into a plate of about the same lightness.
QPixmap TaskListSidebarRow::tintedSymbol(const QColor &color) const
{
    QPixmap pixmap =
        DorvikTheme::icon(m_symbol).pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF());
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

void TaskListSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QColor text = pal.color(QPalette::Text);
    QColor countColor = DorvikPalette::secondaryText(pal);
    if (m_selected) {
        // The plate keeps the accent and the name reads on it, whatever the
        // accent and the scheme; its colour alone sets the chosen row apart
        // from the sidebar, so it also stands out from the window.
        const DorvikPalette::InkedPlate plate =
            DorvikPalette::standingTextPlate(m_accent.stops(), pal);
        const QList<QColor> &colors = plate.stops;
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, colors.first());
        gradient.setColorAt(1, colors.last());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(path, gradient);
        text = plate.ink;
        // Text on the plate too: faded, it would fall under what the ink reads by.
        countColor = text;
    }
    const QRect iconRect(horizontalPadding, (height() - symbolSize) / 2, symbolSize, symbolSize);
    if (m_selected)
        painter.drawPixmap(iconRect, tintedSymbol(text));
    else
        DorvikTheme::icon(m_symbol).paint(&painter, iconRect);

    const QFont captionFont = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    const QString countText = QString::number(m_count);
    const int countWidth = QFontMetrics(captionFont).horizontalAdvance(countText);
    const int countLeft = width() - horizontalPadding - countWidth;
    painter.setFont(captionFont);
    painter.setPen(countColor);
    painter.drawText(QRect(countLeft, 0, countWidth, height()), Qt::AlignVCenter, countText);

    const QFont bodyFont = DorvikTheme::font(DorvikTheme::TextStyle::body);
    const int nameLeft = iconRect.right() + 1 + gap;
    const int nameWidth = std::max(0, countLeft - gap - nameLeft);
    painter.setFont(bodyFont);
    painter.setPen(text);
    painter.drawText(QRect(nameLeft, 0, nameWidth, height()), Qt::AlignVCenter,
                     QFontMetrics(bodyFont).elidedText(m_name, Qt::ElideRight, nameWidth));
}
