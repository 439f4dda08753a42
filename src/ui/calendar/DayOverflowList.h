#pragma once

#include "ui/base/CompletionMarkCursor.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/WeekHeaderCard.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class GridKeyboardFocus;

// Every item of one day as the all-day row's cards, one under the other, at
// the list's width. A task's checkbox toggles it; a click on a task or an
// event asks for its details; a preview opens the editor. Each card has the
// row's context menu.
class DayOverflowList : public QWidget, public AccessibleGridItems
{
    Q_OBJECT

public:
    static constexpr double spacing = 6;

    // Where a card's details should open: the card and its rectangle on the screen.
    using OpenTask = std::function<void(const CalendarGridData::TaskPointer &, const QRect &)>;
    using OpenEvent = std::function<void(const CalendarGridData::EventPointer &, const QRect &)>;

    explicit DayOverflowList(QWidget *parent = nullptr);

    // The items of `day`, which their names tell.
    void setItems(QDate day, const QList<DayCalendarItem> &items, const CalendarGridData &gridData,
                  const DorvikThemeAccent &accent);
    void setActions(const CalendarGridActions &actions, OpenTask openTask, OpenEvent openEvent);

    const QList<WeekHeaderCard> &cards() const { return m_cards; }
    // The card under `point`, or -1.
    int cardAt(const QPointF &point) const;
    // What a click at `point` does, as a user's click would.
    void click(const QPointF &point);
    QMenu *contextMenuAt(const QPointF &point);

    // The cards, read and pressed as in the all-day row.
    QAccessible::Role accessibleGridRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return int(m_cards.size()); }
    std::optional<Item> accessibleItem(int index) const override;
    int accessibleFocusedItem() const override;
    bool accessibleFocusIsOnMark() const override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    void clickCard(int index, bool onCheckbox);

    QDate m_day;
    QList<DayCalendarItem> m_items;
    CalendarGridData m_data;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
    CalendarGridActions m_actions;
    OpenTask m_openTask;
    OpenEvent m_openEvent;
    QList<WeekHeaderCard> m_cards;
    double m_height = 0;
    std::optional<int> m_pressedCard;
    CompletionMarkCursor m_markCursor{*this};
    GridKeyboardFocus *m_keyboard;
};
