#include "ui/base/StatusText.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/PaletteFollower.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {

const char *const toneProperty = "dorvikStatusTone";
const char *const roleProperty = "dorvikStatusRole";

// A widget's status colour, for the tone that rides on the widget itself.
class StatusRecolouring
{
public:
    static PaletteFollower &follower()
    {
        static PaletteFollower follower(&recolour);
        return follower;
    }

private:
    static void recolour(QWidget &widget)
    {
        const QVariant tone = widget.property(toneProperty);
        if (!tone.isValid())
            return;
        const auto role = QPalette::ColorRole(widget.property(roleProperty).toInt());
        QPalette palette = widget.palette();
        const QColor wanted =
            StatusText::color(StatusText::Tone(tone.toInt()), palette,
                              role == QPalette::ButtonText ? drawnPlate(widget) : QList<QColor>());
        // Setting the palette is itself a palette change; only a real one repeats.
        if (palette.color(QPalette::Active, role) == wanted &&
            palette.color(QPalette::Inactive, role) == wanted)
            return;
        // Disabled keeps the style's dimmed text.
        palette.setColor(QPalette::Active, role, wanted);
        palette.setColor(QPalette::Inactive, role, wanted);
        widget.setPalette(palette);
    }

    // A button's plate as its style draws it, at rest and under the pointer:
    // the style shades the button colour, lighter on a dark window, so the
    // text stands on that shade, not on the palette's button colour.
    static QList<QColor> drawnPlate(const QWidget &button)
    {
        QImage image(plateSize, plateSize, QImage::Format_RGB32);
        QList<QColor> shades;
        for (const bool hovered : {false, true}) {
            image.fill(button.palette().color(QPalette::Window));
            QStyleOptionButton option;
            option.initFrom(&button);
            option.rect = image.rect();
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            if (hovered)
                option.state |= QStyle::State_MouseOver;
            QPainter painter(&image);
            button.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter,
                                          &button);
            painter.end();
            // Down the middle, clear of the rim.
            for (int y = 3; y < plateSize - 3; ++y)
                shades.append(image.pixelColor(plateSize / 2, y));
        }
        return shades;
    }

    static constexpr int plateSize = 24;
};

} // namespace

void StatusText::apply(QWidget &widget, std::optional<Tone> tone, QPalette::ColorRole role)
{
    if (!tone) {
        widget.setProperty(toneProperty, QVariant());
        StatusRecolouring::follower().stop(widget);
        return;
    }
    widget.setProperty(toneProperty, int(*tone));
    widget.setProperty(roleProperty, int(role));
    StatusRecolouring::follower().follow(widget);
}

QColor StatusText::color(Tone tone, const QPalette &palette, const QList<QColor> &moreGrounds)
{
    switch (tone) {
    case Tone::warning:
        return DorvikPalette::warningText(palette, moreGrounds);
    case Tone::error:
        return DorvikPalette::errorText(palette, moreGrounds);
    case Tone::success:
        return DorvikPalette::successText(palette, moreGrounds);
    }
    return DorvikPalette::errorText(palette, moreGrounds);
}
