#include "DorvikTaskScroller.h"

#include "DorvikPalette.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

DorvikTaskScroller::DorvikTaskScroller(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DorvikTaskScroller::configure(QAbstractScrollArea &area)
{
    if (!qobject_cast<DorvikTaskScroller *>(area.verticalScrollBar()))
        area.setVerticalScrollBar(new DorvikTaskScroller);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    area.viewport()->setAutoFillBackground(false);
}

QSize DorvikTaskScroller::sizeHint() const
{
    return {fixedWidth, QScrollBar::sizeHint().height()};
}

QRect DorvikTaskScroller::knobRect() const
{
    if (maximum() <= minimum())
        return {};
    const int track = height();
    const int span = maximum() - minimum();
    const int knobLength = std::max(20, int(qint64(track) * pageStep() / (span + pageStep())));
    const int top = int(qint64(track - knobLength) * (value() - minimum()) / span);
    return QRect(0, top, fixedWidth, knobLength).adjusted(4, 1, -4, -1);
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
