#pragma once

class QComboBox;

// A drop-down reads its shown value as its name to a screen reader on this
// desktop (its label comes from the label that has it as buddy), and the
// reader keeps that name until told it changed: Qt says only that the value
// changed, so a value set by the program went on being read as the old one.
namespace SpokenComboValue {

// Tells a reader the new name whenever `combo`'s shown value changes by a
// signal it emits.
void follow(QComboBox &combo);

// Tells a reader the name of `combo` changed; for a change made while its
// signals are blocked.
void tell(QComboBox &combo);

} // namespace SpokenComboValue
