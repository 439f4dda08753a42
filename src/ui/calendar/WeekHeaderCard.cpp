#include "WeekHeaderCard.h"

#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/SpokenEventFacts.h"

WeekHeaderCard::WeekHeaderCard(DayCalendarItem item, Card card, QDate day)
    : m_item(std::move(item)), m_card(std::move(card)), m_day(day)
{}

bool WeekHeaderCard::isRepeatPreview(const TaskRecord &task)
{
    return task.repeatPreviewSourceID().has_value();
}

QRectF WeekHeaderCard::rect() const
{
    return std::visit([](const auto &card) { return QRectF(card.rect()); }, m_card);
}

void WeekHeaderCard::paint(QPainter &painter) const
{
    std::visit([&painter](const auto &card) { card.paint(painter); }, m_card);
}

QString WeekHeaderCard::accessibleName() const
{
    if (const WeekTaskCard *task = taskCard())
        return SpokenEventFacts::taskName(task->task()->title(), m_day, task->isCompleted());
    if (previewCard())
        return SpokenEventFacts::previewName(m_item.task()->title(), m_day);
    return std::visit([](const auto &card) { return card.accessibleName(); }, m_card);
}

AccessibleGridItems::Item WeekHeaderCard::accessibleItem() const
{
    AccessibleGridItems::Item item;
    item.name = accessibleName();
    item.rect = rect().toAlignedRect();
    item.key = m_item.id();
    if (previewCard())
        item.description = RepeatTaskPreviewCard::toolTip();
    if (const WeekTaskCard *task = taskCard()) {
        item.description = QStringLiteral("クリックすると詳細を表示します");
        item.role = QAccessible::Grouping;
        item.checkable = true;
        item.checked = task->isCompleted();
        item.markRect = task->checkboxRect().toAlignedRect();
        item.toggleName = task->toggleActionName();
        if (const std::shared_ptr<TaskRecord> record = m_item.task())
            item.toggledMessage =
                SpokenEventFacts::taskToggled(record->title(), !task->isCompleted());
    }
    return item;
}

std::optional<QString> WeekHeaderCard::toolTip() const
{
    if (previewCard())
        return RepeatTaskPreviewCard::toolTip();
    if (const auto *task = taskCard(); task && task->isTitleElided())
        return task->fullTitle();
    if (const auto *event = eventCard(); event && event->isLabelElided())
        return AllDayEventCard::labelText(*event->event());
    return std::nullopt;
}

std::optional<QString> WeekHeaderCard::dragPayload() const
{
    if (const auto *task = taskCard())
        return task->task()->remoteID();
    return std::nullopt;
}

WeekHeaderCard WeekHeaderCard::make(const DayCalendarItem &item, QDate day, const QRectF &rect,
                                    const CalendarGridData &data, const WeekHeaderLook &look)
{
    if (item.isEvent()) {
        const auto event = item.event();
        return WeekHeaderCard(
            item, AllDayEventCard(event, day, data.isEditable(*event), rect, look), day);
    }
    const auto task = item.task();
    if (isRepeatPreview(*task))
        return WeekHeaderCard(item, RepeatTaskPreviewCard(task, rect, look), day);
    return WeekHeaderCard(item, WeekTaskCard(task, rect, look), day);
}

double WeekHeaderCard::height(const DayCalendarItem &item, const WeekHeaderLook &look)
{
    if (item.isEvent())
        return AllDayEventCard::height(look);
    if (isRepeatPreview(*item.task()))
        return RepeatTaskPreviewCard::height(look);
    return WeekTaskCard::height(look);
}
