#include "PopoverEdge.h"

#include "DorvikPalette.h"

#include <QEvent>
#include <QPainter>

PopoverEdge *PopoverEdge::install(QWidget &popover)
{
    return new PopoverEdge(popover);
}

PopoverEdge::PopoverEdge(QWidget &popover) : QWidget(&popover)
{
    setObjectName(QStringLiteral("popoverEdge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(popover.rect());
    popover.installEventFilter(this);
}

bool PopoverEdge::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(static_cast<QWidget *>(watched)->rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::Show:
        // Content added after the edge would cover it.
        raise();
        break;
    default:
        break;
    }
    return false;
}

void PopoverEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(DorvikPalette::popoverEdge(palette()));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
