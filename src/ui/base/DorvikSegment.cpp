#include "ui/base/DorvikSegment.h"

#include "ui/base/DorvikPalette.h"

#include <QGraphicsDropShadowEffect>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

void DorvikSegment::setChosen(QToolButton &segment, bool chosen, const QColor &accent)
{
    segment.setChecked(chosen);
    // The switch's palette: the segment's own carries its style sheet's colours.
    const QPalette palette =
        segment.parentWidget() ? segment.parentWidget()->palette() : segment.palette();
    const QColor ink =
        chosen ? DorvikPalette::standingOut(accent, palette, DorvikPalette::minimumTextContrast)
               : DorvikPalette::secondaryText(palette);
    const QColor plate = chosen ? DorvikPalette::segmentFill(palette) : QColor(Qt::transparent);
    const QString sheet =
        u"QToolButton { border: none; border-radius: 8px; color: %1; "
        u"background: %2; }"_s.arg(ink.name(QColor::HexArgb), plate.name(QColor::HexArgb));
    if (segment.styleSheet() == sheet)
        return;
    segment.setStyleSheet(sheet);
    if (!chosen) {
        segment.setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = new QGraphicsDropShadowEffect(&segment);
    shadow->setColor(DorvikPalette::segmentShadow(palette));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    segment.setGraphicsEffect(shadow);
}
