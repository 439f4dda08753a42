#include "ui/base/ItemFocusEvents.h"

#include <QAccessible>
#include <QString>

namespace {

QAccessible::UpdateHandler &handedOnTo()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

QAccessible::Id &lastTold()
{
    static QAccessible::Id told = 0;
    return told;
}

QString &lastToldName()
{
    static QString name;
    return name;
}

// A painted item told again while it reads as it was told: a view that
// puts the keys back on the item they are on (a refresh, a row whose ID
// Google replaced) would have a reader say it twice.
bool isToldAlready(QAccessibleInterface &stop)
{
    return !stop.object() && QAccessible::uniqueId(&stop) == lastTold() &&
           stop.text(QAccessible::Name) == lastToldName();
}

// Sends `event` on as it would go without this handler: to the handler
// before it, or to assistive technology.
void handOn(QAccessibleEvent *event)
{
    const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(handedOnTo());
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(own);
}

void tellItemsOnFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus) {
        handOn(event);
        return;
    }
    QAccessibleInterface *face = event->accessibleInterface();
    QAccessibleInterface *stop = ItemFocusEvents::stopToTell(*event, lastTold());
    if (!stop || isToldAlready(*stop))
        return;
    lastTold() = QAccessible::uniqueId(stop);
    lastToldName() = stop->text(QAccessible::Name);
    if (stop == face) {
        handOn(event);
        return;
    }
    QAccessibleEvent onItem(stop, QAccessible::Focus);
    handOn(&onItem);
}

// The deepest object a widget's interface says has the keys inside it,
// when that is something the widget paints rather than another widget.
QAccessibleInterface *paintedStop(QAccessibleInterface *face)
{
    QAccessibleInterface *stop = nullptr;
    for (QAccessibleInterface *at = face->focusChild(); at && at != stop && at != face;
         at = at->focusChild()) {
        if (at->object())
            return nullptr;
        stop = at;
    }
    return stop;
}

} // namespace

void ItemFocusEvents::install()
{
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(tellItemsOnFocus);
    if (previous != tellItemsOnFocus)
        handedOnTo() = previous;
}

QAccessibleInterface *ItemFocusEvents::stopToTell(QAccessibleEvent &event, QAccessible::Id told)
{
    QAccessibleInterface *face = event.accessibleInterface();
    if (!face || !face->object() || !face->object()->isWidgetType())
        return face;
    QAccessibleInterface *stop = paintedStop(face);
    if (!stop)
        return face;
    return QAccessible::uniqueId(stop) == told ? nullptr : stop;
}
