#include "DorvikStyle.h"

#include "DorvikPalette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr qreal checkBoxRadius = 3;
constexpr qreal tickWidth = 1.7;
// The focus ring's gap outside the control, its width and its corners.
constexpr int focusFrameMargin = 4;
constexpr qreal focusRingWidth = 2.5;
constexpr qreal focusGapWidth = 1.5;
constexpr qreal focusRingRadius = 6;

// Nested draws of one faded control (a button's bevel, label and icon) stay
// inside the one opacity the outer draw set; this counts how deep they are.
int fadeDepth = 0;

// Draws `option`, a disabled control, as the enabled one at reduced
// opacity: with the active colours and the normal icon, so that nothing of
// it is dimmed twice and a colour its screen gave it fades with the rest.
template<typename Option, typename Draw>
bool drawFaded(const QStyleOption *option, QPainter *painter, Draw draw)
{
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (!typed || (typed->state & QStyle::State_Enabled) || fadeDepth > 0)
        return false;
    Option enabled(*typed);
    enabled.state |= QStyle::State_Enabled;
    enabled.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
    enabled.palette.setCurrentColorGroup(QPalette::Active);
    painter->save();
    painter->setOpacity(painter->opacity() * DorvikStyle::disabledOpacity);
    ++fadeDepth;
    draw(&enabled);
    --fadeDepth;
    painter->restore();
    return true;
}

} // namespace

DorvikStyle::DorvikStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void DorvikStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox) {
        drawCheckIndicator(*option, *painter);
        return;
    }
    // The focus frame is the one ring: the base style's own marks of the
    // focus, a dotted box round a label and a tinted field edge, would nest
    // a second one inside it.
    if (element == PE_FrameFocusRect)
        return;
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if ((element == PE_PanelLineEdit || element == PE_FrameLineEdit) && frame &&
        (frame->state & State_HasFocus)) {
        QStyleOptionFrame unfocused(*frame);
        unfocused.state &= ~State_HasFocus;
        QProxyStyle::drawPrimitive(element, &unfocused, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // The base style rims a menu in a shade of the window colour, which
    // vanishes against a dark window.
    if (element == PE_PanelMenu || element == PE_FrameMenu)
        drawMenuEdge(*option, *painter);
}

void DorvikStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const auto base = [&](const QStyleOption *shown) {
        QProxyStyle::drawControl(element, shown, painter, widget);
    };
    switch (element) {
    case CE_FocusFrame:
        drawFocusFrame(*option, *painter);
        return;
    case CE_PushButton:
    case CE_CheckBox:
    case CE_RadioButton:
        if (drawFaded<QStyleOptionButton>(option, painter, base))
            return;
        break;
    case CE_ComboBoxLabel:
        if (drawFaded<QStyleOptionComboBox>(option, painter, base))
            return;
        break;
    default:
        break;
    }
    base(option);
}

void DorvikStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const
{
    const auto base = [&](const QStyleOption *shown) {
        QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex *>(shown),
                                        painter, widget);
    };
    if (control == CC_ToolButton && drawFaded<QStyleOptionToolButton>(option, painter, base))
        return;
    if (control == CC_ComboBox && drawFaded<QStyleOptionComboBox>(option, painter, base))
        return;
    base(option);
}

int DorvikStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                             const QWidget *widget) const
{
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
        return focusFrameMargin;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int DorvikStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    // Above the neighbours, in the nearest window or scrolled page, so that
    // a capsule or a plate round the control does not cut the ring off.
    if (hint == SH_FocusFrame_AboveWidget)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void DorvikStyle::drawFocusFrame(const QStyleOption &option, QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The application's colours: the frame copies the palette of the control
    // it rings, which a style sheet may have left with a transparent window.
    const QPalette &colors = QApplication::palette();
    painter.setPen(QPen(DorvikPalette::focusRing(colors), focusRingWidth));
    const qreal inset = focusRingWidth / 2;
    painter.drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset),
                            focusRingRadius, focusRingRadius);
    // A gap of the window's colour between the ring and the control, so that
    // the ring stands apart from a control filled with the accent (a chosen
    // segment) as from any other. The frame paints only outside the control.
    painter.setPen(QPen(DorvikPalette::windowBackground(colors), focusGapWidth));
    const qreal gapInset = focusRingWidth + focusGapWidth / 2;
    painter.drawRoundedRect(QRectF(option.rect).adjusted(gapInset, gapInset, -gapInset, -gapInset),
                            focusRingRadius - focusRingWidth, focusRingRadius - focusRingWidth);
    painter.restore();
}

// The popover's edge, laid over the window colour as a popover's is, so that
// menus and popovers are rimmed alike whatever the menu's own fill.
void DorvikStyle::drawMenuEdge(const QStyleOption &option, QPainter &painter)
{
    const QRect ring = option.rect.adjusted(0, 0, -1, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(DorvikPalette::windowBackground(option.palette));
    painter.drawRect(ring);
    painter.setPen(DorvikPalette::popoverEdge(option.palette));
    painter.drawRect(ring);
    painter.restore();
}

void DorvikStyle::drawCheckIndicator(const QStyleOption &option, QPainter &painter)
{
    const qreal side = std::min(option.rect.width(), option.rect.height()) - 1;
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option.rect).center());
    const QPalette &palette = option.palette;
    const bool ticked = option.state & State_On;
    const bool mixed = option.state & State_NoChange;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (ticked || mixed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DorvikPalette::accentMark(palette));
    } else {
        painter.setPen(QPen(DorvikPalette::controlEdge(palette), 1));
        painter.setBrush(palette.color(QPalette::Base));
    }
    painter.drawRoundedRect(box, checkBoxRadius, checkBoxRadius);

    QPen mark(DorvikPalette::markPlate({DorvikPalette::accentMark(palette)}, palette).ink,
              tickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    if (ticked) {
        QPainterPath tick(at(0.26, 0.52));
        tick.lineTo(at(0.43, 0.69));
        tick.lineTo(at(0.75, 0.32));
        painter.drawPath(tick);
    } else if (mixed) {
        painter.drawLine(at(0.28, 0.5), at(0.72, 0.5));
    }
    painter.restore();
}
