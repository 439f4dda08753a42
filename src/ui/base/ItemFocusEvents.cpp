#include "ui/base/ItemFocusEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace {

// Set on a view whose items a reader hears.
constexpr char itemsHeardProperty[] = "readerHearsItsItems";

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

void tell(QAccessibleEvent &event, QAccessibleInterface *stop)
{
    lastTold() = {QAccessible::uniqueId(stop), stop->text(QAccessible::Name)};
    if (stop == event.accessibleInterface()) {
        handOn(&event);
        return;
    }
    QAccessibleEvent onItem(stop, QAccessible::Focus);
    handOn(&onItem);
}

// A view whose items a reader hears, with the keys but on no item yet:
// none came, or none stands where the keys start, or it is not shown yet
// and what it would name is laid out for a size it does not have.
QWidget *viewAwaitingItsItem(QAccessibleInterface *face);

// The view that took the keys before its items came, a moment later: the
// items it shows come from the store in a few turns, and by then it has told
// its item itself, or it has none to tell and is told as itself, while its
// window's keys are still on it.
void tellOnceItemsCame(QWidget &view)
{
    QTimer::singleShot(ItemFocusEvents::itemsAwaited, &view, [at = QPointer<QWidget>(&view)] {
        if (!at || !at->isVisible() || at->window()->focusWidget() != at)
            return;
        QAccessibleEvent tookTheKeys(at.data(), QAccessible::Focus);
        if (QAccessibleInterface *stop = ItemFocusEvents::stopToTell(tookTheKeys, lastTold()))
            tell(tookTheKeys, stop);
    });
}

// Qt tells of a widget that lets the keys go (clearFocus) with a focus
// event about that widget, which a reader speaks as the widget taking them
// once more: a button hidden after it was pressed was heard twice.
bool tellsOfKeysLetGo(const QAccessibleEvent &event)
{
    const QObject *object = event.object();
    return object && object->isWidgetType() && event.child() < 0 && !QApplication::focusWidget() &&
           !static_cast<const QWidget *>(object)->hasFocus();
}

void tellItemsOnFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus) {
        handOn(event);
        return;
    }
    if (tellsOfKeysLetGo(*event))
        return;
    if (QWidget *view = viewAwaitingItsItem(event->accessibleInterface())) {
        tellOnceItemsCame(*view);
        return;
    }
    if (QAccessibleInterface *stop = ItemFocusEvents::stopToTell(*event, lastTold()))
        tell(*event, stop);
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

QWidget *viewAwaitingItsItem(QAccessibleInterface *face)
{
    QObject *object = face ? face->object() : nullptr;
    if (!object || !object->isWidgetType() || !object->property(itemsHeardProperty).toBool())
        return nullptr;
    auto *view = static_cast<QWidget *>(object);
    return view->isVisible() && paintedStop(face) ? nullptr : view;
}

} // namespace

void ItemFocusEvents::install()
{
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(tellItemsOnFocus);
    if (previous != tellItemsOnFocus)
        handedOnTo() = previous;
}

void ItemFocusEvents::hearItemsOf(QWidget &view)
{
    view.setProperty(itemsHeardProperty, true);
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
