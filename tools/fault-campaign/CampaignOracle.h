#pragma once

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
// saved, read from the cache right after it; besides, which items another
// client edited (theirs from then on) and which had a failure shown to the
// user. Items are known by a number in their titles ("t12:", "r3:", "e7:"),
// which every edit keeps, so that the oracle needs no identifier that a
// create, a move or a crash may change.
//
// At the end it compares that model, Google (FakeGoogle's stores) and the
// cache; it also checks that nothing reached another account, and that no
// series operation lost its recovery row while Google holds its change.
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
    using Zones = std::pair<QString, QString>;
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
    static QString taggedTitle(QChar prefix, int number, const QString &text);

    int newTaskNumber() { return ++m_lastTaskNumber; }
    int newEventNumber() { return ++m_lastEventNumber; }

    // Takes the cached task as what the user meant (after an accepted operation).
    void recordTask(const TaskRecord &task, const ModelContext &context);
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

    void markTaskRemote(int number) { m_remoteTasks.insert(number); }
    void markEventRemote(int number) { m_remoteEvents.insert(number); }
    // Another client's edit of the event with this Google ID (a staged 412).
    void markEventRemoteByID(const QString &eventID, const ModelContext &context);
    // Another client wrote this description on the event, whose other fields
    // stay ours: nothing here edits descriptions, so Google must keep it.
    void markEventDescriptionRemote(int number, const QString &description)
    {
        m_remoteDescriptions.insert(number, description);
    }
    // Notes every failure the controllers show on an item (a task's pending
    // error, a row stopped for the user): the user has been told. Notes too
    // the series recovery rows that came or went.
    void observeSurfaced(const ModelContext &context);

    const QMap<int, TaskIntent> &tasks() const { return m_tasks; }
    const QMap<int, EventIntent> &events() const { return m_events; }

    // What the status bar says after the last passes: the task sync's time,
    // and when the last task pass ran.
    struct SyncTimes
    {
        std::optional<QDateTime> taskSyncShown;
        std::optional<QDateTime> lastTaskPassAt;
    };

    // A link's impossible day was refused (`queued` false) or made something.
    void noteRefusedInput(bool queued);

    CampaignVerdict check(FakeGoogle &fake, const QString &account, const ModelContext &context,
                          const SyncTimes &syncTimes = {}) const;

    // --- Another client's task changes -------------------------------------
    // Another client changed these fields of task `number` on Google.
    void noteRemoteTaskEdit(int number, const TaskIntent &before, const TaskIntent &after);
    // Another client deleted task `number` on Google.
    void noteRemoteTaskDeletion(int number);
    // Another client inserted this task: it must end exactly as given, and no
    // task of ours may take its ID.
    void noteOtherClientsTask(const QString &googleTaskID, const QString &listID,
                              const TaskIntent &values);
    bool isOtherClientsTask(const QString &googleTaskID) const;

    // The whole model, for a process that takes over from one that may die.
    QJsonObject toJson() const;
    static CampaignOracle fromJson(const QJsonObject &json);
    // Takes every numbered item of the cache as meant, as after an accepted
    // operation: the store holds what the user last saw saved, an operation
    // that a kill interrupted after its save included. Its numbers are spent.
    void recordCache(const ModelContext &context);

private:
    void checkTasks(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    void checkEvents(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    void checkRemoteDescriptions(FakeGoogle &fake, const QString &account,
                                 CampaignVerdict &verdict) const;
    void checkTaskCache(FakeGoogle &fake, const QString &account, const ModelContext &context,
                        CampaignVerdict &verdict) const;
    void checkEventCache(FakeGoogle &fake, const QString &account, const ModelContext &context,
                         CampaignVerdict &verdict) const;
    // Items another client changed are shown as Google has them, unless a
    // change of them waits here or a create holds their list or calendar.
    void checkFreshTasks(FakeGoogle &fake, const QString &account, const ModelContext &context,
                         const SyncTimes &syncTimes, CampaignVerdict &verdict) const;
    void checkFreshEvents(FakeGoogle &fake, const QString &account, const ModelContext &context,
                          CampaignVerdict &verdict) const;
    // A create whose list is gone from Google is named so, and its task kept.
    void checkCreatesOfDeletedLists(FakeGoogle &fake, const QString &account,
                                    const ModelContext &context, CampaignVerdict &verdict) const;
    void checkSeries(FakeGoogle &fake, const QString &account, CampaignVerdict &verdict) const;
    void checkSeriesRecords(FakeGoogle &fake, const QString &account,
                            CampaignVerdict &verdict) const;
    // Nothing tagged may reach another account of Google's.
    void checkOtherAccounts(FakeGoogle &fake, const QString &account,
                            CampaignVerdict &verdict) const;
    void observeSeriesRecords(const ModelContext &context);
    SeriesIntent *seriesOperation(int number);
    void adoptTask(FakeGoogle &fake, const QString &account, int number);
    void adoptEvent(FakeGoogle &fake, const QString &account, int number);
    void checkLeftRows(const ModelContext &context, CampaignVerdict &verdict) const;
    bool isTaskExcused(int number) const;
    bool isTaskDeleted(int number) const;
    QString taskListOf(int number) const;

    int m_lastTaskNumber = 0;
    int m_lastEventNumber = 0;
    QMap<int, TaskIntent> m_tasks;
    QMap<int, EventIntent> m_events;
    QMap<OccurrenceKey, EventIntent> m_occurrences;
    QList<SeriesIntent> m_seriesOperations;
    QSet<int> m_seriesNumbers;
    QSet<int> m_remoteTasks;
    QSet<int> m_remoteEvents;
    QMap<int, QString> m_remoteDescriptions;
    QSet<int> m_surfacedTasks;
    QSet<int> m_surfacedEvents;
    int m_refusedInputQueued = 0;

    // Another client's own tasks, by Google ID: their list and values.
    void checkOtherClientsTasks(FakeGoogle &fake, const QString &account,
                                CampaignVerdict &verdict) const;
    QHash<QString, std::pair<QString, TaskIntent>> m_otherClientsTasks;
};
