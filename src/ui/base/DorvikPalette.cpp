#include "DorvikPalette.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool DorvikPalette::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5f;
}

QColor DorvikPalette::withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor DorvikPalette::eventSectionTint()
{
    return QColor::fromRgbF(1.0f, 0.392f, 0.133f);
}

QColor DorvikPalette::canvas(const QPalette &palette)
{
    return isDark(palette) ? QColor::fromRgb(0x1F, 0x20, 0x24) : QColor::fromRgb(0xF6, 0xF7, 0xF9);
}

QColor DorvikPalette::headerShade(const QPalette &palette)
{
    return isDark(palette) ? QColor::fromRgb(0x27, 0x29, 0x2F) : QColor::fromRgb(0xEC, 0xEF, 0xF4);
}

QColor DorvikPalette::calendarTask(const QPalette &palette)
{
    return isDark(palette) ? QColor::fromRgb(0x2D, 0x3A, 0x4F) : QColor::fromRgb(0xE3, 0xEE, 0xFD);
}

QColor DorvikPalette::hairline(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.07f);
}

QColor DorvikPalette::softHairline(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.055f);
}

QColor DorvikPalette::strongHairline(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.14f);
}

QColor DorvikPalette::softShadow(const QPalette &palette)
{
    return withAlpha(Qt::black, isDark(palette) ? 0.2f : 0.04f);
}

// Raised above the switch's shaded plate, whose style sheet may have given
// the switch's palette its own shade for a field: a colour of its own, with
// more light in dark, where the field colour lies too close to the shade.
QColor DorvikPalette::segmentFill(const QPalette &palette)
{
    return isDark(palette) ? QColor::fromRgb(0x3A, 0x3C, 0x44) : QColor(Qt::white);
}

QColor DorvikPalette::segmentShadow(const QPalette &palette)
{
    return withAlpha(Qt::black, isDark(palette) ? 0.28f : 0.12f);
}

QColor DorvikPalette::focusRing(const QPalette &palette)
{
    // What a ring is drawn on: the window, a field, a button's plate, a header.
    const QColor grounds[] = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                              palette.color(QPalette::Button), headerShade(palette)};
    const auto weakest = [&grounds](const QColor &ring) {
        double lowest = std::numeric_limits<double>::max();
        for (const QColor &ground : grounds)
            lowest = std::min(lowest, contrast(ring, ground));
        return lowest;
    };
    // The accent itself where it stands out; else the accent with more light
    // on a dark window, less on a light one, as little as it takes.
    QColor ring = palette.color(QPalette::Highlight).toHsl();
    ring.setAlphaF(1.0f);
    const bool dark = isDark(palette);
    const float step = dark ? 0.02f : -0.02f;
    const float end = dark ? 1.0f : 0.0f;
    float lightness = ring.lightnessF();
    while (weakest(ring) < minimumRingContrast && lightness != end) {
        lightness = std::clamp(lightness + step, 0.0f, 1.0f);
        ring.setHslF(ring.hslHueF(), ring.hslSaturationF(), lightness);
    }
    return ring.toRgb();
}

double DorvikPalette::contrast(const QColor &one, const QColor &other)
{
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    return (lighter + 0.05) / (darker + 0.05);
}

double DorvikPalette::luminance(const QColor &color)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor DorvikPalette::scrollThumb(const QPalette &palette)
{
    return withAlpha(secondaryText(palette), 0.34f);
}

QColor DorvikPalette::controlEdge(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::Text), 0.45f);
}

QColor DorvikPalette::popoverEdge(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? 0.3f : 0.2f);
}

QColor DorvikPalette::secondaryText(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor DorvikPalette::tertiaryText(const QPalette &palette)
{
    const QColor secondary = secondaryText(palette);
    return withAlpha(secondary, secondary.alphaF() * 0.6f);
}

QColor DorvikPalette::systemBlue()
{
    return QColor::fromRgb(0, 122, 255);
}

QColor DorvikPalette::warningOrange()
{
    return QColor::fromRgb(255, 149, 0);
}

QColor DorvikPalette::successGreen()
{
    return QColor::fromRgb(52, 168, 83);
}

QColor DorvikPalette::errorRed()
{
    return QColor::fromRgb(255, 59, 48);
}
