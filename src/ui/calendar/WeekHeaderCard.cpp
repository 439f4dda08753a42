#include "WeekHeaderCard.h"

WeekHeaderCard::WeekHeaderCard(DayCalendarItem item, Card card)
    : m_item(std::move(item)), m_card(std::move(card))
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
    return std::visit([](const auto &card) { return card.accessibleName(); }, m_card);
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
