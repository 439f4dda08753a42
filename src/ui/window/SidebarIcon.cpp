#include "SidebarIcon.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr int symbolSize = 17;
constexpr qreal cornerRadius = 10;
} // namespace

SidebarIcon::SidebarIcon(const QString &systemName, const QString &title, QWidget *parent)
    : QToolButton(parent), m_systemName(systemName)
{
    setFixedSize(side, side);
    // The icons are the only way between the screens, so the keyboard needs
    // them: Tab reaches them, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
    setIcon(DorvikTheme::icon(systemName));
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::ArrowCursor);
}

void SidebarIcon::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SidebarIcon::setThemeAccent(const DorvikThemeAccent &accent)
{
    m_accent = accent;
    update();
}

void SidebarIcon::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QToolButton::enterEvent(event);
}

void SidebarIcon::leaveEvent(QEvent *event)
{
    setHovering(false);
    QToolButton::leaveEvent(event);
}

void SidebarIcon::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    update();
}

QPixmap SidebarIcon::tintedSymbol(const QColor &color) const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = icon().pixmap(QSize(symbolSize, symbolSize), ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

// The chosen plate keeps the accent and its symbol reads on it, whatever
// the accent and the scheme; its colour alone marks the chosen screen, so
// it also stands out from the column's ground.
DorvikPalette::InkedPlate SidebarIcon::selectedPlate() const
{
    return DorvikPalette::standingMarkPlate(m_accent.stops(), palette());
}

void SidebarIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_drawsBackground && m_selected) {
        QColor shadow = DorvikPalette::systemBlue();
        shadow.setAlphaF(0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(frame.translated(0, 2).adjusted(1, 1, -1, 0), cornerRadius,
                                cornerRadius);
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        const QList<QColor> stops = selectedPlate().stops;
        for (qsizetype i = 0; i < stops.size(); ++i)
            fill.setColorAt(stops.size() == 1 ? 0.0 : double(i) / double(stops.size() - 1),
                            stops[i]);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    } else if (m_drawsBackground && showsHoverBackground() && isEnabled()) {
        QColor hover = palette().color(QPalette::WindowText);
        hover.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    }
    QColor symbolColor = m_selected ? selectedPlate().ink : DorvikPalette::secondaryText(palette());
    if (!isEnabled())
        symbolColor.setAlphaF(symbolColor.alphaF() * 0.4f);
    const QPixmap symbol = tintedSymbol(symbolColor);
    const QSizeF logical = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2),
                       symbol);
}
