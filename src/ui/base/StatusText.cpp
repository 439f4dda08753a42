#include "ui/base/StatusText.h"

#include "ui/base/DorvikPalette.h"

#include <QEvent>
#include <QWidget>

namespace {

const char *const toneProperty = "dorvikStatusTone";
const char *const roleProperty = "dorvikStatusRole";

// Gives a widget its status colour again when its palette changes. One
// filter serves every widget; the tone rides on the widget itself.
class StatusRecolourer : public QObject
{
public:
    static StatusRecolourer &instance()
    {
        static StatusRecolourer recolourer;
        return recolourer;
    }

    static void recolour(QWidget &widget)
    {
        const QVariant tone = widget.property(toneProperty);
        if (!tone.isValid())
            return;
        const auto role = QPalette::ColorRole(widget.property(roleProperty).toInt());
        QPalette palette = widget.palette();
        const QColor wanted = StatusText::color(StatusText::Tone(tone.toInt()), palette);
        // Setting the palette is itself a palette change; only a real one repeats.
        if (palette.color(QPalette::Active, role) == wanted &&
            palette.color(QPalette::Inactive, role) == wanted)
            return;
        // Disabled keeps the style's dimmed text.
        palette.setColor(QPalette::Active, role, wanted);
        palette.setColor(QPalette::Inactive, role, wanted);
        widget.setPalette(palette);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange && watched->isWidgetType())
            recolour(*static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void StatusText::apply(QWidget &widget, std::optional<Tone> tone, QPalette::ColorRole role)
{
    if (!tone) {
        widget.setProperty(toneProperty, QVariant());
        widget.removeEventFilter(&StatusRecolourer::instance());
        return;
    }
    widget.setProperty(toneProperty, int(*tone));
    widget.setProperty(roleProperty, int(role));
    widget.installEventFilter(&StatusRecolourer::instance());
    StatusRecolourer::recolour(widget);
}

QColor StatusText::color(Tone tone, const QPalette &palette)
{
    switch (tone) {
    case Tone::warning:
        return DorvikPalette::warningText(palette);
    case Tone::error:
        return DorvikPalette::errorText(palette);
    case Tone::success:
        return DorvikPalette::successText(palette);
    }
    return DorvikPalette::errorText(palette);
}
