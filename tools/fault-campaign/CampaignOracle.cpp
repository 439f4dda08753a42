#include "fault-campaign/CampaignOracle.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int maximumDepth = 16;

std::optional<int> taskNumberIn(const QString &title)
{
    if (const auto number = CampaignOracle::numberIn(title, u't'))
        return number;
    return CampaignOracle::numberIn(title, u'r');
}

struct GoogleTask
{
    FakeTask task;
    QString listID;
};

QList<GoogleTask> googleTasks(FakeGoogle &fake, const QString &account)
{
    QList<GoogleTask> all;
    FakeTaskStore &store = fake.tasks(account);
    for (const FakeTaskList &list : store.taskLists()) {
        for (const FakeTask &task : store.tasks(list.id))
            all.append(GoogleTask{task, list.id});
    }
    return all;
}

std::optional<QString> dueKey(const FakeTask &task)
{
    if (!task.due)
        return std::nullopt;
    return task.due->toString(u"yyyy-MM-dd"_s);
}

QString text(const std::optional<QString> &value)
{
    return value ? u"\""_s + *value + u"\""_s : u"(none)"_s;
}

QDateTime instantOf(const QJsonObject &event, const QString &key)
{
    const QString dateTime = event.value(key).toObject().value(u"dateTime"_s).toString();
    return QDateTime::fromString(dateTime, Qt::ISODate);
}

std::optional<QString> dayOf(const QJsonObject &event, const QString &key)
{
    const QJsonValue date = event.value(key).toObject().value(u"date"_s);
    return date.isString() ? std::optional(date.toString()) : std::nullopt;
}

CampaignOracle::Zones zonesOf(const QJsonObject &event)
{
    return {event.value(u"start"_s).toObject().value(u"timeZone"_s).toString(),
            event.value(u"end"_s).toObject().value(u"timeZone"_s).toString()};
}

QString zonesText(const CampaignOracle::Zones &zones)
{
    return zones.first + u'/' + zones.second;
}

// The account's primary calendar and the one events are moved to.
QStringList calendarsOf(FakeGoogle &fake, const QString &account)
{
    QStringList all{account};
    for (const FakeCalendar *calendar : fake.calendar(account).calendars()) {
        if (calendar->id != account)
            all.append(calendar->id);
    }
    return all;
}

bool isCancelled(const QJsonObject &event)
{
    return event.value(u"status"_s).toString() == "cancelled"_L1;
}

// Notes as the user wrote them: a repeating task's marker is the queue's own.
QString notesOf(const std::optional<QString> &notes)
{
    return TaskRepeatRule::stripMarker(notes).value_or(QString());
}

bool isLive(const TaskRecord &task)
{
    return !task.localDeletedAt() && !task.isDeleted();
}

bool isLive(const CalendarEventRecord &event)
{
    return !event.localDeletedAt() && !event.isDeleted();
}

// A create that may still reach Google holds back its list's tasks in a
// pull; one Google refused for good holds nothing.
bool holdsItsList(const PendingTaskMutation &row)
{
    return row.kind() == PendingTaskKind::create &&
           (!row.requiresAttention() || row.repeatCreateAttempted());
}

QSet<QString> heldTaskLists(const ModelContext &context)
{
    QSet<QString> held;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (holdsItsList(*row))
            held.insert(row->taskListID());
    }
    return held;
}

QSet<QString> pendingTaskIDs(const ModelContext &context)
{
    QSet<QString> pending;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (row->taskID())
            pending.insert(*row->taskID());
    }
    return pending;
}

// The lists whose tasks the window shows.
QSet<QString> shownTaskLists(const ModelContext &context)
{
    QSet<QString> shown;
    for (const auto &list : context.fetch<TaskListRecord>()) {
        if (list->isVisible() && !list->localDeletedAt())
            shown.insert(list->remoteID());
    }
    return shown;
}

bool isSplitRecoveryKind(const QString &kind)
{
    return kind == PendingCalendarKind::seriesSplit ||
           kind == PendingCalendarKind::archivedSeriesSplit;
}

bool isSeriesRecordKind(const QString &kind)
{
    return isSplitRecoveryKind(kind) || kind == PendingCalendarKind::seriesTrim ||
           kind == PendingCalendarKind::seriesUpdate || kind == PendingCalendarKind::seriesDelete;
}

// The numbers of the series whose recovery rows the store holds.
QSet<int> seriesRecordNumbers(const ModelContext &context)
{
    QSet<int> numbers;
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (const auto number = CampaignOracle::seriesNumberOf(*row))
            numbers.insert(*number);
    }
    return numbers;
}

} // namespace

std::optional<int> CampaignOracle::numberIn(const QString &title, QChar prefix)
{
    if (!title.startsWith(prefix))
        return std::nullopt;
    const qsizetype colon = title.indexOf(u':');
    if (colon < 2)
        return std::nullopt;
    int number = 0;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar digit = title.at(i);
        if (digit < u'0' || digit > u'9' || number > 100'000'000)
            return std::nullopt;
        number = number * 10 + (digit.unicode() - u'0');
    }
    return number;
}

QString CampaignOracle::taggedTitle(QChar prefix, int number, const QString &text)
{
    return QString(prefix) + QString::number(number) + u':' + text;
}

void CampaignOracle::recordTask(const TaskRecord &task, const ModelContext &context)
{
    const std::optional<int> number = taskNumberIn(task.title());
    if (!number)
        return;
    TaskIntent intent;
    intent.title = task.title();
    intent.notes = task.notes();
    intent.status = task.status();
    intent.dueDateKey = task.dueDateKey();
    intent.listID = task.taskListID();
    intent.deleted = !isLive(task);
    intent.repeating = task.title().startsWith(u'r');
    // Moves and reparents change the cache only once Google took them: until
    // then the user's choice is in the queued rows, the latest one winning.
    std::optional<QString> parentID = task.parentTaskID();
    FetchDescriptor<PendingTaskMutation> rowsOfTask;
    rowsOfTask.predicate = [&](const PendingTaskMutation &row) {
        return row.taskID() == task.remoteID();
    };
    rowsOfTask.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    for (const auto &row : context.fetch(rowsOfTask)) {
        if (row->kind() == PendingTaskKind::reparent)
            parentID = row->parentTaskID();
        if (row->kind() == PendingTaskKind::move && row->destinationTaskListID())
            intent.listID = *row->destinationTaskListID();
    }
    if (parentID) {
        if (const auto parent = context.fetchByKey<TaskRecord>(*parentID))
            intent.parent = taskNumberIn(parent->title());
    }
    m_tasks.insert(*number, intent);
}

void CampaignOracle::recordEvent(const CalendarEventRecord &event, bool series)
{
    const std::optional<int> number = numberIn(event.title(), u'e');
    if (!number)
        return;
    EventIntent intent;
    intent.title = event.title();
    intent.start = event.startAt().value_or(QDateTime());
    intent.end = event.endAt().value_or(QDateTime());
    intent.deleted = !isLive(event);
    intent.series = series || (m_events.contains(*number) && m_events.value(*number).series);
    intent.calendarID = event.calendarID();
    // No edit means to change the stored zones: a change proven once stays meant.
    if (m_events.contains(*number))
        intent.zones = m_events.value(*number).zones;
    m_events.insert(*number, intent);
}

