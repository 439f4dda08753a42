#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QMenu;
class QWidget;

// Keeps a menu and its submenus inside the window they belong to, where they
// fit, as the popovers are: Qt places a menu, and a submenu beside its item,
// only on the screen, so that a small window lets them run out of it.
//
// A menu opened under a button stays under it (or above it); one opened at a
// point turns to end at that point on the side where the window ends; a
// submenu opens right of its item, else left of it, else over part of the
// menu that opened it. Each is then moved into the window's part of the
// screen, or onto the screen when the window is too small for it.
class MenuPlacement : public QObject
{
    Q_OBJECT

public:
    // Watches `menu` for as long as it lives, and each submenu it holds when
    // it opens. `anchor` is the button it opens under, if any; without one,
    // the menu stands where its owner puts it and only its submenus move.
    static void keepInsideWindow(QMenu &menu, QWidget *anchor = nullptr);
    // Opens `menu` at `point` (global), as a context menu opens.
    static void popupAt(QMenu &menu, const QPoint &point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MenuPlacement(QMenu &menu, QWidget *anchor);
    void place(QMenu &menu) const;
    void watchSubmenus(const QMenu &menu);

    QMenu &m_menu;
    QPointer<QWidget> m_anchor;
    std::optional<QPoint> m_point;
};
