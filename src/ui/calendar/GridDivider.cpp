#include "GridDivider.h"

#include "ui/base/DorvikPalette.h"

#include <QPainter>

GridDivider::GridDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void GridDivider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), DorvikPalette::strongHairline(palette()));
}
