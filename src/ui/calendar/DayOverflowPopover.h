#pragma once

#include "ui/base/DetailPopoverFrame.h"
#include "ui/calendar/DayOverflowList.h"

#include <QDate>

class QScrollArea;

// The whole list of a crowded day, opened from its "ほか n 件": the day as a
// title above every item of the day in a scrolling column of cards, so that
// each task and event can still be toggled, opened, edited or deleted. Its
// cards' details open on top of it.
class DayOverflowPopover : public DetailPopoverFrame
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 300;
    static constexpr int padding = 16;
    static constexpr int maxListHeight = 320;

    DayOverflowPopover(QDate day, QWidget *owner);

    QDate day() const { return m_day; }
    DayOverflowList *list() const { return m_list; }
    // "5月5日 月曜日".
    static QString title(QDate day);

    void setItems(const QList<DayCalendarItem> &items, const CalendarGridData &gridData,
                  const DorvikThemeAccent &accent);

private:
    QDate m_day;
    QScrollArea *m_scroll;
    DayOverflowList *m_list;
};
