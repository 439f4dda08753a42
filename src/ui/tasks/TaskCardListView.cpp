#include "ui/tasks/TaskCardListView.h"

#include "ui/tasks/TaskCardDelegate.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

TaskCardListView::TaskCardListView(QWidget *parent) : PaintedItemList(parent)
{}

bool TaskCardListView::isOverCompletionMark(const QPoint &position) const
{
    const auto *delegate = qobject_cast<const TaskCardDelegate *>(itemDelegate());
    const QModelIndex index = indexAt(position);
    return delegate && index.isValid() &&
           delegate->completionRect(visualRect(index)).contains(position);
}

void TaskCardListView::mousePressEvent(QMouseEvent *event)
{
    m_pressedCard = QPersistentModelIndex();
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    const auto *delegate = qobject_cast<TaskCardDelegate *>(itemDelegate());
    // The completion mark is a button, not a handle.
    const bool onMark = delegate && delegate->completionRect(visualRect(index)).contains(position);
    if (event->button() == Qt::LeftButton && index.isValid() && !onMark) {
        m_pressedCard = index;
        m_pressPosition = position;
    }
    PaintedItemList::mousePressEvent(event);
}

void TaskCardListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint moved = event->position().toPoint() - m_pressPosition;
    if (!m_pressedCard.isValid() || !(event->buttons() & Qt::LeftButton) ||
        moved.manhattanLength() < QApplication::startDragDistance()) {
        PaintedItemList::mouseMoveEvent(event);
        return;
    }
    const QModelIndex card = m_pressedCard;
    m_pressedCard = QPersistentModelIndex();
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData({card}));
    const QRect rect = visualRect(card);
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(m_pressPosition - rect.topLeft());
    drag->exec(Qt::CopyAction | Qt::MoveAction, defaultDropAction());
}

void TaskCardListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedCard = QPersistentModelIndex();
    PaintedItemList::mouseReleaseEvent(event);
}
