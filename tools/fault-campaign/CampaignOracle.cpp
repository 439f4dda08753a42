/*
 * Keeps what the user meant for each numbered task, event, occurrence and series, and judges at
 * the end whether Google holds it. The number in a title such as "t12:" ties an intent to its
 * copies in the cache and on Google, whatever their IDs. The record methods take intents from the
 * cache after a user's operation, the note methods add what other clients did, and observe() keeps
 * what the window shows and which fields still wait. When the user gives changes up, the adopt
 * methods make Google's state the intent. check() only reads all this; toJson() and fromJson()
 * carry it to another process.
 */
#include "fault-campaign/CampaignOracle.h"

#include "fault-campaign/CampaignIntentJson.h"
#include "fault-campaign/CampaignItemDifference.h"
#include "fault-campaign/CampaignLeftRows.h"
#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignStoreCheck.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

// Bounds each walk up a chain of parents, so that recorded parents forming a circle cannot keep a
// check running for ever.
constexpr int maximumDepth = 16;

using Items = CampaignGoogleItems;
using Json = CampaignIntentJson;

QString text(const std::optional<QString> &value)
{
    return CampaignItemDifference::text(value);
}

QString zonesText(const CampaignOracle::Zones &zones)
{
    return zones.first + u'/' + zones.second;
}

// The two split kinds stand apart because takeUnsent() passes over their rows, while the rows of
// the other series kinds mark their operation there as deleted by the user.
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

// Reads the number between the prefix and the first colon: "e12:Lunch" with prefix e gives 12.
// Titles without a colon, without digits ("e:") or with anything but digits before the colon give
// none, so ordinary titles are never taken for numbered ones.
std::optional<int> CampaignOracle::numberIn(const QString &title, QChar prefix)
{
    if (!title.startsWith(prefix))
        return std::nullopt;
    const qsizetype colon = title.indexOf(u':');
    if (colon < 2)
        return std::nullopt;
    int number = 0;
    for (qsizetype i = 1; i < colon; ++i) {
        // The bound is tested before the next digit is added. The largest number that passes is
        // 100,000,000, which with one more digit becomes at most 1,000,000,009 and still fits an
        // int.
        const QChar digit = title.at(i);
        if (digit < u'0' || digit > u'9' || number > 100'000'000)
            return std::nullopt;
        number = number * 10 + (digit.unicode() - u'0');
    }
    return number;
}

// Single tasks (t) and repeating ones (r) share one range of numbers: "t7:" and "r7:" would both
// be entry 7 of m_tasks, so a number must not be given to both.
std::optional<int> CampaignOracle::taskNumberIn(const QString &title)
{
    if (const auto number = numberIn(title, u't'))
        return number;
    return numberIn(title, u'r');
}

// The inverse of numberIn(): prefix t, number 12 and text "Milk" give "t12:Milk". The text may
// hold colons of its own, since only the first one ends the number.
QString CampaignOracle::taggedTitle(QChar prefix, int number, const QString &text)
{
    return QString(prefix) + QString::number(number) + u':' + text;
}

// The other client's deletion is forgotten before the task is recorded. If it stayed,
// isTaskDeleted() would go on expecting the task to be gone, whatever the new intent says.
void CampaignOracle::recordKeptTask(const TaskRecord &task, const ModelContext &context)
{
    if (const std::optional<int> number = taskNumberIn(task.title()))
        m_remoteDeletedTasks.remove(*number);
    recordTask(task, context);
}

