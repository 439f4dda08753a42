#include "ui/base/ItemFocusEvents.h"

#include <QAccessible>
#include <QString>

namespace {

QAccessible::UpdateHandler &handedOnTo()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

ItemFocusEvents::Told &lastTold()
{
    static ItemFocusEvents::Told told;
    return told;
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
    if (!stop)
        return;
    lastTold() = {QAccessible::uniqueId(stop), stop->text(QAccessible::Name)};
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

// A view that puts the keys back on the item they are on (a refresh, a row
// whose ID Google replaced) would have a reader say it twice; another row
// now at the told item's place is another item.
QAccessibleInterface *ItemFocusEvents::stopToTell(QAccessibleEvent &event, const Told &told)
{
    QAccessibleInterface *face = event.accessibleInterface();
    if (!face)
        return nullptr;
    // A painted item: told by its view, or the item a widget's event is about.
    QAccessibleInterface *stop = face;
    if (face->object()) {
        stop = face->object()->isWidgetType() ? paintedStop(face) : nullptr;
        if (!stop)
            return face;
    }
    const bool isTold =
        QAccessible::uniqueId(stop) == told.id && stop->text(QAccessible::Name) == told.name;
    return isTold ? nullptr : stop;
}
