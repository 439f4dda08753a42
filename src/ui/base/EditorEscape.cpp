#include "ui/base/EditorEscape.h"

#include "ui/base/SpokenMessage.h"

#include <QDialog>
#include <QKeyEvent>

namespace EditorEscape {

bool handle(QDialog &editor, QKeyEvent &event, bool untouched)
{
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier)
        return false;
    event.accept();
    if (untouched)
        editor.reject();
    else
        SpokenMessage::say(editor, refusedText);
    return true;
}

} // namespace EditorEscape
