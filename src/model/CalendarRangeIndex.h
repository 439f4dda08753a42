#pragma once

#include "model/IntervalIndex.h"
#include "model/RecordObserver.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

class CalendarEventRecord;
class ModelContext;
class TaskRecord;

// Answers "what lies in these days" for the calendar screen without reading
// every cached event and task each time: the events and tasks of a range in
// O(log n + k) for k records found.
//
// It sees exactly what fetch() sees, unsaved inserts, edits and removals
// included, and follows rollbacks; a failed save changes nothing it holds. It
// hears of each change from the context as it is made (RecordObserver) and
// files the changed records anew at the next query, so a burst of edits costs
// one refiling per record.
//
// Timed events sit on a line of milliseconds and all-day events on a line of
// day numbers, each in an IntervalIndex: events of any length, also a
// year-long one, are found without a scan. Records whose times do not fit on
// the line (an end before the start, an invalid time, a day key that is not the
// canonical text of a day) are few and checked one by one.
//
// Only deleted records (isDeleted, or localDeletedAt present) are left out.
// Which calendars and lists are shown, which records the window hides, and
// which completed tasks still show are for the caller to filter.
//
// Filing every cached record costs far more than checking each of them once,
// and a window's first screen asks for a few ranges only. So an index made
// with Filing::afterStart answers by checking every record until a second
// has passed on the event loop, and files them then: the start shows its
// calendar without waiting for the rest of the cache to be filed.
//
// Query it only while its context lives, on the context's thread.
class CalendarRangeIndex final : private RecordObserver<CalendarEventRecord>,
                                 private RecordObserver<TaskRecord>
{
public:
    using EventPointer = std::shared_ptr<CalendarEventRecord>;
    using TaskPointer = std::shared_ptr<TaskRecord>;

    enum class Filing { atOnce, afterStart };

    // Files every event and task of `context` at once, or a second after the
    // event loop starts; raises StoreError when they cannot be read.
    explicit CalendarRangeIndex(ModelContext &context, Filing filing = Filing::atOnce);
    ~CalendarRangeIndex();
    CalendarRangeIndex(const CalendarRangeIndex &) = delete;
    CalendarRangeIndex &operator=(const CalendarRangeIndex &) = delete;

    // Timed events that overlap [start, end): startAt < end and endAt > start.
    // An event without startAt or endAt overlaps nothing; one of no length
    // (endAt == startAt) lies at its start: start <= startAt < end.
    // Ordered by startAt, then remoteKey.
    QList<EventPointer> timedEvents(const QDateTime &start, const QDateTime &end);

    // All-day events that overlap the days [startKey, endKey), comparing day
    // keys as text with an absent key read as the empty text: startDateKey <
    // endKey and endDateKey > startKey. One of no length (endDateKey ==
    // startDateKey) lies on its start day: startKey <= startDateKey < endKey.
    // Ordered by startDateKey (absent first), then remoteKey. Keys that are not
    // day keys of real days are answered too, by checking every event.
    QList<EventPointer> allDayEvents(const QString &startKey, const QString &endKey);

    // Files every event and task now, unless they are filed already.
    // Raises StoreError when they cannot be read.
    void fileRecords();

    // Tasks whose dueDateKey lies in [startKey, endKey) as text, of every
    // status. Ordered by dueDateKey, then remoteID.
    QList<TaskPointer> tasksDue(const QString &startKey, const QString &endKey);

private:
    using EventLine = IntervalIndex<EventPointer>;
    enum class Shelf { timedLine, allDayLine, oddTimed, oddAllDay };
    // Where an event is filed: on a line at its place, or among the odd ones.
    struct EventSpot
    {
        Shelf shelf;
        EventLine::Place place;

        friend bool operator==(const EventSpot &, const EventSpot &) = default;
    };
    struct FiledEvent
    {
        EventSpot spot;
        EventPointer event;
    };
    using TaskPlace = std::tuple<QString, QString, qint64>; // due key, remoteID, row

    void rowAdded(const EventPointer &event) override;
    void rowRemoved(const EventPointer &event) override;
    void rowChanged(const EventPointer &event) override;
    void rowAdded(const TaskPointer &task) override;
    void rowRemoved(const TaskPointer &task) override;
    void rowChanged(const TaskPointer &task) override;

    using EventMatch = std::function<bool(const CalendarEventRecord &)>;
    using EventOrder =
        std::function<bool(const CalendarEventRecord &, const CalendarEventRecord &)>;
    using OddEvents = QHash<const CalendarEventRecord *, EventPointer>;

    static std::optional<EventSpot> spotOf(const CalendarEventRecord &event);
    static std::optional<EventSpot> timedSpotOf(const CalendarEventRecord &event);
    static std::optional<EventSpot> allDaySpotOf(const CalendarEventRecord &event);
    static void addOddOnes(QList<EventPointer> &found, const OddEvents &odd,
                           const EventMatch &matches, const EventOrder &order);

    void catchUp();
    QList<EventPointer> checkEveryEvent(const EventMatch &matches, const EventOrder &order) const;
    QList<TaskPointer> checkEveryTask(const QString &startKey, const QString &endKey) const;
    void refileEvent(const CalendarEventRecord *key, const EventPointer &event);
    void fileEvent(const EventPointer &event, const EventSpot &spot);
    void unfileEvent(const CalendarEventRecord *key);
    void refileTask(const TaskRecord *key, const TaskPointer &task);
    QList<EventPointer> scanEvents(Shelf line, Shelf odd, const EventMatch &matches,
                                   const EventOrder &order) const;

    QPointer<ModelContext> m_context;
    // Until true, queries check every record and changes need no refiling.
    bool m_filed = false;
    // Ends the wait for filing when the index goes.
    QObject m_filingWait;
    EventLine m_timedLine;
    EventLine m_allDayLine;
    OddEvents m_oddTimed;
    OddEvents m_oddAllDay;
    QHash<const CalendarEventRecord *, FiledEvent> m_filedEvents;
    std::map<TaskPlace, TaskPointer> m_tasks;
    QHash<const TaskRecord *, TaskPlace> m_taskPlaces;
    // Records changed since the last query: the live record, or null once removed.
    QHash<const CalendarEventRecord *, EventPointer> m_changedEvents;
    QHash<const TaskRecord *, TaskPointer> m_changedTasks;
};
