#pragma once

#include <QColor>

class QToolButton;

// The look of one segment of a segmented switch: the chosen segment in the
// accent colour on a raised plate, the others in the secondary colour with no
// plate. A style sheet is set only when the look changes, since each one
// re-polishes the button.
class DorvikSegment
{
public:
    static void setChosen(QToolButton &segment, bool chosen, const QColor &accent);
};
