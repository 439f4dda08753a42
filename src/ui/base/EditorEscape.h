#pragma once

#include <QString>

class QDialog;
class QKeyEvent;

// Escape in an editor: it would drop what was typed, so only an untouched
// form closes on it; キャンセル and the close button still close. A refused
// Escape is said to a screen reader, which otherwise hears nothing happen.
namespace EditorEscape {

// The text a reader hears when Escape keeps the editor open.
inline const QString refusedText = QStringLiteral(
    "入力した内容があるため、Escapeでは閉じません。閉じるには「キャンセル」を押してください。");

// Handles `event` when it is a plain Escape: rejects `editor` when
// `untouched`, else keeps it and says why. Whether it was one.
bool handle(QDialog &editor, QKeyEvent &event, bool untouched);

} // namespace EditorEscape
