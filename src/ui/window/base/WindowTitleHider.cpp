/*
 * Clears a window's initial focus once, after its first show, by way of an event filter that lets
 * each event pass on.
 */
#include "WindowTitleHider.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

WindowTitleHider::WindowTitleHider(QWidget &window) : QObject(&window), m_window(&window)
{
    window.installEventFilter(this);
}

bool WindowTitleHider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && !m_didClearInitialFocus) {
        // After the show has run its course: Qt gives the first focus itself then.
        QTimer::singleShot(0, this, [this] { clearInitialFocus(); });
    }
    return QObject::eventFilter(watched, event);
}

void WindowTitleHider::clearInitialFocus()
{
    // Several shows may queue several timers before the first one fires; the flag lets only one
    // take effect.
    if (m_didClearInitialFocus || !m_window)
        return;
    m_didClearInitialFocus = true;
    if (QWidget *focused = m_window->focusWidget())
        focused->clearFocus();
}
