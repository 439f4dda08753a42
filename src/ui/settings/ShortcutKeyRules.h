#pragma once

#include <QString>

// What the shortcuts tab stores and warns about.
namespace ShortcutKeyRules {

// The first letter or number of `text` (any script), lower-cased; empty when
// there is none.
QString normalizedKey(const QString &text);
// Both quick-add commands have the same shortcut; an empty event key never counts.
bool conflict(const QString &eventKey, const QString &eventModifiers, const QString &taskKey,
              const QString &taskModifiers);

} // namespace ShortcutKeyRules
