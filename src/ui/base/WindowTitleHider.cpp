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
    // is first activated, which may come later: both are undone, once. The
    // window hears of either before Qt picks a widget, so what has the focus
    // now was given by the content.
    const bool firstShow = event->type() == QEvent::Show && !m_didClearInitialFocus;
    const bool firstActivation = event->type() == QEvent::WindowActivate && !m_wasActivated;
    if (event->type() == QEvent::WindowActivate)
        m_wasActivated = true;
    if (firstShow || firstActivation) {
        m_contentFocus = focusGivenByContent();
        QTimer::singleShot(0, this,
                           [this, firstActivation] { clearInitialFocus(firstActivation); });
    }
    return QObject::eventFilter(watched, event);
}

QWidget *WindowTitleHider::focusGivenByContent() const
{
    QWidget *focus = m_window->focusWidget();
    return focus && focus != m_window && focus->isVisibleTo(m_window) ? focus : nullptr;
}

QWidget *WindowTitleHider::firstTabStop() const
{
    for (QWidget *widget = m_window->nextInFocusChain(); widget && widget != m_window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
            widget->isVisibleTo(m_window) && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

void WindowTitleHider::clearInitialFocus(bool afterActivation)
{
    if ((m_didClearInitialFocus && !afterActivation) || !m_window)
        return;
    m_didClearInitialFocus = true;
    QWidget *focused = m_window->focusWidget();
    if (focused && focused != m_contentFocus && focused == firstTabStop())
        focused->clearFocus();
}
