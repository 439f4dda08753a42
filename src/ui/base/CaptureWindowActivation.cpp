#include "ui/base/CaptureWindowActivation.h"

#include <QEvent>
#include <QWidget>

CaptureWindowActivation::CaptureWindowActivation(QWidget &view, std::function<void()> activated)
    : QObject(&view), m_view(view), m_activated(std::move(activated))
{
    m_view.installEventFilter(this);
    followWindow();
}

bool CaptureWindowActivation::eventFilter(QObject *watched, QEvent *event)
{
    // A top-level view is its own window: it is watched for both.
    if (watched == &m_view &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        followWindow();
    if (watched == m_window && event->type() == QEvent::WindowActivate && m_activated)
        m_activated();
    return QObject::eventFilter(watched, event);
}

// Only the top-level window receives WindowActivate; its children get a
// change of activation at most, which also fires on deactivation. A hidden
// view keeps watching its last window until it shows in another one. The
// filter on the view itself stays whichever window it is in.
void CaptureWindowActivation::followWindow()
{
    QWidget *window = m_view.isVisible() ? m_view.window() : nullptr;
    if (!window || window == m_window)
        return;
    if (m_window && m_window != &m_view)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window != &m_view)
        m_window->installEventFilter(this);
    queueActivated();
}

void CaptureWindowActivation::queueActivated()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_activated)
                m_activated();
        },
        Qt::QueuedConnection);
}
