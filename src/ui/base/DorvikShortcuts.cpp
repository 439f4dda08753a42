#include "ui/base/DorvikShortcuts.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The first character of `text`, a whole code point; empty for an empty text.
QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length);
}

} // namespace

namespace DorvikShortcuts {

const Binding &addEvent()
{
    static const Binding binding{SettingsKeys::shortcutEventKey,
                                 SettingsKeys::shortcutEventModifiers, u"n"_s, u"command"_s};
    return binding;
}

const Binding &addTask()
{
    static const Binding binding{SettingsKeys::shortcutTaskKey, SettingsKeys::shortcutTaskModifiers,
                                 u"n"_s, u"commandShift"_s};
    return binding;
}

QKeySequence keySequence(const Settings &settings, const Binding &binding)
{
    return keySequence(
        settings.string(binding.keySetting).value_or(binding.defaultKey),
        settings.string(binding.modifiersSetting).value_or(binding.defaultModifiers));
}

QKeySequence keySequence(const QString &key, const QString &modifierName)
{
    QString character = firstCharacter(key.toLower());
    if (character.isEmpty())
        character = u"n"_s;
    // Qt names a letter's key by its upper-case form.
    const char32_t code = character.toUpper().toUcs4().value(0);
    return QKeySequence(QKeyCombination(shortcutModifiers(modifierName), Qt::Key(code)));
}

const QList<QKeySequence> &reservedSequences()
{
    static const QList<QKeySequence> sequences = [] {
        QList<QKeySequence> all{QKeySequence(Qt::CTRL | Qt::Key_T),
                                QKeySequence(Qt::CTRL | Qt::Key_Q),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
        for (const auto key :
             {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Find, QKeySequence::Cut,
              QKeySequence::Copy, QKeySequence::Paste, QKeySequence::SelectAll})
            all += QKeySequence::keyBindings(key);
        return all;
    }();
    return sequences;
}

bool isReserved(const QKeySequence &sequence)
{
    return reservedSequences().contains(sequence);
}

} // namespace DorvikShortcuts

Qt::KeyboardModifiers shortcutModifiers(const QString &modifierName)
{
    if (modifierName == "commandShift"_L1)
        return Qt::ControlModifier | Qt::ShiftModifier;
    if (modifierName == "commandOption"_L1)
        return Qt::ControlModifier | Qt::AltModifier;
    if (modifierName == "commandControl"_L1)
        return Qt::ControlModifier | Qt::MetaModifier;
    return Qt::ControlModifier;
}

QString shortcutDisplayLabel(const QString &key, const QString &modifierName)
{
    const QString character = firstCharacter(key.toUpper());
    if (!character.isEmpty())
        return DorvikShortcuts::keySequence(key, modifierName).toString(QKeySequence::NativeText);
    // The modifiers alone: the text of a stand-in key without that key.
    const QString withKey =
        DorvikShortcuts::keySequence(u"a"_s, modifierName).toString(QKeySequence::NativeText);
    return withKey.chopped(2);
}
