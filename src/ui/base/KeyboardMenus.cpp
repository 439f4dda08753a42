#include "ui/base/KeyboardMenus.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// Where a menu's item keeps the text it gives its menu button.
constexpr char buttonTextOnChoice[] = "buttonTextOnChoice";

} // namespace

KeyboardMenus::KeyboardMenus(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("keyboardMenus"));
}

void KeyboardMenus::install(QCoreApplication &application)
{
    if (application.findChild<KeyboardMenus *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new KeyboardMenus(&application));
}

void KeyboardMenus::nameButtonOnChoice(QAction &choice, const QString &buttonText)
{
    choice.setProperty(buttonTextOnChoice, buttonText);
}

bool KeyboardMenus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        m_lastPressWasKey = true;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier && isTextField(watched)) {
            openTextFieldMenu(*static_cast<QWidget *>(watched));
            return true;
        }
        takeListRowOnReturn(watched, *key);
        nameButtonAfterChoice(watched, *event);
        break;
    }
    case QEvent::ShortcutOverride:
        // Where Qt's drop-down takes Return, before any key press.
        takeListRowOnReturn(watched, *static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_lastPressWasKey = false;
        break;
    case QEvent::MouseButtonRelease:
        nameButtonAfterChoice(watched, *event);
        break;
    case QEvent::Show:
        // A turn later: Qt shows the menu, then maps it and makes it the
        // popup that takes the keys.
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && m_lastPressWasKey) {
            QMetaObject::invokeMethod(
                menu, [menu] { startOnFirstItem(*menu); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardMenus::isTextField(const QObject *watched)
{
    return qobject_cast<const QLineEdit *>(watched) ||
           qobject_cast<const QAbstractSpinBox *>(watched) ||
           qobject_cast<const QPlainTextEdit *>(watched) ||
           qobject_cast<const QTextEdit *>(watched);
}

// At the text cursor, as the menu key opens it.
void KeyboardMenus::openTextFieldMenu(QWidget &field)
{
    QPoint at = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (!field.rect().contains(at))
        at = field.rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, field.mapToGlobal(at));
    QCoreApplication::sendEvent(&field, &menu);
}

QComboBox *KeyboardMenus::dropDownOfList(QObject *watched)
{
    auto *list = qobject_cast<QAbstractItemView *>(watched);
    QWidget *frame = list ? list->parentWidget() : nullptr;
    auto *dropDown = frame ? qobject_cast<QComboBox *>(frame->parentWidget()) : nullptr;
    return dropDown && dropDown->view() == list && frame->isVisible() ? dropDown : nullptr;
}

// Only the value: Qt then closes the list and reports the choice as it
// always does, now of the value already shown.
void KeyboardMenus::takeListRowOnReturn(QObject *watched, const QKeyEvent &key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return;
    QComboBox *dropDown = dropDownOfList(watched);
    if (!dropDown)
        return;
    const QModelIndex row = dropDown->view()->currentIndex();
    if (row.isValid() && (row.flags() & Qt::ItemIsEnabled) && row.row() != dropDown->currentIndex())
        dropDown->setCurrentIndex(row.row());
}

QAction *KeyboardMenus::menuChoice(QObject *watched, const QEvent &event)
{
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu)
        return nullptr;
    QAction *item = nullptr;
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent &>(event).key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            item = menu->activeAction();
    } else if (event.type() == QEvent::MouseButtonRelease) {
        item = menu->actionAt(static_cast<const QMouseEvent &>(event).position().toPoint());
    }
    const bool chooses = item && item->isEnabled() && !item->isSeparator() && !item->menu();
    return chooses ? item : nullptr;
}

QToolButton *KeyboardMenus::buttonOfMenu(const QMenu &menu)
{
    const QList<QObject *> holders = menu.menuAction()->associatedObjects();
    for (QObject *holder : holders) {
        auto *button = qobject_cast<QToolButton *>(holder);
        if (button && button->menu() == &menu)
            return button;
    }
    return nullptr;
}

// Only the text: the menu then closes and the item acts as it always does.
void KeyboardMenus::nameButtonAfterChoice(QObject *watched, const QEvent &event)
{
    const QAction *choice = menuChoice(watched, event);
    const QVariant text = choice ? choice->property(buttonTextOnChoice) : QVariant();
    if (!text.isValid())
        return;
    if (QToolButton *button = buttonOfMenu(*static_cast<QMenu *>(watched)))
        button->setText(text.toString());
}

bool KeyboardMenus::isSubmenu(const QMenu &menu)
{
    const QList<QObject *> holders = menu.menuAction()->associatedObjects();
    return std::any_of(holders.cbegin(), holders.cend(), [&menu](QObject *holder) {
        auto *opener = qobject_cast<QMenu *>(holder);
        return opener && opener != &menu && opener->isVisible();
    });
}

// As the first Down does: it passes over separators and disabled items,
// and opens no submenu.
void KeyboardMenus::startOnFirstItem(QMenu &menu)
{
    if (!menu.isVisible() || menu.activeAction() || isSubmenu(menu))
        return;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &down);
}
