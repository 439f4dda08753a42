#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QMimeData;

// How a dragged block of the hour grid is held: where the pointer holds its
// image, the image's size, and how many minutes of the clock the event's start
// lies below the image's top edge (below 0 for the piece of an event that began
// the day before, above 0 for a block moved up to fit its day).
//
// It travels with the drag's text, so that the drop reads the block's place
// from the same numbers the image under the pointer is drawn with, wherever the
// block was taken.
struct BlockDragGrab
{
    QPoint hotSpot;
    QSizeF size;
    double startBelowTopMinutes = 0;

    // Where the image stands while the pointer is at `pointer`.
    QRectF imageRect(QPointF pointer) const;

    void writeTo(QMimeData &mime) const;
    // None when the drag carries no grab, or one that does not read as one.
    static std::optional<BlockDragGrab> readFrom(const QMimeData &mime);

    static const QString mimeType;
};
