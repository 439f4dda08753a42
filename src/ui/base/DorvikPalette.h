#pragma once

#include <QColor>
#include <QPalette>

// The fixed named colours of the window and the screens. Those that differ
// between light and dark take the palette they are drawn under; a palette
// counts as dark when its window colour is darker than mid-grey.
class DorvikPalette
{
public:
    static bool isDark(const QPalette &palette);

    static QColor eventSectionTint();
    // canvas, panelBackground, surface and windowBackground are one colour.
    static QColor canvas(const QPalette &palette);
    static QColor panelBackground(const QPalette &palette) { return canvas(palette); }
    static QColor surface(const QPalette &palette) { return canvas(palette); }
    static QColor windowBackground(const QPalette &palette) { return canvas(palette); }
    static QColor headerShade(const QPalette &palette);
    static QColor calendarTask(const QPalette &palette);
    static QColor hairline(const QPalette &palette);
    static QColor softHairline(const QPalette &palette);
    static QColor strongHairline(const QPalette &palette);
    static QColor softShadow(const QPalette &palette);
    static QColor segmentFill(const QPalette &palette);
    static QColor segmentShadow(const QPalette &palette);
    static QColor scrollThumb(const QPalette &palette);
    // The outline of an unticked check box: clear of both the window and the
    // box's own fill in either scheme.
    static QColor controlEdge(const QPalette &palette);
    // The edge of a popover, which shares the window's colour and would
    // otherwise melt into what lies under it.
    static QColor popoverEdge(const QPalette &palette);
    // The ring around whatever has the keyboard focus: in the accent, at
    // least minimumRingContrast against every surface of `palette`.
    static QColor focusRing(const QPalette &palette);
    static constexpr double minimumRingContrast = 3.0;
    // The contrast ratio of two opaque colours, from 1 to 21, by their
    // relative luminance (0 for black, 1 for white).
    static double contrast(const QColor &one, const QColor &other);
    static double luminance(const QColor &color);
    // The secondary text style, and the tertiary one at 60% of it.
    static QColor secondaryText(const QPalette &palette);
    static QColor tertiaryText(const QPalette &palette);
    // The fixed blue of accent shadows, whatever the accent.
    static QColor systemBlue();
    static QColor warningOrange();
    static QColor errorRed();
    static QColor successGreen();

private:
    static QColor withAlpha(QColor color, float alpha);
};
