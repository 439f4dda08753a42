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
    const QList<QColor> grounds{palette.color(QPalette::Window), palette.color(QPalette::Base),
                                palette.color(QPalette::Button), headerShade(palette)};
    return keptApart(palette.color(QPalette::Highlight), grounds, isDark(palette),
                     minimumRingContrast);
}

QColor DorvikPalette::accentText(const QPalette &palette)
{
    return standingOut(palette.color(QPalette::Highlight), palette, minimumTextContrast);
}

QColor DorvikPalette::accentMark(const QPalette &palette)
{
    return standingOut(palette.color(QPalette::Highlight), palette, minimumMarkContrast);
}

QColor DorvikPalette::standingOut(const QColor &color, const QPalette &palette, double minimum)
{
    const QList<QColor> grounds{palette.color(QPalette::Window),
                                palette.color(QPalette::Base),
                                palette.color(QPalette::Button),
                                canvas(palette),
                                headerShade(palette),
                                segmentFill(palette)};
    return keptApart(color, grounds, isDark(palette), minimum);
}

QColor DorvikPalette::standingOutAt(const QColor &color, float opacity, const QPalette &palette,
                                    double minimum)
{
    const QColor window = palette.color(QPalette::Window).toRgb();
    const QColor rgb = color.toRgb();
    const auto over = [opacity](float top, float ground) {
        return opacity * top + (1 - opacity) * ground;
    };
    const QColor shown =
        QColor::fromRgbF(over(rgb.redF(), window.redF()), over(rgb.greenF(), window.greenF()),
                         over(rgb.blueF(), window.blueF()));
    return standingOut(shown, palette, minimum);
}

QList<QColor> DorvikPalette::markGradient(const QList<QColor> &stops, const QPalette &palette)
{
    QList<QColor> kept;
    kept.reserve(stops.size());
    for (const QColor &stop : stops)
        kept.append(standingOutAt(stop, stop.alphaF(), palette, minimumMarkContrast));
    return kept;
}

QColor DorvikPalette::onPlate(const QList<QColor> &stops)
{
    const QColor white(Qt::white);
    for (const QColor &stop : stops) {
        if (contrast(white, stop) < minimumMarkContrast && onFill(stop) != white)
            return onFill(stop);
    }
    return white;
}

QList<QColor> DorvikPalette::labelPlate(const QList<QColor> &stops, const QPalette &palette,
                                        double labelMinimum)
{
    QList<QColor> kept = markGradient(stops, palette);
    if (labelOn(kept, labelMinimum) == QColor(Qt::white))
        return kept;
    // Deepening keeps a plate apart from a light window and lightening from
    // a dark one, so the label gains without the plate losing its edge.
    const bool dark = isDark(palette);
    const QColor ink = dark ? nearBlack() : QColor(Qt::white);
    for (QColor &stop : kept)
        stop = keptApart(stop, {ink}, dark, labelMinimum);
    return kept;
}

QColor DorvikPalette::labelOn(const QList<QColor> &stops, double minimum)
{
    const QColor white(Qt::white);
    for (const QColor &stop : stops) {
        if (contrast(white, stop) < minimum)
            return nearBlack();
    }
    return white;
}

QColor DorvikPalette::nearBlack()
{
    return QColor::fromRgb(0x1C, 0x1C, 0x1E);
}

QColor DorvikPalette::onFill(const QColor &fill)
{
    const QColor ink = QColor(Qt::white);
    const QColor dark = nearBlack();
    return contrast(ink, fill) >= contrast(dark, fill) ? ink : dark;
}

// The colour itself where it stands out; else the colour with more light on
// a dark window, less on a light one, as little as it takes.
QColor DorvikPalette::keptApart(const QColor &color, const QList<QColor> &grounds, bool lighten,
                                double minimum)
{
    const auto weakest = [&grounds](const QColor &candidate) {
        double lowest = std::numeric_limits<double>::max();
        for (const QColor &ground : grounds)
            lowest = std::min(lowest, contrast(candidate, ground));
        return lowest;
    };
    // Measured as drawn: the screen shows eight bits a channel, and rounding
    // to them can take a colour just under the ratio it was chosen for.
    const auto drawn = [](const QColor &candidate) { return QColor(candidate.toRgb().rgb()); };
    QColor kept = color.toHsl();
    kept.setAlphaF(1.0f);
    const float step = lighten ? 0.02f : -0.02f;
    const float end = lighten ? 1.0f : 0.0f;
    float lightness = kept.lightnessF();
    while (weakest(drawn(kept)) < minimum && lightness != end) {
        lightness = std::clamp(lightness + step, 0.0f, 1.0f);
        kept.setHslF(kept.hslHueF(), kept.hslSaturationF(), lightness);
    }
    return drawn(kept);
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
