#pragma once

#include "fault-campaign/CampaignGoogleItems.h"
#include "fault-campaign/CampaignVerdict.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class CalendarEventRecord;
class FakeGoogle;
class ModelContext;
class PendingCalendarMutation;
class TaskRecord;

// The campaign's own model of what should be: for every item created here,
// the values of the last user operation that the controller accepted and
// saved, read from the cache right after it; besides, what another client
// changed on Google, field by field, and what the user discarded. Items are
// known by a number in their titles ("t12:", "r3:", "e7:"), which every edit
// keeps, so that the oracle needs no identifier that a create, a move or a
// crash may change.
//
// It knows none of the application's rules: at the end, once the user
// answered everything the window asks, it compares that model, Google
// (FakeGoogle's stores) and the store, and excuses nothing but a discard.
// It also checks that nothing reached another account, and that no series
// operation lost its recovery row while Google holds its change.
class CampaignOracle
{
public:
    struct TaskIntent
    {
        QString title;
        std::optional<QString> notes;
        QString status;
        std::optional<QString> dueDateKey;
        QString listID;
        std::optional<int> parent;
        bool deleted = false;
        bool repeating = false;
    };
    // An event's stored start and end zones.
    using Zones = CampaignGoogleItems::Zones;
    struct EventIntent
    {
        QString title;
        QString calendarID;
        // Compared only once a change of them was proven.
        std::optional<Zones> zones;
        QDateTime start;
        QDateTime end;
        bool deleted = false;
        bool series = false;
    };
    // An occurrence of a series created here: the series' number and the
    // occurrence's original start as it ends its ID ("20250301T090000Z").
    using OccurrenceKey = std::pair<int, QString>;

    // One live instance of a series on Google: its original start (from its
    // ID) and "start|title" as it shows.
    struct Instance
    {
        QDateTime originalStart;
        QString shown;
        // An occurrence changed on its own keeps its fields when the series changes.
        bool exception = false;

        friend bool operator==(const Instance &a, const Instance &b) { return a.shown == b.shown; }
    };
    // What became of a series operation's recovery row, as the campaign saw it.
    enum class SeriesRecord {
        // None seen yet.
        none,
        held,
        // Removed by the action that reported the operation done.
        settled,
        // Removed otherwise: a refusal, a discard, or unseen. Google must not
        // hold the operation's change.
        removed,
        // Deleted with the unsent changes at the user's word.
        deletedByUser,
    };
    // A series operation once started (its sheet's plan loaded): the series'
    // number, a split's future series' number, and Google's instances before
    // it and as the operation means them to be.
    struct SeriesIntent
    {
        QString kind;
        int number = 0;
        std::optional<int> futureNumber;
        QList<Instance> original;
        QList<Instance> intended;
        SeriesRecord record = SeriesRecord::none;
    };
    // The items of the unsent changes the user deleted to switch accounts.
    struct Unsent
    {
        QSet<int> tasks;
        QSet<int> events;
    };

    // The live instances of the series tagged with these numbers, by start.
    static QList<Instance> seriesInstances(FakeGoogle &fake, const QString &account,
                                           const QSet<int> &numbers);

    // Titles carry the item's number after a prefix: "t" tasks, "r"
    // repeating tasks, "e" events.
    static std::optional<int> numberIn(const QString &title, QChar prefix);
    // A task's or a repeating task's number.
    static std::optional<int> taskNumberIn(const QString &title);
    static QString taggedTitle(QChar prefix, int number, const QString &text);

    int newTaskNumber() { return ++m_lastTaskNumber; }
    int newEventNumber() { return ++m_lastEventNumber; }

    // Takes the cached task as what the user meant (after an accepted operation).
    void recordTask(const TaskRecord &task, const ModelContext &context);
    // The user kept a task whose list another client deleted: whatever copy
    // went with that list, the kept one is theirs.
    void recordKeptTask(const TaskRecord &task, const ModelContext &context);
    void recordEvent(const CalendarEventRecord &event, bool series);
    void recordOccurrence(const CalendarEventRecord &occurrence);
    // After a move or a time-zone change: the cached calendar and, once
    // proven, the zones are meant.
    void recordEventOperation(const CalendarEventRecord &event);

    // From now on the series is the series check's alone.
    void recordSeriesOperation(const SeriesIntent &intent);
    bool isSeriesOperated(int number) const { return m_seriesNumbers.contains(number); }
    // After a series sheet's action on the series numbered `number`: whether
    // it reported the operation done, and the store as it left it.
    void noteSeriesAction(int number, bool done, const ModelContext &context);
    // The series number a recovery row belongs to.
    static std::optional<int> seriesNumberOf(const PendingCalendarMutation &row);

