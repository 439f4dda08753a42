/*
 * Finds events and tasks by range, in one of two ways. Until fileRecords() has run, a query hands
 * its predicate and order to a fetch from the context. After that the observer callbacks only note
 * which record changed, and the next query calls catchUp() to refile those before it reads the
 * lines. spotOf() picks the shelf and place of an event, and m_filedEvents remembers them, so that
 * the old entry can still be removed once the record has new times. The match and order functions
 * at the top define the right answer; the lines have to agree with them.
 */
#include "model/CalendarRangeIndex.h"

#include "model/CalendarEventRecord.h"
#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/StoreError.h"
#include "model/TaskRecord.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

// The lowest number serves as "before everything": as the start of an all-day event without a
// start key, as the sort value of a missing time, and as the lowest row in the task lookup.
constexpr qint64 lineStart = std::numeric_limits<qint64>::min();

// Long enough for a start to have shown its window: a zero timer runs before
// the window's first paint.
constexpr std::chrono::milliseconds fileAfter(1000);

bool isGone(const CalendarEventRecord &event)
{
    return event.isDeleted() || event.localDeletedAt().has_value();
}

bool isGone(const TaskRecord &task)
{
    return task.isDeleted() || task.localDeletedAt().has_value();
}

// The day number of a key whose text order is the order of its days: the
// canonical key of a day of a four-digit year.
std::optional<qint64> dayNumberOf(const QString &key)
{
    const auto day = dayOfKey(key);
    // Past four digits text order and day order part: "10000" sorts before "9999". Such keys get
    // no number, and their events are compared as text among the odd ones.
    if (!day || day->year() < 1 || day->year() > 9999)
        return std::nullopt;
    return day->toJulianDay();
}

QString startText(const CalendarEventRecord &event)
{
    return event.startDateKey().value_or(QString());
}

QString endText(const CalendarEventRecord &event)
{
    return event.endDateKey().value_or(QString());
}

bool timedEventMatches(const CalendarEventRecord &event, const QDateTime &start,
                       const QDateTime &end)
{
    if (isGone(event) || event.isAllDay() || !event.startAt() || !event.endAt())
        return false;
    const QDateTime &startAt = *event.startAt();
    const QDateTime &endAt = *event.endAt();
    // The overlap test below would miss an event of no length at the start of the range: for 10:00
    // to 11:00 and an event at 10:00, endAt > start is false. Two invalid times may compare equal
    // as well, hence the isValid() check.
    if (startAt.isValid() && startAt == endAt)
        return start <= startAt && startAt < end;
    // Both ends are exclusive: for the range 10:00 to 11:00, an event from 09:00 to 10:00 is out,
    // and so is one from 11:00 to 12:00.
    return startAt < end && endAt > start;
}

bool allDayEventMatches(const CalendarEventRecord &event, const QString &startKey,
                        const QString &endKey)
{
    if (isGone(event) || !event.isAllDay())
        return false;
    const QString first = startText(event);
    const QString end = endText(event);
    // Two empty keys are equal too, but mean no day at all. They go on to the test below, where an
    // empty end is greater than no start key.
    if (!first.isEmpty() && first == end)
        return startKey <= first && first < endKey;
    return first < endKey && end > startKey;
}

qint64 sortInstant(const CalendarEventRecord &event)
{
    const auto &startAt = event.startAt();
    return startAt && startAt->isValid() ? startAt->toMSecsSinceEpoch() : lineStart;
}

bool timedOrder(const CalendarEventRecord &a, const CalendarEventRecord &b)
{
    // The remote key separates events with equal starts, and the row ID those that share a key as
    // well, so the result does not depend on the order in which records arrive.
    return std::tuple(sortInstant(a), a.remoteKey(), a.persistentID()) <
           std::tuple(sortInstant(b), b.remoteKey(), b.persistentID());
}

