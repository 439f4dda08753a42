#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Where a popup or a new window goes, so that it opens whole on the screen
// and next to what opened it. Pure functions of rectangles in global
// coordinates; `available` is the screen's available geometry.
namespace ScreenPlacement {

// Between an item and the popup beside or under it.
inline constexpr int anchorGap = 6;

// `frame` moved into `available` as far as it fits; a frame larger than it
// keeps its top-left corner on the screen.
QRect shiftedInto(QRect frame, const QRect &available);

// A popup of `size` beside `anchor`, `gap` away, top edges level: right of
// it, else left of it, where that side leaves room inside the window (when
// given), else inside the screen; then moved into that area. When neither
// side has room on the screen it takes the wider side and is moved onto the
// screen.
QPoint beside(const QRect &anchor, const QSize &size, const QRect &available,
              const std::optional<QRect> &window = std::nullopt, int gap = anchorGap);

// A popup of `size` under `anchor`, its left edge level with the anchor's,
// or above it when there is no room below; then moved into the window (when
// given and the popup fits in it), else onto the screen.
QPoint under(const QRect &anchor, const QSize &size, const QRect &available, int gap = anchorGap,
             const std::optional<QRect> &window = std::nullopt);

// A popup of `size` under `anchor`, its right edge level with the anchor's,
// or above it when there is no room below; then moved into the window (when
// given and the popup fits in it), else onto the screen.
QPoint underTrailing(const QRect &anchor, const QSize &size, const QRect &available,
                     int gap = anchorGap, const std::optional<QRect> &window = std::nullopt);

// A menu of `size` opened at `point`: its top-left corner there, or turned
// to end there on each side where it would run out of the window (when
// given and the menu fits in it), else out of the screen, and has room on
// the other side; then moved into that area.
QPoint atPoint(const QPoint &point, const QSize &size, const QRect &available,
               const std::optional<QRect> &window = std::nullopt);

// A window of `size` centred on `over`, moved onto the screen.
QPoint centredOn(const QRect &over, const QSize &size, const QRect &available);

// The available geometry of the screen that holds `point`, else that of
// `widget`'s screen, else of the primary screen; none without any screen.
std::optional<QRect> availableAt(const QPoint &point, const QWidget *widget = nullptr);

// Before `window` first shows: gives it its laid-out size and centres it on
// the window of `over`, or on the screen without one.
void centreWindowOn(QWidget &window, const QWidget *over);

} // namespace ScreenPlacement
