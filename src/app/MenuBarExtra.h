#pragma once

#include "ui/capture/DorvikMenuBarView.h"

#include <QObject>

#include <functional>
#include <memory>

class AppCommands;
class QMenu;
class QSystemTrayIcon;

// The tray item and its window. A click on the item shows the tray window, a
// frameless tool window that hides again when it loses activation; the
// item's menu offers "クイック追加" and "Dorvikを開く" for hosts that open only
// menus. Where no tray exists, the "追加" menu offers "クイック追加", which
// shows the same content in a small ordinary window.
//
// Linux gives no position of a tray item: the window opens at the pointer on
// X11 and where the compositor puts it on Wayland.
class MenuBarExtra : public QObject
{
    Q_OBJECT

public:
    static inline const QString toolTip = QStringLiteral("Dorvik");
    static inline const QString iconSymbol = QStringLiteral("calendar.badge.checkmark");

    // `trayAvailable`: whether the desktop shows tray items.
    MenuBarExtra(const DorvikMenuBarView::Services &services, AppCommands &commands,
                 std::function<void()> openApp, bool trayAvailable, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    DorvikMenuBarView &view() const;
    // Null where there is no tray.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon.get(); }
    QMenu *trayMenu() const { return m_trayMenu.get(); }

    // The tray item's click: shows the window, or hides it when shown.
    void toggle();
    // Shows the window and gives it the keyboard.
    void open();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAtPointer();
    bool ownsActivePopup() const;

    DorvikMenuBarView::Services m_services;
    std::function<void()> m_openApp;
    bool m_trayAvailable = false;
    mutable std::unique_ptr<DorvikMenuBarView> m_view;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
};