// Rebuilds the whole intent from the cached record and the task's queued rows, so it has to be
// called after the user's operation has changed the cache or queued its row. Tasks without a
// number are passed over.
void CampaignOracle::recordTask(const TaskRecord &task, const ModelContext &context)
{
    const std::optional<int> number = taskNumberIn(task.title());
    // Another client's task may bear one of our titles: it is never ours.
    if (!number || m_otherTasks.contains(task.remoteID()))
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
    // Oldest first, so that in the loop a later row overwrites an earlier one. A reparent row
    // without a parent counts too and makes the task a top-level one, while a move row without a
    // destination changes nothing.
    rowsOfTask.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    for (const auto &row : context.fetch(rowsOfTask)) {
        if (row->kind() == PendingTaskKind::reparent)
            parentID = row->parentTaskID();
        if (row->kind() == PendingTaskKind::move && row->destinationTaskListID())
            intent.listID = *row->destinationTaskListID();
    }
    // Parents are kept by number because an ID changes when a task is copied to another list. A
    // parent that is not cached or has no number leaves the task recorded as top-level.
    if (parentID) {
        if (const auto parent = context.fetchByKey<TaskRecord>(*parentID))
            intent.parent = taskNumberIn(parent->title());
    }
    // Compared with the previous intent, so this must come before the insert at the end. A task
    // recorded for the first time has no previous parent, and a nesting it already has counts as
    // new.
    if (intent.parent != m_tasks.value(*number).parent)
        noteNesting(*number, intent.parent);
    // A field the user sets again is the user's alone from now on: the
    // operation changed what the window showed of it.
    if (m_remoteFields.contains(*number)) {
        // Compares with what the window last showed, or with the last intent if the task was not
        // seen. If another client changed title and notes and the user then edits only the notes,
        // the notes entry goes and the other client's title stays accepted.
        const TaskIntent shown = m_shownTasks.value(*number, m_tasks.value(*number));
        QMap<TaskField, RemoteValue> &remote = m_remoteFields[*number];
        for (const TaskField field : taskFields) {
            if (!sameValue(field, fieldOf(shown, field), fieldOf(intent, field)))
                remote.remove(field);
        }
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
    // Once an event is known as a series it stays one, even when a later edit is recorded with the
    // flag off.
    intent.series = series || (m_events.contains(*number) && m_events.value(*number).series);
    intent.calendarID = event.calendarID();
    // No edit means to change the stored zones: a change proven once stays meant.
    if (m_events.contains(*number))
        intent.zones = m_events.value(*number).zones;
    m_events.insert(*number, intent);
}

// recordEvent() goes first, since it makes the entry the zones are written to. Zones are taken
// only from an event whose zones are marked as synced and whose start zone is known; otherwise the
// ones meant before stay. A missing end zone becomes an empty string.
void CampaignOracle::recordEventOperation(const CalendarEventRecord &event)
{
    recordEvent(event, false);
    const std::optional<int> number = numberIn(event.title(), u'e');
    if (number && event.timeZonesSynced() && event.startTimeZoneID())
        m_events[*number].zones =
            Zones{*event.startTimeZoneID(), event.endTimeZoneID().value_or(QString())};
}

// An occurrence is keyed by its series' number and by the part of its ID after the last
// underscore: ID "s_1_K" gives "K". That part names the original start and stays the same when the
// occurrence is moved. Calendar and zones are left unset, as checkEvents() does not compare them
// for occurrences.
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

// Finds the number through the cache, so an ID that is not cached or an event without a number
// marks nothing. A marked number is exempt from the comparison of intents in checkEvents(),
// checkSeries() and checkSeriesRecords(), but its copies on Google are still counted for
// duplicates.
void CampaignOracle::markEventRemoteByID(const QString &eventID, const ModelContext &context)
{
    FetchDescriptor<CalendarEventRecord> byID;
    byID.predicate = [&](const CalendarEventRecord &event) { return event.remoteID() == eventID; };
    for (const auto &event : context.fetch(byID)) {
        if (const auto number = numberIn(event->title(), u'e'))
            m_remoteEvents.insert(*number);
    }
}

// The order matters: checkTaskFields() reports the first field that differs and stops. A new field
// has to be added here and in fieldName() and fieldOf(), or it is neither compared nor saved.
const QList<CampaignOracle::TaskField> CampaignOracle::taskFields = {
    TaskField::title, TaskField::notes, TaskField::status, TaskField::due};

// These names appear in findings and are also the keys under which writeOtherClients() saves
// remote values, so readOtherClients() must see the same ones.
QString CampaignOracle::fieldName(TaskField field)
{
    switch (field) {
    case TaskField::title:
        return u"title"_s;
    case TaskField::notes:
        return u"notes"_s;
    case TaskField::status:
        return u"status"_s;
    case TaskField::due:
        return u"due"_s;
    }
    return {};
}

std::optional<QString> CampaignOracle::fieldOf(const TaskIntent &intent, TaskField field)
{
    switch (field) {
    case TaskField::title:
        return intent.title;
    case TaskField::notes:
        return intent.notes;
    case TaskField::status:
        return intent.status;
    case TaskField::due:
        return intent.dueDateKey;
    }
    return std::nullopt;
}

bool CampaignOracle::sameValue(TaskField field, const std::optional<QString> &a,
                               const std::optional<QString> &b)
{
    // No notes and empty notes are the same to Google and to the user.
    if (field == TaskField::notes)
        return CampaignItemDifference::notesOf(a) == CampaignItemDifference::notesOf(b);
    return a == b;
}

// Puts Google's task into the form of an intent, so that both sides are compared field by field.
// The parent is left unset: Google gives only its ID, and turning that into a number takes the
// whole account's tasks, as checkTasks() does.
CampaignOracle::TaskIntent CampaignOracle::intentOf(const FakeTask &task, const QString &listID)
{
    TaskIntent intent;
    intent.title = task.title.value_or(QString());
    intent.notes = task.notes;
    intent.status = task.status;
    intent.dueDateKey = Items::dueKey(task);
    intent.listID = listID;
    intent.deleted = task.deleted;
    intent.repeating = intent.title.startsWith(u'r');
    return intent;
}

// Takes the task's values on Google just before and just after another client's edit, and notes
// only the fields that edit changed. A later edit of the same field replaces the earlier entry.
void CampaignOracle::noteRemoteTaskEdit(int number, const TaskIntent &before,
                                        const TaskIntent &after)
{
    const TaskIntent user = m_tasks.value(number);
    const QSet<TaskField> onTheirWay = m_fieldsOnTheirWay.value(number);
    for (const TaskField field : taskFields) {
        if (sameValue(field, fieldOf(before, field), fieldOf(after, field)))
            continue;
        // The user's value may still reach Google after the other client's
        // when Google did not have it yet, or a waiting row carries it.
        const bool userMayWin = !sameValue(field, fieldOf(user, field), fieldOf(before, field)) ||
                                onTheirWay.contains(field);
        m_remoteFields[number][field] = RemoteValue{fieldOf(after, field), userMayWin};
    }
}

void CampaignOracle::noteRemoteTaskDeletion(int number)
{
    m_remoteDeletedTasks.insert(number);
}

// Marks a copy whose values no longer tell whose it is. checkTasks() lets such a copy stay on
// Google even when the task was to be deleted.
void CampaignOracle::noteUnprovableMovedCopy(int number, const QString &copyID)
{
    m_unprovableCopies[number].insert(copyID);
}

// Hands the mark on along a chain of moves: if copy X of task 5 could not be told and X is then
// moved and becomes Y, Y cannot be told either. A copy of a task without the mark gets none.
void CampaignOracle::noteMovedCopy(int number, const QString &movedID, const QString &copyID)
{
    const auto unprovable = m_unprovableCopies.find(number);
    if (unprovable != m_unprovableCopies.end() && unprovable->contains(movedID))
        unprovable->insert(copyID);
}

// Google refuses the nesting once it arrives, and the app tells the user; a
// later reopening of either task by the user does not bring it back.
void CampaignOracle::noteRemoteCompletion(int number, FakeGoogle &fake, const QString &account)
{
    // Both maps describe Google at the moment of the completion: which number an ID bears, and
    // under which ID each numbered task is nested. They must be read now, as later requests change
    // them.
    QHash<QString, int> numberOfID;
    QHash<int, QString> parentIDOf;
    for (const Items::Task &entry : Items::tasks(fake, account)) {
        const auto own = taskNumberIn(entry.task.title.value_or(QString()));
        if (!own || entry.task.deleted || m_otherTasks.contains(entry.task.id))
            continue;
        numberOfID.insert(entry.task.id, *own);
        parentIDOf.insert(*own, entry.task.parent);
    }
    // Only nestings the completed task takes part in matter, be it as the subtask or as the
    // parent.
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
        const std::optional<int> parent = it->parent;
        if (!parent || (it.key() != number && *parent != number))
            continue;
        // A task Google does not have yet goes there with its nesting later.
        const QString parentID = parentIDOf.value(it.key());
        // The nesting is noted if Google does not have it yet. An empty ID covers both a top-level
        // task and one Google has never seen; a parent without a number gives -1, which matches no
        // number. A nesting Google already holds is not noted here.
        if (parentID.isEmpty() || numberOfID.value(parentID, -1) != *parent)
            m_nestingsMeetingCompletion.insert(it.key());
    }
}

namespace {

// Joins number and day into one string, 12 and day D giving "12|D". The day must be written as in
// dueDateKey, because isTaskDeleted() builds the key from the intent's due day.
QString occurrenceKey(int number, const QString &day)
{
    return QString::number(number) + u'|' + day;
}

} // namespace

void CampaignOracle::noteRemoteOccurrenceDeletion(int number, const QString &day)
{
    m_remoteDeletedOccurrences.insert(occurrenceKey(number, day));
}

// Registers a task by its Google ID with the values the other client gave it. From then on a title
// with one of our numbers does not make it ours, and checkOtherClientsTasks() expects exactly
// these values. Calling it again for the same ID replaces them.
void CampaignOracle::noteOtherClientsTask(const QString &googleTaskID, const QString &listID,
                                          const TaskIntent &values)
{
    m_otherTasks.insert(googleTaskID, OtherTask{listID, values});
}

QSet<QString> CampaignOracle::otherClientsTasks() const
{
    const QList<QString> ids = m_otherTasks.keys();
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// The user gave up the waiting changes of these tasks, so what Google holds now becomes the
// intent. The remote entries go as well: the adopted values already contain what other clients
// wrote, and an old entry would go on accepting a value nobody means any more.
void CampaignOracle::noteTaskDiscard(FakeGoogle &fake, const QString &account,
                                     const QList<int> &numbers)
{
    for (const int number : numbers) {
        adoptTask(fake, account, number);
        m_remoteFields.remove(number);
    }
}

void CampaignOracle::noteEventDiscard(FakeGoogle &fake, const QString &account, int number)
{
    adoptEvent(fake, account, number);
}

// A record the user threw away is not a lost one: checkSeriesRecords() looks only at operations in
// the state removed. A number without a series operation is ignored.
void CampaignOracle::noteSeriesDiscard(int number)
{
    if (SeriesIntent *intent = seriesOperation(number))
        intent->record = SeriesRecord::deletedByUser;
}

// Fills just the four fields in taskFields, since the result is only compared field by field in
// recordTask(). List, parent and deletion keep their defaults and must not be read from it.
CampaignOracle::TaskIntent CampaignOracle::shownIntent(const TaskRecord &task)
{
    TaskIntent shown;
    shown.title = task.title();
    shown.notes = task.notes();
    shown.status = task.status();
    shown.dueDateKey = task.dueDateKey();
    return shown;
}

// Has to run after the cache changed and before the next operation or remote edit is recorded:
// recordTask() relies on the shown values and noteRemoteTaskEdit() on the waiting fields. Both
// maps are rebuilt from nothing, so a task that left the cache or a row that was sent leaves no
// trace.
void CampaignOracle::observe(const ModelContext &context)
{
    observeSeriesRecords(context);
    m_shownTasks.clear();
    for (const auto &task : context.fetch<TaskRecord>()) {
        const auto number = taskNumberIn(task->title());
        if (number && isLive(*task) && !m_otherTasks.contains(task->remoteID()))
            m_shownTasks.insert(*number, shownIntent(*task));
    }
    m_fieldsOnTheirWay.clear();
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        const auto number = task ? taskNumberIn(task->title()) : std::nullopt;
        if (!number)
            continue;
        // Several rows of one task add up: a row with a title and another with notes put both
        // fields on their way.
        QSet<TaskField> &fields = m_fieldsOnTheirWay[*number];
        // A create carries every field.
        const bool create = row->kind() == PendingTaskKind::create;
        if (create || row->title())
            fields.insert(TaskField::title);
        if (create || row->notes())
            fields.insert(TaskField::notes);
        if (create || row->status())
            fields.insert(TaskField::status);
        // A row that removes the due day carries no day, so its flag has to be looked at too, or
        // the removal would not count as waiting.
        if (create || row->dueDateKey() || row->clearDueDate())
            fields.insert(TaskField::due);
    }
}

