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
    follow(popover.rect());
    popover.installEventFilter(this);
}

// Only the one-point ring is the edge's own: over the content it would make
// every repaint of what lies under it go through the edge too.
void PopoverEdge::follow(const QRect &popoverRect)
{
    setGeometry(popoverRect);
    const QRect area = rect();
    setMask(QRegion(area).subtracted(QRegion(area.adjusted(1, 1, -1, -1))));
}

bool PopoverEdge::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        follow(static_cast<QWidget *>(watched)->rect());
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
