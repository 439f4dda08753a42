#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

// The named colours of the window and the screens, grouped by what they
// answer: what things stand on (surfaces), what text is drawn in, what a
// plate that carries a label or a tick looks like, and what a mark (a line,
// a circle, a ring) is drawn in. Those that differ between light and dark
// take the palette they are drawn under; a palette counts as dark when its
// window colour is darker than mid-grey.
class DorvikPalette
{
public:
    // Text reads by 4.5 to 1 on what it stands on, a mark by 3 to 1.
    static constexpr double minimumTextContrast = 4.5;
    static constexpr double minimumMarkContrast = 3.0;

    static bool isDark(const QPalette &palette);

    // --- Surfaces ---------------------------------------------------------
    // canvas, panelBackground, surface and windowBackground are one colour.
    static QColor canvas(const QPalette &palette);
    static QColor panelBackground(const QPalette &palette) { return canvas(palette); }
    static QColor surface(const QPalette &palette) { return canvas(palette); }
    static QColor windowBackground(const QPalette &palette) { return canvas(palette); }
    static QColor headerShade(const QPalette &palette);
    static QColor calendarTask(const QPalette &palette);
    static QColor eventSectionTint();
    static QColor segmentFill(const QPalette &palette);
    static QColor segmentShadow(const QPalette &palette);
    static QColor softShadow(const QPalette &palette);

    // --- Text -------------------------------------------------------------
    // The secondary text style, and the tertiary one at 60% of it.
    static QColor secondaryText(const QPalette &palette);
    static QColor tertiaryText(const QPalette &palette);
    // The accent as text (a chosen segment, a link, a label).
    static QColor accentText(const QPalette &palette);
    // A warning, an error or a success said in words: the status colour,
    // deepened on a light window or lightened on a dark one until it reads,
    // there and on each of `moreGrounds` (a button's plate).
    static QColor warningText(const QPalette &palette, const QList<QColor> &moreGrounds = {});
    static QColor errorText(const QPalette &palette, const QList<QColor> &moreGrounds = {});
    static QColor successText(const QPalette &palette, const QList<QColor> &moreGrounds = {});

    // --- Plates that carry ink --------------------------------------------
    // A plate in the accent (a primary button, a title capsule, today's
    // circle, a chosen row) keeps the colour the user chose; its ink is
    // white on a deep plate and near-black on a pale one, whichever reads
    // better on every stop. Only where neither reads well enough is the
    // plate moved, away from its ink, as little as it takes.
    struct InkedPlate
    {
        // Opaque, as they show on the window.
        QList<QColor> stops;
        QColor ink;
    };
    // For a label: the ink reads by minimumTextContrast on every stop.
    static InkedPlate textPlate(const QList<QColor> &stops, const QPalette &palette);
    // For a tick or a symbol: the ink reads by minimumMarkContrast.
    static InkedPlate markPlate(const QList<QColor> &stops, const QPalette &palette);
    // For a label on a plate that its colour alone sets apart from the
    // window (today's circle, a primary button, a highlighted row): the
    // stops also stand out by minimumMarkContrast from the window and the
    // fields it stands on, moved as little as that takes; a pale accent on
    // a light window deepens, a deep one on a dark window lightens.
    // `moreGrounds` are what the plate stands on besides (a tinted cell).
    static InkedPlate standingTextPlate(const QList<QColor> &stops, const QPalette &palette,
                                        const QList<QColor> &moreGrounds = {});
    // The same for a symbol on such a plate (the chosen sidebar icon): the
    // ink reads by minimumMarkContrast.
    static InkedPlate standingMarkPlate(const QList<QColor> &stops, const QPalette &palette);

    // --- Marks --------------------------------------------------------------
    // The accent as a mark that stands on the window (a task's circle, an
    // icon, a line): it alone changes colour, as little as it takes, to stand
    // apart from every surface.
    static QColor accentMark(const QPalette &palette);
    // The ring around whatever has the keyboard focus: in the accent, at
    // least minimumMarkContrast against every surface it is drawn on.
    static QColor focusRing(const QPalette &palette);
    // `color`, or `color` with more light on a dark window and less on a
    // light one, as little as it takes to reach `minimum` against every
    // surface of `palette` and every one of `moreGrounds` (what a control
    // draws under it); `color` may be any accent, not only the palette's.
    static QColor standingOut(const QColor &color, const QPalette &palette, double minimum,
                              const QList<QColor> &moreGrounds = {});
    // `color` at `opacity` as it shows on the window, then kept apart as
    // standingOut keeps it. Opaque: a translucent mark (a dot, a plate) that
    // would melt into a dark window comes out as light as it takes.
    static QColor standingOutAt(const QColor &color, float opacity, const QPalette &palette,
                                double minimum, const QList<QColor> &moreGrounds = {});
    // The stops of an accent gradient drawn as a mark on the window (an
    // underline): each at its own opacity, kept apart by minimumMarkContrast.
    static QList<QColor> markGradient(const QList<QColor> &stops, const QPalette &palette);
    static QColor hairline(const QPalette &palette);
    static QColor softHairline(const QPalette &palette);
    static QColor strongHairline(const QPalette &palette);
    static QColor scrollThumb(const QPalette &palette);
    // The outline of an unticked check box: clear of both the window and the
    // box's own fill in either scheme.
    static QColor controlEdge(const QPalette &palette);
    // The edge of a popover, which shares the window's colour and would
    // otherwise melt into what lies under it.
    static QColor popoverEdge(const QPalette &palette);

    // --- Fixed colours, as marks and shadows ---------------------------------
    // The fixed blue of accent shadows, whatever the accent.
    static QColor systemBlue();
    static QColor warningOrange();
    static QColor errorRed();
    static QColor successGreen();

    // --- Measures -------------------------------------------------------------
    // The contrast ratio of two opaque colours, from 1 to 21, by their
    // relative luminance (0 for black, 1 for white).
    static double contrast(const QColor &one, const QColor &other);
    // What translucent `layers`, the first lowest, show over an opaque `ground`.
    static QColor layered(const QColor &ground, const QList<QColor> &layers);
    // The window and the canvas under translucent `tints` (a cell's shade),
    // the first lowest, as they show: the grounds of what a tinted part of a
    // grid carries, whichever of the two the grid is drawn on.
    static QList<QColor> tintedSurfaces(const QList<QColor> &tints, const QPalette &palette);
    static double luminance(const QColor &color);

private:
    static QColor nearBlack();
    static QColor withAlpha(QColor color, float alpha);
    static QColor shownOnWindow(const QColor &color, float opacity, const QPalette &palette);
    static QList<QColor> shownGrounds(const QList<QColor> &grounds, const QPalette &palette);
    static QColor betterInk(const QList<QColor> &stops);
    static InkedPlate standingPlate(const QList<QColor> &stops, const QPalette &palette,
                                    double inkMinimum, const QList<QColor> &moreGrounds);
    static InkedPlate inkedPlate(const QList<QColor> &stops, const QPalette &palette,
                                 double minimum);
    static double weakestContrast(const QColor &color, const QList<QColor> &grounds);
    static QColor keptApart(const QColor &color, const QList<QColor> &grounds, bool lighten,
                            double minimum);
};
