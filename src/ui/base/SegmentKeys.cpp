#include "ui/base/SegmentKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace SegmentKeys {

void keepOneStop(const QList<QAbstractButton *> &segments, QAbstractButton *chosen)
{
    bool hadKeys = false;
    for (QAbstractButton *segment : segments) {
        hadKeys = hadKeys || segment->hasFocus();
        segment->setFocusPolicy(segment == chosen ? Qt::TabFocus : Qt::NoFocus);
    }
    if (hadKeys && chosen)
        chosen->setFocus(Qt::TabFocusReason);
}

int stepOf(const QKeyEvent &key)
{
    if (key.modifiers() & ~Qt::KeypadModifier)
        return 0;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return 1;
    default:
        return 0;
    }
}

} // namespace SegmentKeys
