#pragma once

#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/BlockDragGrab.h"
#include "ui/calendar/CalendarDetailPopovers.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/CurrentTimeIndicator.h"
#include "ui/calendar/DayBounds.h"
#include "ui/calendar/TimedEventBlock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class Clock;
class GridKeyboardFocus;
class QMenu;
class QTimer;

// The painted content of the week's hour grid: the hour gutter, one column
// per shown day, 24 hours tall, with the day's timed events as blocks in
// lanes and the current-time line in today's column. A click on empty column
// space starts an event at that quarter hour; a dropped event moves there and
// a dropped task is scheduled there.
//
// Everything drawn is laid out when the data, the size, the hour height, the
// palette or the current minute changes; painting only reads the layout.
class WeekTimeGridCanvas : public QWidget, public AccessibleGridItems
{
    Q_OBJECT

public:
    explicit WeekTimeGridCanvas(Clock &clock, QWidget *parent = nullptr);

    void setData(const CalendarGridData &gridData);
    void setActions(const CalendarGridActions &actions);
    // Pixels per hour; positive.
    void setHourHeight(double hourHeight);

    const CalendarGridData &data() const { return m_data; }
    double hourHeight() const { return m_hourHeight; }
    int columnCount() const { return int(m_columns.size()); }
    // The column's own extent, without the gutter; the column's top is 00:00.
    QRectF columnRect(int column) const;
    // The column under `x`, or -1 over the gutter or past the last column.
    int columnAt(double x) const;
    // In painting order, so later blocks lie on top.
    // Laid out now if a change since the last time left them stale.
    const QList<TimedEventBlock> &blocks() const;
    // How many times the blocks were laid out: changes that come together
    // are laid out once.
    int blockLayoutsMade() const { return m_blockLayoutsMade; }

    // The event blocks, as buttons named by their titles that open their details.
    QAccessible::Role accessibleGridRole() const override { return QAccessible::Pane; }
    int accessibleItemCount() const override { return int(blocks().size()); }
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
    // The topmost block under `point`, or -1.
    int blockAt(const QPointF &point) const;
    // How a drag taken at `press` on `block` holds it.
    BlockDragGrab grabOf(const TimedEventBlock &block, const QPointF &press) const;
    // Where a drop with the pointer at `pointer` lands: for a block held as
    // `grab`, on the day and at the quarter hour where its image shows its
    // start; for anything else, at the quarter hour the pointer is in. None
    // off the columns.
    struct DropTarget
    {
        int column = -1;
        QDateTime time;
    };
    std::optional<DropTarget> dropTarget(const QPointF &pointer,
                                         const std::optional<BlockDragGrab> &grab) const;
    // The details opened from the blocks.
    CalendarDetailPopovers &popovers() const { return *m_popovers; }
    const std::optional<CurrentTimeIndicator> &currentTimeIndicator() const
    {
        return m_currentTime;
    }

    static constexpr double hourLabelWidth = 58;
    static constexpr double gutterWidth = hourLabelWidth + 7;
    static constexpr double defaultHourHeight = 56;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Column
    {
        DayBounds bounds;
        double x = 0;
        double width = 0;
    };
    struct Press
    {
        QPointF position;
        bool onBlock = false;
        std::optional<QString> dragText;
        bool dragged = false;
    };

    void relayout();
    void layOutColumns();
    void layOutGutterAndLines();
    void layOutBlocks();
    void layOutCurrentTime();
    void refreshCurrentTime();
    TimedEventBlock::Appearance blockAppearance() const;

    void showToolTip(const QPoint &position, const QPoint &globalPosition);
    void quickAddAt(const QPointF &point);
    void startDrag(const QString &text, const QPointF &pressPosition);
    void refuseFixedDrag(const Press &press);
    void showContextMenu(const QPoint &position);
    std::optional<DropTarget> dropTargetOf(const QDropEvent &event) const;
    void applyDrop(const QString &text, const QDateTime &time,
                   const QList<CalendarGridData::EventPointer> &events,
                   const QList<CalendarGridData::TaskPointer> &tasks) const;

    Clock &m_clock;
    CalendarGridData m_data;
    CalendarGridActions m_actions;
    double m_hourHeight = defaultHourHeight;
    QDate m_today;

    QList<Column> m_columns;
    QList<TimedEventBlock> m_blocks;
    bool m_blocksAreStale = true;
    int m_blockLayoutsMade = 0;
    std::optional<CurrentTimeIndicator> m_currentTime;
    QList<QRectF> m_hourLabelRects;
    QList<QLineF> m_hourLines;
    QList<QRectF> m_separators;
    QPen m_hourLinePen;
    QColor m_separatorColor;
    QColor m_labelColor;
    QColor m_background;
    QFont m_labelFont;

    std::optional<Press> m_press;
    QPointer<QMenu> m_menu;
    CalendarDetailPopovers *m_popovers;
    GridKeyboardFocus *m_keyboard;
    QTimer *m_minuteTimer;
};
