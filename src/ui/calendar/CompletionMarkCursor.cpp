#include "ui/calendar/CompletionMarkCursor.h"

#include <QWidget>

void CompletionMarkCursor::follow(bool isOverMark)
{
    if (isOverMark == m_isShown)
        return;
    m_isShown = isOverMark;
    if (isOverMark)
        m_widget.setCursor(Qt::PointingHandCursor);
    else
        m_widget.unsetCursor();
}
