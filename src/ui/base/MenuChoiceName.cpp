#include "ui/base/MenuChoiceName.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// The item `event` chooses in `menu`, if any.
QAction *chosenBy(const QMenu &menu, const QEvent &event)
{
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent &>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter ? menu.activeAction() : nullptr;
    }
    if (event.type() == QEvent::MouseButtonRelease)
        return menu.actionAt(static_cast<const QMouseEvent &>(event).position().toPoint());
    return nullptr;
}

} // namespace

MenuChoiceName::MenuChoiceName(QToolButton &button) : QObject(&button), m_button(button)
{
    setObjectName(QStringLiteral("menuChoiceName"));
}

void MenuChoiceName::install(QToolButton &button)
{
    if (QMenu *menu = button.menu())
        menu->installEventFilter(new MenuChoiceName(button));
}

bool MenuChoiceName::eventFilter(QObject *watched, QEvent *event)
{
    const auto *menu = qobject_cast<QMenu *>(watched);
    const QAction *chosen = menu ? chosenBy(*menu, *event) : nullptr;
    if (chosen && chosen->isEnabled() && !chosen->isSeparator() && !chosen->menu()) {
        const QString name = chosen->data().toString();
        if (!name.isEmpty())
            m_button.setText(name);
    }
    return false;
}