void CampaignOracle::recordEventOperation(const CalendarEventRecord &event)
{
    recordEvent(event, false);
    const std::optional<int> number = numberIn(event.title(), u'e');
    if (number && event.timeZonesSynced() && event.startTimeZoneID())
        m_events[*number].zones =
            Zones{*event.startTimeZoneID(), event.endTimeZoneID().value_or(QString())};
}

void CampaignOracle::recordOccurrence(const CalendarEventRecord &occurrence)
{
    const std::optional<int> number = numberIn(occurrence.title(), u'e');
    const qsizetype separator = occurrence.remoteID().lastIndexOf(u'_');
    if (!number || separator < 0)
        return;
    EventIntent intent;
    intent.title = occurrence.title();
    intent.start = occurrence.startAt().value_or(QDateTime());
    intent.end = occurrence.endAt().value_or(QDateTime());
    intent.deleted = !isLive(occurrence);
    m_occurrences.insert({*number, occurrence.remoteID().mid(separator + 1)}, intent);
}

void CampaignOracle::markEventRemoteByID(const QString &eventID, const ModelContext &context)
{
    FetchDescriptor<CalendarEventRecord> byID;
    byID.predicate = [&](const CalendarEventRecord &event) { return event.remoteID() == eventID; };
    for (const auto &event : context.fetch(byID)) {
        if (const auto number = numberIn(event->title(), u'e'))
            m_remoteEvents.insert(*number);
    }
}

void CampaignOracle::observeSurfaced(const ModelContext &context)
{
    observeSeriesRecords(context);
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (!task->pendingError())
            continue;
        if (const auto number = taskNumberIn(task->title()))
            m_surfacedTasks.insert(*number);
    }
    const QList<std::shared_ptr<PendingTaskMutation>> taskRows =
        context.fetch<PendingTaskMutation>();
    // Parents whose move is waited out after a send without a known answer.
    QSet<QString> unsettledMoves;
    for (const auto &row : taskRows) {
        if (row->kind() == PendingTaskKind::move && row->notBefore() && row->taskID())
            unsettledMoves.insert(*row->taskID());
        if (!row->requiresAttention() || !row->taskID())
            continue;
        if (const auto task = context.fetchByKey<TaskRecord>(*row->taskID())) {
            if (const auto number = taskNumberIn(task->title()))
                m_surfacedTasks.insert(*number);
        }
    }
    // A subtask's create waits for such a move, and the parent's message
    // tells the user of both.
    for (const auto &row : taskRows) {
        if (row->kind() != PendingTaskKind::create || !row->taskID() || !row->parentTaskID() ||
            !unsettledMoves.contains(*row->parentTaskID()))
            continue;
        const auto parent = context.fetchByKey<TaskRecord>(*row->parentTaskID());
        const auto task = context.fetchByKey<TaskRecord>(*row->taskID());
        if (parent && parent->pendingError() && task) {
            if (const auto number = taskNumberIn(task->title()))
                m_surfacedTasks.insert(*number);
        }
    }
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (!CalendarMutationController::isHeldKind(row->kind()))
            continue;
        if (const auto event = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey())) {
            if (const auto number = numberIn(event->title(), u'e'))
                m_surfacedEvents.insert(*number);
        }
    }
}

bool CampaignOracle::isTaskExcused(int number) const
{
    // A subtask follows its parent: when the parent's fate is another
    // client's or was told to the user, so is the subtask's.
    for (int depth = 0; depth < maximumDepth; ++depth) {
        if (m_remoteTasks.contains(number) || m_surfacedTasks.contains(number))
            return true;
        if (!m_tasks.contains(number) || !m_tasks[number].parent)
            return false;
        number = *m_tasks[number].parent;
    }
    return false;
}

bool CampaignOracle::isTaskDeleted(int number) const
{
    for (int depth = 0; depth < maximumDepth && m_tasks.contains(number); ++depth) {
        const TaskIntent &intent = m_tasks[number];
        if (intent.deleted)
            return true;
        if (!intent.parent)
            return false;
        number = *intent.parent;
    }
    return false;
}

QString CampaignOracle::taskListOf(int number) const
{
    QString list;
    for (int depth = 0; depth < maximumDepth && m_tasks.contains(number); ++depth) {
        const TaskIntent &intent = m_tasks[number];
        list = intent.listID;
        if (!intent.parent)
            break;
        number = *intent.parent;
    }
    return list;
}

void CampaignOracle::noteRefusedInput(bool queued)
{
    if (queued)
        ++m_refusedInputQueued;
}

CampaignVerdict CampaignOracle::check(FakeGoogle &fake, const QString &account,
                                      const ModelContext &context, const SyncTimes &syncTimes) const
{
    CampaignVerdict verdict;
    for (int i = 0; i < m_refusedInputQueued; ++i)
        verdict.breakCheck(&CampaignVerdict::refusedInputQueued,
                           u"refused input: a link's impossible due day was queued"_s);
    checkTasks(fake, account, verdict);
    checkEvents(fake, account, verdict);
    checkRemoteDescriptions(fake, account, verdict);
    checkOtherAccounts(fake, account, verdict);
    checkTaskCache(fake, account, context, verdict);
    checkEventCache(fake, account, context, verdict);
    checkFreshTasks(fake, account, context, syncTimes, verdict);
    checkFreshEvents(fake, account, context, verdict);
    checkCreatesOfDeletedLists(fake, account, context, verdict);
    checkSeries(fake, account, verdict);
    checkSeriesRecords(fake, account, verdict);
    checkLeftRows(context, verdict);
    checkOtherClientsTasks(fake, account, verdict);
    return verdict;
}

void CampaignOracle::checkRemoteDescriptions(FakeGoogle &fake, const QString &account,
                                             CampaignVerdict &verdict) const
{
    FakeCalendarStore &store = fake.calendar(account);
    QMultiMap<int, QJsonObject> live;
    for (const QString &calendarID : calendarsOf(fake, account)) {
        for (const QJsonObject &event : store.listEvents(calendarID, FakeEventFilter())) {
            const auto number = numberIn(event.value(u"summary"_s).toString(), u'e');
            if (number && !event.contains(u"recurringEventId"_s))
                live.insert(*number, event);
        }
    }
    for (auto it = m_remoteDescriptions.cbegin(); it != m_remoteDescriptions.cend(); ++it) {
        // Gone or doubled events are the other checks' to report.
        if (m_seriesNumbers.contains(it.key()) || live.count(it.key()) != 1)
            continue;
        const QString onGoogle = live.value(it.key()).value(u"description"_s).toString();
        if (onGoogle != it.value())
            verdict.breakCheck(&CampaignVerdict::remoteFieldsOverwritten,
                               u"overwritten: event %1 description is \"%2\" on Google, \"%3\" "
                               u"written by another client"_s.arg(it.key())
                                   .arg(onGoogle, it.value()));
    }
}

