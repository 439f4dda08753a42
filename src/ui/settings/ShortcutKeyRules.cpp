#include "ui/settings/ShortcutKeyRules.h"

#include <QList>

namespace ShortcutKeyRules {

QString normalizedKey(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    for (const char32_t character : characters) {
        if (QChar::isLetterOrNumber(character))
            return QString::fromUcs4(&character, 1).toLower();
    }
    return {};
}

bool conflict(const QString &eventKey, const QString &eventModifiers, const QString &taskKey,
              const QString &taskModifiers)
{
    return !eventKey.isEmpty() && eventKey.toLower() == taskKey.toLower() &&
           eventModifiers == taskModifiers;
}

} // namespace ShortcutKeyRules
