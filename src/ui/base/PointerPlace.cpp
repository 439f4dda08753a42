#include "ui/base/PointerPlace.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

bool PointerPlace::isOver(const QWidget &widget)
{
    if (widget.underMouse())
        return true;
    if (!widget.isVisible())
        return false;
    const QWidget *pointed = QApplication::widgetAt(QCursor::pos());
    return pointed && (pointed == &widget || widget.isAncestorOf(pointed));
}
