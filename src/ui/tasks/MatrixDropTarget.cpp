#include "ui/tasks/MatrixDropTarget.h"

#include <QDragEnterEvent>
#include <QMimeData>

MatrixDropTarget::MatrixDropTarget(int destination, QWidget *parent)
    : QWidget(parent), m_destination(destination)
{
    setAcceptDrops(true);
}

void MatrixDropTarget::setTargetedHandler(std::function<void(int, bool)> handler)
{
    m_targeted = std::move(handler);
}

void MatrixDropTarget::setDropHandler(std::function<bool(int, const QMimeData &)> handler)
{
    m_drop = std::move(handler);
}

void MatrixDropTarget::reportTargeted(bool targeted)
{
    if (m_targeted)
        m_targeted(m_destination, targeted);
}

void MatrixDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    reportTargeted(true);
}

void MatrixDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MatrixDropTarget::dragLeaveEvent(QDragLeaveEvent *)
{
    reportTargeted(false);
}

void MatrixDropTarget::dropEvent(QDropEvent *event)
{
    if (!m_drop || !m_drop(m_destination, *event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
