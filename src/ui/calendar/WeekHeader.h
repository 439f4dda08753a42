#pragma once

#include "ui/base/CompletionMarkCursor.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/CalendarDetailPopovers.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/WeekHeaderLayout.h"

#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class GridKeyboardFocus;
class QMenu;

// The top of the week display: for each shown day its heading (a click adds
// on that day) above the day's all-day events and due tasks as cards, at most
// four and then a count of the rest. Its day columns stand at the same x as
// the hour grid's below it. Dropping a task card's remote ID on a column
// moves the task's due day there. Every change is one of the window's actions.
class WeekHeader : public QWidget, public AccessibleGridItems
{
    Q_OBJECT

public:
    // The hour grid's time-label gutter; both grids leave it on the left.
    static constexpr int gutterWidth = int(WeekHeaderLayout::gutterWidth);

    // `clock` gives today and must outlive the header.
    explicit WeekHeader(Clock &clock, QWidget *parent = nullptr);

    void setData(const CalendarGridData &gridData);
    void setActions(const CalendarGridActions &actions);
    void setThemeAccent(const DorvikThemeAccent &accent);

    const WeekHeaderLayout &layout() const { return m_layout; }
    // The details and day lists opened from the cards and counts.
    CalendarDetailPopovers &popovers() const { return *m_popovers; }

    // Each day's cards and then its "ほか n 件": a task is a check box,
    // anything else a button.
    QAccessible::Role accessibleGridRole() const override { return QAccessible::Grouping; }
    int accessibleItemCount() const override { return int(accessibleHits().size()); }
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
    // The menu of the card under `point` (a widget position); none where no
    // card offers one. The caller owns it.
    QMenu *contextMenuAt(const QPointF &point);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static QCoro::Task<> followDayChanges(QPointer<WeekHeader> self, Clock &clock);

    QDate today() const;
    void relayout();
    QList<WeekHeaderLayout::Hit> accessibleHits() const;
    void updateHoverCursor(const QPointF &position);
    void activate(const WeekHeaderLayout::Hit &hit);
    void startDrag(const QString &payload);
    void moveDroppedTask(const QString &remoteID, const QString &dayKey);
    void showToolTip(const QPoint &position, const QPoint &globalPosition);

    Clock &m_clock;
    CalendarGridData m_data;
    CalendarGridActions m_actions;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
    WeekHeaderLayout m_layout;
    CalendarDetailPopovers *m_popovers;
    GridKeyboardFocus *m_keyboard;
    CompletionMarkCursor m_markCursor{*this};
    std::optional<QPointF> m_pressPosition;
    WeekHeaderLayout::Hit m_pressHit;
    // The read-only event the pressed pointer is dragging, which stays.
    std::shared_ptr<CalendarEventRecord> m_fixedDrag;
};
