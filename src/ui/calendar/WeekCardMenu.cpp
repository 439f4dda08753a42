/*
 * Turns a card into a context menu by asking it for a task and then for an event, where a missing
 * delete action means no menu for a task but a greyed entry for an editable event.
 */
#include "ui/calendar/WeekCardMenu.h"

#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/WeekHeaderCard.h"

#include <QMenu>

namespace WeekCardMenu {

QMenu *make(const WeekHeaderCard &card, const CalendarGridActions &actions, QWidget *parent)
{
    if (const WeekTaskCard *taskCard = card.taskCard()) {
        // Tested before the menu is made, since a menu created first would stay behind as a child
        // of the parent.
        if (!actions.deleteTask)
            return nullptr;
        auto *menu = new QMenu(parent);
        menu->setObjectName(QStringLiteral("weekHeaderCardMenu"));
        QAction *remove = menu->addAction(QStringLiteral("削除"));
        remove->setEnabled(!taskCard->task()->isAssigned());
        QObject::connect(
            remove, &QAction::triggered, menu,
            [deleteTask = actions.deleteTask, task = taskCard->task()] { deleteTask(task); });
        return menu;
    }
    if (const AllDayEventCard *eventCard = card.eventCard()) {
        auto *menu = new QMenu(parent);
        menu->setObjectName(QStringLiteral("weekHeaderCardMenu"));
        if (!eventCard->isEditable()) {
            menu->addAction(QStringLiteral("読み取り専用"))->setEnabled(false);
            return menu;
        }
        QAction *remove = menu->addAction(QStringLiteral("削除"));
        remove->setEnabled(bool(actions.deleteEvent));
        // The closure holds the event rather than the card, which the next layout may replace
        // while the menu is open.
        QObject::connect(remove, &QAction::triggered, menu,
                         [deleteEvent = actions.deleteEvent, event = eventCard->event()] {
                             if (deleteEvent)
                                 deleteEvent(event);
                         });
        return menu;
    }
    return nullptr;
}

} // namespace WeekCardMenu
