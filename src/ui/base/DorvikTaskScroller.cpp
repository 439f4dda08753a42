#include "DorvikTaskScroller.h"

#include "DorvikPalette.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>

DorvikTaskScroller::DorvikTaskScroller(QWidget *parent, Size size)
    : QScrollBar(Qt::Vertical, parent), m_width(size == Size::regular ? regularWidth : fixedWidth)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DorvikTaskScroller::configure(QAbstractScrollArea &area, Size size)
{
    if (!qobject_cast<DorvikTaskScroller *>(area.verticalScrollBar()))
        area.setVerticalScrollBar(new DorvikTaskScroller(nullptr, size));
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    area.viewport()->setAutoFillBackground(false);
}

QSize DorvikTaskScroller::sizeHint() const
{
    return {m_width, QScrollBar::sizeHint().height()};
}

int DorvikTaskScroller::knobLength() const
{
    const int span = maximum() - minimum();
    return std::max(20, int(qint64(height()) * pageStep() / (span + pageStep())));
}

int DorvikTaskScroller::knobTop() const
{
    const int span = maximum() - minimum();
    return int(qint64(height() - knobLength()) * (value() - minimum()) / span);
}

int DorvikTaskScroller::valueAtKnobTop(int top) const
{
    const int travel = height() - knobLength();
    if (travel <= 0)
        return minimum();
    const qint64 span = maximum() - minimum();
    return minimum() + int((std::clamp(top, 0, travel) * span + travel / 2) / travel);
}

QRect DorvikTaskScroller::knobRect() const
{
    if (maximum() <= minimum())
        return {};
    return QRect(0, knobTop(), m_width, knobLength()).adjusted(4, 1, -4, -1);
}

void DorvikTaskScroller::paintEvent(QPaintEvent *)
{
    const QRect knob = knobRect();
    if (knob.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DorvikPalette::scrollThumb(palette()));
    painter.drawRoundedRect(knob, 3, 3);
}

void DorvikTaskScroller::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QScrollBar::mousePressEvent(event);
        return;
    }
    event->accept();
    if (maximum() <= minimum())
        return;
    const int y = event->position().toPoint().y();
    const int top = knobTop();
    if (y < top) {
        triggerAction(SliderPageStepSub);
    } else if (y >= top + knobLength()) {
        triggerAction(SliderPageStepAdd);
    } else {
        m_grip = y - top;
        setSliderDown(true);
    }
}

void DorvikTaskScroller::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grip) {
        QScrollBar::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setSliderPosition(valueAtKnobTop(event->position().toPoint().y() - *m_grip));
}

void DorvikTaskScroller::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_grip) {
        QScrollBar::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_grip.reset();
    setSliderDown(false);
}
