#pragma once

#include "ui/base/CompletionMarkCursor.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/CalendarDetailPopovers.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/MonthDragSource.h"
#include "ui/calendar/MonthDragState.h"
#include "ui/calendar/MonthGridLayout.h"

#include <QDateTime>
#include <QPoint>
#include <QWidget>

#include <optional>

class Clock;
class GridKeyboardFocus;
class QMenu;

// The month: a weekday header and six week rows of day cells, each with as
// many of the day's tasks and events as fit and the count of the rest. It
// changes nothing itself; every change is one of the window's actions. A row
// dragged onto another day, or a text dropped on a cell, moves its event or
// task there. The drag stays inside the grid: Escape, leaving the window, a
// new month or hiding the grid ends it without a move.
class MonthCalendarGrid : public QWidget, public AccessibleGridItems
{
    Q_OBJECT

public:
    explicit MonthCalendarGrid(Clock &clock, QWidget *parent = nullptr);

    void setData(const CalendarGridData &gridData);
    void setActions(const CalendarGridActions &actions);
    // The shown month, by any instant in it; days of other months are dimmed.
    void setMonth(const QDateTime &monthDate);
    // Both at once, laid out once: a new month comes with its own data.
    void showMonth(const QDateTime &monthDate, const CalendarGridData &gridData);
    void setThemeAccent(const DorvikThemeAccent &accent);

    // The month as laid out for the current data and size, made now if a
    // change since the last one left it stale.
    const MonthGridLayout &layout() const;
    // How many times the month was laid out: changes that come together are
    // laid out once.
    int layoutsMade() const { return m_layoutsMade; }
    // The row floating under the pointer, if any.
    const MonthDragState &dragState() const { return m_dragState; }
    // Where the lifted band would land, piece by piece; empty unless an
    // all-day event of several days floats.
    QList<MonthItemRow> landingBand() const;
    // The details and day lists opened from the rows and counts.
    CalendarDetailPopovers &popovers() const { return *m_popovers; }

    // Each cell's rows and then its "ほか n 件", day by day: a task is a
    // check box, anything else a button.
    QAccessible::Role accessibleGridRole() const override { return QAccessible::Table; }
    int accessibleItemCount() const override;
    std::optional<Item> accessibleItem(int index) const override;
    int accessibleFocusedItem() const override;
    bool accessibleFocusIsOnMark() const override;
    int accessibleStartColumn() const override;
    // Puts the keys on the first day's item showing `itemID`
    // (DayCalendarItem::id), for when the grid next has the focus; false
    // when it shows none.
    bool moveKeyboardFocusTo(QStringView itemID);
    // Puts the keys back on the start day's first item (today where shown).
    void returnKeyboardFocusToStart();
    // The row's menu at a point of the grid, or null where there is none.
    QMenu *menuAt(QPoint position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void takeData(const CalendarGridData &gridData);
    void relayout();
    void layOut();
    void click(const MonthGridLayout::Hit &hit);
    void beginGesture(QPointF position);
    void endGesture(QPointF position);
    void dropLifted(const QString &identifier, QDate takenDay);
    // The day under the centre of the floating image; none off the days.
    std::optional<QDate> dayUnderImage() const;
    void showLanding();
    void followDraggedRow();
    void followDragState();
    void endDrag();
    void openDetails(const MonthItemRow &row, const QRect &cell);
    void showMenu(QPoint position);
    void applyDrop(const QString &text, QDate day);
    bool isOverCell(QPoint position) const;
    void updateHoverCursor(QPoint position);

    Clock &m_clock;
    CalendarGridData m_data;
    CalendarGridActions m_actions;
    QDate m_month;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
    MonthGridLayout m_layout;
    CalendarDetailPopovers *m_popovers = nullptr;
    MonthGridLayout::Hit m_press;
    QPoint m_pressPosition;
    bool m_hasPress = false;
    bool m_layoutIsStale = true;
    int m_layoutsMade = 0;
    CompletionMarkCursor m_markCursor{*this};
    GridKeyboardFocus *m_keyboard = nullptr;
    MonthDragState m_dragState;
    std::optional<MonthDragSource> m_dragSource;
};
