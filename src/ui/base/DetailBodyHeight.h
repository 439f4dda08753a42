#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// How tall the scrolling body of a detail popover may be, and how it
// follows its measured content.
namespace DetailBodyHeight {

// The body's height before anything was measured.
inline constexpr double initial = 320;

// The most the body may take on a screen `screenHeight` high: 120 px of the
// screen stay free, and 70 more for the footer whenever the item is
// editable (also when a series hides the footer); never less than 160, never
// more than 750 (editable) or 820.
double cap(double screenHeight, bool isEditable);

// The measured height after the content reported `height`: unchanged for no
// height or a change of 1 px or less, else `height` rounded up.
double next(double measured, double height);

} // namespace DetailBodyHeight
