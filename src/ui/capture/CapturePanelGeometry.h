#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the capture panel sits over its window. The panel opens centred at
// its content's size; later it keeps its top edge and its horizontal centre
// while the content grows or shrinks, so that the form unfolds downwards. It
// never leaves the room it is given, the part of the window a user can see:
// it moves up when its bottom would pass the room's, and a content taller
// than the room scrolls inside it.
namespace CapturePanelGeometry {

inline constexpr double panelWidth = 390;
inline constexpr double fallbackHeight = 540;
// Reports of this size or less in either dimension are not usable yet.
inline constexpr double smallestUsableSide = 100;
// Changes of this size or less are measuring noise.
inline constexpr double smallestChange = 0.5;

// The content size to open at: the hint when it has a width, else 390 × 540.
QSizeF openingSize(const QSizeF &hint);

// The top edge of a panel of `content` centred in `room`.
double centredTop(const QSizeF &content, const QRectF &room);

// Whether a content report replaces the current content size.
bool isUsableReport(const QSizeF &current, const QSizeF &report);

// The panel's rectangle for `content` with its top edge at `anchoredTop`, in
// the coordinates of `room`: centred horizontally in the room, at most as
// tall as it, moved up as far as needed to end inside it.
QRectF frame(const QSizeF &content, double anchoredTop, const QRectF &room);

} // namespace CapturePanelGeometry