// Keeps each finding once, in the order first seen, and returns only those not known before. A
// fault that shows in ten observations in a row is returned the first time and appears once in the
// final verdict.
QStringList CampaignOracle::noteBrokenNow(const QStringList &findings)
{
    QStringList fresh;
    for (const QString &finding : findings) {
        if (m_brokenNow.contains(finding))
            continue;
        m_brokenNow.append(finding);
        fresh.append(finding);
    }
    return fresh;
}

// Tells whether the task is expected to be gone, by walking up its recorded parents. Another
// client's deletion anywhere on the way takes the task along, while the user's own deletion counts
// only for the task itself. With 5 under 3 under 1, a remote deletion of 1 means 5 is gone; a
// deletion of 3 by the user leaves 5 expected.
bool CampaignOracle::isTaskDeleted(int number) const
{
    for (int depth = 0; depth < maximumDepth && m_tasks.contains(number); ++depth) {
        const TaskIntent &intent = m_tasks[number];
        // Asked before the user's deletion, so that an ancestor deleted by both sides counts as
        // deleted by the other client.
        if (m_remoteDeletedTasks.contains(number))
            return true;
        // The window deletes no task while it shows a subtask under it: a
        // task meant under one the user deleted was not there, for Google
        // had refused the nesting, and it stays.
        if (intent.deleted)
            return depth == 0;
        // Occurrences come and go one by one; the one meant is compared.
        if (intent.repeating && m_remoteDeletedOccurrences.contains(
                                    occurrenceKey(number, intent.dueDateKey.value_or(QString()))))
            return true;
        if (!intent.parent)
            return false;
        number = *intent.parent;
    }
    // Reached when the chain leads to a number without an intent or grows too long. Such a parent
    // may still have been deleted by another client.
    return m_remoteDeletedTasks.contains(number);
}

// A subtask lives in its parent's list, so the list meant is that of the topmost recorded
// ancestor. If 5 is under 3 and 3 is meant for list B, the answer for 5 is B, whatever list its
// own intent names. A number without an intent gives an empty string.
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

// Only input that was queued although it should have been refused counts; a proper refusal leaves
// no trace here.
void CampaignOracle::noteRefusedInput(bool queued)
{
    if (queued)
        ++m_refusedInputQueued;
}

// Gathers the findings of the whole run without changing any intent. It is meant for the time when
// everything has settled: most checks compare with Google as it stands, and a change still on its
// way would look lost.
CampaignVerdict CampaignOracle::check(FakeGoogle &fake, const QString &account,
                                      const ModelContext &context, const SyncTimes &syncTimes) const
{
    CampaignVerdict verdict;
    // Found along the way, in the order they showed.
    for (const QString &finding : m_brokenNow)
        verdict.breakCheck(&CampaignVerdict::staleShown, finding);
    // Each queued input breaks the check once more, so the verdict shows how often it happened.
    for (int i = 0; i < m_refusedInputQueued; ++i)
        verdict.breakCheck(&CampaignVerdict::refusedInputQueued,
                           u"refused input: a link's impossible due day was queued"_s);
    checkRefusedInput(fake, account, context, verdict);
    CampaignLeftRows::check(context, verdict);
    checkTasks(fake, account, verdict);
    checkOtherClientsTasks(fake, account, verdict);
    checkEvents(fake, account, verdict);
    checkRemoteDescriptions(fake, account, verdict);
    checkOtherAccounts(fake, account, verdict);
    CampaignStoreCheck::check(fake, account, context, otherClientsTasks(), verdict);
    checkSyncTimes(syncTimes, verdict);
    checkSeries(fake, account, verdict);
    checkSeriesRecords(fake, account, verdict);
    return verdict;
}

// First sorts Google's tasks by number and counts copies, then goes through the intents. Each
// intent gives at most one finding here: the first of deletion, absence, fields, list and parent
// that does not hold.
void CampaignOracle::checkTasks(FakeGoogle &fake, const QString &account,
                                CampaignVerdict &verdict) const
{
    QHash<QString, int> numberOfID;
    QMultiMap<int, Items::Task> live;
    QSet<QString> googleLists;
    for (const FakeTaskList &list : fake.tasks(account).taskLists())
        googleLists.insert(list.id);
    for (const Items::Task &entry : Items::tasks(fake, account)) {
        const auto number = taskNumberIn(entry.task.title.value_or(QString()));
        // Another client's task may carry one of our titles: it is not ours.
        if (!number || m_otherTasks.contains(entry.task.id))
            continue;
        // Deleted tasks go into this map too, so that a parent link to one still leads to its
        // number. Only live tasks can stand for an intent.
        numberOfID.insert(entry.task.id, *number);
        if (!entry.task.deleted)
            live.insert(*number, entry);
    }
    // Repeating tasks come back once per occurrence, each on its own day.
    QMap<std::pair<int, QString>, int> copies;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        const bool repeating = it->task.title.value_or(QString()).startsWith(u'r');
        const QString day = repeating ? Items::dueKey(it->task).value_or(QString()) : QString();
        // For a single task the day is empty, so all its copies share one key; a repeating task
        // has a key for each day. Task r4 on two days gives 1 and 1 and no finding, t4 twice gives
        // 2. Testing for exactly 2 reports a third copy no further.
        if (++copies[{it.key(), day}] == 2) {
            verdict.breakCheck(&CampaignVerdict::duplicates,
                               u"duplicates: task %1 exists twice on Google"_s.arg(it.key()));
        }
    }
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
        const int number = it.key();
        const TaskIntent &intent = it.value();
        QList<Items::Task> candidates = live.values(number);
        // Only the occurrence on the day meant is compared. Occurrences on other days are left
        // alone, as they come from the repetition.
        if (intent.repeating) {
            candidates.removeIf([&](const Items::Task &entry) {
                return Items::dueKey(entry.task) != intent.dueDateKey;
            });
        }
        const QString name = u"task %1"_s.arg(number);
        if (isTaskDeleted(number)) {
            // A nesting under a parent another client deleted was refused,
            // or went with the parent.
            const bool unnested = isDeletedOnlyWithRemoteParent(number);
            // What stays is only a lost move's copy that no read could tell
            // from another client's task: taking it would be a guess.
            const QSet<QString> unprovable = m_unprovableCopies.value(number);
            // True for an empty list as well, which is why the condition below asks for candidates
            // first.
            const bool onlyUnprovable =
                std::all_of(candidates.cbegin(), candidates.cend(), [&](const Items::Task &entry) {
                    return unprovable.contains(entry.task.id);
                });
            // A live copy is a finding only if no excuse holds: the task was not merely to go
            // along with a parent another client deleted, and at least one copy can be told to be
            // ours.
            if (!candidates.isEmpty() && !unnested && !onlyUnprovable)
                verdict.breakCheck(&CampaignVerdict::lost,
                                   u"lost: deleted %1 is live on Google"_s.arg(name));
            continue;
        }
        if (candidates.isEmpty()) {
            verdict.breakCheck(&CampaignVerdict::lost, missingTask(fake, account, number));
            continue;
        }
        // If there are several, the duplicates are already reported and one of them stands for the
        // task.
        const Items::Task &google = candidates.first();
        // A wrong field ends the comparison, so that one lost write is not reported again as a
        // wrong list or parent.
        if (checkTaskFields(number, google.task, verdict))
            continue;
        // A parent without a number of ours becomes 0 rather than none, so a task nested under a
        // stranger's task still differs from one meant to be top-level.
        const std::optional<int> parent = google.task.parent.isEmpty()
                                              ? std::nullopt
                                              : std::optional(numberOfID.value(google.task.parent));
        // Google refuses a move into a list another client deleted or of a
        // task with subtasks, and a nesting of a completed task or under a
        // parent that was deleted or completed: the app tells the user, and
        // the task stays where it was.
        // A subtask is where its parent is: the parent's check tells.
        const bool moveRefused =
            intent.parent || !googleLists.contains(taskListOf(number)) || hasSubtasks(number);
        const bool nestingRefused =
            intent.parent && (isCompletedByAnyone(number) || isNestingRefused(*intent.parent) ||
                              m_nestingsMeetingCompletion.contains(number));
        // Where a refusal was possible, any list or any parent passes, since the task may have
        // stayed wherever it was. A wrong list hides a wrong parent, as a move between lists
        // affects the nesting too.
        if (google.listID != taskListOf(number) && !moveRefused)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 list is %2 on Google, %3 intended"_s.arg(
                                   name, google.listID, taskListOf(number)));
        else if (parent != intent.parent && !nestingRefused)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 parent is %2 on Google, %3 intended"_s.arg(
                                   name, parent ? QString::number(*parent) : u"(none)"_s,
                                   intent.parent ? QString::number(*intent.parent) : u"(none)"_s));
    }
}

