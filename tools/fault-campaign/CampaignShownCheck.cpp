#include "fault-campaign/CampaignShownCheck.h"

#include "fault-campaign/CampaignGoogleItems.h"
#include "fault-campaign/CampaignItemDifference.h"
#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignMoveBirths.h"
#include "fault-campaign/CampaignOracle.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/DisplayTitle.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/ShownText.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

QSet<QString> waitingTaskIDs(const ModelContext &context)
{
    QSet<QString> waiting;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (row->taskID())
            waiting.insert(*row->taskID());
    }
    return waiting;
}

// Keys of events with a change waiting: a row's own event, where a move
// takes it, and the series a row of an occurrence or a series belongs to.
QSet<QString> waitingEventKeys(const ModelContext &context)
{
    QSet<QString> waiting;
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        waiting.insert(row->eventRemoteKey());
        if (row->moveDestinationID())
            waiting.insert(
                CalendarEventRecord::remoteKeyFor(*row->moveDestinationID(), row->eventID()));
        if (row->recurringEventID())
            waiting.insert(
                CalendarEventRecord::remoteKeyFor(row->calendarID(), *row->recurringEventID()));
    }
    return waiting;
}

// A create or a move whose outcome is not known yet leaves alone the copies
// of its task that Google may have made: those in its list (for a move, in
// the list it goes to) with its title.
QSet<std::pair<QString, QString>> waitingCopies(const ModelContext &context)
{
    QSet<std::pair<QString, QString>> copies;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        if (!task)
            continue;
        // A create already sent went out with the row's values, which an
        // edit queued behind it no longer shows in the cache.
        if (row->kind() == PendingTaskKind::create) {
            copies.insert({row->taskListID(), task->title()});
            copies.insert({row->taskListID(), row->title().value_or(QString())});
        } else if (row->kind() == PendingTaskKind::move && row->destinationTaskListID())
            copies.insert({*row->destinationTaskListID(), task->title()});
    }
    return copies;
}

// A move whose outcome is not known yet also leaves alone the copy Google
// made of it, whatever its title: another client may have renamed the task
// before the move arrived, and the copy then bears a title the cache never
// held. Kept as (list the move goes to, the task's number).
QSet<std::pair<QString, int>> waitingMoves(const ModelContext &context)
{
    QSet<std::pair<QString, int>> moves;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        if (!task || row->kind() != PendingTaskKind::move || !row->destinationTaskListID())
            continue;
        if (const auto number = CampaignOracle::taskNumberIn(task->title()))
            moves.insert({*row->destinationTaskListID(), *number});
    }
    return moves;
}

bool isCopyOfWaitingMove(const CampaignGoogleItems::Task &entry,
                         const QSet<std::pair<QString, int>> &moves,
                         const CampaignMoveBirths &births)
{
    const auto number = CampaignOracle::taskNumberIn(entry.task.title.value_or(QString()));
    return number && moves.contains({entry.listID, *number}) && births.bornAt(entry.task.id);
}

} // namespace

QStringList CampaignShownCheck::check(FakeGoogle &fake, const QString &account,
                                      const ModelContext &context, const CampaignMoveBirths &births,
                                      Pulled pulled, const QStringList &messages)
{
    QStringList findings;
    if (pulled.tasks)
        checkTasks(fake, account, context, births, findings);
    if (pulled.events)
        checkEvents(fake, account, context, findings);
    for (const QString &message : messages)
        checkMessage(message, context, findings);
    return findings;
}

void CampaignShownCheck::checkTasks(FakeGoogle &fake, const QString &account,
                                    const ModelContext &context, const CampaignMoveBirths &births,
                                    QStringList &findings)
{
    QSet<QString> shownLists;
    for (const auto &list : context.fetch<TaskListRecord>()) {
        if (list->isVisible() && !list->localDeletedAt())
            shownLists.insert(list->remoteID());
    }
    const QSet<QString> waiting = waitingTaskIDs(context);
    const QSet<std::pair<QString, QString>> copies = waitingCopies(context);
    const QSet<std::pair<QString, int>> moves = waitingMoves(context);
    QHash<QString, CampaignGoogleItems::Task> google;
    for (const CampaignGoogleItems::Task &entry : CampaignGoogleItems::tasks(fake, account)) {
        if (entry.task.deleted)
            continue;
        google.insert(entry.task.id, entry);
        if (!shownLists.contains(entry.listID) || waiting.contains(entry.task.id) ||
            waiting.contains(entry.task.parent) ||
            copies.contains({entry.listID, entry.task.title.value_or(QString())}) ||
            isCopyOfWaitingMove(entry, moves, births))
            continue;
        const QString name = u"task \"%1\""_s.arg(entry.task.title.value_or(QString()));
        const auto cached = context.fetchByKey<TaskRecord>(entry.task.id);
        if (!cached || !isLive(*cached))
            findings.append(u"stale: %1 is on Google but not shown"_s.arg(name));
        else if (const auto difference = CampaignItemDifference::ofTask(entry, *cached))
            findings.append(u"stale: %1 is shown otherwise: %2"_s.arg(name, *difference));
    }
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (!isLive(*task) || !shownLists.contains(task->taskListID()) ||
            waiting.contains(task->remoteID()) ||
            waiting.contains(task->parentTaskID().value_or(QString())))
            continue;
        if (!google.contains(task->remoteID()))
            findings.append(u"stale: task \"%1\" is shown, Google has none"_s.arg(task->title()));
    }
}

