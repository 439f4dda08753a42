#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion, with two changes that every screen
// shares. A check box is an outlined box while unticked and an accent-filled
// box with a white tick while ticked, so that the two differ at a glance in
// light and dark. A disabled button, check box or picker is drawn as an
// enabled one at 40% opacity, as the primary button is, so that it fades
// whatever colours its screen gave it. The focus frame, which follows the
// keyboard focus above every control, is an accent ring. A menu has the
// popovers' one-point edge, so that it stands apart from the window under it
// in dark too.
class DorvikStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr double disabledOpacity = 0.4;

    DorvikStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // The accent ring along the inside of `option.rect`, with a gap of the
    // window's colour inside it; the control starts at the frame margin.
    static void drawFocusFrame(const QStyleOption &option, QPainter &painter);

private:
    static void drawCheckIndicator(const QStyleOption &option, QPainter &painter);
    static void drawMenuEdge(const QStyleOption &option, QPainter &painter);
};
