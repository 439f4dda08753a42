#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class Settings;

// The keyboard shortcuts of the "追加" menu, from the four shortcut settings
// that the settings window writes. A modifier name is one of "command",
// "commandShift", "commandOption" and "commandControl"; command is Ctrl,
// option is Alt and control is Meta here. Any other name counts as "command".
namespace DorvikShortcuts {

struct Binding
{
    QString keySetting;
    QString modifiersSetting;
    QString defaultKey;
    QString defaultModifiers;
};

const Binding &addEvent(); // Nimbrel.shortcut.event*: "n", "command"
const Binding &addTask();  // Nimbrel.shortcut.task*: "n", "commandShift"

// The binding's stored or default values, as a key sequence.
QKeySequence keySequence(const Settings &settings, const Binding &binding);
// The shortcut of a key text and a modifier name: the key's first character,
// lower-cased ("n" when empty), with the modifiers.
QKeySequence keySequence(const QString &key, const QString &modifierName);

// The window's own fixed shortcuts (undo, redo, search, today, quit and the
// standard edit keys). A quick-add shortcut equal to one of them is left to
// its owner.
const QList<QKeySequence> &reservedSequences();
bool isReserved(const QKeySequence &sequence);

} // namespace DorvikShortcuts

// The modifiers of a modifier name; the comparison is exact.
Qt::KeyboardModifiers shortcutModifiers(const QString &modifierName);
// The shortcut as the menu shows it ("Ctrl+Shift+N"); the modifiers alone
// ("Ctrl+Shift") for an empty key.
QString shortcutDisplayLabel(const QString &key, const QString &modifierName);
