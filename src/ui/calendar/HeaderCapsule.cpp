#include "ui/calendar/HeaderCapsule.h"

#include "ui/base/DorvikPalette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int padding = 4;
constexpr qreal cornerRadius = 13;
constexpr int shadowOffset = 2;
} // namespace

HeaderCapsule::HeaderCapsule(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // Room below for the shadow; the plate itself keeps the padding.
    row->setContentsMargins(padding, padding, padding, padding + shadowOffset);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF plate = QRectF(rect()).adjusted(0, 0, 0, -shadowOffset);
    QColor shadow(Qt::black);
    shadow.setAlphaF(0.05f);
    painter.setBrush(shadow);
    painter.drawRoundedRect(plate.translated(0, shadowOffset), cornerRadius, cornerRadius);
    painter.setBrush(DorvikPalette::canvas(palette()));
    painter.drawRoundedRect(plate, cornerRadius, cornerRadius);
}