// Tells the case where isTaskDeleted() expects a task gone solely because of an ancestor. The
// nearest deletion up the chain decides: another client's gives true, the user's gives false. A
// task deleted itself, by either side, gives false, and so does a chain without a deletion. The
// caller must pass a number that has an intent.
bool CampaignOracle::isDeletedOnlyWithRemoteParent(int number) const
{
    const TaskIntent &own = m_tasks[number];
    if (own.deleted || m_remoteDeletedTasks.contains(number))
        return false;
    std::optional<int> parent = own.parent;
    for (int depth = 0; depth < maximumDepth && parent; ++depth) {
        if (m_remoteDeletedTasks.contains(*parent))
            return true;
        if (m_tasks.value(*parent).deleted)
            return false;
        parent = m_tasks.value(*parent).parent;
    }
    return false;
}

// Looks at the intents, not at Google, and only at direct children. A subtask the user deleted
// counts too, so the list of such a parent is not demanded.
bool CampaignOracle::hasSubtasks(int number) const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(),
                       [&](const TaskIntent &task) { return task.parent == number; });
}

bool CampaignOracle::isNestingRefused(int parent) const
{
    return isTaskDeleted(parent) || isCompletedByAnyone(parent);
}

// Judged when the user chooses the nesting, with the status recorded before that operation. The
// note stays when a task is reopened later; only another choice of parent replaces or removes it.
// Without it, checkTasks() would demand a nesting Google had refused while one of the tasks was
// completed.
void CampaignOracle::noteNesting(int number, const std::optional<int> &parent)
{
    if (parent && (isCompletedByAnyone(number) || isNestingRefused(*parent)))
        m_nestingsMeetingCompletion.insert(number);
    else
        m_nestingsMeetingCompletion.remove(number);
}

// Both sides count, because the user's status may not be the one on Google: if the user left the
// task open and another client completed it, the nesting can be refused all the same.
bool CampaignOracle::isCompletedByAnyone(int number) const
{
    const QMap<TaskField, RemoteValue> remote = m_remoteFields.value(number);
    const auto status = remote.constFind(TaskField::status);
    return m_tasks.value(number).status == TaskRecord::statusCompleted ||
           (status != remote.cend() && status->value == TaskRecord::statusCompleted);
}

// Only words the finding; the caller already knows that the task is missing. The scan tells a task
// that was swallowed by another client's from one that is simply nowhere.
QString CampaignOracle::missingTask(FakeGoogle &fake, const QString &account, int number) const
{
    // A like-named create merged into another client's task leaves that
    // task with our number, and ours nowhere.
    for (const Items::Task &entry : Items::tasks(fake, account)) {
        const auto other = m_otherTasks.constFind(entry.task.id);
        // The title must also differ from the one the other client wrote. That client may have
        // used one of our titles from the start, and then nothing was merged.
        if (other != m_otherTasks.cend() && !entry.task.deleted &&
            taskNumberIn(entry.task.title.value_or(QString())) == number &&
            !sameValue(TaskField::title, entry.task.title, other->values.title))
            return u"lost: task %1 merged into another client's task \"%2\""_s.arg(number).arg(
                other->values.title);
    }
    return u"lost: task %1 is missing on Google"_s.arg(number);
}

// Returns true after the first field that breaks, false if all four hold. Without a remote entry
// only the user's value is accepted. With one, the other client's value is accepted too, and the
// user's only if it could still arrive later.
bool CampaignOracle::checkTaskFields(int number, const FakeTask &google,
                                     CampaignVerdict &verdict) const
{
    const TaskIntent &intent = m_tasks[number];
    // No list is given, as only the four fields are read from this intent.
    const TaskIntent onGoogle = intentOf(google, QString());
    const QMap<TaskField, RemoteValue> remote = m_remoteFields.value(number);
    for (const TaskField field : taskFields) {
        const std::optional<QString> have = fieldOf(onGoogle, field);
        const std::optional<QString> user = fieldOf(intent, field);
        const auto other = remote.constFind(field);
        const bool userAccepted = other == remote.cend() || other->userMayWin;
        if ((userAccepted && sameValue(field, have, user)) ||
            (other != remote.cend() && sameValue(field, have, other->value)))
            continue;
        const QString name = fieldName(field);
        // Google has the user's value here although it was not accepted: the user had set it
        // before the other client's edit and nothing was waiting, so the edit was written over.
        // Any other value counts as lost.
        if (other != remote.cend() && sameValue(field, have, user))
            verdict.breakCheck(&CampaignVerdict::remoteFieldsOverwritten,
                               u"overwritten: task %1 %2 is %3 on Google, %4 written by another "
                               u"client"_s.arg(number)
                                   .arg(name, text(have), text(other->value)));
        else
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: task %1 %2 is %3 on Google, %4 intended"_s.arg(number).arg(
                                   name, text(have), text(user)));
        return true;
    }
    return false;
}

