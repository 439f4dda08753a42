/*
 * Paints a flat button by hand from its text or icon, the accent, and whether it is hovered or
 * pressed. The enter and leave handlers keep the hover flag and setAccent() the accent, each
 * asking for a repaint, while the pressed state comes from the base class. paintEvent() settles
 * the ink colour first and then uses it for the text or the symbol.
 */
#include "ui/calendar/NavigationButton.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QPainter>

namespace {
constexpr int leastWidth = 39;
constexpr int leastHeight = 30;
constexpr int symbolSize = 16;
constexpr qreal cornerRadius = 8;
} // namespace

NavigationButton::NavigationButton(QWidget *parent) : QAbstractButton(parent)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::headline);
    setFont(font);
    // Tab reaches it, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(symbolSize, symbolSize));
}

void NavigationButton::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    update();
}

QSize NavigationButton::sizeHint() const
{
    // The extra 16 px leave 8 on either side: a text 20 px wide asks for 36 and is raised to 39,
    // one of 30 gets 46.
    const int textWidth = text().isEmpty() ? symbolSize : fontMetrics().horizontalAdvance(text());
    return {qMax(leastWidth, textWidth + 16), leastHeight};
}

void NavigationButton::enterEvent(QEnterEvent *event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationButton::leaveEvent(QEvent *event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QColor plate = m_accent;
        plate.setAlphaF(0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.82f);
    // isDown() counts too, since the space key presses the button without the pointer over it.
    if (m_isHovered || isDown())
        ink = DorvikPalette::standingOut(m_accent, palette(), DorvikPalette::minimumTextContrast);
    // A text takes precedence: with one set, the icon is not drawn.
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // The symbol takes the ink colour: its own pixels serve as the mask.
    QPixmap symbol = icon().pixmap(symbolSize, symbolSize);
    QPainter tint(&symbol);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(symbol.rect(), ink);
    // The pixmap must be released by its painter before it is drawn below.
    tint.end();
    // Centring needs the size in widget units: on a display with scale 2, a symbol of 32 pixels
    // counts as 16.
    const QSize logical = symbol.deviceIndependentSize().toSize();
    const QRect target(QPoint(0, 0), logical);
    painter.drawPixmap(target.translated(rect().center() - target.center()), symbol);
}
