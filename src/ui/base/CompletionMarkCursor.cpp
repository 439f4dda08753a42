#include "CompletionMarkCursor.h"

#include <QGuiApplication>
#include <QWidget>

CompletionMarkCursor::CompletionMarkCursor(QWidget &viewport) : m_viewport(viewport)
{
    // Moves without a button reach the list only while it tracks the mouse.
    m_viewport.setMouseTracking(true);
}

void CompletionMarkCursor::follow(bool overMark)
{
    if (!overMark) {
        release();
        return;
    }
    // A drag or a press elsewhere keeps its own cursor.
    if (m_isShowing || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    m_isShowing = true;
    m_viewport.setCursor(Qt::PointingHandCursor);
}

void CompletionMarkCursor::release()
{
    if (!m_isShowing)
        return;
    m_isShowing = false;
    if (m_viewport.cursor().shape() == Qt::PointingHandCursor)
        m_viewport.unsetCursor();
}