// These tasks must be just as the other client left them, so there is no accepted alternative as
// there is for our own. A task is looked up by its ID, hence a new title cannot hide it.
void CampaignOracle::checkOtherClientsTasks(FakeGoogle &fake, const QString &account,
                                            CampaignVerdict &verdict) const
{
    QHash<QString, Items::Task> google;
    for (const Items::Task &entry : Items::tasks(fake, account)) {
        if (!entry.task.deleted)
            google.insert(entry.task.id, entry);
    }
    QSet<QString> googleLists;
    for (const FakeTaskList &list : fake.tasks(account).taskLists())
        googleLists.insert(list.id);
    for (auto it = m_otherTasks.cbegin(); it != m_otherTasks.cend(); ++it) {
        // Another client's deletion of the list takes its task along.
        if (!googleLists.contains(it->listID))
            continue;
        const QString name = u"another client's task %1 (\"%2\")"_s.arg(it.key(), it->values.title);
        const auto found = google.constFind(it.key());
        if (found == google.cend()) {
            verdict.breakCheck(&CampaignVerdict::lost, u"lost: %1 is gone"_s.arg(name));
            continue;
        }
        const TaskIntent have = intentOf(found->task, found->listID);
        for (const TaskField field : taskFields) {
            if (sameValue(field, fieldOf(have, field), fieldOf(it->values, field)))
                continue;
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 %2 is %3 on Google, %4 written by the other client"_s.arg(
                                   name, fieldName(field), text(fieldOf(have, field)),
                                   text(fieldOf(it->values, field))));
            // One field is enough to show that the task was touched. The list below is still
            // compared, so a task can give two findings.
            break;
        }
        if (have.listID != it->listID)
            verdict.breakCheck(
                &CampaignVerdict::lost,
                u"lost: %1 is in %2 on Google, made in %3"_s.arg(name, have.listID, it->listID));
    }
}

// Looks for the refused numbers on Google and in the cache, because a task made by mistake may
// have got only as far as the cache. Deleted tasks are not filtered out: one that was made and
// removed again was made nonetheless.
void CampaignOracle::checkRefusedInput(FakeGoogle &fake, const QString &account,
                                       const ModelContext &context, CampaignVerdict &verdict) const
{
    QSet<int> made;
    for (const Items::Task &entry : Items::tasks(fake, account)) {
        if (const auto number = taskNumberIn(entry.task.title.value_or(QString())))
            made.insert(*number);
    }
    for (const auto &task : context.fetch<TaskRecord>()) {
        if (const auto number = taskNumberIn(task->title()))
            made.insert(*number);
    }
    for (const int number : m_refusedNumbers) {
        if (made.contains(number))
            verdict.breakCheck(
                &CampaignVerdict::refusedInputQueued,
                u"refused input: task %1 of a link with an impossible due day was made"_s.arg(
                    number));
    }
}

// Each shown time must lie within the last pull, both ends included. For a pull from 10:00 to
// 10:05, a time of 9:59 is too old, 10:06 too late and 10:00 passes; no time at all counts as too
// old. Without a complete pull there is nothing to compare with.
void CampaignOracle::checkSyncTimes(const SyncTimes &syncTimes, CampaignVerdict &verdict)
{
    if (!syncTimes.lastPullBegan || !syncTimes.lastPullEnded)
        return;
    const auto checkSide = [&](const QString &side, const std::optional<QDateTime> &shown) {
        // With nothing left to send, the last pull applied all it read.
        if (!shown || *shown < *syncTimes.lastPullBegan)
            verdict.breakCheck(
                &CampaignVerdict::staleShown,
                u"stale: the %1 sync time shown is older than the last pull"_s.arg(side));
        else if (*shown > *syncTimes.lastPullEnded)
            verdict.breakCheck(
                &CampaignVerdict::staleShown,
                u"stale: the %1 sync time shown is later than the last pull"_s.arg(side));
    };
    checkSide(u"task"_s, syncTimes.taskSyncShown);
    checkSide(u"calendar"_s, syncTimes.calendarSyncShown);
}

// Compares single events and series masters first, then the recorded occurrences. The number finds
// an event in whichever calendar it is, so a move that copied without deleting shows as a
// duplicate, and one that went astray as a wrong calendar.
void CampaignOracle::checkEvents(FakeGoogle &fake, const QString &account,
                                 CampaignVerdict &verdict) const
{
    FakeCalendarStore &store = fake.calendar(account);
    FakeEventFilter filter;
    // A moved event counts wherever it is: once in both calendars is twice.
    QMultiMap<int, QJsonObject> live;
    QHash<QString, QString> calendarOfID;
    for (const QString &calendarID : Items::calendars(fake, account)) {
        for (const QJsonObject &event : store.listEvents(calendarID, filter)) {
            // Changed occurrences are listed as events of their own and may bear the number of
            // their series. Counting them would make the series look doubled.
            if (event.contains(u"recurringEventId"_s))
                continue;
            if (const auto number = numberIn(event.value(u"summary"_s).toString(), u'e')) {
                live.insert(*number, event);
                calendarOfID.insert(event.value(u"id"_s).toString(), calendarID);
            }
        }
    }
    // Runs over all numbers found, also those of series and of events another client edited:
    // neither is a reason for a second copy.
    for (const int number : live.uniqueKeys()) {
        if (live.count(number) > 1)
            verdict.breakCheck(&CampaignVerdict::duplicates,
                               u"duplicates: event %1 exists %2 times on Google"_s.arg(number).arg(
                                   live.count(number)));
    }
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        const int number = it.key();
        const EventIntent &intent = it.value();
        // Another client's edit makes the intent void, and a series with an operation is judged as
        // a whole by checkSeries().
        if (m_remoteEvents.contains(number) || m_seriesNumbers.contains(number))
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
        // The chain stops at the first difference, so each event gives at most one finding here.
        // An empty calendar ID or unset zones mean that none was recorded as meant, and the test
        // is skipped.
        if (!intent.calendarID.isEmpty() && calendarID != intent.calendarID)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is in %2 on Google, %3 intended"_s.arg(
                                   name, calendarID, intent.calendarID));
        else if (intent.zones && Items::zonesOf(google) != *intent.zones)
            verdict.breakCheck(
                &CampaignVerdict::lost,
                u"lost: %1 zones are %2 on Google, %3 intended"_s.arg(
                    name, zonesText(Items::zonesOf(google)), zonesText(*intent.zones)));
        else if (title != intent.title)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 title is \"%2\" on Google, \"%3\" intended"_s.arg(
                                   name, title, intent.title));
        else if (Items::instantOf(google, u"start"_s) != intent.start ||
                 Items::instantOf(google, u"end"_s) != intent.end)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 times are %2–%3 on Google, %4–%5 intended"_s.arg(
                                   name, Items::instantOf(google, u"start"_s).toString(Qt::ISODate),
                                   Items::instantOf(google, u"end"_s).toString(Qt::ISODate),
                                   intent.start.toString(Qt::ISODate),
                                   intent.end.toString(Qt::ISODate)));
    }
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        const int number = it.key().first;
        const EventIntent &intent = it.value();
        // An occurrence can be judged only if its series is there exactly once. If it is missing
        // or doubled, that is left to the loops above, and its occurrences add nothing.
        if (m_remoteEvents.contains(number) || m_seriesNumbers.contains(number) ||
            live.count(number) != 1)
            continue;
        // The occurrence's ID is put together from the series' present ID on Google and the
        // recorded suffix: series "s" and suffix "K" give "s_K". So it is found even if the cache
        // knew the series under another ID.
        const QString seriesID = live.value(number).value(u"id"_s).toString();
        const QString name = u"occurrence %1 of event %2"_s.arg(it.key().second).arg(number);
        QJsonObject google;
        // An occurrence the user deleted has to be found as well, as a cancelled one. If the store
        // throws for the ID, that is a finding whatever was meant.
        try {
            google = store.event(account, seriesID + u'_' + it.key().second);
        } catch (...) {
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is missing on Google"_s.arg(name));
            continue;
        }
        // Title and times are compared only for a live occurrence; of a cancelled one nothing else
        // is expected.
        if (Items::isCancelled(google) != intent.deleted)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 is %2 on Google"_s.arg(
                                   name, Items::isCancelled(google) ? u"cancelled"_s : u"live"_s));
        else if (!intent.deleted && google.value(u"summary"_s).toString() != intent.title)
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 title is \"%2\" on Google, \"%3\" intended"_s.arg(
                                   name, google.value(u"summary"_s).toString(), intent.title));
        else if (!intent.deleted && (Items::instantOf(google, u"start"_s) != intent.start ||
                                     Items::instantOf(google, u"end"_s) != intent.end))
            verdict.breakCheck(&CampaignVerdict::lost,
                               u"lost: %1 times differ on Google"_s.arg(name));
    }
}

