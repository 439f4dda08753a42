#include "ui/base/PointerPressHold.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <utility>

PointerPressHold::PointerPressHold(QObject *parent)
    : QObject(parent), m_pressed(QGuiApplication::mouseButtons() != Qt::NoButton)
{
    qApp->installEventFilter(this);
}

void PointerPressHold::apply(std::function<void()> change)
{
    if (m_pressed) {
        m_waiting = std::move(change);
        return;
    }
    m_waiting = nullptr;
    change();
}

bool PointerPressHold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    // A drag hands its release on once it has dropped; a release lost
    // outside the application shows in the next move without a button.
    case QEvent::MouseMove: {
        const bool pressed = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        if (m_pressed && !pressed) {
            // After the release has reached its widget, so that the click
            // lands where it was aimed.
            QMetaObject::invokeMethod(this, &PointerPressHold::runWaiting, Qt::QueuedConnection);
        }
        m_pressed = pressed;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PointerPressHold::runWaiting()
{
    if (m_pressed || !m_waiting)
        return;
    std::exchange(m_waiting, nullptr)();
}
