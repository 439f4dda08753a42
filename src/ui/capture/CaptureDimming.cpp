#include "ui/capture/CaptureDimming.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CaptureDimming::CaptureDimming(QWidget &window) : QWidget(&window)
{
    setObjectName(QStringLiteral("captureDimming"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window.rect());
    window.installEventFilter(this);
}

bool CaptureDimming::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CaptureDimming::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(alpha)));
}

void CaptureDimming::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CaptureDimming::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void CaptureDimming::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CaptureDimming::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