void CampaignOracle::checkTasks(FakeGoogle &fake, const QString &account,
                                CampaignVerdict &verdict) const
{
    const QList<GoogleTask> all = googleTasks(fake, account);
    QHash<QString, int> numberOfID;
    QMultiMap<int, GoogleTask> live;
    for (const GoogleTask &entry : all) {
        const auto number = taskNumberIn(entry.task.title.value_or(QString()));
        if (!number || m_otherClientsTasks.contains(entry.task.id))
            continue;
        numberOfID.insert(entry.task.id, *number);
        if (!entry.task.deleted)
            live.insert(*number, entry);
    }
    // Repeating tasks come back once per occurrence, each on its own day.
    QMap<std::pair<int, QString>, int> copies;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        const bool repeating = it->task.title.value_or(QString()).startsWith(u'r');
        const QString day = repeating ? dueKey(it->task).value_or(QString()) : QString();
        if (++copies[{it.key(), day}] == 2) {
            verdict.breakCheck(&CampaignVerdict::duplicates,
                               u"duplicates: task %1 exists twice on Google"_s.arg(it.key()));
        }
    }
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
        const int number = it.key();
        const TaskIntent &intent = it.value();
        if (isTaskExcused(number))
            continue;
        QList<GoogleTask> candidates = live.values(number);
        if (intent.repeating) {
            candidates.removeIf(
                [&](const GoogleTask &entry) { return dueKey(entry.task) != intent.dueDateKey; });
        }
        const QString name = u"task %1"_s.arg(number);
        if (isTaskDeleted(number)) {
            if (!candidates.isEmpty())
                verdict.breakCheck(&CampaignVerdict::lost,
                                   u"lost: deleted %1 is live on Google"_s.arg(name));
            continue;
        }
        if (candidates.isEmpty()) {
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is missing on Google"_s.arg(name));
            continue;
        }
        const FakeTask &google = candidates.first().task;
        const auto differs = [&](const QString &field, const QString &have, const QString &want) {
            verdict.breakCheck(
                &CampaignVerdict::lost,
                u"lost: %1 %2 is %3 on Google, %4 intended"_s.arg(name, field, have, want));
        };
        const std::optional<int> parent =
            google.parent.isEmpty() ? std::nullopt : std::optional(numberOfID.value(google.parent));
        if (google.title.value_or(QString()) != intent.title)
            differs(u"title"_s, text(google.title), text(intent.title));
        else if (notesOf(google.notes) != notesOf(intent.notes))
            differs(u"notes"_s, text(google.notes), text(intent.notes));
        else if (google.status != intent.status)
            differs(u"status"_s, google.status, intent.status);
        else if (dueKey(google) != intent.dueDateKey)
            differs(u"due"_s, text(dueKey(google)), text(intent.dueDateKey));
        else if (candidates.first().listID != taskListOf(number))
            differs(u"list"_s, candidates.first().listID, taskListOf(number));
        else if (parent != intent.parent)
            differs(u"parent"_s, parent ? QString::number(*parent) : u"(none)"_s,
                    intent.parent ? QString::number(*intent.parent) : u"(none)"_s);
    }
}

void CampaignOracle::checkEvents(FakeGoogle &fake, const QString &account,
                                 CampaignVerdict &verdict) const
{
    FakeCalendarStore &store = fake.calendar(account);
    FakeEventFilter filter;
    // A moved event counts wherever it is: once in both calendars is twice.
    QMultiMap<int, QJsonObject> live;
    QHash<QString, QString> calendarOfID;
    for (const QString &calendarID : calendarsOf(fake, account)) {
        for (const QJsonObject &event : store.listEvents(calendarID, filter)) {
            if (event.contains(u"recurringEventId"_s))
                continue;
            if (const auto number = numberIn(event.value(u"summary"_s).toString(), u'e')) {
                live.insert(*number, event);
                calendarOfID.insert(event.value(u"id"_s).toString(), calendarID);
            }
        }
    }
    for (const int number : live.uniqueKeys()) {
        if (live.count(number) > 1)
            verdict.breakCheck(&CampaignVerdict::duplicates,
                               u"duplicates: event %1 exists %2 times on Google"_s.arg(number).arg(
                                   live.count(number)));
    }
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        const int number = it.key();
        const EventIntent &intent = it.value();
        if (m_remoteEvents.contains(number) || m_surfacedEvents.contains(number) ||
            m_seriesNumbers.contains(number))
            continue;
        const QString name = u"event %1"_s.arg(number);
        const QList<QJsonObject> copies = live.values(number);
        if (intent.deleted) {
            if (!copies.isEmpty())
                verdict.breakCheck(&CampaignVerdict::lost,
                                   u"lost: deleted %1 is live on Google"_s.arg(name));
            continue;
        }
        if (copies.isEmpty()) {
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is missing on Google"_s.arg(name));
            continue;
        }
        const QJsonObject &google = copies.first();
        const QString title = google.value(u"summary"_s).toString();
        const QString calendarID = calendarOfID.value(google.value(u"id"_s).toString());
        if (!intent.calendarID.isEmpty() && calendarID != intent.calendarID)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is in %2 on Google, %3 intended"_s.arg(
                                   name, calendarID, intent.calendarID));
        else if (intent.zones && zonesOf(google) != *intent.zones)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 zones are %2 on Google, %3 intended"_s.arg(
                                   name, zonesText(zonesOf(google)), zonesText(*intent.zones)));
        else if (title != intent.title)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 title is \"%2\" on Google, \"%3\" intended"_s.arg(
                                   name, title, intent.title));
        else if (instantOf(google, u"start"_s) != intent.start ||
                 instantOf(google, u"end"_s) != intent.end)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 times are %2–%3 on Google, %4–%5 intended"_s.arg(
                                   name, instantOf(google, u"start"_s).toString(Qt::ISODate),
                                   instantOf(google, u"end"_s).toString(Qt::ISODate),
                                   intent.start.toString(Qt::ISODate),
                                   intent.end.toString(Qt::ISODate)));
    }
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        const int number = it.key().first;
        const EventIntent &intent = it.value();
        if (m_remoteEvents.contains(number) || m_surfacedEvents.contains(number) ||
            m_seriesNumbers.contains(number) || live.count(number) != 1)
            continue;
        const QString seriesID = live.value(number).value(u"id"_s).toString();
        const QString name = u"occurrence %1 of event %2"_s.arg(it.key().second).arg(number);
        QJsonObject google;
        try {
            google = store.event(account, seriesID + u'_' + it.key().second);
        } catch (...) {
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is missing on Google"_s.arg(name));
            continue;
        }
        if (isCancelled(google) != intent.deleted)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is %2 on Google"_s.arg(
                                   name, isCancelled(google) ? u"cancelled"_s : u"live"_s));
        else if (!intent.deleted && google.value(u"summary"_s).toString() != intent.title)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 title is \"%2\" on Google, \"%3\" intended"_s.arg(
                                   name, google.value(u"summary"_s).toString(), intent.title));
        else if (!intent.deleted && (instantOf(google, u"start"_s) != intent.start ||
                                     instantOf(google, u"end"_s) != intent.end))
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 times differ on Google"_s.arg(name));
    }
}

