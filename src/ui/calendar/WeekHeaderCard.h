#pragma once

#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/AllDayEventCard.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/RepeatTaskPreviewCard.h"
#include "ui/calendar/WeekTaskCard.h"

#include <optional>

struct CalendarGridData;
#include <variant>

// One item of a day column in the all-day row with the card it is drawn as:
// a task card, a repeat preview's card, or an event card.
class WeekHeaderCard
{
public:
    using Card = std::variant<WeekTaskCard, RepeatTaskPreviewCard, AllDayEventCard>;

    // `day` is the day the card stands in, which a reader hears with a task.
    WeekHeaderCard(DayCalendarItem item, Card card, QDate day = {});

    // The card of `item` in `rect`: an event card (read-only where `data`
    // says so), a preview's card or a task card.
    static WeekHeaderCard make(const DayCalendarItem &item, QDate day, const QRectF &rect,
                               const CalendarGridData &data, const WeekHeaderLook &look);
    // The height of that card, whatever its width.
    static double height(const DayCalendarItem &item, const WeekHeaderLook &look);

    // Repeat previews are tasks with the task they repeat named.
    static bool isRepeatPreview(const TaskRecord &task);

    const DayCalendarItem &item() const { return m_item; }
    const Card &card() const { return m_card; }
    const WeekTaskCard *taskCard() const { return std::get_if<WeekTaskCard>(&m_card); }
    const RepeatTaskPreviewCard *previewCard() const
    {
        return std::get_if<RepeatTaskPreviewCard>(&m_card);
    }
    const AllDayEventCard *eventCard() const { return std::get_if<AllDayEventCard>(&m_card); }

    QRectF rect() const;
    void paint(QPainter &painter) const;
    QString accessibleName() const;
    // The card as assistive technology reads it; its grid adds the actions.
    AccessibleGridItems::Item accessibleItem() const;
    // The full text when the card shows it cut short, or the preview's note;
    // nothing otherwise.
    std::optional<QString> toolTip() const;
    // What dragging the card offers: a task's remote ID. Previews and event
    // cards offer nothing.
    std::optional<QString> dragPayload() const;

private:
    DayCalendarItem m_item;
    Card m_card;
    QDate m_day;
};
