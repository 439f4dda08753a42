#pragma once

#include "ui/base/DorvikPalette.h"

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

// The average colour of the drawn (mostly opaque) pixels of a symbol: what
// a reader of a grabbed icon sees of its ink.
inline QColor inkOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alphaF() > 0.6f) {
                red += pixel.redF();
                green += pixel.greenF();
                blue += pixel.blueF();
                ++count;
            }
    return count ? QColor::fromRgbF(float(red / count), float(green / count), float(blue / count))
                 : QColor();
}

// Whether nearly every pixel (four in five) lies on the dark side of mid-grey,
// or on the light side: what a plate drawn in that appearance shows, a small
// symbol on it aside.
inline bool liesMostlyOnSide(const QImage &image, bool dark)
{
    int fitting = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            fitting += (image.pixelColor(x, y).lightnessF() < 0.5f) == dark;
    return fitting * 10 >= image.width() * image.height() * 8;
}

// The colour most pixels of `image` show: the ground of a label, the fill
// of a mark.
inline QColor commonestColor(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    return QColor(ground);
}

// How far the strongest pixel of `image` stands from its commonest one, the
// ground: for text, its stems; for a thin mark, its line.
inline double inkContrast(const QImage &image)
{
    const QColor ground = commonestColor(image);
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest =
                std::max(strongest, DorvikPalette::contrast(image.pixelColor(x, y), ground));
    return strongest;
}

// A part of a shown widget as the screen shows it, its parents' grounds
// included, one pixel a point.
inline QImage shownPart(QWidget &widget, const QRect &part)
{
    QCoreApplication::processEvents();
    QWidget *window = widget.window();
    return window->grab(QRect(widget.mapTo(window, part.topLeft()), part.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