void CampaignOracle::checkTaskCache(FakeGoogle &fake, const QString &account,
                                    const ModelContext &context, CampaignVerdict &verdict) const
{
    const QSet<QString> pending = pendingTaskIDs(context);
    const QSet<QString> held = heldTaskLists(context);
    const QSet<QString> shown = shownTaskLists(context);
    QHash<QString, GoogleTask> google;
    for (const GoogleTask &entry : googleTasks(fake, account)) {
        if (!entry.task.deleted && !held.contains(entry.listID))
            google.insert(entry.task.id, entry);
    }
    QSet<QString> seen;
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (!isLive(*task) || pending.contains(task->remoteID()))
            continue;
        // A list held back by a create is the create's to settle; one Google
        // no longer lists is hidden, and its tasks with it.
        if (held.contains(task->taskListID()) || !shown.contains(task->taskListID())) {
            seen.insert(task->remoteID());
            continue;
        }
        seen.insert(task->remoteID());
        const auto found = google.constFind(task->remoteID());
        const QString name = u"task \"%1\""_s.arg(task->title());
        if (found == google.cend()) {
            verdict.breakCheck(&CampaignVerdict::cacheMismatches,
                               u"cache: %1 is cached but not on Google"_s.arg(name));
            continue;
        }
        const FakeTask &remote = found->task;
        const auto differs = [&](const QString &field, const QString &onGoogle,
                                 const QString &cached) {
            verdict.breakCheck(
                &CampaignVerdict::cacheMismatches,
                u"cache: %1 %2 is %3 on Google, %4 cached"_s.arg(name, field, onGoogle, cached));
        };
        if (remote.title.value_or(QString()) != task->title())
            differs(u"title"_s, text(remote.title), text(task->title()));
        else if (notesOf(remote.notes) != notesOf(task->notes()))
            differs(u"notes"_s, text(remote.notes), text(task->notes()));
        else if (remote.status != task->status())
            differs(u"status"_s, remote.status, task->status());
        else if (dueKey(remote) != task->dueDateKey())
            differs(u"due"_s, text(dueKey(remote)), text(task->dueDateKey()));
        else if (remote.parent != task->parentTaskID().value_or(QString()))
            differs(u"parent"_s, remote.parent, text(task->parentTaskID()));
        else if (found->listID != task->taskListID())
            differs(u"list"_s, found->listID, task->taskListID());
        else if (FakeTask::positionText(remote.position) !=
                 task->remotePosition().value_or(QString()))
            differs(u"order"_s, FakeTask::positionText(remote.position),
                    text(task->remotePosition()));
    }
    for (auto it = google.cbegin(); it != google.cend(); ++it) {
        if (seen.contains(it.key()) || pending.contains(it.key()))
            continue;
        const auto cached = context.fetchByKey<TaskRecord>(it.key());
        if (cached && pending.contains(cached->remoteID()))
            continue;
        verdict.breakCheck(&CampaignVerdict::cacheMismatches,
                           u"cache: task \"%1\" is on Google but not cached"_s.arg(
                               it->task.title.value_or(QString())));
    }
}

void CampaignOracle::checkFreshTasks(FakeGoogle &fake, const QString &account,
                                     const ModelContext &context, const SyncTimes &syncTimes,
                                     CampaignVerdict &verdict) const
{
    const QSet<QString> pending = pendingTaskIDs(context);
    const QSet<QString> held = heldTaskLists(context);
    for (const GoogleTask &entry : googleTasks(fake, account)) {
        const auto number = taskNumberIn(entry.task.title.value_or(QString()));
        if (!number || !m_remoteTasks.contains(*number) || pending.contains(entry.task.id) ||
            held.contains(entry.listID))
            continue;
        const auto cached = context.fetchByKey<TaskRecord>(entry.task.id);
        if (cached && held.contains(cached->taskListID()))
            continue;
        const QString name = u"task %1"_s.arg(*number);
        if (entry.task.deleted) {
            if (cached && isLive(*cached))
                verdict.breakCheck(&CampaignVerdict::staleShown,
                                   u"stale: %1, deleted on Google, is shown"_s.arg(name));
            continue;
        }
        if (!cached || !isLive(*cached))
            verdict.breakCheck(&CampaignVerdict::staleShown,
                               u"stale: %1, changed on Google, is not shown"_s.arg(name));
        else if (cached->title() != entry.task.title.value_or(QString()) ||
                 cached->status() != entry.task.status ||
                 notesOf(cached->notes()) != notesOf(entry.task.notes))
            verdict.breakCheck(&CampaignVerdict::staleShown,
                               u"stale: %1 is shown as \"%2\" (%3), Google has \"%4\" (%5)"_s.arg(
                                   name, cached->title(), cached->status(),
                                   entry.task.title.value_or(QString()), entry.task.status));
    }
    // With nothing held back the last pass applied all of Google's changes.
    if (held.isEmpty() && syncTimes.lastTaskPassAt &&
        (!syncTimes.taskSyncShown || *syncTimes.taskSyncShown < *syncTimes.lastTaskPassAt))
        verdict.breakCheck(&CampaignVerdict::staleShown,
                           u"stale: the task sync time shown is older than the last pass"_s);
}

void CampaignOracle::checkFreshEvents(FakeGoogle &fake, const QString &account,
                                      const ModelContext &context, CampaignVerdict &verdict) const
{
    QSet<QString> pending;
    QSet<QString> heldCalendars;
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        pending.insert(row->eventRemoteKey());
        if (row->kind() == PendingCalendarKind::create ||
            row->kind() == PendingCalendarKind::seriesSplit ||
            row->kind() == PendingCalendarKind::move)
            heldCalendars.insert(row->calendarID());
        if (row->kind() == PendingCalendarKind::move && row->moveDestinationID())
            heldCalendars.insert(*row->moveDestinationID());
    }
    // Only the shown calendars and the write target are synced; a moved
    // event elsewhere is not shown.
    QSet<QString> synced;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->isVisible() || calendar->isDefaultWriteTarget())
            synced.insert(calendar->remoteID());
    }
    FakeEventFilter withDeleted;
    withDeleted.showDeleted = true;
    for (const QString &calendarID : calendarsOf(fake, account)) {
        if (heldCalendars.contains(calendarID) || !synced.contains(calendarID))
            continue;
        for (const QJsonObject &event :
             fake.calendar(account).listEvents(calendarID, withDeleted)) {
            const auto number = numberIn(event.value(u"summary"_s).toString(), u'e');
            const QString key =
                CalendarEventRecord::remoteKeyFor(calendarID, event.value(u"id"_s).toString());
            if (!number || !m_remoteEvents.contains(*number) || m_seriesNumbers.contains(*number) ||
                event.contains(u"recurringEventId"_s) || event.contains(u"recurrence"_s) ||
                pending.contains(key))
                continue;
            const auto cached = context.fetchByKey<CalendarEventRecord>(key);
            const QString name = u"event %1"_s.arg(*number);
            if (isCancelled(event)) {
                if (cached && isLive(*cached))
                    verdict.breakCheck(&CampaignVerdict::staleShown,
                                       u"stale: %1, deleted on Google, is shown"_s.arg(name));
            } else if (!cached || !isLive(*cached)) {
                verdict.breakCheck(&CampaignVerdict::staleShown,
                                   u"stale: %1, changed on Google, is not shown"_s.arg(name));
            } else if (cached->title() != event.value(u"summary"_s).toString()) {
                verdict.breakCheck(
                    &CampaignVerdict::staleShown,
                    u"stale: %1 is shown as \"%2\", Google has \"%3\""_s.arg(
                        name, cached->title(), event.value(u"summary"_s).toString()));
            }
        }
    }
}

