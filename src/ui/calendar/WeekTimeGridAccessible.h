#pragma once

#include <QAccessibleWidget>
#include <QList>

class WeekTimeGridCanvas;

// What assistive technology sees of the hour grid: the grid, whose children
// are its event blocks, each a button named by its title.
class WeekTimeGridAccessible : public QAccessibleWidget
{
public:
    explicit WeekTimeGridAccessible(WeekTimeGridCanvas *canvas);
    ~WeekTimeGridAccessible() override;

    // Registers the factory that gives every grid this interface; once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    class Block;

    WeekTimeGridCanvas *canvas() const;

    // One registered interface per index, made when first asked for; an
    // index past the current blocks reads as invalid.
    mutable QList<QAccessible::Id> m_blockIds;
};