void CampaignShownCheck::checkEvents(FakeGoogle &fake, const QString &account,
                                     const ModelContext &context, QStringList &findings)
{
    QSet<QString> shownCalendars;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->isVisible())
            shownCalendars.insert(calendar->remoteID());
    }
    const QSet<QString> waiting = waitingEventKeys(context);
    const auto isWaiting = [&](const QString &calendarID, const QString &eventID,
                               const QString &seriesID) {
        return waiting.contains(CalendarEventRecord::remoteKeyFor(calendarID, eventID)) ||
               (!seriesID.isEmpty() &&
                waiting.contains(CalendarEventRecord::remoteKeyFor(calendarID, seriesID)));
    };
    FakeEventFilter filter;
    filter.singleEvents = true;
    QSet<QString> onGoogle;
    for (const QString &calendarID : CampaignGoogleItems::calendars(fake, account)) {
        if (!shownCalendars.contains(calendarID))
            continue;
        // A series is shown by its occurrences; its own record stands for it.
        for (const QJsonObject &master :
             fake.calendar(account).listEvents(calendarID, FakeEventFilter())) {
            if (master.contains(u"recurrence"_s))
                onGoogle.insert(CalendarEventRecord::remoteKeyFor(
                    calendarID, master.value(u"id"_s).toString()));
        }
        for (const QJsonObject &event : fake.calendar(account).listEvents(calendarID, filter)) {
            const QString eventID = event.value(u"id"_s).toString();
            const QString key = CalendarEventRecord::remoteKeyFor(calendarID, eventID);
            onGoogle.insert(key);
            if (isWaiting(calendarID, eventID, event.value(u"recurringEventId"_s).toString()))
                continue;
            const QString name = u"event \"%1\""_s.arg(CampaignGoogleItems::titleOf(event));
            const auto cached = context.fetchByKey<CalendarEventRecord>(key);
            if (!cached || !isLive(*cached))
                findings.append(u"stale: %1 is on Google but not shown"_s.arg(name));
            else if (const auto difference = CampaignItemDifference::ofEvent(event, *cached))
                findings.append(u"stale: %1 is shown otherwise: %2"_s.arg(name, *difference));
        }
    }
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        if (!isLive(*event) || !shownCalendars.contains(event->calendarID()) ||
            isWaiting(event->calendarID(), event->remoteID(),
                      event->recurringEventID().value_or(QString())))
            continue;
        if (!onGoogle.contains(event->remoteKey()))
            findings.append(u"stale: event \"%1\" is shown, Google has none"_s.arg(event->title()));
    }
}

void CampaignShownCheck::checkMessage(const QString &message, const ModelContext &context,
                                      QStringList &findings)
{
    static const QRegularExpression quoted(u"「([^」]*)」"_s);
    for (const auto &match : quoted.globalMatch(message)) {
        const QString title = match.captured(1);
        // A refused delete put back tells of what happened; nothing waits by design.
        if (message.startsWith(TaskQueueFailureRules::deleteRefusedForGood.arg(title)) ||
            message.startsWith(CalendarMutationController::deleteRefusedMessage.arg(title)))
            continue;
        if (waitsByTitle(title, context) == false)
            findings.append(u"stale: a message names \"%1\", which has no change waiting: %2"_s.arg(
                title, message));
    }
}

std::optional<bool> CampaignShownCheck::waitsByTitle(const QString &title,
                                                     const ModelContext &context)
{
    // Nothing when no item has the title: the quote names a list, or an
    // item already gone.
    // A message quotes a title as DisplayTitle::quoted gives it.
    std::optional<bool> waits;
    const QSet<QString> waitingTasks = waitingTaskIDs(context);
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (ShownText::quotedTitle(task->title()) == title)
            waits = waits.value_or(false) || waitingTasks.contains(task->remoteID());
    }
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (ShownText::quotedTitle(row->title()) == title)
            return true;
    }
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        if (ShownText::quotedTitle(event->title()) == title)
            waits = waits.value_or(false);
    }
    return waits;
}
