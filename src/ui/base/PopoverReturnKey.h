#pragma once

class QKeyEvent;
class QWidget;

// Outside a dialog Qt presses a focused button on Space only; the editors'
// buttons take Return too, so a popover's buttons do as well. A mark that
// ticks stays on Space: a popover may open with the keys on it.
namespace PopoverReturnKey {

// Presses the push button of `popover` that holds the keys when `key` is
// Return or Enter; says whether it did.
bool pressFocusedButton(QWidget &popover, const QKeyEvent &key);

} // namespace PopoverReturnKey
