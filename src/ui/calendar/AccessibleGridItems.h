#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <optional>

// What a painted grid tells assistive technology about the items it draws,
// which are no widgets of their own. A grid widget that also derives from this
// gets CalendarGridAccessible as its interface.
class AccessibleGridItems
{
public:
    struct Item
    {
        QString name;
        QString description;
        QString help;
        QAccessible::Role role = QAccessible::Button;
        // A task's completion box.
        bool checkable = false;
        bool checked = false;
        // In the grid widget's own coordinates.
        QRect rect;
    };

    virtual ~AccessibleGridItems() = default;

    virtual QAccessible::Role accessibleGridRole() const = 0;
    virtual int accessibleItemCount() const = 0;
    // None for an index past the items shown now.
    virtual std::optional<Item> accessibleItem(int index) const = 0;
};