    // The user deletes the unsent changes to switch accounts: call it with
    // their rows still stored. Their recovery rows are the user's to drop.
    Unsent takeUnsent(const ModelContext &context);
    // What reached Google of the deleted changes stays; nothing more of them
    // may reach it. Call it once no request of theirs can land any more.
    void adoptGoogle(FakeGoogle &fake, const QString &account, const Unsent &unsent);

    // Another client changed these fields of the task on Google (title,
    // notes, status, due day). Google may end with the other client's value
    // of a field it changed, or with the user's where the user's value may
    // still have been on its way; a field the user sets again afterwards is
    // the user's alone; one the user never touched keeps the other client's.
    void noteRemoteTaskEdit(int number, const TaskIntent &before, const TaskIntent &after);
    // Another client deleted the task: the deletion sticks, subtasks too.
    void noteRemoteTaskDeletion(int number);
    // Another client changed what tells the copy a lost move made of task
    // `number` (`copyID`) before the application read the copy's list since
    // the move: no read could prove the copy is the task, so a delete of the
    // task may leave it on Google as another client's.
    void noteUnprovableMovedCopy(int number, const QString &copyID);
    // A move to another list made `copyID` of `movedID`, which bears task
    // `number`'s title. A copy no read could tell is shown as a task of its
    // own, which the user may move: its new copy is no more task `number`.
    void noteMovedCopy(int number, const QString &movedID, const QString &copyID);
    // Another client completed the task on Google: a nesting of it, or under
    // it, that Google does not hold yet meets the completion there.
    void noteRemoteCompletion(int number, FakeGoogle &fake, const QString &account);
    // Another client deleted one occurrence of a repeating task, the one due
    // on `day`: the others live on.
    void noteRemoteOccurrenceDeletion(int number, const QString &day);
    // Another client made this task. It is never the user's to edit, so
    // Google must keep it exactly so, and no task of ours may take its ID.
    void noteOtherClientsTask(const QString &googleTaskID, const QString &listID,
                              const TaskIntent &values);
    QSet<QString> otherClientsTasks() const;
    bool isOtherClientsTask(const QString &googleTaskID) const
    {
        return m_otherTasks.contains(googleTaskID);
    }
    // A task's values as Google holds them (its parent left out).
    static TaskIntent intentOf(const FakeTask &task, const QString &listID);

    void markEventRemote(int number) { m_remoteEvents.insert(number); }
    // Another client's edit of the event with this Google ID (a staged 412).
    void markEventRemoteByID(const QString &eventID, const ModelContext &context);
    // Another client wrote this description on the event, whose other fields
    // stay ours: nothing here edits descriptions, so Google must keep it.
    void markEventDescriptionRemote(int number, const QString &description)
    {
        m_remoteDescriptions.insert(number, description);
    }

    // The user discarded the stopped changes of these tasks: from now on
    // they are meant as Google has them, their changes nowhere.
    void noteTaskDiscard(FakeGoogle &fake, const QString &account, const QList<int> &numbers);
    // Likewise for an event whose stopped edit or time-zone change was discarded.
    void noteEventDiscard(FakeGoogle &fake, const QString &account, int number);
    // The user discarded a series operation whose result could not be told:
    // Google keeps the series before or after it, and no record is owed.
    void noteSeriesDiscard(int number);

    // Notes which tasks have changes waiting in the queue, and which series
    // recovery rows came or went. Call it after every step.
    void observe(const ModelContext &context);
    // Findings of the checks after a step; the new ones are returned, and
    // each counts once in the verdict.
    QStringList noteBrokenNow(const QStringList &findings);

    const QMap<int, TaskIntent> &tasks() const { return m_tasks; }
    const QMap<int, EventIntent> &events() const { return m_events; }

    // The sync times the status bar shows after the last pull of both
    // sides, and when that pull began and ended.
    struct SyncTimes
    {
        std::optional<QDateTime> taskSyncShown;
        std::optional<QDateTime> calendarSyncShown;
        std::optional<QDateTime> lastPullBegan;
        std::optional<QDateTime> lastPullEnded;
    };

    // A link's impossible day was refused (`queued` false) or made something.
    void noteRefusedInput(bool queued);
    // A link with an impossible day for the task numbered so: nothing of it
    // may be made, here or on Google.
    void noteRefusedInput(int number) { m_refusedNumbers.insert(number); }

    CampaignVerdict check(FakeGoogle &fake, const QString &account, const ModelContext &context,
                          const SyncTimes &syncTimes = {}) const;

