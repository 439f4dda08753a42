#pragma once

#include <QAccessibleWidget>
#include <QList>

class WeekHeader;

// What assistive technology reads of the week header: the header itself, with
// one child per card shown (its name, role and place). Cards are painted, not
// widgets, so each child reads the card at its index in the current layout.
class WeekHeaderAccessible : public QAccessibleWidget
{
public:
    explicit WeekHeaderAccessible(WeekHeader *header);
    ~WeekHeaderAccessible() override;

    // Registers the factory that gives every WeekHeader this interface; once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    WeekHeader *header() const;

    mutable QList<QAccessibleInterface *> m_children;
};