void CampaignOracle::checkCreatesOfDeletedLists(FakeGoogle &fake, const QString &account,
                                                const ModelContext &context,
                                                CampaignVerdict &verdict) const
{
    QSet<QString> onGoogle;
    for (const FakeTaskList &list : fake.tasks(account).taskLists())
        onGoogle.insert(list.id);
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (row->kind() != PendingTaskKind::create || onGoogle.contains(row->taskListID()))
            continue;
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        if (!task || !isLive(*task))
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: a task typed into a list deleted on Google is gone"_s);
        else if (!row->parentTaskID() && !TaskQueueFailureRules::isCreateIntoDeletedList(*row))
            verdict.breakCheck(
                &CampaignVerdict::stuck,
                u"left: task \"%1\" waits for a list deleted on Google, unnamed"_s.arg(
                    task->title()));
    }
}

void CampaignOracle::checkEventCache(FakeGoogle &fake, const QString &account,
                                     const ModelContext &context, CampaignVerdict &verdict) const
{
    QSet<QString> pending;
    // Syncs write nothing of a calendar while a create, a split or a move of
    // it waits: its cache is held back on purpose, and the row counted as left.
    QSet<QString> heldCalendars;
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        pending.insert(row->eventRemoteKey());
        if (row->kind() == PendingCalendarKind::create ||
            row->kind() == PendingCalendarKind::seriesSplit ||
            row->kind() == PendingCalendarKind::move)
            heldCalendars.insert(row->calendarID());
        if (row->kind() == PendingCalendarKind::move && row->moveDestinationID())
            heldCalendars.insert(*row->moveDestinationID());
        // A recorded move leaves both places to its result check.
        if (row->kind() == PendingCalendarKind::move && row->moveDestinationID())
            pending.insert(
                CalendarEventRecord::remoteKeyFor(*row->moveDestinationID(), row->eventID()));
    }
    FakeEventFilter filter;
    filter.singleEvents = true;
    const QStringList calendars = calendarsOf(fake, account);
    // Syncs fill the shown calendars and the write target; another one's
    // events are cached only as a move leaves them there.
    QSet<QString> synced;
    for (const auto &calendar : context.fetch<CalendarRecord>()) {
        if (calendar->isVisible() || calendar->isDefaultWriteTarget())
            synced.insert(calendar->remoteID());
    }
    QHash<QString, QJsonObject> google;
    QSet<QString> unsyncedKeys;
    for (const QString &calendarID : calendars) {
        if (heldCalendars.contains(calendarID))
            continue;
        for (const QJsonObject &event : fake.calendar(account).listEvents(calendarID, filter)) {
            const QString key =
                CalendarEventRecord::remoteKeyFor(calendarID, event.value(u"id"_s).toString());
            google.insert(key, event);
            if (!synced.contains(calendarID))
                unsyncedKeys.insert(key);
        }
    }
    QSet<QString> seen;
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        if (!isLive(*event) || !calendars.contains(event->calendarID()) ||
            heldCalendars.contains(event->calendarID()) || pending.contains(event->remoteKey()))
            continue;
        seen.insert(event->remoteKey());
        const auto found = google.constFind(event->remoteKey());
        const QString name = u"event \"%1\""_s.arg(event->title());
        if (found == google.cend()) {
            verdict.breakCheck(&CampaignVerdict::cacheMismatches,
                               u"cache: %1 is cached but not on Google"_s.arg(name));
            continue;
        }
        QString field;
        if (found->value(u"summary"_s).toString() != event->title())
            field = u"title (\"%1\" on Google)"_s.arg(found->value(u"summary"_s).toString());
        else if (event->isAllDay() ? dayOf(*found, u"start"_s) != event->startDateKey() ||
                                         dayOf(*found, u"end"_s) != event->endDateKey()
                                   : instantOf(*found, u"start"_s) != event->startAt() ||
                                         instantOf(*found, u"end"_s) != event->endAt())
            field = u"times"_s;
        else if (event->timeZonesSynced() && !event->isAllDay() &&
                 zonesOf(*found) != std::pair(event->startTimeZoneID().value_or(QString()),
                                              event->endTimeZoneID().value_or(QString())))
            field = u"time zones (%1 on Google)"_s.arg(zonesText(zonesOf(*found)));
        if (!field.isEmpty())
            verdict.breakCheck(&CampaignVerdict::cacheMismatches,
                               u"cache: %1 differs from Google in its %2"_s.arg(name, field));
    }
    for (auto it = google.cbegin(); it != google.cend(); ++it) {
        if (seen.contains(it.key()) || pending.contains(it.key()) ||
            unsyncedKeys.contains(it.key()))
            continue;
        verdict.breakCheck(&CampaignVerdict::cacheMismatches,
                           u"cache: event \"%1\" is on Google but not cached"_s.arg(
                               it->value(u"summary"_s).toString()));
    }
}

QList<CampaignOracle::Instance>
CampaignOracle::seriesInstances(FakeGoogle &fake, const QString &account, const QSet<int> &numbers)
{
    FakeCalendarStore &store = fake.calendar(account);
    QSet<QString> exceptions;
    for (const QJsonObject &event : store.listEvents(account, FakeEventFilter())) {
        if (event.contains(u"recurringEventId"_s))
            exceptions.insert(event.value(u"id"_s).toString());
    }
    QList<Instance> all;
    for (const QJsonObject &master : store.listEvents(account, FakeEventFilter())) {
        const auto number = numberIn(master.value(u"summary"_s).toString(), u'e');
        if (!number || !numbers.contains(*number) || master.contains(u"recurringEventId"_s) ||
            !master.contains(u"recurrence"_s) || isCancelled(master))
            continue;
        for (const QJsonObject &instance :
             store.instances(account, master.value(u"id"_s).toString(), FakeEventFilter())) {
            if (isCancelled(instance))
                continue;
            const QString id = instance.value(u"id"_s).toString();
            const QDateTime original =
                QDateTime::fromString(id.mid(id.lastIndexOf(u'_') + 1), u"yyyyMMdd'T'HHmmss'Z'"_s);
            all.append({QDateTime(original.date(), original.time(), Qt::UTC),
                        instantOf(instance, u"start"_s).toUTC().toString(Qt::ISODate) + u'|' +
                            instance.value(u"summary"_s).toString(),
                        exceptions.contains(id)});
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Instance &a, const Instance &b) { return a.shown < b.shown; });
    return all;
}

void CampaignOracle::recordSeriesOperation(const SeriesIntent &intent)
{
    m_seriesOperations.append(intent);
    m_seriesNumbers.insert(intent.number);
    if (intent.futureNumber)
        m_seriesNumbers.insert(*intent.futureNumber);
}

