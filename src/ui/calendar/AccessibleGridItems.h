#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// What a painted grid tells assistive technology and the keyboard about the
// items it draws, which are no widgets of their own. A grid widget that also
// derives from this gets CalendarGridAccessible as its interface.
class AccessibleGridItems
{
public:
    struct Item
    {
        QString name;
        QString description;
        QAccessible::Role role = QAccessible::Button;
        // A task's completion mark. An item with one is read as two: the
        // mark, a check box, and the item itself, which `press` opens.
        bool checkable = false;
        bool checked = false;
        // In the grid widget's own coordinates.
        QRect rect;
        // The completion mark inside `rect`; empty for an item without one.
        QRect markRect;
        // The day the item stands in, counted from the grid's first day:
        // Left and Right move between days, Up and Down within one.
        int column = 0;
        // Names the item across layouts, so that keyboard focus stays on it
        // while the data around it changes.
        QString key;
        // What a click on the item does: details, the editor or a day's list.
        std::function<void()> press;
        // What a click on the completion mark does; none without a mark.
        std::function<void()> toggle;
        // The toggle as a user reads it: "タスクを完了にする" or "タスクを未完了にする".
        QString toggleName;
        // What a reader is told once the toggle took effect, since the task
        // may leave the grid with the keys' object.
        QString toggledMessage;
    };

    virtual ~AccessibleGridItems() = default;

    virtual QAccessible::Role accessibleGridRole() const = 0;
    virtual int accessibleItemCount() const = 0;
    // None for an index past the items shown now.
    virtual std::optional<Item> accessibleItem(int index) const = 0;
    // The item holding keyboard focus, or -1.
    virtual int accessibleFocusedItem() const { return -1; }
    // Whether the keys stand on the focused item's completion mark rather
    // than on the item itself.
    virtual bool accessibleFocusIsOnMark() const { return false; }
    // The day the keys start on before they have moved: today where the
    // grid shows it; -1 for the grid's first item.
    virtual int accessibleStartColumn() const { return -1; }
};