// The descriptions come from other clients, so whatever the application sent must have left them
// alone, and the text has to match exactly. A description that is gone reads as empty and counts
// as overwritten. Events marked as edited by another client are not exempt here, unlike in
// checkEvents().
void CampaignOracle::checkRemoteDescriptions(FakeGoogle &fake, const QString &account,
                                             CampaignVerdict &verdict) const
{
    FakeCalendarStore &store = fake.calendar(account);
    QMultiMap<int, QJsonObject> live;
    for (const QString &calendarID : Items::calendars(fake, account)) {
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

// Lists what a user would see of the series with these numbers: each instance with its original
// start, its shown start and title, and whether it is an exception. Two such lists taken at
// different times can be compared directly. The account's name serves as the calendar ID, so
// series in other calendars are not found.
QList<CampaignOracle::Instance>
CampaignOracle::seriesInstances(FakeGoogle &fake, const QString &account, const QSet<int> &numbers)
{
    FakeCalendarStore &store = fake.calendar(account);
    QSet<QString> exceptions;
    // Exceptions are collected first, because an expanded instance is recognised as one by finding
    // its ID among the listed events.
    for (const QJsonObject &event : store.listEvents(account, FakeEventFilter())) {
        if (event.contains(u"recurringEventId"_s))
            exceptions.insert(event.value(u"id"_s).toString());
    }
    QList<Instance> all;
    for (const QJsonObject &master : store.listEvents(account, FakeEventFilter())) {
        const auto number = numberIn(master.value(u"summary"_s).toString(), u'e');
        // Only a live series master is expanded. Its changed occurrences come out of the
        // expansion, so taking them from the list too would count them twice.
        if (!number || !numbers.contains(*number) || master.contains(u"recurringEventId"_s) ||
            !master.contains(u"recurrence"_s) || Items::isCancelled(master))
            continue;
        for (const QJsonObject &instance :
             store.instances(account, master.value(u"id"_s).toString(), FakeEventFilter())) {
            if (Items::isCancelled(instance))
                continue;
            const QString id = instance.value(u"id"_s).toString();
            const QDateTime original =
                QDateTime::fromString(id.mid(id.lastIndexOf(u'_') + 1), u"yyyyMMdd'T'HHmmss'Z'"_s);
            // The Z in the pattern is plain text to QDateTime, so the parsed value counts as local
            // time. The same date and time are therefore relabelled as UTC; converting them would
            // shift them by the local offset.
            all.append({QDateTime(original.date(), original.time(), Qt::UTC),
                        Items::instantOf(instance, u"start"_s).toUTC().toString(Qt::ISODate) +
                            u'|' + instance.value(u"summary"_s).toString(),
                        exceptions.contains(id)});
        }
    }
    // The store may list instances in another order after a change. Shown texts begin with the UTC
    // start in ISO form, so sorting them as text also sorts them by time.
    std::sort(all.begin(), all.end(),
              [](const Instance &a, const Instance &b) { return a.shown < b.shown; });
    return all;
}

// Both numbers of the operation go into m_seriesNumbers, which takes them out of the event by
// event comparison in checkEvents(). fromJson() goes through here too, since that set is not
// saved.
void CampaignOracle::recordSeriesOperation(const SeriesIntent &intent)
{
    m_seriesOperations.append(intent);
    m_seriesNumbers.insert(intent.number);
    if (intent.futureNumber)
        m_seriesNumbers.insert(*intent.futureNumber);
}

// An operation must have happened wholly or not at all. If a series of 4 is split after the
// second, Google may show the 4 old instances or 2 old and 2 new ones; 2 old ones alone match
// neither list and are a finding.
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
        // The instances of both numbers are taken together, since after a split the user's series
        // is spread over two masters. An edit by another client to either part exempts the whole
        // operation.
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

// Takes the number from the title kept in the row itself, so it works even if the event is no
// longer cached. Rows of other kinds give none.
std::optional<int> CampaignOracle::seriesNumberOf(const PendingCalendarMutation &row)
{
    if (!isSeriesRecordKind(row.kind()))
        return std::nullopt;
    return numberIn(row.title(), u'e');
}

// Returns the first operation with this number, not looking at the number of a split's later part.
// The pointer goes into m_seriesOperations and must not be kept across recordSeriesOperation(),
// which may move the list's elements.
CampaignOracle::SeriesIntent *CampaignOracle::seriesOperation(int number)
{
    for (SeriesIntent &intent : m_seriesOperations) {
        if (intent.number == number)
            return &intent;
    }
    return nullptr;
}

// Follows the recovery rows from one observation to the next. A stored row makes the operation
// held; one that was held and has no row now becomes removed, until noteSeriesAction() or
// noteSeriesDiscard() gives a better reason. Other states stay as they are while no row is stored.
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

// Called after the user acted on a series, with whether the action was reported as done. A row
// still stored comes first: the operation is held even if done is set. Without a row, done means
// settled, and otherwise the record counts as removed, unless it was settled or deleted by the
// user before.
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

// A record that went away without being settled is harmless only if Google still shows the series
// as it was before. Anything else is a finding, even the complete intended result, because the
// application no longer knows of the change it made there.
void CampaignOracle::checkSeriesRecords(FakeGoogle &fake, const QString &account,
                                        CampaignVerdict &verdict) const
{
    for (const SeriesIntent &intent : m_seriesOperations) {
        if (intent.record != SeriesRecord::removed)
            continue;
        QSet<int> numbers{intent.number};
        if (intent.futureNumber)
            numbers.insert(*intent.futureNumber);
        // Once another client has edited either part, a difference from the original says nothing
        // about our operation.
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

// Numbered titles belong to the given account alone, so one found in any other account was sent to
// the wrong place. Every such task and event is reported, whatever its values or state.
void CampaignOracle::checkOtherAccounts(FakeGoogle &fake, const QString &account,
                                        CampaignVerdict &verdict) const
{
    for (const QString &other : fake.accounts()) {
        if (other == account)
            continue;
        for (const Items::Task &entry : Items::tasks(fake, other)) {
            if (const auto number = taskNumberIn(entry.task.title.value_or(QString())))
                verdict.breakCheck(
                    &CampaignVerdict::lost,
                    u"lost: task %1 reached the account %2"_s.arg(*number).arg(other));
        }
        for (const QString &calendarID : Items::calendars(fake, other)) {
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

// Collects the numbers whose changes still wait in the queue, so it must be called while the rows
// are stored. The result goes to adoptGoogle() once they are given up. It also marks series
// operations, so it is not a mere reading.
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
        // Takes the tasks with a row and their direct subtasks. If only task 3 has a delete
        // waiting and 5 is under it, both 3 and 5 are adopted from Google later.
        if (!taskIDs.contains(task->remoteID()) &&
            !taskIDs.contains(task->parentTaskID().value_or(QString())))
            continue;
        if (const auto number = taskNumberIn(task->title()))
            unsent.tasks.insert(*number);
    }
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        // Split recovery rows neither make their event adopt Google's state nor mark the operation
        // as deleted. Any other series row marks it, and its event is not adopted either, as
        // checkSeries() judges it.
        if (isSplitRecoveryKind(row->kind()))
            continue;
        if (const auto number = seriesNumberOf(*row)) {
            if (SeriesIntent *intent = seriesOperation(*number))
                intent->record = SeriesRecord::deletedByUser;
            continue;
        }
        const auto event = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey());
        // The event's present title is preferred; the one in the row serves when the event is not
        // cached.
        if (const auto number = numberIn(event ? event->title() : row->title(), u'e'))
            unsent.events.insert(*number);
    }
    return unsent;
}

// Works from numbers instead of rows, so it can run after the rows are gone. Each number takes
// over what Google holds at this moment, so the unsent changes are no longer expected.
void CampaignOracle::adoptGoogle(FakeGoogle &fake, const QString &account, const Unsent &unsent)
{
    for (const int number : unsent.tasks)
        adoptTask(fake, account, number);
    for (const int number : unsent.events)
        adoptEvent(fake, account, number);
}

// Replaces the task's intent by Google's live copy. The loop does not stop at the first match, as
// it also has to gather the numbers of all IDs for the parent.
void CampaignOracle::adoptTask(FakeGoogle &fake, const QString &account, int number)
{
    const QList<Items::Task> all = Items::tasks(fake, account);
    QHash<QString, int> numberOfID;
    std::optional<Items::Task> chosen;
    for (const Items::Task &entry : all) {
        const auto tagged = taskNumberIn(entry.task.title.value_or(QString()));
        if (!tagged || m_otherTasks.contains(entry.task.id))
            continue;
        numberOfID.insert(entry.task.id, *tagged);
        // A repeating task's latest occurrence is the one meant.
        if (*tagged == number && !entry.task.deleted &&
            (!chosen || Items::dueKey(entry.task) > Items::dueKey(chosen->task)))
            chosen = entry;
    }
    // Creates an entry if the number has none. Without a live copy only the deletion is set, and
    // the other values stay as last recorded.
    TaskIntent &intent = m_tasks[number];
    if (!chosen) {
        intent.deleted = true;
        return;
    }
    const FakeTask &google = chosen->task;
    intent.title = google.title.value_or(QString());
    intent.notes = google.notes;
    intent.status = google.status;
    intent.dueDateKey = Items::dueKey(google);
    intent.listID = chosen->listID;
    // A parent without a number of ours becomes 0, just as in checkTasks(), so that the adopted
    // intent agrees with what is read there.
    intent.parent =
        google.parent.isEmpty() ? std::nullopt : std::optional(numberOfID.value(google.parent));
    intent.deleted = false;
    intent.repeating = intent.title.startsWith(u'r');
}

// Takes the first event with this number, going through the calendars in order and passing over
// changed occurrences. Afterwards the recorded occurrences of the series are brought up to
// Google's state too, or they would still demand the changes that were given up.
void CampaignOracle::adoptEvent(FakeGoogle &fake, const QString &account, int number)
{
    FakeCalendarStore &store = fake.calendar(account);
    std::optional<QJsonObject> chosen;
    QString chosenCalendar;
    for (const QString &calendarID : Items::calendars(fake, account)) {
        for (const QJsonObject &event : store.listEvents(calendarID, FakeEventFilter())) {
            if (!chosen && !event.contains(u"recurringEventId"_s) &&
                numberIn(event.value(u"summary"_s).toString(), u'e') == number) {
                chosen = event;
                chosenCalendar = calendarID;
            }
        }
    }
    EventIntent &intent = m_events[number];
    // The occurrences are left as they are here: checkEvents() passes over them while no live
    // event bears the number.
    if (!chosen) {
        intent.deleted = true;
        return;
    }
    intent.title = chosen->value(u"summary"_s).toString();
    intent.calendarID = chosenCalendar;
    intent.start = Items::instantOf(*chosen, u"start"_s);
    intent.end = Items::instantOf(*chosen, u"end"_s);
    intent.deleted = false;
    // Zones are refreshed only if they were demanded before. Setting them for every event would
    // make checkEvents() compare zones nobody chose.
    if (intent.zones)
        intent.zones = Items::zonesOf(*chosen);
    const QString seriesID = chosen->value(u"id"_s).toString();
    for (auto it = m_occurrences.begin(); it != m_occurrences.end();) {
        if (it.key().first != number) {
            ++it;
            continue;
        }
        try {
            // If the store throws for this ID, the entry is erased, as there is nothing left to
            // demand. erase() returns the next entry, so the iterator is moved on by hand in each
            // branch instead of in the loop's head.
            const QJsonObject google = store.event(account, seriesID + u'_' + it.key().second);
            it->deleted = Items::isCancelled(google);
            it->title = google.value(u"summary"_s).toString();
            it->start = Items::instantOf(google, u"start"_s);
            it->end = Items::instantOf(google, u"end"_s);
            ++it;
        } catch (...) {
            it = m_occurrences.erase(it);
        }
    }
}

// Saves the state for a process that goes on with the run. The shown tasks and the waiting fields
// are not included; observe() builds them anew from the cache, and until then recordTask()
// compares with the last intents. A new member that must survive has to be added here and in
// fromJson().
QJsonObject CampaignOracle::toJson() const
{
    QJsonObject tasks;
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it)
        tasks.insert(QString::number(it.key()), Json::task(it.value()));
    QJsonObject events;
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        events.insert(QString::number(it.key()), Json::event(it.value()));
    // The key of an occurrence is a pair, which a JSON object cannot have as a key, so these are
    // written as an array of entries.
    QJsonArray occurrences;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it)
        occurrences.append(QJsonObject{{u"number"_s, it.key().first},
                                       {u"original"_s, it.key().second},
                                       {u"intent"_s, Json::event(it.value())}});
    QJsonArray series;
    // The record's state is saved by name, looked up by its enum value. The names must therefore
    // stay in the order of SeriesRecord, since fromJson() turns the index back into a state.
    for (const SeriesIntent &intent : m_seriesOperations)
        series.append(QJsonObject{{u"kind"_s, intent.kind},
                                  {u"number"_s, intent.number},
                                  {u"future"_s, Json::optionalNumber(intent.futureNumber)},
                                  {u"original"_s, Json::instances(intent.original)},
                                  {u"intended"_s, Json::instances(intent.intended)},
                                  {u"record"_s, Json::seriesRecordNames.at(int(intent.record))}});
    QJsonObject json{{u"lastTask"_s, m_lastTaskNumber},
                     {u"lastEvent"_s, m_lastEventNumber},
                     {u"tasks"_s, tasks},
                     {u"events"_s, events},
                     {u"occurrences"_s, occurrences},
                     {u"series"_s, series},
                     {u"brokenNow"_s, QJsonArray::fromStringList(m_brokenNow)},
                     {u"refusedInputQueued"_s, m_refusedInputQueued},
                     {u"refusedNumbers"_s, Json::numbers(m_refusedNumbers)}};
    writeOtherClients(json);
    return json;
}

// Writes what came from other clients. It is apart from toJson() only for length;
// readOtherClients() is its counterpart and must know the same keys.
void CampaignOracle::writeOtherClients(QJsonObject &json) const
{
    QJsonObject remoteFields;
    for (auto it = m_remoteFields.cbegin(); it != m_remoteFields.cend(); ++it) {
        QJsonObject fields;
        for (auto field = it->cbegin(); field != it->cend(); ++field)
            fields.insert(fieldName(field.key()),
                          QJsonObject{{u"value"_s, Json::optionalText(field->value)},
                                      {u"userMayWin"_s, field->userMayWin}});
        remoteFields.insert(QString::number(it.key()), fields);
    }
    QJsonObject otherTasks;
    for (auto it = m_otherTasks.cbegin(); it != m_otherTasks.cend(); ++it)
        otherTasks.insert(
            it.key(), QJsonObject{{u"list"_s, it->listID}, {u"values"_s, Json::task(it->values)}});
    QJsonObject remoteDescriptions;
    for (auto it = m_remoteDescriptions.cbegin(); it != m_remoteDescriptions.cend(); ++it)
        remoteDescriptions.insert(QString::number(it.key()), it.value());
    json.insert(u"remoteFields"_s, remoteFields);
    json.insert(u"remoteDeletedTasks"_s, Json::numbers(m_remoteDeletedTasks));
    QJsonObject unprovableCopies;
    for (auto it = m_unprovableCopies.cbegin(); it != m_unprovableCopies.cend(); ++it) {
        QStringList copyIDs(it->cbegin(), it->cend());
        // A QSet has no fixed order, so the IDs are sorted to write the same state the same way
        // each time.
        copyIDs.sort();
        unprovableCopies.insert(QString::number(it.key()), QJsonArray::fromStringList(copyIDs));
    }
    json.insert(u"unprovableCopies"_s, unprovableCopies);
    json.insert(u"nestingsMeetingCompletion"_s, Json::numbers(m_nestingsMeetingCompletion));
    json.insert(u"remoteDeletedOccurrences"_s,
                QJsonArray::fromStringList(QStringList(m_remoteDeletedOccurrences.cbegin(),
                                                       m_remoteDeletedOccurrences.cend())));
    json.insert(u"otherTasks"_s, otherTasks);
    json.insert(u"remoteEvents"_s, Json::numbers(m_remoteEvents));
    json.insert(u"remoteDescriptions"_s, remoteDescriptions);
}

// Reads back what toJson() wrote. A missing key gives 0, an empty text or an empty collection, so
// an empty object yields an oracle that has recorded nothing.
CampaignOracle CampaignOracle::fromJson(const QJsonObject &json)
{
    CampaignOracle oracle;
    oracle.m_lastTaskNumber = json.value(u"lastTask"_s).toInt();
    oracle.m_lastEventNumber = json.value(u"lastEvent"_s).toInt();
    const QJsonObject tasks = json.value(u"tasks"_s).toObject();
    for (auto it = tasks.constBegin(); it != tasks.constEnd(); ++it)
        oracle.m_tasks.insert(it.key().toInt(), Json::taskFrom(it.value().toObject()));
    const QJsonObject events = json.value(u"events"_s).toObject();
    for (auto it = events.constBegin(); it != events.constEnd(); ++it)
        oracle.m_events.insert(it.key().toInt(), Json::eventFrom(it.value().toObject()));
    for (const QJsonValue &entry : json.value(u"occurrences"_s).toArray()) {
        const QJsonObject occurrence = entry.toObject();
        oracle.m_occurrences.insert(
            {occurrence.value(u"number"_s).toInt(), occurrence.value(u"original"_s).toString()},
            Json::eventFrom(occurrence.value(u"intent"_s).toObject()));
    }
    for (const QJsonValue &entry : json.value(u"series"_s).toArray()) {
        const QJsonObject series = entry.toObject();
        // An unknown name gives index -1, which is raised to 0, the first state, so that the cast
        // never gets a negative value.
        const auto record = qsizetype(std::max(
            0, int(Json::seriesRecordNames.indexOf(series.value(u"record"_s).toString()))));
        // Goes through recordSeriesOperation() instead of filling the list directly, because that
        // also restores the numbers in m_seriesNumbers.
        oracle.recordSeriesOperation(
            {series.value(u"kind"_s).toString(), series.value(u"number"_s).toInt(),
             Json::optionalNumber(series.value(u"future"_s)),
             Json::instancesFrom(series.value(u"original"_s)),
             Json::instancesFrom(series.value(u"intended"_s)), SeriesRecord(record)});
    }
    for (const QJsonValue &finding : json.value(u"brokenNow"_s).toArray())
        oracle.m_brokenNow.append(finding.toString());
    oracle.m_refusedInputQueued = json.value(u"refusedInputQueued"_s).toInt();
    oracle.m_refusedNumbers = Json::numbersFrom(json.value(u"refusedNumbers"_s));
    oracle.readOtherClients(json);
    return oracle;
}

void CampaignOracle::readOtherClients(const QJsonObject &json)
{
    const QJsonObject remoteFields = json.value(u"remoteFields"_s).toObject();
    for (auto it = remoteFields.constBegin(); it != remoteFields.constEnd(); ++it) {
        const QJsonObject fields = it.value().toObject();
        // Asks for the known fields by name, so any other key is ignored. A saved entry has a
        // value and a flag, hence an empty object means that there was none for this field.
        for (const TaskField field : taskFields) {
            const QJsonObject value = fields.value(fieldName(field)).toObject();
            if (!value.isEmpty())
                m_remoteFields[it.key().toInt()][field] =
                    RemoteValue{Json::optionalText(value.value(u"value"_s)),
                                value.value(u"userMayWin"_s).toBool()};
        }
    }
    m_remoteDeletedTasks = Json::numbersFrom(json.value(u"remoteDeletedTasks"_s));
    const QJsonObject unprovableCopies = json.value(u"unprovableCopies"_s).toObject();
    for (auto it = unprovableCopies.constBegin(); it != unprovableCopies.constEnd(); ++it) {
        for (const QJsonValue &copyID : it.value().toArray())
            m_unprovableCopies[it.key().toInt()].insert(copyID.toString());
    }
    m_nestingsMeetingCompletion = Json::numbersFrom(json.value(u"nestingsMeetingCompletion"_s));
    for (const QJsonValue &key : json.value(u"remoteDeletedOccurrences"_s).toArray())
        m_remoteDeletedOccurrences.insert(key.toString());
    const QJsonObject otherTasks = json.value(u"otherTasks"_s).toObject();
    for (auto it = otherTasks.constBegin(); it != otherTasks.constEnd(); ++it) {
        const QJsonObject task = it.value().toObject();
        m_otherTasks.insert(it.key(),
                            OtherTask{task.value(u"list"_s).toString(),
                                      Json::taskFrom(task.value(u"values"_s).toObject())});
    }
    m_remoteEvents = Json::numbersFrom(json.value(u"remoteEvents"_s));
    const QJsonObject remoteDescriptions = json.value(u"remoteDescriptions"_s).toObject();
    for (auto it = remoteDescriptions.constBegin(); it != remoteDescriptions.constEnd(); ++it)
        m_remoteDescriptions.insert(it.key().toInt(), it.value().toString());
}

// Brings the oracle up to a cache that may be ahead of it, since a process can be killed after it
// saved a change and before the oracle heard of it. Everything numbered in the cache is recorded
// as meant.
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
        // Recording replaces the intent under its number, so the last record wins. With a dead and
        // a live record of task 4, the first round marks it deleted and the second makes it live
        // again.
        for (const auto &task : context.fetch<TaskRecord>()) {
            if (isLive(*task) == live)
                recordTask(*task, context);
        }
        for (const auto &event : context.fetch<CalendarEventRecord>()) {
            if (isLive(*event) != live)
                continue;
            // An occurrence goes under its series' number and its original start. Recorded as an
            // event, it would replace the intent of the series itself.
            if (event->recurringEventID())
                recordOccurrence(*event);
            else
                recordEvent(*event, event->recurrenceJSON().has_value());
        }
    }
}