void CampaignOracle::checkSeries(FakeGoogle &fake, const QString &account,
                                 CampaignVerdict &verdict) const
{
    const auto shown = [](const QList<Instance> &instances) -> QString {
        QStringList lines;
        for (const Instance &instance : instances)
            lines.append(instance.shown);
        return u"["_s + lines.join(u", "_s) + u"]"_s;
    };
    for (const SeriesIntent &intent : m_seriesOperations) {
        QSet<int> numbers{intent.number};
        if (intent.futureNumber)
            numbers.insert(*intent.futureNumber);
        // Another client's edit makes the series theirs.
        if (std::any_of(numbers.cbegin(), numbers.cend(),
                        [&](int number) { return m_remoteEvents.contains(number); }))
            continue;
        const QList<Instance> now = seriesInstances(fake, account, numbers);
        if (now == intent.original || now == intent.intended)
            continue;
        verdict.breakCheck(
            &CampaignVerdict::seriesBroken,
            u"series: event %1 after its %2 is %3 on Google, %4 before, %5 intended"_s
                .arg(intent.number)
                .arg(intent.kind, shown(now), shown(intent.original), shown(intent.intended)));
    }
}

std::optional<int> CampaignOracle::seriesNumberOf(const PendingCalendarMutation &row)
{
    if (!isSeriesRecordKind(row.kind()))
        return std::nullopt;
    return numberIn(row.title(), u'e');
}

CampaignOracle::SeriesIntent *CampaignOracle::seriesOperation(int number)
{
    for (SeriesIntent &intent : m_seriesOperations) {
        if (intent.number == number)
            return &intent;
    }
    return nullptr;
}

void CampaignOracle::observeSeriesRecords(const ModelContext &context)
{
    const QSet<int> stored = seriesRecordNumbers(context);
    for (SeriesIntent &intent : m_seriesOperations) {
        if (stored.contains(intent.number))
            intent.record = SeriesRecord::held;
        else if (intent.record == SeriesRecord::held)
            intent.record = SeriesRecord::removed;
    }
}

void CampaignOracle::noteSeriesAction(int number, bool done, const ModelContext &context)
{
    SeriesIntent *intent = seriesOperation(number);
    if (!intent)
        return;
    if (seriesRecordNumbers(context).contains(number))
        intent->record = SeriesRecord::held;
    else if (done)
        intent->record = SeriesRecord::settled;
    else if (intent->record != SeriesRecord::settled &&
             intent->record != SeriesRecord::deletedByUser)
        intent->record = SeriesRecord::removed;
}

void CampaignOracle::checkSeriesRecords(FakeGoogle &fake, const QString &account,
                                        CampaignVerdict &verdict) const
{
    for (const SeriesIntent &intent : m_seriesOperations) {
        if (intent.record != SeriesRecord::removed)
            continue;
        QSet<int> numbers{intent.number};
        if (intent.futureNumber)
            numbers.insert(*intent.futureNumber);
        if (std::any_of(numbers.cbegin(), numbers.cend(),
                        [&](int number) { return m_remoteEvents.contains(number); }))
            continue;
        if (seriesInstances(fake, account, numbers) == intent.original)
            continue;
        verdict.breakCheck(
            &CampaignVerdict::seriesRecordLost,
            u"series record: the %1 of event %2 lost its record while Google holds its change"_s
                .arg(intent.kind)
                .arg(intent.number));
    }
}

void CampaignOracle::checkOtherAccounts(FakeGoogle &fake, const QString &account,
                                        CampaignVerdict &verdict) const
{
    for (const QString &other : fake.accounts()) {
        if (other == account)
            continue;
        for (const GoogleTask &entry : googleTasks(fake, other)) {
            if (const auto number = taskNumberIn(entry.task.title.value_or(QString())))
                verdict.breakCheck(
                    &CampaignVerdict::lost,
                    u"lost: task %1 reached the account %2"_s.arg(*number).arg(other));
        }
        for (const QString &calendarID : calendarsOf(fake, other)) {
            for (const QJsonObject &event :
                 fake.calendar(other).listEvents(calendarID, FakeEventFilter())) {
                if (const auto number = numberIn(event.value(u"summary"_s).toString(), u'e'))
                    verdict.breakCheck(
                        &CampaignVerdict::lost,
                        u"lost: event %1 reached the account %2"_s.arg(*number).arg(other));
            }
        }
    }
}

CampaignOracle::Unsent CampaignOracle::takeUnsent(const ModelContext &context)
{
    Unsent unsent;
    // A task's rows speak for its subtasks too: a move or a delete takes them along.
    QSet<QString> taskIDs;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (!row->taskID())
            continue;
        taskIDs.insert(*row->taskID());
    }
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (!taskIDs.contains(task->remoteID()) &&
            !taskIDs.contains(task->parentTaskID().value_or(QString())))
            continue;
        if (const auto number = taskNumberIn(task->title()))
            unsent.tasks.insert(*number);
    }
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (isSplitRecoveryKind(row->kind()))
            continue;
        if (const auto number = seriesNumberOf(*row)) {
            if (SeriesIntent *intent = seriesOperation(*number))
                intent->record = SeriesRecord::deletedByUser;
            continue;
        }
        const auto event = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey());
        if (const auto number = numberIn(event ? event->title() : row->title(), u'e'))
            unsent.events.insert(*number);
    }
    return unsent;
}

void CampaignOracle::adoptGoogle(FakeGoogle &fake, const QString &account, const Unsent &unsent)
{
    for (const int number : unsent.tasks)
        adoptTask(fake, account, number);
    for (const int number : unsent.events)
        adoptEvent(fake, account, number);
}

void CampaignOracle::adoptTask(FakeGoogle &fake, const QString &account, int number)
{
    const QList<GoogleTask> all = googleTasks(fake, account);
    QHash<QString, int> numberOfID;
    std::optional<GoogleTask> chosen;
    for (const GoogleTask &entry : all) {
        const auto tagged = taskNumberIn(entry.task.title.value_or(QString()));
        if (!tagged || m_otherClientsTasks.contains(entry.task.id))
            continue;
        numberOfID.insert(entry.task.id, *tagged);
        // A repeating task's latest occurrence is the one meant.
        if (*tagged == number && !entry.task.deleted &&
            (!chosen || dueKey(entry.task) > dueKey(chosen->task)))
            chosen = entry;
    }
    TaskIntent &intent = m_tasks[number];
    if (!chosen) {
        intent.deleted = true;
        return;
    }
    const FakeTask &google = chosen->task;
    intent.title = google.title.value_or(QString());
    intent.notes = google.notes;
    intent.status = google.status;
    intent.dueDateKey = dueKey(google);
    intent.listID = chosen->listID;
    intent.parent =
        google.parent.isEmpty() ? std::nullopt : std::optional(numberOfID.value(google.parent));
    intent.deleted = false;
    intent.repeating = intent.title.startsWith(u'r');
}

void CampaignOracle::adoptEvent(FakeGoogle &fake, const QString &account, int number)
{
    FakeCalendarStore &store = fake.calendar(account);
    std::optional<QJsonObject> chosen;
    QString chosenCalendar;
    for (const QString &calendarID : calendarsOf(fake, account)) {
        for (const QJsonObject &event : store.listEvents(calendarID, FakeEventFilter())) {
            if (!chosen && !event.contains(u"recurringEventId"_s) &&
                numberIn(event.value(u"summary"_s).toString(), u'e') == number) {
                chosen = event;
                chosenCalendar = calendarID;
            }
        }
    }
    EventIntent &intent = m_events[number];
    if (!chosen) {
        intent.deleted = true;
        return;
    }
    intent.title = chosen->value(u"summary"_s).toString();
    intent.calendarID = chosenCalendar;
    intent.start = instantOf(*chosen, u"start"_s);
    intent.end = instantOf(*chosen, u"end"_s);
    intent.deleted = false;
    if (intent.zones)
        intent.zones = zonesOf(*chosen);
    const QString seriesID = chosen->value(u"id"_s).toString();
    for (auto it = m_occurrences.begin(); it != m_occurrences.end();) {
        if (it.key().first != number) {
            ++it;
            continue;
        }
        try {
            const QJsonObject google = store.event(account, seriesID + u'_' + it.key().second);
            it->deleted = isCancelled(google);
            it->title = google.value(u"summary"_s).toString();
            it->start = instantOf(google, u"start"_s);
            it->end = instantOf(google, u"end"_s);
            ++it;
        } catch (...) {
            it = m_occurrences.erase(it);
        }
    }
}

