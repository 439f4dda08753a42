/*
 * Runs one stored function on a widget at once, then again from an event filter after palette
 * changes.
 */
#include "ui/base/PaletteFollower.h"

#include <QEvent>
#include <QWidget>

PaletteFollower::PaletteFollower(Redo redo) : m_redo(redo)
{}

void PaletteFollower::follow(QWidget &widget)
{
    widget.installEventFilter(this);
    m_redo(widget);
}

void PaletteFollower::stop(QWidget &widget)
{
    widget.removeEventFilter(this);
}

bool PaletteFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && watched->isWidgetType())
        m_redo(*static_cast<QWidget *>(watched));
    // Not consumed, so the widget still handles the change itself.
    return false;
}
