#include "ui/calendar/HeaderZoomArea.h"

#include <QMouseEvent>

HeaderZoomArea::HeaderZoomArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("headerZoomArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HeaderZoomArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWidget *top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}