void CampaignOracle::checkLeftRows(const ModelContext &context, CampaignVerdict &verdict) const
{
    FetchDescriptor<PendingTaskMutation> oldestFirst;
    oldestFirst.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    // A row waiting behind a row of its task (or its parent) that shows a
    // message is explained by that message, and so are the rows behind it.
    QSet<QString> explained;
    for (const auto &row : context.fetch(oldestFirst)) {
        const QString kind = u"task/"_s + row->kind();
        if (row->requiresAttention())
            ++verdict.leftAttention[kind];
        else
            ++verdict.leftUncertain[kind];
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        verdict.leftRows.append(
            u"%1 %2: %3 / %4"_s.arg(kind, task ? task->title() : u"?"_s, text(row->lastError()),
                                    text(task ? task->pendingError() : std::nullopt)));
        const QString taskID = row->taskID().value_or(QString());
        const bool hasMessage = row->lastError() || (task && task->pendingError());
        if (hasMessage || explained.contains(taskID) ||
            (row->parentTaskID() && explained.contains(*row->parentTaskID()))) {
            explained.insert(taskID);
        } else {
            ++verdict.stuck;
            verdict.note(u"left: a %1 row waits without a message"_s.arg(kind));
        }
    }
    FetchDescriptor<PendingCalendarMutation> eventRowsOldestFirst;
    eventRowsOldestFirst.sortBy = [](const PendingCalendarMutation &a,
                                     const PendingCalendarMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    QSet<QString> explainedEvents;
    for (const auto &row : context.fetch(eventRowsOldestFirst)) {
        // Held operations are told apart by how far they got.
        QString kind = u"event/"_s + row->kind();
        if (const auto state =
                row->seriesOperationState() ? row->seriesOperationState() : row->moveState())
            kind += u'/' + *state;
        verdict.leftRows.append(u"%1 %2: %3"_s.arg(kind, row->title(), text(row->lastError())));
        if (CalendarMutationController::isHeldKind(row->kind()))
            ++verdict.leftAttention[kind];
        else
            ++verdict.leftUncertain[kind];
        // A held row is shown by the queue's fixed text for its kind, which
        // tells the user where to check it; any other row needs its own error,
        // or waits behind a row of its event that shows one.
        if (row->lastError())
            explainedEvents.insert(row->eventRemoteKey());
        else if (!CalendarMutationController::isHeldKind(row->kind()) &&
                 !explainedEvents.contains(row->eventRemoteKey())) {
            ++verdict.stuck;
            verdict.note(u"left: a %1 row waits without a message"_s.arg(kind));
        }
    }
}

namespace {

QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QJsonValue optionalNumber(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<int> optionalNumber(const QJsonValue &value)
{
    return value.isDouble() ? std::optional(value.toInt()) : std::nullopt;
}

QString instantText(const QDateTime &instant)
{
    return instant.isValid() ? instant.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime instantFrom(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QJsonArray numbersJson(const QSet<int> &numbers)
{
    QList<int> sorted(numbers.cbegin(), numbers.cend());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const int number : sorted)
        array.append(number);
    return array;
}

QSet<int> numbersFrom(const QJsonValue &value)
{
    QSet<int> numbers;
    for (const QJsonValue &number : value.toArray())
        numbers.insert(number.toInt());
    return numbers;
}

QJsonObject taskJson(const CampaignOracle::TaskIntent &intent)
{
    return {{u"title"_s, intent.title},     {u"notes"_s, optionalText(intent.notes)},
            {u"status"_s, intent.status},   {u"due"_s, optionalText(intent.dueDateKey)},
            {u"list"_s, intent.listID},     {u"parent"_s, optionalNumber(intent.parent)},
            {u"deleted"_s, intent.deleted}, {u"repeating"_s, intent.repeating}};
}

CampaignOracle::TaskIntent taskFrom(const QJsonObject &json)
{
    CampaignOracle::TaskIntent intent;
    intent.title = json.value(u"title"_s).toString();
    intent.notes = optionalText(json.value(u"notes"_s));
    intent.status = json.value(u"status"_s).toString();
    intent.dueDateKey = optionalText(json.value(u"due"_s));
    intent.listID = json.value(u"list"_s).toString();
    intent.parent = optionalNumber(json.value(u"parent"_s));
    intent.deleted = json.value(u"deleted"_s).toBool();
    intent.repeating = json.value(u"repeating"_s).toBool();
    return intent;
}

QJsonObject eventJson(const CampaignOracle::EventIntent &intent)
{
    QJsonObject json{{u"title"_s, intent.title},
                     {u"calendar"_s, intent.calendarID},
                     {u"start"_s, instantText(intent.start)},
                     {u"end"_s, instantText(intent.end)},
                     {u"deleted"_s, intent.deleted},
                     {u"series"_s, intent.series}};
    if (intent.zones)
        json.insert(u"zones"_s, QJsonArray{intent.zones->first, intent.zones->second});
    return json;
}

CampaignOracle::EventIntent eventFrom(const QJsonObject &json)
{
    CampaignOracle::EventIntent intent;
    intent.title = json.value(u"title"_s).toString();
    intent.calendarID = json.value(u"calendar"_s).toString();
    intent.start = instantFrom(json.value(u"start"_s));
    intent.end = instantFrom(json.value(u"end"_s));
    intent.deleted = json.value(u"deleted"_s).toBool();
    intent.series = json.value(u"series"_s).toBool();
    if (json.value(u"zones"_s).isArray()) {
        const QJsonArray zones = json.value(u"zones"_s).toArray();
        intent.zones = CampaignOracle::Zones{zones.at(0).toString(), zones.at(1).toString()};
    }
    return intent;
}

const QStringList seriesRecordNames = {u"none"_s, u"held"_s, u"settled"_s, u"removed"_s,
                                       u"deletedByUser"_s};

QJsonArray instancesJson(const QList<CampaignOracle::Instance> &instances)
{
    QJsonArray array;
    for (const CampaignOracle::Instance &instance : instances)
        array.append(QJsonObject{{u"originalStart"_s, instantText(instance.originalStart)},
                                 {u"shown"_s, instance.shown},
                                 {u"exception"_s, instance.exception}});
    return array;
}

QList<CampaignOracle::Instance> instancesFrom(const QJsonValue &value)
{
    QList<CampaignOracle::Instance> instances;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject json = entry.toObject();
        instances.append({instantFrom(json.value(u"originalStart"_s)),
                          json.value(u"shown"_s).toString(), json.value(u"exception"_s).toBool()});
    }
    return instances;
}

} // namespace

QJsonObject CampaignOracle::toJson() const
{
    QJsonObject tasks;
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it)
        tasks.insert(QString::number(it.key()), taskJson(it.value()));
    QJsonObject events;
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        events.insert(QString::number(it.key()), eventJson(it.value()));
    QJsonArray occurrences;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it)
        occurrences.append(QJsonObject{{u"number"_s, it.key().first},
                                       {u"original"_s, it.key().second},
                                       {u"intent"_s, eventJson(it.value())}});
    QJsonArray series;
    for (const SeriesIntent &intent : m_seriesOperations)
        series.append(QJsonObject{{u"kind"_s, intent.kind},
                                  {u"number"_s, intent.number},
                                  {u"future"_s, optionalNumber(intent.futureNumber)},
                                  {u"original"_s, instancesJson(intent.original)},
                                  {u"intended"_s, instancesJson(intent.intended)},
                                  {u"record"_s, seriesRecordNames.at(int(intent.record))}});
    QJsonObject remoteDescriptions;
    for (auto it = m_remoteDescriptions.cbegin(); it != m_remoteDescriptions.cend(); ++it)
        remoteDescriptions.insert(QString::number(it.key()), it.value());
    return {{u"lastTask"_s, m_lastTaskNumber},
            {u"lastEvent"_s, m_lastEventNumber},
            {u"tasks"_s, tasks},
            {u"events"_s, events},
            {u"occurrences"_s, occurrences},
            {u"series"_s, series},
            {u"remoteTasks"_s, numbersJson(m_remoteTasks)},
            {u"remoteEvents"_s, numbersJson(m_remoteEvents)},
            {u"remoteDescriptions"_s, remoteDescriptions},
            {u"surfacedTasks"_s, numbersJson(m_surfacedTasks)},
            {u"surfacedEvents"_s, numbersJson(m_surfacedEvents)},
            {u"refusedInputQueued"_s, m_refusedInputQueued}};
}