    // The whole model, for a process that takes over from one that may die.
    QJsonObject toJson() const;
    static CampaignOracle fromJson(const QJsonObject &json);
    // Takes every numbered item of the cache as meant, as after an accepted
    // operation: the store holds what the user last saw saved, an operation
    // that a kill interrupted after its save included. Its numbers are spent.
    void recordCache(const ModelContext &context);

private:
    enum class TaskField { title, notes, status, due };
    // Another client's value of one field, and whether the user's may still
    // win over it.
    struct RemoteValue
    {
        std::optional<QString> value;
        bool userMayWin = false;
    };
    struct OtherTask
    {
        QString listID;
        TaskIntent values;
    };
    static const QList<TaskField> taskFields;
    static QString fieldName(TaskField field);
    static std::optional<QString> fieldOf(const TaskIntent &intent, TaskField field);
    // The fields of a cached task that another client may change.
    static TaskIntent shownIntent(const TaskRecord &task);
    static bool sameValue(TaskField field, const std::optional<QString> &a,
                          const std::optional<QString> &b);

    void checkTasks(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    bool hasSubtasks(int number) const;
    // Deleted only as a subtask of a task another client deleted: Google
    // may have refused the nesting, and the task lives on.
    bool isDeletedOnlyWithRemoteParent(int number) const;
    // Google refuses to nest a task under this parent: it was deleted or
    // completed, here or by another client.
    bool isNestingRefused(int parent) const;
    // Completed by the user or by another client: Google nests no such task.
    bool isCompletedByAnyone(int number) const;
    // Notes whether Google held the task or its new parent completed by
    // another client when the user nested it.
    void noteNesting(int number, const std::optional<int> &parent);
    // The finding for a task of ours Google lacks.
    QString missingTask(FakeGoogle &fake, const QString &account, int number) const;
    // The task's fields on Google against the user's and another client's
    // values; true when one is broken.
    bool checkTaskFields(int number, const FakeTask &google, CampaignVerdict &verdict) const;
    void checkOtherClientsTasks(FakeGoogle &fake, const QString &account,
                                CampaignVerdict &verdict) const;
    void checkRefusedInput(FakeGoogle &fake, const QString &account, const ModelContext &context,
                           CampaignVerdict &verdict) const;
    void checkEvents(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    void checkRemoteDescriptions(FakeGoogle &fake, const QString &account,
                                 CampaignVerdict &verdict) const;
    // Each side's sync time shown is that of the last pull, which applied.
    static void checkSyncTimes(const SyncTimes &syncTimes, CampaignVerdict &verdict);
    void checkSeries(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    void checkSeriesRecords(FakeGoogle &fake, const QString &account,
                            CampaignVerdict &verdict) const;
    // Nothing tagged may reach another account of Google's.
    void checkOtherAccounts(FakeGoogle &fake, const QString &account,
                            CampaignVerdict &verdict) const;
    void observeSeriesRecords(const ModelContext &context);
    void writeOtherClients(QJsonObject &json) const;
    void readOtherClients(const QJsonObject &json);
    SeriesIntent *seriesOperation(int number);
    void adoptTask(FakeGoogle &fake, const QString &account, int number);
    void adoptEvent(FakeGoogle &fake, const QString &account, int number);
    bool isTaskDeleted(int number) const;
    QString taskListOf(int number) const;

    int m_lastTaskNumber = 0;
    int m_lastEventNumber = 0;
    QMap<int, TaskIntent> m_tasks;
    QMap<int, EventIntent> m_events;
    QMap<OccurrenceKey, EventIntent> m_occurrences;
    QList<SeriesIntent> m_seriesOperations;
    QSet<int> m_seriesNumbers;
    QMap<int, QMap<TaskField, RemoteValue>> m_remoteFields;
    QSet<int> m_remoteDeletedTasks;
    // By task number: the copies of its lost moves no read could tell.
    QMap<int, QSet<QString>> m_unprovableCopies;
    // Tasks whose latest nesting met another client's completion of the task
    // or of its new parent on Google: refused there, whatever the user's
    // later changes queued behind it set.
    QSet<int> m_nestingsMeetingCompletion;
    // As "number|day".
    QSet<QString> m_remoteDeletedOccurrences;
    QMap<QString, OtherTask> m_otherTasks;
    // By task number: its fields as the window showed them when last observed.
    QMap<int, TaskIntent> m_shownTasks;
    // By task number: the fields its waiting rows carry, as last observed.
    QMap<int, QSet<TaskField>> m_fieldsOnTheirWay;
    QSet<int> m_remoteEvents;
    QMap<int, QString> m_remoteDescriptions;
    QStringList m_brokenNow;
    int m_refusedInputQueued = 0;
    QSet<int> m_refusedNumbers;
};