bool allDayOrder(const CalendarEventRecord &a, const CalendarEventRecord &b)
{
    // Compares the start as text, so that keys without a day number get a position too. For
    // canonical keys this is the same as the order of the days.
    return std::tuple(startText(a), a.remoteKey(), a.persistentID()) <
           std::tuple(startText(b), b.remoteKey(), b.persistentID());
}

} // namespace

CalendarRangeIndex::CalendarRangeIndex(ModelContext &context, Filing filing) : m_context(&context)
{
    if (filing == Filing::atOnce) {
        fileRecords();
    } else {
        // Reads nothing yet, but fails as a read would.
        context.count<CalendarEventRecord>();
        context.count<TaskRecord>();
        // m_filingWait is the context object of the timer: once it is destroyed, the lambda with
        // its bare `this` no longer runs. The call comes from the event loop, so it cannot
        // interrupt a query.
        QTimer::singleShot(fileAfter, &m_filingWait, [this] {
            try {
                // The context may have been destroyed during the wait, which leaves the QPointer
                // null.
                if (m_context)
                    fileRecords();
            } catch (const StoreError &) {
                // Queries keep checking every record, and fail as reads do.
            }
        });
    }
    // Registered last: if reading throws a StoreError above, no observer has been added yet. The
    // destructor, which would remove it, does not run for an object whose constructor threw.
    context.addObserver<CalendarEventRecord>(*this);
    context.addObserver<TaskRecord>(*this);
}

void CalendarRangeIndex::fileRecords()
{
    // A caller may file by hand before the timer fires; the timer's own call then ends here.
    if (m_filed)
        return;
    // Both fetches come before any filing. If either throws, the containers are still empty and
    // m_filed is still false, so a later call can start afresh.
    const auto events = m_context->fetch<CalendarEventRecord>();
    const auto tasks = m_context->fetch<TaskRecord>();
    m_filedEvents.reserve(events.size());
    m_taskPlaces.reserve(tasks.size());
    // Filed in their order on the lines, which costs a fraction of filing
    // them as they come: the app opens with every cached event.
    QList<FiledEvent> filed;
    filed.reserve(events.size());
    for (const auto &event : events) {
        if (const auto spot = spotOf(*event))
            filed.append(FiledEvent{*spot, event});
    }
    // All shelves are sorted together by place alone. The events of each line still follow one
    // another in ascending order, so the shelf need not be compared.
    std::sort(filed.begin(), filed.end(), [](const FiledEvent &a, const FiledEvent &b) {
        return EventLine::PlaceOrder()(a.spot.place, b.spot.place);
    });
    for (const FiledEvent &event : filed)
        fileEvent(event.event, event.spot);
    for (const auto &task : tasks)
        refileTask(task.get(), task);
    // Set last, once the containers are complete, because it switches the queries over to them and
    // lets the observers start noting changes. Earlier changes need no note, as the fetches above
    // already saw them.
    m_filed = true;
}

CalendarRangeIndex::~CalendarRangeIndex()
{
    if (!m_context)
        return;
    m_context->removeObserver<CalendarEventRecord>(*this);
    m_context->removeObserver<TaskRecord>(*this);
}

