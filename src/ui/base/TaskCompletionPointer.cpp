#include "TaskCompletionPointer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

TaskCompletionPointer *TaskCompletionPointer::install(QWidget &control)
{
    return new TaskCompletionPointer(control);
}

TaskCompletionPointer::TaskCompletionPointer(QWidget &control)
    : QObject(&control), m_control(&control)
{
    control.setAttribute(Qt::WA_Hover);
    control.installEventFilter(this);
}

bool TaskCompletionPointer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        handleHover();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        releaseCursor();
        break;
    case QEvent::EnabledChange:
        if (!m_control->isEnabled())
            releaseCursor();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TaskCompletionPointer::handleHover()
{
    if (!m_control->isEnabled() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    m_isHovering = true;
    m_control->setCursor(Qt::PointingHandCursor);
}

void TaskCompletionPointer::releaseCursor()
{
    if (!m_isHovering)
        return;
    m_isHovering = false;
    // A cursor that something else set meanwhile stays.
    if (m_control->cursor().shape() == Qt::PointingHandCursor)
        m_control->unsetCursor();
}
