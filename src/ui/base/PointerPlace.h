#pragma once

class QWidget;

// Where the pointer is, as far as widgets go.
namespace PointerPlace {

// Whether the pointer is over `widget` or one of its children. Qt marks a
// widget as under the mouse only when the pointer enters it; one shown under
// a resting pointer (a screen built after the window appeared, as after a
// restart) stays unmarked until the next move, so the pointer's own position
// decides then.
bool isOver(const QWidget &widget);

} // namespace PointerPlace
