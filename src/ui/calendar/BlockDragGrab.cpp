#include "ui/calendar/BlockDragGrab.h"

#include <QList>
#include <QMimeData>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

const QString BlockDragGrab::mimeType = u"application/x-dorvik-block-grab"_s;

QRectF BlockDragGrab::imageRect(QPointF pointer) const
{
    return {pointer - QPointF(hotSpot), size};
}

void BlockDragGrab::writeTo(QMimeData &mime) const
{
    const QString text = u"%1 %2 %3 %4 %5"_s.arg(hotSpot.x())
                             .arg(hotSpot.y())
                             .arg(size.width(), 0, 'g', 17)
                             .arg(size.height(), 0, 'g', 17)
                             .arg(startBelowTopMinutes, 0, 'g', 17);
    mime.setData(mimeType, text.toLatin1());
}

std::optional<BlockDragGrab> BlockDragGrab::readFrom(const QMimeData &mime)
{
    if (!mime.hasFormat(mimeType))
        return std::nullopt;
    // Any application can offer this format: a value that does not read
    // cleanly is no grab, and the drop falls back to the pointer.
    const QList<QByteArray> fields = mime.data(mimeType).split(' ');
    if (fields.size() != 5)
        return std::nullopt;
    double values[5];
    for (qsizetype index = 0; index < fields.size(); ++index) {
        bool ok = false;
        values[index] = fields[index].toDouble(&ok);
        if (!ok || !std::isfinite(values[index]) || std::abs(values[index]) > 1e6)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return BlockDragGrab{QPoint(int(values[0]), int(values[1])), QSizeF(values[2], values[3]),
                         values[4]};
}
