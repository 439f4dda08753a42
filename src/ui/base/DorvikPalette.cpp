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
    return keptApart(palette.color(QPalette::Highlight), shownGrounds(grounds, palette),
                     isDark(palette), minimumMarkContrast);
}

QColor DorvikPalette::accentText(const QPalette &palette)
{
    return standingOut(palette.color(QPalette::Highlight), palette, minimumTextContrast);
}

QColor DorvikPalette::warningText(const QPalette &palette, const QList<QColor> &moreGrounds)
{
    return standingOut(warningOrange(), palette, minimumTextContrast, moreGrounds);
}

QColor DorvikPalette::errorText(const QPalette &palette, const QList<QColor> &moreGrounds)
{
    return standingOut(errorRed(), palette, minimumTextContrast, moreGrounds);
}

QColor DorvikPalette::successText(const QPalette &palette, const QList<QColor> &moreGrounds)
{
    return standingOut(successGreen(), palette, minimumTextContrast, moreGrounds);
}

QColor DorvikPalette::accentMark(const QPalette &palette)
{
    return standingOut(palette.color(QPalette::Highlight), palette, minimumMarkContrast);
}

QColor DorvikPalette::standingOut(const QColor &color, const QPalette &palette, double minimum,
                                  const QList<QColor> &moreGrounds)
{
    QList<QColor> grounds{palette.color(QPalette::Window),
                          palette.color(QPalette::Base),
                          palette.color(QPalette::Button),
                          canvas(palette),
                          headerShade(palette),
                          segmentFill(palette)};
    grounds.append(moreGrounds);
    return keptApart(color, shownGrounds(grounds, palette), isDark(palette), minimum);
}

QColor DorvikPalette::shownOnWindow(const QColor &color, float opacity, const QPalette &palette)
{
    return layered(palette.color(QPalette::Window), {withAlpha(color, opacity)});
}

// A see-through ground (a list that lets the panel show through its
// transparent base) is the window behind it.
QList<QColor> DorvikPalette::shownGrounds(const QList<QColor> &grounds, const QPalette &palette)
{
    QList<QColor> shown;
    shown.reserve(grounds.size());
    for (const QColor &ground : grounds)
        shown.append(shownOnWindow(ground, ground.alphaF(), palette));
    return shown;
}

QColor DorvikPalette::standingOutAt(const QColor &color, float opacity, const QPalette &palette,
                                    double minimum, const QList<QColor> &moreGrounds)
{
    return standingOut(shownOnWindow(color, opacity, palette), palette, minimum, moreGrounds);
}

QList<QColor> DorvikPalette::markGradient(const QList<QColor> &stops, const QPalette &palette)
{
    QList<QColor> kept;
    kept.reserve(stops.size());
    for (const QColor &stop : stops)
        kept.append(standingOutAt(stop, stop.alphaF(), palette, minimumMarkContrast));
    return kept;
}

DorvikPalette::InkedPlate DorvikPalette::textPlate(const QList<QColor> &stops,
                                                   const QPalette &palette)
{
    return inkedPlate(stops, palette, minimumTextContrast);
}

DorvikPalette::InkedPlate DorvikPalette::markPlate(const QList<QColor> &stops,
                                                   const QPalette &palette)
{
    return inkedPlate(stops, palette, minimumMarkContrast);
}

DorvikPalette::InkedPlate DorvikPalette::inkedPlate(const QList<QColor> &stops,
                                                    const QPalette &palette, double minimum)
{
    InkedPlate plate;
    for (const QColor &stop : stops)
        plate.stops.append(QColor(shownOnWindow(stop, stop.alphaF(), palette).rgb()));
    plate.ink = betterInk(plate.stops);
    // Away from the ink: a deep plate under white deepens, a pale one under
    // near-black pales, so the plate keeps the side of the colour chosen.
    const bool lighten = plate.ink != QColor(Qt::white);
    for (QColor &stop : plate.stops)
        stop = keptApart(stop, {plate.ink}, lighten, minimum);
    return plate;
}

DorvikPalette::InkedPlate DorvikPalette::standingTextPlate(const QList<QColor> &stops,
                                                           const QPalette &palette,
                                                           const QList<QColor> &moreGrounds)
{
    return standingPlate(stops, palette, minimumTextContrast, moreGrounds);
}

