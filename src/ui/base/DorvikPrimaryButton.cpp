#include "DorvikPrimaryButton.h"

#include "DorvikPalette.h"
#include "DorvikTheme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 15;
constexpr int buttonMinimumHeight = 34;
constexpr qreal cornerRadius = 10;
constexpr int shadowSpace = 7; // blur 5 below an offset of 2
} // namespace

DorvikPrimaryButton::DorvikPrimaryButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    setCursor(Qt::PointingHandCursor);
}

void DorvikPrimaryButton::setThemeAccent(const DorvikThemeAccent &accent)
{
    m_accent = accent;
    update();
}

const DorvikThemeAccent &DorvikPrimaryButton::themeAccent() const
{
    return m_accent ? *m_accent : DorvikTheme::themeAccent();
}

double DorvikPrimaryButton::contentOpacity() const
{
    if (!isEnabled())
        return 0.4;
    return isDown() ? 0.72 : 1.0;
}

QSize DorvikPrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding + 2 * shadowSpace,
            std::max(buttonMinimumHeight, metrics.height()) + shadowSpace};
}

void DorvikPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const QRectF body = QRectF(rect()).adjusted(shadowSpace, 0, -shadowSpace, -shadowSpace);

    QColor shadow = DorvikPalette::systemBlue();
    for (int ring = 5; ring >= 1; --ring) {
        shadow.setAlphaF(0.18f / 5.0f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(body.translated(0, 2).adjusted(-ring, -ring, ring, ring),
                                cornerRadius + ring, cornerRadius + ring);
    }

    QLinearGradient fill(body.topLeft(), body.topRight());
    // The plate keeps the accent where it stands out from the window; its
    // label reads on it whatever the accent and the scheme.
    const DorvikPalette::InkedPlate plate =
        DorvikPalette::standingTextPlate(themeAccent().stops(), palette());
    const QList<QColor> &stops = plate.stops;
    for (qsizetype i = 0; i < stops.size(); ++i)
        fill.setColorAt(stops.size() == 1 ? 0.0 : double(i) / double(stops.size() - 1), stops[i]);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);

    painter.setPen(plate.ink);
    painter.setFont(font());
    painter.drawText(body, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