CampaignOracle CampaignOracle::fromJson(const QJsonObject &json)
{
    CampaignOracle oracle;
    oracle.m_lastTaskNumber = json.value(u"lastTask"_s).toInt();
    oracle.m_lastEventNumber = json.value(u"lastEvent"_s).toInt();
    const QJsonObject tasks = json.value(u"tasks"_s).toObject();
    for (auto it = tasks.constBegin(); it != tasks.constEnd(); ++it)
        oracle.m_tasks.insert(it.key().toInt(), taskFrom(it.value().toObject()));
    const QJsonObject events = json.value(u"events"_s).toObject();
    for (auto it = events.constBegin(); it != events.constEnd(); ++it)
        oracle.m_events.insert(it.key().toInt(), eventFrom(it.value().toObject()));
    for (const QJsonValue &entry : json.value(u"occurrences"_s).toArray()) {
        const QJsonObject occurrence = entry.toObject();
        oracle.m_occurrences.insert(
            {occurrence.value(u"number"_s).toInt(), occurrence.value(u"original"_s).toString()},
            eventFrom(occurrence.value(u"intent"_s).toObject()));
    }
    for (const QJsonValue &entry : json.value(u"series"_s).toArray()) {
        const QJsonObject series = entry.toObject();
        const auto record = qsizetype(
            std::max(0, int(seriesRecordNames.indexOf(series.value(u"record"_s).toString()))));
        oracle.recordSeriesOperation(
            {series.value(u"kind"_s).toString(), series.value(u"number"_s).toInt(),
             optionalNumber(series.value(u"future"_s)), instancesFrom(series.value(u"original"_s)),
             instancesFrom(series.value(u"intended"_s)), SeriesRecord(record)});
    }
    oracle.m_remoteTasks = numbersFrom(json.value(u"remoteTasks"_s));
    oracle.m_remoteEvents = numbersFrom(json.value(u"remoteEvents"_s));
    const QJsonObject remoteDescriptions = json.value(u"remoteDescriptions"_s).toObject();
    for (auto it = remoteDescriptions.constBegin(); it != remoteDescriptions.constEnd(); ++it)
        oracle.m_remoteDescriptions.insert(it.key().toInt(), it.value().toString());
    oracle.m_surfacedTasks = numbersFrom(json.value(u"surfacedTasks"_s));
    oracle.m_surfacedEvents = numbersFrom(json.value(u"surfacedEvents"_s));
    oracle.m_refusedInputQueued = json.value(u"refusedInputQueued"_s).toInt();
    return oracle;
}

void CampaignOracle::recordCache(const ModelContext &context)
{
    // Numbers the killed process gave out and saved are taken.
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (const auto number = taskNumberIn(task->title()))
            m_lastTaskNumber = std::max(m_lastTaskNumber, *number);
    }
    for (const auto &event : context.fetch<CalendarEventRecord>()) {
        if (const auto number = numberIn(event->title(), u'e'))
            m_lastEventNumber = std::max(m_lastEventNumber, *number);
    }
    // A moved item may leave its old place's record behind, gone; the live
    // record of a number is the one meant, so it is taken last.
    for (const bool live : {false, true}) {
        for (const auto &task : context.fetch<TaskRecord>()) {
            if (isLive(*task) == live)
                recordTask(*task, context);
        }
        for (const auto &event : context.fetch<CalendarEventRecord>()) {
            if (isLive(*event) != live)
                continue;
            if (event->recurringEventID())
                recordOccurrence(*event);
            else
                recordEvent(*event, event->recurrenceJSON().has_value());
        }
    }
}

// --- Another client's task changes ---------------------------------------------

void CampaignOracle::noteRemoteTaskEdit(int number, const TaskIntent &, const TaskIntent &)
{
    markTaskRemote(number);
}

void CampaignOracle::noteRemoteTaskDeletion(int number)
{
    markTaskRemote(number);
}

void CampaignOracle::noteOtherClientsTask(const QString &googleTaskID, const QString &listID,
                                          const TaskIntent &values)
{
    m_otherClientsTasks.insert(googleTaskID, {listID, values});
}

bool CampaignOracle::isOtherClientsTask(const QString &googleTaskID) const
{
    return m_otherClientsTasks.contains(googleTaskID);
}

void CampaignOracle::checkOtherClientsTasks(FakeGoogle &fake, const QString &account,
                                            CampaignVerdict &verdict) const
{
    for (auto it = m_otherClientsTasks.cbegin(); it != m_otherClientsTasks.cend(); ++it) {
        const auto &[listID, values] = it.value();
        const QString name = u"another client's task \"%1\" (%2)"_s.arg(values.title, it.key());
        std::optional<FakeTask> google;
        try {
            google = fake.tasks(account).task(listID, it.key());
        } catch (const FakeGoogleError &) {
            // Not in its list any more: gone.
        }
        if (!google || google->deleted) {
            verdict.breakCheck(&CampaignVerdict::lost, u"lost: %1 is gone"_s.arg(name));
            continue;
        }
        if (google->title.value_or(QString()) != values.title ||
            notesOf(google->notes) != notesOf(values.notes) || google->status != values.status ||
            dueKey(*google) != values.dueDateKey)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 was changed on Google"_s.arg(name));
    }
}