DorvikPalette::InkedPlate DorvikPalette::standingMarkPlate(const QList<QColor> &stops,
                                                           const QPalette &palette)
{
    return standingPlate(stops, palette, minimumMarkContrast, {});
}

DorvikPalette::InkedPlate DorvikPalette::standingPlate(const QList<QColor> &stops,
                                                       const QPalette &palette, double inkMinimum,
                                                       const QList<QColor> &moreGrounds)
{
    const QList<QColor> grounds = shownGrounds(
        QList<QColor>{palette.color(QPalette::Window), palette.color(QPalette::Base)} + moreGrounds,
        palette);
    const bool dark = isDark(palette);
    QList<QColor> standing;
    for (const QColor &stop : stops)
        standing.append(keptApart(shownOnWindow(stop, stop.alphaF(), palette), grounds, dark,
                                  minimumMarkContrast));
    InkedPlate plate = inkedPlate(standing, palette, inkMinimum);
    const bool standsOut =
        std::all_of(plate.stops.cbegin(), plate.stops.cend(), [&grounds](const QColor &stop) {
            return weakestContrast(stop, grounds) >= minimumMarkContrast;
        });
    if (standsOut)
        return plate;
    // The better ink took the plate back towards the window. The ink on the
    // far side from the window instead: moving the plate away from that ink
    // moves it away from the window too.
    plate.ink = dark ? nearBlack() : QColor(Qt::white);
    plate.stops = standing;
    for (QColor &stop : plate.stops)
        stop = keptApart(stop, {plate.ink}, dark, inkMinimum);
    return plate;
}

double DorvikPalette::weakestContrast(const QColor &color, const QList<QColor> &grounds)
{
    double lowest = std::numeric_limits<double>::max();
    for (const QColor &ground : grounds)
        lowest = std::min(lowest, contrast(color, ground));
    return lowest;
}

// White or near-black, whichever reads better on the stop where it reads
// worst; white where they read alike.
QColor DorvikPalette::betterInk(const QList<QColor> &stops)
{
    const QColor white(Qt::white);
    return weakestContrast(white, stops) >= weakestContrast(nearBlack(), stops) ? white
                                                                                : nearBlack();
}

QColor DorvikPalette::nearBlack()
{
    return QColor::fromRgb(0x1C, 0x1C, 0x1E);
}

// The colour itself where it stands out; else the colour with more light on
// a dark window, less on a light one, as little as it takes.
QColor DorvikPalette::keptApart(const QColor &color, const QList<QColor> &grounds, bool lighten,
                                double minimum)
{
    // Measured as drawn: the screen shows eight bits a channel, and rounding
    // to them can take a colour just under the ratio it was chosen for.
    const auto drawn = [](const QColor &candidate) { return QColor(candidate.toRgb().rgb()); };
    QColor kept = color.toHsl();
    kept.setAlphaF(1.0f);
    const float step = lighten ? 0.02f : -0.02f;
    const float end = lighten ? 1.0f : 0.0f;
    float lightness = kept.lightnessF();
    while (weakestContrast(drawn(kept), grounds) < minimum && lightness != end) {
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

// As the screen blends them: eight bits a channel and of opacity, each
// layer rounded down, so that a mark kept apart from the result is kept
// apart from the pixels too.
QColor DorvikPalette::layered(const QColor &ground, const QList<QColor> &layers)
{
    QRgb shown = ground.toRgb().rgb();
    for (const QColor &layer : layers) {
        const QRgb top = layer.toRgb().rgba();
        const int alpha = qAlpha(top);
        const auto over = [alpha](int upper, int lower) {
            return (upper * alpha + lower * (255 - alpha)) / 255;
        };
        shown = qRgb(over(qRed(top), qRed(shown)), over(qGreen(top), qGreen(shown)),
                     over(qBlue(top), qBlue(shown)));
    }
    return QColor(shown);
}

QList<QColor> DorvikPalette::tintedSurfaces(const QList<QColor> &tints, const QPalette &palette)
{
    return {layered(palette.color(QPalette::Window), tints), layered(canvas(palette), tints)};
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
