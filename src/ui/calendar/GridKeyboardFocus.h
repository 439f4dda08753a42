#pragma once

#include "ui/calendar/AccessibleGridItems.h"

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QKeyEvent;
class QPainter;
class QWidget;

// The keyboard path through a painted grid's items, with the keys of the
// painted lists. Tab gives the grid focus; Up and Down move in reading (time)
// order within a day, Left and Right to the nearest item of the day before or
// after. An item shown on several days is one stop, on the first of them.
// A task is reached on its completion mark, where Space toggles it;
// Right steps onto the task itself and Left back. Enter presses the item from
// either stop, as Space does on an item itself; the menu key or Shift+F10
// opens the item's context menu. Focus follows the item across new layouts.
// While the grid has focus, paint() rings the grid and the current stop.
class GridKeyboardFocus : public QObject
{
    Q_OBJECT

public:
    // The band along the grid's edges that its own ring covers while it
    // has focus, and a pixel clear of it.
    static constexpr int gridRingBand = 3;

    // Installs itself on `grid`, which must also be `items`, and outlives it.
    GridKeyboardFocus(QWidget &grid, const AccessibleGridItems &items);

    // The focused item now, or -1 when the grid shows none.
    int current() const;
    bool isOnMark() const;
    // Moves to the first day's item showing `itemID` (DayCalendarItem::id),
    // onto the item itself rather than a task's mark, as it was just opened;
    // false, and no move, when the grid shows none.
    bool moveToItem(QStringView itemID);
    // Back where the keys start before they have moved: the start day's
    // first item, as after the grid was first shown.
    void returnToStart();
    // `grounds` are what the grid paints under its ring besides the window
    // (a tinted cell): the ring stands out from them too.
    void paint(QPainter &painter, const QList<QColor> &grounds = {}) const;
    // To be called once the grid's items are laid out anew: tells a reader
    // what now reads differently, and where the keys stand when that is no
    // longer where it was told (the item they stood on left the grid).
    void itemsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int daysPerWeek = 7;
    bool handleKey(const QKeyEvent &event);
    // Where `item` stands on each day it is shown.
    QList<QRect> partsOf(const AccessibleGridItems::Item &item) const;
    // Where the keys stand before they have moved: the first item of the
    // start day, or of the nearest later day that has one, or else of the
    // last earlier day that has one.
    int startIndex() const;
    // Remembers where the keys stand: `item`, at `index`.
    void stayAt(int index, const AccessibleGridItems::Item &item) const;
    // The key stop on the day in `column` standing nearest the height `top`.
    std::optional<int> nearestOnDay(int column, int top) const;
    void moveTo(int index, bool onMark);
    void moveWithinDay(int step);
    void moveAcrossDays(int step);
    void moveAcrossWeeks(int step);
    void activate(bool fromSpace);
    void openMenu();
    void announce();
    // Tells a turn later what the grid then shows (see itemsChanged).
    void queueTelling();
    void holdStart();
    void tellChanges();
    void tellToggled();
    void keepInView();
    void scrollIntoView();

    QWidget &m_grid;
    const AccessibleGridItems &m_items;
    // The item by its key, and its index as a fallback once the key is gone.
    mutable QString m_key;
    mutable int m_index = 0;
    // The day and height of the item the keys were last found on.
    mutable int m_column = -1;
    mutable int m_top = 0;
    bool m_hasMoved = false;
    // Right stepped from a task's mark onto the task itself; every other
    // move reaches a task on its mark.
    bool m_onItself = false;
    // The object a reader was last told the keys stand on.
    QAccessible::Id m_toldStop = 0;
    QString m_toldKey;
    // The item last brought into view.
    QString m_keyInView;
    bool m_changesQueued = false;
    // The grid took the keys, and a reader is yet to hear where they stand.
    bool m_focusUntold = false;
    // A completion mark pressed, until the grid shows what it did.
    struct Toggled
    {
        QString key;
        bool checked = false;
        QString message;
    };
    std::optional<Toggled> m_toggled;
};
