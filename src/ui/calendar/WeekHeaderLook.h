#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/base/DorvikThemeAccent.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>

// Fonts, colours and icons of the week header's headings and cards, worked out
// once per layout from the palette, the accent and the display settings, so
// that painting reads them only.
struct WeekHeaderLook
{
    QPalette palette;
    DorvikThemeAccent accent;
    CalendarEventDisplayStyle displayStyle = CalendarEventDisplayStyle::minimal;
    CalendarColorOverrides::Map colorOverrides;

    QFont captionFont;
    QFont caption2Font;
    QFont weekdayFont;
    QFont dayLabelFont;
    QFont overflowFont;

    QColor primary;
    QColor secondary;
    QColor canvas;
    // The repeat symbol of preview cards, already in the secondary colour.
    QPixmap repeatSymbol;

    static constexpr int repeatSymbolSize = 10;

    static WeekHeaderLook make(const QPalette &palette, const DorvikThemeAccent &accent,
                               CalendarEventDisplayStyle displayStyle,
                               const CalendarColorOverrides::Map &colorOverrides,
                               double devicePixelRatio);
};
