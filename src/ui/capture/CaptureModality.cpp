#include "ui/capture/CaptureModality.h"

#include "ui/capture/CapturePanel.h"

#include <QAction>
#include <QApplication>
#include <QShortcut>

namespace {

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The window a widget acts in: a popup (a menu, a drop-down) acts in the
// window it drops from.
const QWidget *hostWindow(const QWidget *widget)
{
    const QWidget *window = widget->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The widgets a shortcut belongs to: an action's widgets and menus, a
// shortcut's parent, or the widget that took the key sequence itself.
QList<const QWidget *> shortcutOwners(QObject *receiver)
{
    QList<const QWidget *> owners;
    if (auto *widget = qobject_cast<QWidget *>(receiver)) {
        owners.append(widget);
    } else if (auto *action = qobject_cast<QAction *>(receiver)) {
        for (QObject *object : action->associatedObjects()) {
            if (auto *associated = qobject_cast<QWidget *>(object))
                owners.append(associated);
        }
    } else if (auto *shortcut = qobject_cast<QShortcut *>(receiver)) {
        if (auto *parent = qobject_cast<QWidget *>(shortcut->parent()))
            owners.append(parent);
    }
    return owners;
}

} // namespace

CaptureModality::CaptureModality(CapturePanel &panel) : QObject(&panel), m_panel(panel)
{
    qApp->installEventFilter(this);
}

CaptureModality::~CaptureModality()
{
    qApp->removeEventFilter(this);
}

bool CaptureModality::isInPanel(const QWidget *widget) const
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == &m_panel)
            return true;
    }
    return false;
}

bool CaptureModality::isGuarding() const
{
    return m_panel.isVisible() && !m_panel.isClosing();
}

bool CaptureModality::isBlockedWidget(const QWidget *widget) const
{
    return !isInPanel(widget) && hostWindow(widget) == hostWindow(&m_panel);
}

bool CaptureModality::isBlocked(QObject *receiver, QEvent::Type type) const
{
    if (type != QEvent::Shortcut) {
        auto *widget = qobject_cast<QWidget *>(receiver);
        return widget && isBlockedWidget(widget);
    }
    const QList<const QWidget *> owners = shortcutOwners(receiver);
    const bool ownedByPanel = std::any_of(
        owners.begin(), owners.end(), [this](const QWidget *owner) { return isInPanel(owner); });
    const bool ownedByWindow =
        std::any_of(owners.begin(), owners.end(),
                    [this](const QWidget *owner) { return isBlockedWidget(owner); });
    return !ownedByPanel && ownedByWindow;
}

bool CaptureModality::eventFilter(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!isInput(type) || !isGuarding() || !isBlocked(receiver, type))
        return false;
    // A key typed while the focus is still outside (before the panel's
    // field took it, or with no field at all) is the panel's. A key the
    // panel itself let pass on to the window stops here.
    if (isKey(type) && !m_forwardingKey && !isInPanel(QApplication::focusWidget())) {
        m_forwardingKey = true;
        QCoreApplication::sendEvent(&m_panel, event);
        m_forwardingKey = false;
    }
    return true;
}