QList<CalendarRangeIndex::EventPointer> CalendarRangeIndex::timedEvents(const QDateTime &start,
                                                                        const QDateTime &end)
{
    const auto matches = [&](const CalendarEventRecord &event) {
        return timedEventMatches(event, start, end);
    };
    if (!m_filed)
        return checkEveryEvent(matches, timedOrder);
    catchUp();
    // An empty range can still have matches: an event from 09:00 to 12:00 meets 10:00 to 10:00, as
    // 09:00 < 10:00 and 12:00 > 10:00. The predicate decides such cases instead of the line.
    if (!start.isValid() || !end.isValid() || start >= end)
        return scanEvents(Shelf::timedLine, Shelf::oddTimed, matches, timedOrder);
    // Taken without another check, so overlapping() has to follow the same rules as
    // timedEventMatches(), events of no length included.
    QList<EventPointer> found =
        m_timedLine.overlapping(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
    addOddOnes(found, m_oddTimed, matches, timedOrder);
    return found;
}

QList<CalendarRangeIndex::EventPointer> CalendarRangeIndex::allDayEvents(const QString &startKey,
                                                                         const QString &endKey)
{
    const auto matches = [&](const CalendarEventRecord &event) {
        return allDayEventMatches(event, startKey, endKey);
    };
    if (!m_filed)
        return checkEveryEvent(matches, allDayOrder);
    catchUp();
    const auto firstDay = dayNumberOf(startKey);
    const auto endDay = dayNumberOf(endKey);
    // The line compares numbers and the predicate compares text. The two agree only when both keys
    // have a day number, so other ranges go to the scan.
    if (!firstDay || !endDay || *firstDay >= *endDay)
        return scanEvents(Shelf::allDayLine, Shelf::oddAllDay, matches, allDayOrder);
    QList<EventPointer> found = m_allDayLine.overlapping(*firstDay, *endDay);
    addOddOnes(found, m_oddAllDay, matches, allDayOrder);
    return found;
}

QList<CalendarRangeIndex::TaskPointer> CalendarRangeIndex::tasksDue(const QString &startKey,
                                                                    const QString &endKey)
{
    if (!m_filed)
        return checkEveryTask(startKey, endKey);
    catchUp();
    QList<TaskPointer> found;
    // An empty remote ID and the lowest row sort before every task due on startKey, so the first
    // of them is included. A reversed range needs no case of its own: the first key found is
    // already not below endKey, and the loop stops at once.
    for (auto task = m_tasks.lower_bound(TaskPlace(startKey, QString(), lineStart));
         task != m_tasks.end() && std::get<0>(task->first) < endKey; ++task)
        found.append(task->second);
    return found;
}

// Odd events are checked one by one and sorted in among those the line found.
void CalendarRangeIndex::addOddOnes(QList<EventPointer> &found, const OddEvents &odd,
                                    const EventMatch &matches, const EventOrder &order)
{
    const qsizetype lineCount = found.size();
    for (const EventPointer &event : odd) {
        if (matches(*event))
            found.append(event);
    }
    // Nothing was added, so the order from the line still holds and the sort can be skipped.
    if (found.size() == lineCount)
        return;
    std::sort(found.begin(), found.end(),
              [&](const EventPointer &a, const EventPointer &b) { return order(*a, *b); });
}

// For ranges that do not fit on the line: empty or reversed ones, invalid
// times, keys that are not days.
QList<CalendarRangeIndex::EventPointer>
CalendarRangeIndex::scanEvents(Shelf line, Shelf odd, const EventMatch &matches,
                               const EventOrder &order) const
{
    QList<EventPointer> found;
    for (const FiledEvent &filed : m_filedEvents) {
        // The shelves separate timed from all-day events before the predicate runs. This reads the
        // filed records, not the context, so catchUp() must have run first.
        if ((filed.spot.shelf == line || filed.spot.shelf == odd) && matches(*filed.event))
            found.append(filed.event);
    }
    std::sort(found.begin(), found.end(),
              [&](const EventPointer &a, const EventPointer &b) { return order(*a, *b); });
    return found;
}

// Before the records are filed: the same answers, from every record of the context.
QList<CalendarRangeIndex::EventPointer>
CalendarRangeIndex::checkEveryEvent(const EventMatch &matches, const EventOrder &order) const
{
    FetchDescriptor<CalendarEventRecord> descriptor;
    descriptor.predicate = matches;
    descriptor.sortBy = order;
    return m_context->fetch(descriptor);
}

QList<CalendarRangeIndex::TaskPointer>
CalendarRangeIndex::checkEveryTask(const QString &startKey, const QString &endKey) const
{
    FetchDescriptor<TaskRecord> descriptor;
    // Admits the same tasks as refileTask() and tasksDue() together, and the sort below uses the
    // same TaskPlace as m_tasks, so answers stay the same once the tasks are filed.
    descriptor.predicate = [&](const TaskRecord &task) {
        const auto &due = task.dueDateKey();
        return !isGone(task) && due && startKey <= *due && *due < endKey;
    };
    descriptor.sortBy = [](const TaskRecord &a, const TaskRecord &b) {
        // Dereferences the due keys unchecked, which relies on the predicate having let through
        // only tasks that have one.
        return TaskPlace(*a.dueDateKey(), a.remoteID(), a.persistentID()) <
               TaskPlace(*b.dueDateKey(), b.remoteID(), b.persistentID());
    };
    return m_context->fetch(descriptor);
}

void CalendarRangeIndex::rowAdded(const EventPointer &event)
{
    if (m_filed)
        m_changedEvents.insert(event.get(), event);
}

void CalendarRangeIndex::rowRemoved(const EventPointer &event)
{
    // Null stands for removal, and a later note for the same record replaces an earlier one. The
    // address is only a lookup key here. No new record can take it while the old one is filed,
    // because m_filedEvents shares ownership of it.
    if (m_filed)
        m_changedEvents.insert(event.get(), nullptr);
}

void CalendarRangeIndex::rowChanged(const EventPointer &event)
{
    if (m_filed)
        m_changedEvents.insert(event.get(), event);
}

void CalendarRangeIndex::rowAdded(const TaskPointer &task)
{
    if (m_filed)
        m_changedTasks.insert(task.get(), task);
}

void CalendarRangeIndex::rowRemoved(const TaskPointer &task)
{
    if (m_filed)
        m_changedTasks.insert(task.get(), nullptr);
}

void CalendarRangeIndex::rowChanged(const TaskPointer &task)
{
    if (m_filed)
        m_changedTasks.insert(task.get(), task);
}

void CalendarRangeIndex::catchUp()
{
    // Takes the notes out and leaves an empty set for the next batch. The hash has no useful
    // order, and none is needed, as each record is refiled on its own.
    const auto events = std::exchange(m_changedEvents, {});
    for (auto event = events.cbegin(); event != events.cend(); ++event)
        refileEvent(event.key(), event.value());
    const auto tasks = std::exchange(m_changedTasks, {});
    for (auto task = tasks.cbegin(); task != tasks.cend(); ++task)
        refileTask(task.key(), task.value());
}

std::optional<CalendarRangeIndex::EventSpot>
CalendarRangeIndex::spotOf(const CalendarEventRecord &event)
{
    if (isGone(event))
        return std::nullopt;
    return event.isAllDay() ? allDaySpotOf(event) : timedSpotOf(event);
}

// An event without a start or an end overlaps nothing.
std::optional<CalendarRangeIndex::EventSpot>
CalendarRangeIndex::timedSpotOf(const CalendarEventRecord &event)
{
    if (!event.startAt() || !event.endAt())
        return std::nullopt;
    const QDateTime &startAt = *event.startAt();
    const QDateTime &endAt = *event.endAt();
    EventLine::Place place{0, 0, event.remoteKey(), event.persistentID()};
    // A reversed event can still match: one from 12:00 to 10:00 meets 09:00 to 13:00, as 12:00 <
    // 13:00 and 10:00 > 09:00. Its place keeps 0, 0, so an edit from one odd time to another
    // refiles nothing; the predicate reads the record's present times anyway.
    if (!startAt.isValid() || !endAt.isValid() || endAt < startAt)
        return EventSpot{Shelf::oddTimed, place};
    // QDateTime counts in milliseconds, so the line loses no precision against the predicate.
    place.start = startAt.toMSecsSinceEpoch();
    place.end = endAt.toMSecsSinceEpoch();
    return EventSpot{Shelf::timedLine, place};
}

// An absent start key reads as the empty text, which comes before every day;
// an absent or empty end key is after no day, so such an event overlaps nothing.
std::optional<CalendarRangeIndex::EventSpot>
CalendarRangeIndex::allDaySpotOf(const CalendarEventRecord &event)
{
    const QString first = startText(event);
    const QString end = endText(event);
    if (end.isEmpty())
        return std::nullopt;
    // With lineStart as its start, an event that ends on day 8 overlaps every range of days that
    // begins before day 8.
    const auto firstDay = first.isEmpty() ? std::optional(lineStart) : dayNumberOf(first);
    const auto endDay = dayNumberOf(end);
    EventLine::Place place{0, 0, event.remoteKey(), event.persistentID()};
    if (!firstDay || !endDay || *endDay < *firstDay)
        return EventSpot{Shelf::oddAllDay, place};
    place.start = *firstDay;
    place.end = *endDay;
    return EventSpot{Shelf::allDayLine, place};
}

void CalendarRangeIndex::refileEvent(const CalendarEventRecord *key, const EventPointer &event)
{
    // A removed record arrives as null and gets no spot, just like a deleted one, so both are
    // unfiled below and not filed again.
    const std::optional<EventSpot> spot = event ? spotOf(*event) : std::nullopt;
    const auto filed = m_filedEvents.constFind(key);
    // Most edits (a title, a colour) leave the event where it is.
    if (filed != m_filedEvents.cend() && spot && filed->spot == *spot)
        return;
    unfileEvent(key);
    if (spot)
        fileEvent(event, *spot);
}

void CalendarRangeIndex::fileEvent(const EventPointer &event, const EventSpot &spot)
{
    switch (spot.shelf) {
    case Shelf::timedLine:
        m_timedLine.insert(spot.place, event);
        break;
    case Shelf::allDayLine:
        m_allDayLine.insert(spot.place, event);
        break;
    case Shelf::oddTimed:
        m_oddTimed.insert(event.get(), event);
        break;
    case Shelf::oddAllDay:
        m_oddAllDay.insert(event.get(), event);
        break;
    }
    // Has to match what went onto the shelf above, since unfileEvent() finds the entry through
    // this spot alone.
    m_filedEvents.insert(event.get(), FiledEvent{spot, event});
}

void CalendarRangeIndex::unfileEvent(const CalendarEventRecord *key)
{
    const auto filed = m_filedEvents.constFind(key);
    if (filed == m_filedEvents.cend())
        return;
    switch (filed->spot.shelf) {
    case Shelf::timedLine:
        // Removes by the remembered place. The record may carry new times by now, and a place
        // computed from those would not lead to the old entry.
        m_timedLine.remove(filed->spot.place);
        break;
    case Shelf::allDayLine:
        m_allDayLine.remove(filed->spot.place);
        break;
    case Shelf::oddTimed:
        m_oddTimed.remove(key);
        break;
    case Shelf::oddAllDay:
        m_oddAllDay.remove(key);
        break;
    }
    // Erased last, because the switch above reads the spot through this iterator.
    m_filedEvents.erase(filed);
}

// A task without a due key is due on no day.
void CalendarRangeIndex::refileTask(const TaskRecord *key, const TaskPointer &task)
{
    std::optional<TaskPlace> place;
    if (task && !isGone(*task) && task->dueDateKey())
        place = TaskPlace(*task->dueDateKey(), task->remoteID(), task->persistentID());
    const auto filed = m_taskPlaces.constFind(key);
    // An empty `place` never equals a stored one, so a task that was removed or lost its due key
    // goes on to be erased.
    if (filed != m_taskPlaces.cend() && place == *filed)
        return;
    if (filed != m_taskPlaces.cend()) {
        // Uses the stored place while the iterator is still valid; the next line ends that.
        m_tasks.erase(*filed);
        m_taskPlaces.erase(filed);
    }
    if (!place)
        return;
    // The row ID in the place keeps apart two tasks with the same due key and remote ID, of which
    // the map would otherwise hold only the first.
    m_tasks.emplace(*place, task);
    m_taskPlaces.insert(key, *place);
}
