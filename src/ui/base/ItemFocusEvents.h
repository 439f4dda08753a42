#pragma once

#include <QAccessible>
#include <QString>

#include <chrono>

class QAccessibleEvent;
class QAccessibleInterface;
class QWidget;

// A view that paints its items (a list, a grid) has the keys as a widget,
// but a reader must hear the item the keys are on. Qt tells a reader the
// widget took the keys after the widget's own focus-in, where the view has
// already told its item, so the reader ended on the container. Once
// installed, a focus event about such a view goes out as one about its
// current item, and not at all when that item was the last one told and
// still reads as it was told.
class ItemFocusEvents
{
public:
    // What a reader was last told has the keys. A painted item's object
    // stands for whatever row is at its place, so it is the same item only
    // while it also reads the same.
    struct Told
    {
        QAccessible::Id id = 0;
        QString name;
    };

    // Hooks into every event Qt hands to assistive technology, in front of
    // whatever handler is installed now; once while it stays in front.
    static void install();

    // How long a view that took the keys before its items waits for them.
    static constexpr std::chrono::milliseconds itemsAwaited{150};

    // Marks `view` as a view whose items a reader hears, not the view: one
    // that takes the keys before it has its items (a grid shown anew, still
    // waiting for its data) is not told then; it tells its item as it
    // comes, and is told as itself only when it is still empty a moment
    // later.
    static void hearItemsOf(QWidget &view);

    // The object a focus event `event` should go out about, given that the
    // last focus told was `lastTold`: the event's own object, the item a
    // view has the keys on, or none when that item was just told.
    static QAccessibleInterface *stopToTell(QAccessibleEvent &event, const Told &lastTold);
};
