#include "fault-campaign/CampaignStoreCheck.h"

#include "fault-campaign/CampaignGoogleItems.h"
#include "fault-campaign/CampaignItemDifference.h"
#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignVerdict.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QHash>
#include <QMap>

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

QSet<QString> hiddenLists(const ModelContext &context)
{
    QSet<QString> hidden;
    for (const auto &list : context.fetch<TaskListRecord>()) {
        if (!list->isVisible())
            hidden.insert(list->remoteID());
    }
    return hidden;
}

void mismatch(CampaignVerdict &verdict, const QString &what)
{
    verdict.breakCheck(&CampaignVerdict::cacheMismatches, u"cache: "_s + what);
}

} // namespace

void CampaignStoreCheck::check(FakeGoogle &fake, const QString &account,
                               const ModelContext &context, const QSet<QString> &otherClientsTasks,
                               CampaignVerdict &verdict)
{
    checkLists(fake, account, context, verdict);
    checkTasks(fake, account, context, verdict);
    checkEvents(fake, account, context, verdict);
    checkTasksShownOnce(context, otherClientsTasks, verdict);
    checkEventsShownOnce(context, verdict);
}

void CampaignStoreCheck::checkLists(FakeGoogle &fake, const QString &account,
                                    const ModelContext &context, CampaignVerdict &verdict)
{
    QSet<QString> cached;
    for (const auto &list : context.fetch<TaskListRecord>()) {
        if (!list->localDeletedAt())
            cached.insert(list->remoteID());
    }
    for (const FakeTaskList &list : fake.tasks(account).taskLists()) {
        if (!cached.contains(list.id))
            mismatch(verdict, u"list \"%1\" is on Google but not cached"_s.arg(list.title));
    }
}

void CampaignStoreCheck::checkTasks(FakeGoogle &fake, const QString &account,
                                    const ModelContext &context, CampaignVerdict &verdict)
{
    QHash<QString, CampaignGoogleItems::Task> google;
    for (const CampaignGoogleItems::Task &entry : CampaignGoogleItems::tasks(fake, account)) {
        if (!entry.task.deleted)
            google.insert(entry.task.id, entry);
    }
    QSet<QString> googleLists;
    for (const FakeTaskList &list : fake.tasks(account).taskLists())
        googleLists.insert(list.id);
    const QSet<QString> hidden = hiddenLists(context);
    const auto where = [&](const QString &listID) {
        return hidden.contains(listID) ? u" (hidden list)"_s : QString();
    };
    QSet<QString> seen;
    for (const auto &task : context.fetch<TaskRecord>()) {
        // A list Google no longer has is hidden by the pull, its tasks with
        // it: kept, not shown, they are no copy of anything.
        if (!isLive(*task) ||
            (!googleLists.contains(task->taskListID()) && hidden.contains(task->taskListID())))
            continue;
        seen.insert(task->remoteID());
        const QString name = u"task \"%1\"%2"_s.arg(task->title(), where(task->taskListID()));
        const auto found = google.constFind(task->remoteID());
        if (found == google.cend()) {
            mismatch(verdict, name + u" is cached but not on Google"_s);
            continue;
        }
        if (const auto difference = CampaignItemDifference::ofTask(*found, *task))
            mismatch(verdict, name + u" "_s + *difference);
    }
    for (auto it = google.cbegin(); it != google.cend(); ++it) {
        if (!seen.contains(it.key()))
            mismatch(verdict, u"task \"%1\"%2 is on Google but not cached"_s.arg(
                                  it->task.title.value_or(QString()), where(it->listID)));
    }
}

void CampaignStoreCheck::checkEvents(FakeGoogle &fake, const QString &account,
                                     const ModelContext &context, CampaignVerdict &verdict)
{
    FakeEventFilter filter;
    filter.singleEvents = true;
    // A hidden calendar is not pulled: what the store keeps of it must be
    // as Google has it, but it need not keep everything.
    QSet<QString> pulled;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->isVisible() || calendar->isDefaultWriteTarget())
            pulled.insert(calendar->remoteID());
    }
    QHash<QString, QJsonObject> google;
    QSet<QString> notPulled;
    for (const QString &calendarID : CampaignGoogleItems::calendars(fake, account)) {
        for (const QJsonObject &event : fake.calendar(account).listEvents(calendarID, filter)) {
            const QString key =
                CalendarEventRecord::remoteKeyFor(calendarID, event.value(u"id"_s).toString());
            google.insert(key, event);
            if (!pulled.contains(calendarID))
                notPulled.insert(key);
        }
    }
    QSet<QString> seen;
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        if (!isLive(*event))
            continue;
        seen.insert(event->remoteKey());
        const QString name = u"event \"%1\""_s.arg(event->title());
        const auto found = google.constFind(event->remoteKey());
        if (found == google.cend()) {
            mismatch(verdict, name + u" is cached but not on Google"_s);
            continue;
        }
        if (const auto difference = CampaignItemDifference::ofEvent(*found, *event))
            mismatch(verdict, name + u" "_s + *difference);
    }
    for (auto it = google.cbegin(); it != google.cend(); ++it) {
        if (!seen.contains(it.key()) && !notPulled.contains(it.key()))
            mismatch(verdict, u"event \"%1\" is on Google but not cached"_s.arg(
                                  CampaignGoogleItems::titleOf(*it)));
    }
}

void CampaignStoreCheck::checkTasksShownOnce(const ModelContext &context,
                                             const QSet<QString> &otherClientsTasks,
                                             CampaignVerdict &verdict)
{
    // A repeating task is shown once per occurrence, each on its own day.
    QMap<std::pair<int, QString>, int> shown;
    for (const auto &task : context.fetch<TaskRecord>()) {
        const auto number = CampaignOracle::taskNumberIn(task->title());
        if (!number || !isLive(*task) || otherClientsTasks.contains(task->remoteID()))
            continue;
        const QString day =
            task->title().startsWith(u'r') ? task->dueDateKey().value_or(QString()) : QString();
        if (++shown[{*number, day}] == 2)
            verdict.breakCheck(&CampaignVerdict::duplicates,
                               u"duplicates: task %1 is shown twice"_s.arg(*number));
    }
}

void CampaignStoreCheck::checkEventsShownOnce(const ModelContext &context, CampaignVerdict &verdict)
{
    // An occurrence is one of its series by its original start, which ends its ID.
    QMap<std::pair<int, QString>, int> shown;
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        const auto number = CampaignOracle::numberIn(event->title(), u'e');
        if (!number || !isLive(*event))
            continue;
        const QString occurrence = event->recurringEventID()
                                       ? event->remoteID().mid(event->remoteID().lastIndexOf(u'_'))
                                       : QString();
        if (++shown[{*number, occurrence}] == 2)
            verdict.breakCheck(
                &CampaignVerdict::duplicates,
                u"duplicates: event %1%2 is shown twice"_s.arg(*number).arg(occurrence));
    }
}
