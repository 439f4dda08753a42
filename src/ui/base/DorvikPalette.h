#pragma once

#include <QColor>
#include <QList>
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
    // The accent as text (a chosen segment, a link, a label): at least
    // minimumTextContrast against every surface of `palette` (the window, a
    // field, a button's plate, a header, a chosen segment's plate).
    static QColor accentText(const QPalette &palette);
    // The accent as a mark that is not text (a task's circle, an icon, a
    // line): at least minimumMarkContrast against those surfaces.
    static QColor accentMark(const QPalette &palette);
    // `color`, or `color` with more light on a dark window and less on a
    // light one, as little as it takes to reach `minimum` against every
    // surface of `palette`; `color` may be any accent, not only the palette's.
    static QColor standingOut(const QColor &color, const QPalette &palette, double minimum);
    // `color` at `opacity` as it shows on the window, then kept apart as
    // standingOut keeps it. Opaque: a translucent mark (a dot, a plate) that
    // would melt into a dark window comes out as light as it takes.
    static QColor standingOutAt(const QColor &color, float opacity, const QPalette &palette,
                                double minimum);
    // The stops of an accent gradient drawn as a mark (a plate, a line): each
    // at its own opacity, kept apart by minimumMarkContrast.
    static QList<QColor> markGradient(const QList<QColor> &stops, const QPalette &palette);
    static constexpr double minimumTextContrast = 4.5;
    static constexpr double minimumMarkContrast = 3.0;
    // What to draw on a plate of `fill` (a check in a filled circle, text
    // on a filled button): white, or near-black where white would not show.
    static QColor onFill(const QColor &fill);
    // White on every stop of a plate, unless white falls under
    // minimumMarkContrast on one of them where near-black reads better.
    static QColor onPlate(const QList<QColor> &stops);
    // The stops of a plate that carries a label (a day number on its
    // circle, a title on its capsule, a chosen symbol): kept apart from the
    // window as markGradient keeps them, then deepened on a light window, or
    // lightened on a dark one, until labelOn(the result) reads on every stop
    // by `labelMinimum`.
    static QList<QColor> labelPlate(const QList<QColor> &stops, const QPalette &palette,
                                    double labelMinimum);
    // White where it reads by `minimum` on every stop, else near-black.
    static QColor labelOn(const QList<QColor> &stops, double minimum);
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
    static QColor nearBlack();
    static QColor withAlpha(QColor color, float alpha);
    static QColor keptApart(const QColor &color, const QList<QColor> &grounds, bool lighten,
                            double minimum);
};
