#include "WeekHeaderLook.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QPainter>

namespace {

QFont withWeight(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// Breeze's monochrome symbols are drawn in the text colour of the light
// theme; painting the colour over their own pixels gives them ours.
QPixmap tinted(const QIcon &icon, int size, double devicePixelRatio, const QColor &color)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace

WeekHeaderLook WeekHeaderLook::make(const QPalette &palette, const DorvikThemeAccent &accent,
                                    CalendarEventDisplayStyle displayStyle,
                                    const CalendarColorOverrides::Map &colorOverrides,
                                    double devicePixelRatio)
{
    using Style = DorvikTheme::TextStyle;
    WeekHeaderLook look;
    look.palette = palette;
    look.accent = accent;
    look.displayStyle = displayStyle;
    look.colorOverrides = colorOverrides;
    look.captionFont = DorvikTheme::font(Style::caption);
    look.caption2Font = DorvikTheme::font(Style::caption2);
    look.weekdayFont = withWeight(look.caption2Font, QFont::DemiBold);
    look.dayLabelFont = withWeight(DorvikTheme::font(Style::title3), QFont::DemiBold);
    look.overflowFont = withWeight(look.caption2Font, QFont::Medium);
    look.primary = palette.color(QPalette::WindowText);
    look.secondary = DorvikPalette::secondaryText(palette);
    look.canvas = DorvikPalette::canvas(palette);
    look.repeatSymbol = tinted(DorvikTheme::icon(QStringLiteral("repeat")), repeatSymbolSize,
                               devicePixelRatio, look.secondary);
    return look;
}
