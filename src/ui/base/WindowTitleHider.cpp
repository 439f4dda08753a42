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
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    // Qt hands out the first focus when the window is shown and again when it
    // is first activated, which may come later: both are undone, once.
    const bool firstShow = event->type() == QEvent::Show && !m_didClearInitialFocus;
    const bool firstActivation = event->type() == QEvent::WindowActivate && !m_wasActivated;
    if (event->type() == QEvent::WindowActivate)
        m_wasActivated = true;
    if (firstShow || firstActivation)
        QTimer::singleShot(0, this,
                           [this, firstActivation] { clearInitialFocus(firstActivation); });
    return QObject::eventFilter(watched, event);
}

void WindowTitleHider::clearInitialFocus(bool afterActivation)
{
    if ((m_didClearInitialFocus && !afterActivation) || !m_window)
        return;
    m_didClearInitialFocus = true;
    if (QWidget *focused = m_window->focusWidget())
        focused->clearFocus();
}
