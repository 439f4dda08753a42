#pragma once

#include <QAccessibleWidget>
#include <QList>

class PaintedItemList;

// The accessible interface of every PaintedItemList: a list whose children
// are its rows as their owner describes them. A row's children are the
// buttons painted in it; rows and buttons offer their actions.
class PaintedItemListAccessible : public QAccessibleWidget
{
public:
    explicit PaintedItemListAccessible(PaintedItemList *list);
    ~PaintedItemListAccessible() override;

    // Registers the factory that gives each such list this interface; once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Tells assistive technology which rows and buttons it has met now read
    // differently: a reader keeps what it read of an object, and a row
    // object reads whatever record stands at its place after a refresh.
    void announceChanges();

private:
    class Row;
    class Part;

    PaintedItemList *list() const;

    // Children are made on first use and kept for the list's life; each
    // reads whatever row stands at its index now.
    mutable QList<QAccessible::Id> m_childIds;
};
