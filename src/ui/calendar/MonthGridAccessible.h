#pragma once

#include <QAccessibleWidget>
#include <QHash>

class MonthCalendarGrid;

// What assistive technology sees of the month grid: the grid, whose children
// are the rows of its cells with their names, roles and places. The children
// follow the grid's current layout, so a relayout needs no notice here.
class MonthGridAccessible : public QAccessibleWidget
{
public:
    explicit MonthGridAccessible(MonthCalendarGrid *grid);
    ~MonthGridAccessible() override;

    // Registers the factory that gives every MonthCalendarGrid this interface; once.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    MonthCalendarGrid *grid() const;

private:
    mutable QHash<int, QAccessible::Id> m_children;
};
