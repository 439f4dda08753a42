/*
 * Keeps a widget in step with the drag state it was built with and paints that state's preview on
 * a card. Five change signals lead to one slot, which reads the state afresh and either hides the
 * widget or moves it under the image's point. Painting takes the pixmap and size from the same
 * state, so only the card's corner is kept here.
 */
#include "MonthDragOverlay.h"

#include "ui/base/DorvikPalette.h"
#include "ui/calendar/MonthDragState.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double cornerRadius = 5;
constexpr double borderWidth = 0.5;
constexpr double borderOpacity = 0.15;
constexpr double shadowOpacity = 0.22;
constexpr double shadowBlur = 8;
constexpr double shadowOffsetY = 2;
// Room around the card for its shadow to fade out in.
constexpr double shadowMargin = shadowBlur + shadowOffsetY;

} // namespace

MonthDragOverlay::MonthDragOverlay(const MonthDragState &state, QWidget *grid)
    : QWidget(grid), m_state(state)
{
    setObjectName(u"monthDragOverlay"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
    shadow->setBlurRadius(shadowBlur);
    shadow->setOffset(0, shadowOffsetY);
    setGraphicsEffect(shadow);
    hide();
    // One mouse move may run follow() several times, as each setter emits by itself. That costs
    // little: update() only schedules a paint, which then shows the last position.
    connect(&m_state, &MonthDragState::identifierChanged, this, &MonthDragOverlay::follow);
    connect(&m_state, &MonthDragState::previewChanged, this, &MonthDragOverlay::follow);
    connect(&m_state, &MonthDragState::pointChanged, this, &MonthDragOverlay::follow);
    connect(&m_state, &MonthDragState::sourceFrameChanged, this, &MonthDragOverlay::follow);
    connect(&m_state, &MonthDragState::showsLandingChanged, this, &MonthDragOverlay::follow);
}

void MonthDragOverlay::follow()
{
    if (!m_state.identifier() || m_state.preview().isNull() || m_state.showsLanding()) {
        hide();
        return;
    }
    const QRectF card(m_state.point(), m_state.sourceFrame().size());
    // Widget geometry is in whole pixels, so the area grows outward and m_cardOrigin keeps the
    // fraction. With the point's x at 100.4 and a margin of 10, the left edge 90.4 becomes 90 and
    // the card starts at 10.4.
    const QRect area =
        card.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin).toAlignedRect();
    m_cardOrigin = card.topLeft() - area.topLeft();
    setGeometry(area);
    raise();
    show();
    // A move within one pixel can leave the geometry unchanged while m_cardOrigin differs, so a
    // repaint is asked for explicitly.
    update();
}

void MonthDragOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF card(m_cardOrigin, m_state.sourceFrame().size());
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(float(border.alphaF() * borderOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(DorvikPalette::canvas(palette()));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path; moving in by half its width, 0.25, keeps the stroke within the
    // card.
    const double inset = borderWidth / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), cornerRadius,
                            cornerRadius);
    painter.drawPixmap(card, m_state.preview(), QRectF(m_state.preview().rect()));
}
