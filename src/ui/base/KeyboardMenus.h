#pragma once

#include <QObject>

class QAction;
class QComboBox;
class QCoreApplication;
class QKeyEvent;
class QMenu;
class QString;
class QToolButton;
class QWidget;

// Menus for a keyboard user, the same in every widget:
// - Shift+F10 opens a text field's menu, as the menu key does;
// - a menu opened from the keyboard starts on its first item, so that a
//   screen reader says the menu as it opens and the arrows go on from
//   there; one opened by the mouse, and a submenu, start as Qt opens them.
// - a drop-down's list chosen from by Return shows the new value before it
//   closes: Qt gives the drop-down the keys back first and sets the value
//   after, so that a reader heard the old value as the keys came back.
// - a menu button shows the item chosen, by Return or a click, before its
//   menu closes, for the same reason: the menu gives the button the keys
//   back before the item acts. An item says what it shows there with
//   nameButtonOnChoice.
// Views with their own items (grids, painted lists) handle both keys
// themselves; their menus start on the first item as well.
class KeyboardMenus : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of `application` for as long as it runs.
    static void install(QCoreApplication &application);
    // The text `choice` gives its menu button once chosen, as the choice's
    // own handler will set it. An item without one leaves the button as it is.
    static void nameButtonOnChoice(QAction &choice, const QString &buttonText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardMenus(QObject *parent);

    static bool isTextField(const QObject *watched);
    static void openTextFieldMenu(QWidget &field);
    static bool isSubmenu(const QMenu &menu);
    static void startOnFirstItem(QMenu &menu);
    // The drop-down whose open list `watched` is, or null.
    static QComboBox *dropDownOfList(QObject *watched);
    static void takeListRowOnReturn(QObject *watched, const QKeyEvent &key);
    // The item of a menu that `event` chooses, if it is one.
    static QAction *menuChoice(QObject *watched, const QEvent &event);
    // The menu button whose menu `menu` is, or null.
    static QToolButton *buttonOfMenu(const QMenu &menu);
    static void nameButtonAfterChoice(QObject *watched, const QEvent &event);

    // Whether the last press came from the keyboard rather than the mouse.
    bool m_lastPressWasKey = false;
};
