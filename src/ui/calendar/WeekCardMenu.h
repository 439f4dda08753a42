#pragma once

class QMenu;
class QWidget;
class WeekHeaderCard;
struct CalendarGridActions;

// The context menu of a card of the all-day row and of the overflow list: a
// task's "削除" (disabled for an assigned task), an event's "削除", or the
// inert "読み取り専用" for an event the user may not change. Previews have
// none. The menu calls copies of the actions, so it outlives a new layout.
namespace WeekCardMenu {

// Null where the card offers no menu; else a menu the caller owns.
QMenu *make(const WeekHeaderCard &card, const CalendarGridActions &actions, QWidget *parent);

} // namespace WeekCardMenu
