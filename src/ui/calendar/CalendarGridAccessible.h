#pragma once

#include <QAccessibleWidget>
#include <QList>

class AccessibleGridItems;

// The accessible interface of every painted calendar grid: the grid, whose
// children are the items it draws, read through AccessibleGridItems.
class CalendarGridAccessible : public QAccessibleWidget
{
public:
    CalendarGridAccessible(QWidget *grid, const AccessibleGridItems &items);
    ~CalendarGridAccessible() override;

    // Registers the factory that gives each grid this interface; once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    // The item the keys stand on, or the half of a task they stand on.
    QAccessibleInterface *focusChild() const override;

    // Tells assistive technology which items it has met now read
    // differently: a reader keeps what it read of an object, and an item
    // object reads whatever stands at its index after a new layout.
    void announceChanges();
    // Puts the object `told` (an item, or one half of a task) on the item
    // now at `index`, which is the item it was told as: new data moved that
    // item to another place, and the object there takes the told one's
    // old place. A reader keeps the object it was told has the keys, which
    // goes on reading that item, instead of hearing the item again as
    // another object.
    void keepObjectOnItem(QAccessible::Id told, int index);

private:
    class Item;
    class Half;

    void renew(int index);

    const AccessibleGridItems &m_items;
    // Children are made on first use and kept for the grid's life; each
    // reads whatever item stands at its index now.
    mutable QList<QAccessible::Id> m_childIds;
};
