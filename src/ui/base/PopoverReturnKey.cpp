#include "ui/base/PopoverReturnKey.h"

#include <QKeyEvent>
#include <QPushButton>

namespace PopoverReturnKey {

bool pressFocusedButton(QWidget &popover, const QKeyEvent &key)
{
    const bool returnKey = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    auto *button = qobject_cast<QPushButton *>(popover.focusWidget());
    if (!returnKey || !button || !button->isEnabled() || button->isCheckable())
        return false;
    button->click();
    return true;
}

} // namespace PopoverReturnKey
