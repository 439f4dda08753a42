#include "DorvikPalette.h"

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
    const QColor highlight = palette.color(QPalette::Highlight);
    // The highlight is deep; on a dark canvas the ring needs more light to stand out.
    return isDark(palette) ? highlight.lighter(150) : highlight;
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
