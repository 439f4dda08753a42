#include "ui/base/MenuPlacement.h"

#include "ui/base/ScreenPlacement.h"

#include <QEvent>
#include <QMenu>

namespace {

// The open menu that holds `menu` as its submenu.
QMenu *openerOf(const QMenu &menu)
{
    const QList<QObject *> holders = menu.menuAction()->associatedObjects();
    for (QObject *holder : holders) {
        auto *opener = qobject_cast<QMenu *>(holder);
        if (opener && opener != &menu && opener->isVisible())
            return opener;
    }
    return nullptr;
}

// The window of the widget the menu, or the menu that opened it, belongs to.
QWidget *ownerWindow(const QMenu &menu)
{
    const QMenu *current = &menu;
    for (int depth = 0; depth < 16; ++depth) {
        if (const QMenu *opener = openerOf(*current)) {
            current = opener;
            continue;
        }
        QWidget *parent = current->parentWidget();
        if (auto *parentMenu = qobject_cast<QMenu *>(parent)) {
            current = parentMenu;
            continue;
        }
        return parent ? parent->window() : nullptr;
    }
    return nullptr;
}

// The submenu's item, across the whole width of the menu that holds it, with
// its top where the submenu's top goes for its first item to stand level
// with the item.
QRect itemRow(const QMenu &opener, const QMenu &submenu)
{
    const QRect item = opener.actionGeometry(submenu.menuAction());
    const QList<QAction *> actions = submenu.actions();
    const int firstItemTop = actions.isEmpty() ? 0 : submenu.actionGeometry(actions.first()).top();
    const int top = opener.mapToGlobal(item.topLeft()).y() - firstItemTop;
    return {opener.geometry().left(), top, opener.geometry().width(), item.height()};
}

} // namespace

MenuPlacement::MenuPlacement(QMenu &menu, QWidget *anchor)
    : QObject(&menu), m_menu(menu), m_anchor(anchor)
{
    setObjectName(QStringLiteral("menuPlacement"));
}

void MenuPlacement::keepInsideWindow(QMenu &menu, QWidget *anchor)
{
    if (auto *placement = menu.findChild<MenuPlacement *>(QString(), Qt::FindDirectChildrenOnly)) {
        placement->m_anchor = anchor;
        return;
    }
    menu.installEventFilter(new MenuPlacement(menu, anchor));
}

void MenuPlacement::popupAt(QMenu &menu, const QPoint &point)
{
    keepInsideWindow(menu);
    menu.findChild<MenuPlacement *>(QString(), Qt::FindDirectChildrenOnly)->m_point = point;
    menu.popup(point);
}

bool MenuPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has set the menu's geometry by now and not yet mapped it.
    if (event->type() == QEvent::Show) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            place(*menu);
            watchSubmenus(*menu);
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuPlacement::watchSubmenus(const QMenu &menu)
{
    const QList<QAction *> actions = menu.actions();
    for (QAction *action : actions) {
        if (QMenu *submenu = action->menu(); submenu && submenu != &m_menu)
            submenu->installEventFilter(this);
    }
}

void MenuPlacement::place(QMenu &menu) const
{
    const QWidget *window = ownerWindow(menu);
    const std::optional<QRect> available =
        ScreenPlacement::availableAt(menu.geometry().center(), &menu);
    if (!window || !available)
        return;
    const QRect inside = window->geometry();
    QPoint topLeft;
    if (const QMenu *opener = &menu == &m_menu ? nullptr : openerOf(menu)) {
        // Over a part of the menu that opened it rather than out of the
        // window, when neither side of that menu has room.
        const QRect area = inside.intersected(*available);
        const bool fits =
            menu.width() <= area.width() && menu.height() <= area.height() && !area.isEmpty();
        topLeft = ScreenPlacement::beside(itemRow(*opener, menu), menu.size(),
                                          fits ? area : *available, std::nullopt, 0);
    } else if (&menu != &m_menu) {
        return;
    } else if (m_point) {
        topLeft = ScreenPlacement::atPoint(*m_point, menu.size(), *available, inside);
    } else if (m_anchor) {
        const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        topLeft = ScreenPlacement::under(anchor, menu.size(), *available, 0, inside);
    } else {
        return;
    }
    menu.move(topLeft);
}
