/*
 * Checks that CalendarRangeIndex answers range questions about timed events, all-day events and
 * due tasks exactly as a plain fetch of the whole context would, in the same order. A test fills a
 * ModelContext backed by a temporary file, builds an index over it, changes records through the
 * context and passes both to differences(), which asks each side and reports mismatches.
 * Hand-written tables fix the behaviour at the range edges, while seeded random stores and edits
 * cover combinations the tables lack. Answers are compared before and after saves, rollbacks and
 * failed saves, because the index has to follow unsaved changes too.
 */
#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <limits>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

using EventPointer = std::shared_ptr<CalendarEventRecord>;
using TaskPointer = std::shared_ptr<TaskRecord>;
using OptionalInstant = std::optional<QDateTime>;
using OptionalKey = std::optional<QString>;

// Test table columns pass through Qt's meta-type system, so addColumn and QFETCH need these
// optional types to be known to it.
Q_DECLARE_METATYPE(OptionalInstant)
Q_DECLARE_METATYPE(OptionalKey)

namespace {

const QString workCalendar = u"work@example.com"_s;
const QString familyCalendar = u"家族@group.example"_s;
const QString holidayCalendar = u"holidays@group.example"_s;
const QStringList calendars{workCalendar, familyCalendar, holidayCalendar};

// The week the edge tables look at: Monday 3 March 2025 to Monday 10 March.
const QDateTime weekStart(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC);
// Ranges here are half open: the end is the first instant, or the first day key, that no longer
// belongs to the week.
const QDateTime weekEnd = weekStart.addDays(7);
const QString weekStartKey = u"2025-03-03"_s;
const QString weekEndKey = u"2025-03-10"_s;

// The random stores span two years from here.
const QDate firstDay(2024, 1, 1);
// 366 days of the leap year 2024 plus 365 of 2025, so offsets 0 to 730 reach from 1 January 2024
// to 31 December 2025.
constexpr int dayCount = 731;

OptionalInstant at(const QString &text)
{
    // Text that does not parse yields an optional holding an invalid time, not an empty optional.
    // The two behave differently in the range rules, so a typing error in a row would silently
    // test another case.
    return QDateTime::fromString(text, Qt::ISODate);
}

OptionalKey key(const char *text)
{
    // key("") is a key that is present but empty, which differs from std::nullopt, a key that is
    // absent; the all-day table has a row for each.
    return QString::fromUtf8(text);
}

EventPointer makeEvent(const QString &calendar, const QString &id, OptionalInstant start,
                       OptionalInstant end, OptionalKey startKey, OptionalKey endKey, bool allDay,
                       const QString &title = u"打ち合わせ"_s)
{
    // The allDay flag alone says which kind an event is. Instants and day keys are stored
    // independently of it, which lets tests build records whose flag and times disagree. The
    // record belongs to no context until it is inserted.
    return std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, title, start, end, startKey,
        endKey, allDay, false, std::nullopt, u"2025-01-01T00:00:00.000Z"_s, std::nullopt);
}

EventPointer makeTimed(const QString &id, OptionalInstant start, OptionalInstant end,
                       const QString &title = u"打ち合わせ"_s)
{
    // The work calendar is part of the remote key, and seededEvent() relies on this choice to find
    // the record again.
    return makeEvent(workCalendar, id, start, end, std::nullopt, std::nullopt, false, title);
}

EventPointer makeAllDay(const QString &id, OptionalKey startKey, OptionalKey endKey,
                        const QString &title = u"休暇"_s)
{
    // All-day events go into the family calendar; seededEvent() has to name the same calendar for
    // their IDs.
    return makeEvent(familyCalendar, id, std::nullopt, std::nullopt, startKey, endKey, true, title);
}

TaskPointer makeTask(const QString &id, OptionalKey due, const QString &title = u"買い物"_s)
{
    return std::make_shared<TaskRecord>(id, u"list-1"_s, title, std::nullopt,
                                        TaskRecord::statusNeedsAction, due, std::nullopt, false,
                                        std::nullopt, std::nullopt);
}

bool hasNoLength(const CalendarEventRecord &event)
{
    // The validity check matters because two invalid times compare equal. Without it, an event
    // with an invalid start and an invalid end would count as having no length instead of falling
    // under the ordinary overlap rule.
    return event.startAt() && event.startAt()->isValid() && event.startAt() == event.endAt();
}

qint64 sortInstant(const CalendarEventRecord &event)
{
    // A missing or invalid start gets the smallest possible number, so such events come before
    // those with a real start instead of landing at some arbitrary instant.
    const auto &start = event.startAt();
    return start && start->isValid() ? start->toMSecsSinceEpoch()
                                     : std::numeric_limits<qint64>::min();
}

// The reload's rules, applied to a plain fetch of the whole context: what the
// index must answer, in the order it promises. An event of no length counts
// where it starts.
QList<EventPointer> plainTimedEvents(const ModelContext &context, const QDateTime &start,
                                     const QDateTime &end)
{
    FetchDescriptor<CalendarEventRecord> descriptor;
    descriptor.predicate = [&](const CalendarEventRecord &event) {
        if (event.isDeleted() || event.localDeletedAt() || event.isAllDay())
            return false;
        // The overlap rule below would lose an event of no length at the start of the range: for
        // 00:00 to 00:00 on 3 March, "end after range start" is false. Such an event is therefore
        // treated as a point, with the start included and the end excluded.
        if (hasNoLength(event))
            return start <= *event.startAt() && *event.startAt() < end;
        // The fallbacks make a missing time fail its own comparison: without a start the test
        // becomes end < end, without an end it becomes start > start. An event lacking either is
        // never found. An invalid start still passes the first half, since it compares earlier
        // than a valid time.
        return event.startAt().value_or(end) < end && event.endAt().value_or(start) > start;
    };
    // The remote key and then the persistent ID break ties between events starting at the same
    // instant. Without them the order of equal starts would be open, and comparing the two lists
    // element by element could fail at random.
    descriptor.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return std::tuple(sortInstant(a), a.remoteKey(), a.persistentID()) <
               std::tuple(sortInstant(b), b.remoteKey(), b.persistentID());
    };
    return context.fetch(descriptor);
}

QList<EventPointer> plainAllDayEvents(const ModelContext &context, const QString &startKey,
                                      const QString &endKey)
{
    FetchDescriptor<CalendarEventRecord> descriptor;
    descriptor.predicate = [&](const CalendarEventRecord &event) {
        if (event.isDeleted() || event.localDeletedAt() || !event.isAllDay())
            return false;
        // Missing keys become empty text, which sorts before any real key. An event without a
        // start key thus reaches back without limit, while one without an end key never gets past
        // startKey.
        const QString first = event.startDateKey().value_or(QString());
        const QString end = event.endDateKey().value_or(QString());
        // Two missing keys are equal as well, so the start key must be non-empty before equality
        // can mean an event of no length.
        if (!first.isEmpty() && first == end)
            return startKey <= first && first < endKey;
        return first < endKey && end > startKey;
    };
    descriptor.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return std::tuple(a.startDateKey().value_or(QString()), a.remoteKey(), a.persistentID()) <
               std::tuple(b.startDateKey().value_or(QString()), b.remoteKey(), b.persistentID());
    };
    return context.fetch(descriptor);
}

QList<TaskPointer> plainTasksDue(const ModelContext &context, const QString &startKey,
                                 const QString &endKey)
{
    FetchDescriptor<TaskRecord> descriptor;
    // Keys compare as plain text with the start included and the end excluded. The status is not
    // consulted, so completed tasks are found as well.
    descriptor.predicate = [&](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() && task.dueDateKey() &&
               startKey <= *task.dueDateKey() && *task.dueDateKey() < endKey;
    };
    // Dereferencing the due keys relies on the predicate having dropped the tasks that have none.
    descriptor.sortBy = [](const TaskRecord &a, const TaskRecord &b) {
        return std::tuple(*a.dueDateKey(), a.remoteID(), a.persistentID()) <
               std::tuple(*b.dueDateKey(), b.remoteID(), b.persistentID());
    };
    return context.fetch(descriptor);
}

QStringList keysOf(const QList<EventPointer> &events)
{
    // Besides making reports readable, the keys allow comparison between two contexts, where the
    // same record is represented by different objects.
    QStringList keys;
    for (const auto &event : events)
        keys.append(event->remoteKey());
    return keys;
}

QStringList keysOf(const QList<TaskPointer> &tasks)
{
    QStringList keys;
    for (const auto &task : tasks)
        keys.append(task->remoteID());
    return keys;
}

// Empty when the index answers each of the three questions as the plain fetch
// does, the same records in the same order; otherwise what differs.
QString differences(CalendarRangeIndex &index, const ModelContext &context, const QDateTime &start,
                    const QDateTime &end, const QString &startKey, const QString &endKey)
{
    QString report;
    const auto timed = index.timedEvents(start, end);
    const auto plainTimed = plainTimedEvents(context, start, end);
    // Comparing lists of shared pointers compares identity. The index must therefore return the
    // context's own objects, in the same sequence; an equal copy of a record would count as a
    // difference.
    if (timed != plainTimed) {
        report += u"timed [%1, %2): index %3, fetch %4\n"_s.arg(
            start.toString(Qt::ISODateWithMs), end.toString(Qt::ISODateWithMs),
            keysOf(timed).join(u' '), keysOf(plainTimed).join(u' '));
    }
    const auto allDay = index.allDayEvents(startKey, endKey);
    const auto plainAllDay = plainAllDayEvents(context, startKey, endKey);
    if (allDay != plainAllDay) {
        report += u"all-day [%1, %2): index %3, fetch %4\n"_s.arg(
            startKey, endKey, keysOf(allDay).join(u' '), keysOf(plainAllDay).join(u' '));
    }
    const auto tasks = index.tasksDue(startKey, endKey);
    const auto plainTasks = plainTasksDue(context, startKey, endKey);
    if (tasks != plainTasks) {
        report += u"tasks [%1, %2): index %3, fetch %4\n"_s.arg(
            startKey, endKey, keysOf(tasks).join(u' '), keysOf(plainTasks).join(u' '));
    }
    return report;
}

// The ranges the follow-up tests compare: the edge week, a week before it, a
// month grid around it and two whole years.
QString differencesOverKnownRanges(CalendarRangeIndex &index, const ModelContext &context)
{
    // Each pair is a first day and an excluded end day. The third, 24 February to 7 April, spans
    // 42 days, the six weeks of a month grid; the last covers the 731 days from which the random
    // records draw their starts.
    const QList<std::pair<QDate, QDate>> ranges{{{2025, 3, 3}, {2025, 3, 10}},
                                                {{2025, 2, 17}, {2025, 2, 24}},
                                                {{2025, 2, 24}, {2025, 4, 7}},
                                                {{2024, 1, 1}, {2026, 1, 1}}};
    QString report;
    for (const auto &[first, end] : ranges) {
        // The same two days serve as UTC midnights for timed events and as day keys for all-day
        // events and tasks, so the three questions concern one span.
        report += differences(index, context, QDateTime(first, QTime(0, 0), Qt::UTC),
                              QDateTime(end, QTime(0, 0), Qt::UTC), dayKey(first), dayKey(end));
    }
    return report;
}

EventPointer seededEvent(const ModelContext &context, const QString &id)
{
    // The remote key contains the calendar, so this must mirror seedTheWeek(): an all-day event
    // added there needs its ID listed here, or it would be looked up in the work calendar.
    const QString calendar =
        id == u"holiday"_s || id == u"last-week"_s ? familyCalendar : workCalendar;
    return context.fetchByKey<CalendarEventRecord>(CalendarEventRecord::remoteKeyFor(calendar, id));
}

// Makes one named change to the records of seedTheWeek, each one that alters
// what the week shows; false for an unknown name.
bool makeChange(ModelContext &context, const QString &change)
{
    // Records are looked up when a change runs, not beforehand, so the function can be applied
    // again after a rollback. It never saves; whether the edit is kept is left to the caller.
    const auto event = [&](const QString &id) { return seededEvent(context, id); };
    const auto task = [&](const QString &id) { return context.fetchByKey<TaskRecord>(id); };
    if (change == u"insert a timed event"_s) {
        context.insert(makeTimed(u"new"_s, at(u"2025-03-04T09:30:00Z"_s),
                                 at(u"2025-03-04T10:00:00Z"_s), u"面談"_s));
    } else if (change == u"insert an all-day event"_s) {
        context.insert(makeAllDay(u"new"_s, key("2025-03-08"), key("2025-03-10")));
    } else if (change == u"move into the week"_s) {
        // Moving the start alone is enough: the event still ends on 11 March, but now begins an
        // hour before the week closes at midnight on 10 March.
        event(u"next-week"_s)->setStartAt(at(u"2025-03-09T23:00:00Z"_s));
    } else if (change == u"move out of the week"_s) {
        // The two setters are separate edits. In between, the event starts on 11 March and ends on
        // 7 March, so an index that reacts to single edits meets a reversed event on the way.
        event(u"friday"_s)->setStartAt(at(u"2025-03-11T12:00:00Z"_s));
        event(u"friday"_s)->setEndAt(at(u"2025-03-11T13:00:00Z"_s));
    } else if (change == u"stretch over a year"_s) {
        // From 20 February 2025 the event now lasts 365 days and so covers the whole week,
        // although its start lies outside it.
        event(u"february"_s)->setEndAt(at(u"2026-02-20T00:00:00Z"_s));
    } else if (change == u"shrink to no length at the week's end"_s) {
        // The end of the week is excluded, so an event that is a mere point at that instant drops
        // out.
        event(u"friday"_s)->setStartAt(weekEnd);
        event(u"friday"_s)->setEndAt(weekEnd);
    } else if (change == u"drop the end"_s) {
        event(u"friday"_s)->setEndAt(std::nullopt);
    } else if (change == u"end before the start"_s) {
        // Start and end are tested separately against the range: 9 March is before the week's end
        // and 4 March is after its start, so the reversed event is shown.
        event(u"next-week"_s)->setStartAt(at(u"2025-03-09T12:00:00Z"_s));
        event(u"next-week"_s)->setEndAt(at(u"2025-03-04T12:00:00Z"_s));
    } else if (change == u"remove an event"_s) {
        context.remove(event(u"monday"_s));
    } else if (change == u"remove an event, then edit it"_s) {
        // The local pointer keeps the removed record alive for the edit. Its new time lies inside
        // the week, so an index that refiled a record on any edit would wrongly bring it back.
        const auto friday = event(u"friday"_s);
        context.remove(friday);
        friday->setStartAt(at(u"2025-03-07T11:00:00Z"_s));
    } else if (change == u"delete an event"_s) {
        event(u"holiday"_s)->setDeleted(true);
    } else if (change == u"delete an event here"_s) {
        // This is a separate mark from setDeleted(); either one on its own hides a record.
        event(u"friday"_s)->setLocalDeletedAt(at(u"2025-03-01T00:00:00Z"_s));
    } else if (change == u"undelete an event"_s) {
        // This record is not part of seedTheWeek(); followsUnsavedChanges() inserts it, so the
        // change needs that extra step first.
        event(u"was-deleted"_s)->setDeleted(false);
    } else if (change == u"turn timed into all-day"_s) {
        const auto monday = event(u"monday"_s);
        // The old instants stay on the record. The flag must be enough to take it off the timed
        // list, and the keys then place it on 3 March.
        monday->setAllDay(true);
        monday->setStartDateKey(key("2025-03-03"));
        monday->setEndDateKey(key("2025-03-04"));
    } else if (change == u"turn all-day into timed"_s) {
        const auto holiday = event(u"holiday"_s);
        holiday->setAllDay(false);
        holiday->setStartAt(at(u"2025-03-05T00:00:00Z"_s));
        holiday->setEndAt(at(u"2025-03-06T00:00:00Z"_s));
    } else if (change == u"new days"_s) {
        event(u"last-week"_s)->setStartDateKey(key("2025-03-09"));
        event(u"last-week"_s)->setEndDateKey(key("2025-03-11"));
    } else if (change == u"new key"_s) {
        // The time stays as it was and only the key differs. From here on the event cannot be
        // found under its old ID until the change is rolled back.
        event(u"monday"_s)->setRemoteKey(u"aaa|first"_s);
    } else if (change == u"insert a task"_s) {
        context.insert(makeTask(u"new"_s, key("2025-03-06"), u"電話する"_s));
    } else if (change == u"new due key"_s) {
        task(u"due-later"_s)->setDueDateKey(key("2025-03-09"));
    } else if (change == u"drop a due key"_s) {
        task(u"due-tuesday"_s)->setDueDateKey(std::nullopt);
    } else if (change == u"remove a task"_s) {
        context.remove(task(u"due-tuesday"_s));
    } else if (change == u"delete a task"_s) {
        task(u"due-tuesday"_s)->setDeleted(true);
    } else if (change == u"delete a task here"_s) {
        task(u"due-tuesday"_s)->setLocalDeletedAt(at(u"2025-03-01T00:00:00Z"_s));
    } else {
        // Returning false makes the caller's QVERIFY fail, so a misspelt name in a table does not
        // pass as a change without effect.
        return false;
    }
    return true;
}

// Draws the records and ranges of the random tests: many of them on midnights
// and full hours, so that ends meet range edges often.
class RandomCalendar
{
public:
    // The same seed yields the same sequence, so a failing row can be repeated from the seed in
    // its name. Adding, dropping or reordering a draw anywhere changes everything drawn after it.
    explicit RandomCalendar(quint32 seed) : m_random(seed) {}

    // Gives 0 up to bound - 1, so the bound must be positive. chance(5) accordingly holds for the
    // draws 0 to 4 out of 100.
    int below(int bound) { return int(m_random.bounded(bound)); }
    bool chance(int percent) { return below(100) < percent; }

    QDate day() { return firstDay.addDays(below(dayCount)); }

    QDateTime instant()
    {
        const QDateTime midnight(day(), QTime(0, 0), Qt::UTC);
        // Four in ten draws are midnights, four in ten are full hours and the remaining two fall
        // on some minute of the day.
        const int kind = below(10);
        if (kind < 4)
            return midnight;
        if (kind < 8)
            return midnight.addSecs(3600 * below(24));
        return midnight.addSecs(60 * below(24 * 60));
    }

    QString dayKeyText()
    {
        const QDate drawn = day();
        // Three in a hundred keys are written without padding, such as 2025-3-5, which as text
        // sorts after 2025-03-10. For a two-digit month and day the spelling is the canonical one
        // anyway.
        if (chance(3))
            return u"%1-%2-%3"_s.arg(drawn.year()).arg(drawn.month()).arg(drawn.day());
        return dayKey(drawn);
    }

    EventPointer event(const QString &id)
    {
        const QString calendar = calendars.at(below(int(calendars.size())));
        const bool allDay = chance(30);
        auto event = allDay ? allDayEvent(calendar, id) : timedEvent(calendar, id);
        // The two deletion marks are drawn independently, so now and then a record carries both.
        if (chance(5))
            event->setDeleted(true);
        if (chance(5))
            event->setLocalDeletedAt(QDateTime(QDate(2025, 1, 2), QTime(3, 0), Qt::UTC));
        return event;
    }

    void retime(CalendarEventRecord &event)
    {
        // The drawn record merely supplies values and is never inserted. All five time fields are
        // copied, including the empty ones, so an event that becomes all-day loses its old
        // instants. Its key, title and deletion marks stay.
        const auto drawn = below(2) ? timedEvent(event.calendarID(), event.remoteID())
                                    : allDayEvent(event.calendarID(), event.remoteID());
        event.setAllDay(drawn->isAllDay());
        event.setStartAt(drawn->startAt());
        event.setEndAt(drawn->endAt());
        event.setStartDateKey(drawn->startDateKey());
        event.setEndDateKey(drawn->endDateKey());
    }

    TaskPointer task(const QString &id)
    {
        auto task =
            makeTask(id, chance(85) ? OptionalKey(dayKeyText()) : std::nullopt, u"タスク "_s + id);
        if (chance(20))
            task->setStatus(TaskRecord::statusCompleted);
        if (chance(5))
            task->setDeleted(true);
        if (chance(5))
            task->setLocalDeletedAt(QDateTime(QDate(2025, 1, 2), QTime(3, 0), Qt::UTC));
        return task;
    }

    // A range: mostly forward and up to six weeks long, sometimes empty,
    // reversed, invalid or keyed by text that is no day.
    std::tuple<QDateTime, QDateTime, QString, QString> range()
    {
        const QDateTime start = instant();
        // 42 * 24 + 1 is the excluded bound, so lengths run from 0 to 1008 hours, with exactly six
        // weeks among them.
        QDateTime end = start.addSecs(qint64(below(42 * 24 + 1)) * 3600);
        if (chance(5))
            end = start;
        else if (chance(5))
            end = start.addDays(-below(30));
        else if (chance(2))
            end = QDateTime();
        // The day keys are drawn apart from the instants, so the timed question and the all-day
        // question of one range usually concern different days.
        const QDate first = day();
        QString startKey = dayKey(first);
        // One time in ten the end lies 0 to 9 days before the start, otherwise 0 to 42 days after
        // it.
        QString endKey = dayKey(first.addDays(chance(10) ? -below(10) : below(43)));
        if (chance(5))
            startKey = u"%1-%2-%3"_s.arg(first.year()).arg(first.month()).arg(first.day());
        if (chance(3))
            endKey = QString();
        return {start, end, startKey, endKey};
    }

private:
    EventPointer timedEvent(const QString &calendar, const QString &id)
    {
        const QDateTime start = instant();
        const int kind = below(100);
        // The usual event lasts 15 minutes to 3 hours. The branches below split kind by rising
        // limits, each taking what the ones before left over: 10 in 100 last days, 3 last 30 to
        // 429 days, 5 have no length, 3 end before they start and 2 have no end.
        OptionalInstant end = start.addSecs(60 * 15 * (1 + below(12)));
        if (kind < 10)
            end = start.addDays(1 + below(10)).addSecs(3600 * below(24));
        else if (kind < 13)
            end = start.addDays(30 + below(400));
        else if (kind < 18)
            end = start;
        else if (kind < 21)
            end = start.addSecs(-3600 * (1 + below(48)));
        else if (kind < 23)
            end = std::nullopt;
        // Kind 23 matches none of the branches above, so this event keeps its ordinary end and
        // lacks only the start.
        const OptionalInstant drawnStart = kind == 23 ? std::nullopt : OptionalInstant(start);
        return makeEvent(calendar, id, drawnStart, end, std::nullopt, std::nullopt, false,
                         u"予定 "_s + id);
    }

    EventPointer allDayEvent(const QString &calendar, const QString &id)
    {
        const QDate first = day();
        const int kind = below(100);
        OptionalKey startKey = dayKey(first);
        // End keys are excluded, so adding one day makes a one-day event. The other three in ten
        // last 2 to 14 days.
        OptionalKey endKey = dayKey(first.addDays(chance(70) ? 1 : 2 + below(13)));
        if (kind < 5)
            endKey = dayKey(first.addDays(30 + below(400)));
        else if (kind < 9)
            endKey = startKey;
        else if (kind < 12)
            endKey = dayKey(first.addDays(-1 - below(5)));
        else if (kind < 14)
            endKey = chance(50) ? std::nullopt : OptionalKey(QString());
        else if (kind < 17)
            startKey = std::nullopt;
        else if (kind < 20)
            endKey = u"%1-%2-%3"_s.arg(first.year()).arg(first.month()).arg(first.day() + 1);
        return makeEvent(calendar, id, std::nullopt, std::nullopt, startKey, endKey, true,
                         u"終日 "_s + id);
    }

    QRandomGenerator m_random;
};

} // namespace

// Qt Test runs init() before each row as well as before each plain test, so a row starts on an
// empty store of its own and rows cannot influence one another.
class tst_CalendarRangeIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void timedEventsOfAWeek_data();
    void timedEventsOfAWeek();
    void allDayEventsOfAWeek_data();
    void allDayEventsOfAWeek();
    void tasksOfAWeek_data();
    void tasksOfAWeek();
    void randomRangesMatchAPlainFetch_data();
    void randomRangesMatchAPlainFetch();
    void holdsNoRecordUntilFiled();
    void followsUnsavedChanges_data();
    void followsUnsavedChanges();
    void randomEditsSavesAndRollbacks_data();
    void randomEditsSavesAndRollbacks();
    void unreadableStoreFailsTheBuild();

private:
    void seedTheWeek();
    void compareWeek(CalendarRangeIndex &index);

    // Declared ahead of m_context, so that when the object is destroyed the context goes first and
    // the folder holding its file is removed afterwards.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

void tst_CalendarRangeIndex::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

void tst_CalendarRangeIndex::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The path is kept because some tests open the same file a second time to see what was really
    // written.
    m_path = m_folder->filePath(u"Dorvik.sqlite"_s);
    m_context = ModelContext::openFile(m_path);
}

// Neighbours of the record under test, so that its place among others counts.
void tst_CalendarRangeIndex::seedTheWeek()
{
    m_context->insert(makeTimed(u"monday"_s, at(u"2025-03-03T09:00:00Z"_s),
                                at(u"2025-03-03T10:00:00Z"_s), u"週次定例"_s));
    m_context->insert(makeTimed(u"friday"_s, at(u"2025-03-07T12:00:00Z"_s),
                                at(u"2025-03-07T13:00:00Z"_s), u"ランチ"_s));
    m_context->insert(
        makeTimed(u"february"_s, at(u"2025-02-20T10:00:00Z"_s), at(u"2025-02-20T11:00:00Z"_s)));
    m_context->insert(
        makeTimed(u"next-week"_s, at(u"2025-03-11T09:00:00Z"_s), at(u"2025-03-11T10:00:00Z"_s)));
    m_context->insert(makeAllDay(u"holiday"_s, key("2025-03-05"), key("2025-03-06"), u"祝日"_s));
    m_context->insert(makeAllDay(u"last-week"_s, key("2025-02-24"), key("2025-02-25")));
    m_context->insert(makeTask(u"due-tuesday"_s, key("2025-03-04"), u"請求書"_s));
    m_context->insert(makeTask(u"due-later"_s, key("2025-04-01")));
    // Saving makes this state the one a rollback returns to. Within the week it holds monday,
    // friday, holiday and due-tuesday; the other records lie outside.
    m_context->save();
}

void tst_CalendarRangeIndex::compareWeek(CalendarRangeIndex &index)
{
    const QString report =
        differences(index, *m_context, weekStart, weekEnd, weekStartKey, weekEndKey);
    // A failing QVERIFY2 returns from this helper only. The failure is recorded, but the calling
    // test carries on.
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void tst_CalendarRangeIndex::timedEventsOfAWeek_data()
{
    QTest::addColumn<OptionalInstant>("start");
    QTest::addColumn<OptionalInstant>("end");
    // The expected answer is written by hand, so these rows also guard the plain fetch: a mistake
    // shared by index and fetch would still show up here.
    QTest::addColumn<bool>("shown");

    // Taking optionals lets a row pass std::nullopt for an absent time and QDateTime() for one
    // that is present but invalid.
    const auto row = [](const char *name, OptionalInstant start, OptionalInstant end, bool shown) {
        QTest::newRow(name) << start << end << shown;
    };
    row("inside", at(u"2025-03-05T10:00:00Z"_s), at(u"2025-03-05T11:00:00Z"_s), true);
    // The end must lie strictly after the range start, and 00:00 is not after 00:00. The next rows
    // show that a single millisecond more is enough.
    row("ends exactly at the range start", at(u"2025-03-02T23:00:00Z"_s),
        at(u"2025-03-03T00:00:00Z"_s), false);
    row("ends a minute into the range", at(u"2025-03-02T23:00:00Z"_s),
        at(u"2025-03-03T00:01:00Z"_s), true);
    row("ends a millisecond into the range", at(u"2025-03-02T23:00:00Z"_s),
        at(u"2025-03-03T00:00:00.001Z"_s), true);
    row("starts exactly at the range start", at(u"2025-03-03T00:00:00Z"_s),
        at(u"2025-03-03T01:00:00Z"_s), true);
    row("starts a minute before the range end", at(u"2025-03-09T23:59:00Z"_s),
        at(u"2025-03-10T01:00:00Z"_s), true);
    row("starts exactly at the range end", at(u"2025-03-10T00:00:00Z"_s),
        at(u"2025-03-10T01:00:00Z"_s), false);
    row("covers exactly the range", at(u"2025-03-03T00:00:00Z"_s), at(u"2025-03-10T00:00:00Z"_s),
        true);
    // The start lies half a year before the week, so looking only at events that begin near the
    // range would miss this one.
    row("a year around the range", at(u"2024-09-01T00:00:00Z"_s), at(u"2025-09-01T00:00:00Z"_s),
        true);
    row("a year that ended the day before", at(u"2024-03-02T00:00:00Z"_s),
        at(u"2025-03-02T00:00:00Z"_s), false);
    row("no length inside", at(u"2025-03-05T12:00:00Z"_s), at(u"2025-03-05T12:00:00Z"_s), true);
    row("no length at the range start", at(u"2025-03-03T00:00:00Z"_s),
        at(u"2025-03-03T00:00:00Z"_s), true);
    row("no length at the range end", at(u"2025-03-10T00:00:00Z"_s), at(u"2025-03-10T00:00:00Z"_s),
        false);
    row("no end", at(u"2025-03-05T10:00:00Z"_s), std::nullopt, false);
    row("no start", std::nullopt, at(u"2025-03-05T10:00:00Z"_s), false);
    row("neither start nor end", std::nullopt, std::nullopt, false);
    row("ends before it starts, both inside", at(u"2025-03-06T10:00:00Z"_s),
        at(u"2025-03-05T10:00:00Z"_s), true);
    // The start on 11 March is past the week's end, which already rules the event out, even though
    // the week lies between its two times.
    row("ends before it starts, around the range", at(u"2025-03-11T10:00:00Z"_s),
        at(u"2025-03-02T10:00:00Z"_s), false);
    // An invalid time is earlier than every valid one.
    row("invalid start, ends inside", QDateTime(), at(u"2025-03-05T10:00:00Z"_s), true);
    row("invalid end", at(u"2025-03-05T10:00:00Z"_s), QDateTime(), false);
}

void tst_CalendarRangeIndex::timedEventsOfAWeek()
{
    QFETCH(OptionalInstant, start);
    QFETCH(OptionalInstant, end);
    QFETCH(bool, shown);

    seedTheWeek();
    // Built before the records under test are inserted, so the index has to learn of them from
    // changes in the context instead of its first reading.
    CalendarRangeIndex index(*m_context);
    auto event = makeTimed(u"under-test"_s, start, end, u"締め切り"_s);
    // These companions share the row's times and differ from the event by one mark each. Wherever
    // the event is shown, they would be too if that mark were ignored.
    const auto deleted = makeTimed(u"deleted"_s, start, end);
    deleted->setDeleted(true);
    const auto deletedHere = makeTimed(u"deleted-here"_s, start, end);
    deletedHere->setLocalDeletedAt(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    const auto allDay = makeTimed(u"all-day-flag"_s, start, end);
    allDay->setAllDay(true);
    for (const auto &record : {event, deleted, deletedHere, allDay})
        m_context->insert(record);

    // The first pass sees the records as unsaved inserts, the second after the save; the answer
    // has to be the same in both.
    for (const bool saved : {false, true}) {
        if (saved)
            m_context->save();
        const auto found = index.timedEvents(weekStart, weekEnd);
        QCOMPARE(found.contains(event), shown);
        QVERIFY(!found.contains(deleted));
        QVERIFY(!found.contains(deletedHere));
        QVERIFY(!found.contains(allDay));
        compareWeek(index);
    }
}

void tst_CalendarRangeIndex::allDayEventsOfAWeek_data()
{
    QTest::addColumn<OptionalKey>("startKey");
    QTest::addColumn<OptionalKey>("endKey");
    QTest::addColumn<bool>("shown");

    const auto row = [](const char *name, OptionalKey startKey, OptionalKey endKey, bool shown) {
        QTest::newRow(name) << startKey << endKey << shown;
    };
    row("one day on the first day", key("2025-03-03"), key("2025-03-04"), true);
    // The end key names the first day after the event, so this one covers 1 and 2 March and is
    // over when the week begins.
    row("ends on the start key", key("2025-03-01"), key("2025-03-03"), false);
    row("ends the day after the start key", key("2025-03-02"), key("2025-03-04"), true);
    row("starts on the last shown day", key("2025-03-09"), key("2025-03-10"), true);
    row("starts on the end key", key("2025-03-10"), key("2025-03-11"), false);
    row("a year around the week", key("2024-06-01"), key("2025-06-01"), true);
    row("no length on the first day", key("2025-03-03"), key("2025-03-03"), true);
    row("no length inside", key("2025-03-05"), key("2025-03-05"), true);
    row("no length on the end key", key("2025-03-10"), key("2025-03-10"), false);
    row("no end key", key("2025-03-05"), std::nullopt, false);
    row("empty end key", key("2025-03-05"), key(""), false);
    // A missing start key reads as empty text and so sorts before the week; the end key alone
    // decides.
    row("no start key, ends inside", std::nullopt, key("2025-03-05"), true);
    row("no start key, ends on the start key", std::nullopt, key("2025-03-03"), false);
    row("neither key", std::nullopt, std::nullopt, false);
    row("ends before it starts, both inside", key("2025-03-08"), key("2025-03-04"), true);
    // Day keys compare as text: "2025-3-5" sorts after "2025-03-10".
    row("start key not canonical", key("2025-3-5"), key("2025-3-6"), false);
    // As text, 2025-3-6 is greater than 2025-03-03, because "3" sorts after "0" in the sixth
    // place, so the event passes as ending after the week's start.
    row("end key not canonical", key("2025-03-05"), key("2025-3-6"), true);
}

void tst_CalendarRangeIndex::allDayEventsOfAWeek()
{
    QFETCH(OptionalKey, startKey);
    QFETCH(OptionalKey, endKey);
    QFETCH(bool, shown);

    seedTheWeek();
    CalendarRangeIndex index(*m_context);
    auto event = makeAllDay(u"under-test"_s, startKey, endKey, u"夏季休暇"_s);
    const auto deleted = makeAllDay(u"deleted"_s, startKey, endKey);
    deleted->setDeleted(true);
    const auto deletedHere = makeAllDay(u"deleted-here"_s, startKey, endKey);
    deletedHere->setLocalDeletedAt(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    // It has day keys but no instants, so with the flag off it belongs to neither event list: the
    // all-day question skips it by its flag, the timed one for want of times.
    const auto timed = makeAllDay(u"timed"_s, startKey, endKey);
    timed->setAllDay(false);
    for (const auto &record : {event, deleted, deletedHere, timed})
        m_context->insert(record);

    for (const bool saved : {false, true}) {
        if (saved)
            m_context->save();
        const auto found = index.allDayEvents(weekStartKey, weekEndKey);
        QCOMPARE(found.contains(event), shown);
        QVERIFY(!found.contains(deleted));
        QVERIFY(!found.contains(deletedHere));
        QVERIFY(!found.contains(timed));
        compareWeek(index);
    }
}

void tst_CalendarRangeIndex::tasksOfAWeek_data()
{
    QTest::addColumn<OptionalKey>("due");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("shown");

    const QString open = TaskRecord::statusNeedsAction;
    QTest::newRow("due on the start key") << key("2025-03-03") << open << true;
    QTest::newRow("due on the last shown day") << key("2025-03-09") << open << true;
    QTest::newRow("due on the end key") << key("2025-03-10") << open << false;
    QTest::newRow("due the day before") << key("2025-03-02") << open << false;
    QTest::newRow("no due key") << OptionalKey() << open << false;
    // A completed task stays in the range; status is no ground for leaving it out.
    QTest::newRow("completed") << key("2025-03-05") << TaskRecord::statusCompleted << true;
    // "2025-3-5" sorts after "2025-03-10" as text.
    QTest::newRow("due key not canonical") << key("2025-3-5") << open << false;
}

void tst_CalendarRangeIndex::tasksOfAWeek()
{
    QFETCH(OptionalKey, due);
    QFETCH(QString, status);
    QFETCH(bool, shown);

    seedTheWeek();
    // As with the events, the index exists before the tasks do and must pick them up from the
    // context.
    CalendarRangeIndex index(*m_context);
    auto task = makeTask(u"under-test"_s, due, u"報告書を書く"_s);
    task->setStatus(status);
    const auto deleted = makeTask(u"deleted"_s, due);
    deleted->setDeleted(true);
    const auto deletedHere = makeTask(u"deleted-here"_s, due);
    deletedHere->setLocalDeletedAt(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    for (const auto &record : {task, deleted, deletedHere})
        m_context->insert(record);

    for (const bool saved : {false, true}) {
        if (saved)
            m_context->save();
        const auto found = index.tasksDue(weekStartKey, weekEndKey);
        QCOMPARE(found.contains(task), shown);
        QVERIFY(!found.contains(deleted));
        QVERIFY(!found.contains(deletedHere));
        compareWeek(index);
    }
}

void tst_CalendarRangeIndex::randomRangesMatchAPlainFetch_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<CalendarRangeIndex::Filing>("filing");
    for (const quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("seed %u, filed at once", seed) << seed << CalendarRangeIndex::Filing::atOnce;
        QTest::addRow("seed %u, filed after the start", seed)
            << seed << CalendarRangeIndex::Filing::afterStart;
    }
}

// An index filed after the start answers before its filing as after it.
void tst_CalendarRangeIndex::randomRangesMatchAPlainFetch()
{
    QFETCH(quint32, seed);
    QFETCH(CalendarRangeIndex::Filing, filing);

    RandomCalendar random(seed);
    for (int i = 0; i < 2000; ++i)
        m_context->insert(random.event(u"e%1"_s.arg(i)));
    for (int i = 0; i < 500; ++i)
        m_context->insert(random.task(u"t%1"_s.arg(i)));
    m_context->save();
    // Built from the file, as the application would.
    m_context = ModelContext::openFile(m_path);
    // The index reads records loaded from the file, not the objects created above, so both sides
    // of the comparison work on what the store gave back.
    CalendarRangeIndex index(*m_context, filing);

    int found = 0;
    for (int i = 0; i < 300; ++i) {
        // Half of the 300 ranges are asked before this call and half after it. With afterStart
        // this covers both states of the index; with atOnce the call must leave the answers
        // unchanged.
        if (i == 150)
            index.fileRecords();
        const auto [start, end, startKey, endKey] = random.range();
        const QString report = differences(index, *m_context, start, end, startKey, endKey);
        QVERIFY2(report.isEmpty(), qPrintable(report));
        found += index.timedEvents(start, end).size() + index.allDayEvents(startKey, endKey).size();
    }
    // The ranges did find events: the comparisons were not of empty lists.
    QVERIFY(found > 1000);
}

// Until it is filed, an index made for the start holds none of the records,
// so that the start does not wait for them, and sees every change all the same.
void tst_CalendarRangeIndex::holdsNoRecordUntilFiled()
{
    seedTheWeek();
    const auto monday = seededEvent(*m_context, u"monday"_s);
    const auto task = m_context->fetchByKey<TaskRecord>(u"due-tuesday"_s);
    // The use counts serve as a probe: an index that kept a pointer to a record would raise them.
    // They are taken before the index exists, with the test's own pointers already included.
    const long eventHolders = monday.use_count();
    const long taskHolders = task.use_count();

    CalendarRangeIndex index(*m_context, CalendarRangeIndex::Filing::afterStart);
    QCOMPARE(monday.use_count(), eventHolders);
    QCOMPARE(task.use_count(), taskHolders);
    compareWeek(index);
    // Both changes leave monday alone, so its use count can be checked again below without the
    // edits themselves affecting it.
    QVERIFY(makeChange(*m_context, u"move out of the week"_s));
    QVERIFY(makeChange(*m_context, u"insert a timed event"_s));
    compareWeek(index);
    // Answering questions before filing may borrow records but must not retain them.
    QCOMPARE(monday.use_count(), eventHolders);

    index.fileRecords();
    // Checks for more holders and not for a fixed number, so the test does not depend on how many
    // places the index files a record in.
    QVERIFY(monday.use_count() > eventHolders);
    QVERIFY(task.use_count() > taskHolders);
    compareWeek(index);
    QVERIFY(makeChange(*m_context, u"move into the week"_s));
    compareWeek(index);
    QVERIFY2(differencesOverKnownRanges(index, *m_context).isEmpty(),
             qPrintable(differencesOverKnownRanges(index, *m_context)));
}

void tst_CalendarRangeIndex::followsUnsavedChanges_data()
{
    QTest::addColumn<QString>("change");

    // These names must match the strings in makeChange() letter for letter. Each serves both as
    // the row's name and as its value.
    for (const char *change : {"insert a timed event",
                               "insert an all-day event",
                               "move into the week",
                               "move out of the week",
                               "stretch over a year",
                               "shrink to no length at the week's end",
                               "drop the end",
                               "end before the start",
                               "remove an event",
                               "remove an event, then edit it",
                               "delete an event",
                               "delete an event here",
                               "undelete an event",
                               "turn timed into all-day",
                               "turn all-day into timed",
                               "new days",
                               "new key",
                               "insert a task",
                               "new due key",
                               "drop a due key",
                               "remove a task",
                               "delete a task",
                               "delete a task here"})
        QTest::newRow(change) << QString::fromUtf8(change);
}

void tst_CalendarRangeIndex::followsUnsavedChanges()
{
    QFETCH(QString, change);

    seedTheWeek();
    auto deletedEvent =
        makeTimed(u"was-deleted"_s, at(u"2025-03-04T09:00:00Z"_s), at(u"2025-03-04T10:00:00Z"_s));
    // Stored as deleted, so that undeleting it is a real change against the saved state and a
    // rollback hides it again.
    deletedEvent->setDeleted(true);
    m_context->insert(deletedEvent);
    m_context->save();
    CalendarRangeIndex index(*m_context);
    // The three lists are joined in a fixed order, so an event turning from timed to all-day
    // changes the result as well: monday then moves behind friday.
    const auto weekKeys = [&] {
        return keysOf(index.timedEvents(weekStart, weekEnd)) +
               keysOf(index.allDayEvents(weekStartKey, weekEndKey)) +
               keysOf(index.tasksDue(weekStartKey, weekEndKey));
    };
    const QStringList before = weekKeys();
    const auto compareAll = [&] {
        const QString report = differencesOverKnownRanges(index, *m_context);
        QVERIFY2(report.isEmpty(), qPrintable(report));
    };

    // Unsaved, the change shows at once.
    QVERIFY(makeChange(*m_context, change));
    QVERIFY(m_context->hasChanges());
    // Guards the table itself: a change that left the week's keys as they were would make the
    // checks after it prove nothing.
    QVERIFY(weekKeys() != before);
    compareAll();

    // Taken back, the week is as it was.
    m_context->rollback();
    compareAll();
    QCOMPARE(weekKeys(), before);

    // A save that fails keeps the change pending, and so does the index.
    QVERIFY(makeChange(*m_context, change));
    // Kept as key text, because the last comparison is with records read into another context,
    // whose pointers are different.
    const QStringList changed = weekKeys();
    // This failure stays in force until it is cleared below, so the later save goes through only
    // after the reset. That save must still carry the change, since the failed one may not drop
    // it.
    m_context->setSaveFailureForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, m_context->save());
    QCOMPARE(weekKeys(), changed);
    compareAll();
    m_context->setSaveFailureForTesting(std::nullopt);
    m_context->save();
    QCOMPARE(weekKeys(), changed);
    compareAll();

    // The file holds the same.
    m_context = ModelContext::openFile(m_path);
    CalendarRangeIndex reread(*m_context);
    // Matching keys show that the second save wrote the change to the file and that an index built
    // from scratch arrives at the answer the updated one gave.
    QCOMPARE(keysOf(reread.timedEvents(weekStart, weekEnd)) +
                 keysOf(reread.allDayEvents(weekStartKey, weekEndKey)) +
                 keysOf(reread.tasksDue(weekStartKey, weekEndKey)),
             changed);
    const QString report = differencesOverKnownRanges(reread, *m_context);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void tst_CalendarRangeIndex::randomEditsSavesAndRollbacks_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {11u, 12u, 13u})
        QTest::addRow("seed %u", seed) << seed;
}

void tst_CalendarRangeIndex::randomEditsSavesAndRollbacks()
{
    QFETCH(quint32, seed);

    RandomCalendar random(seed);
    for (int i = 0; i < 600; ++i)
        m_context->insert(random.event(u"e%1"_s.arg(i)));
    for (int i = 0; i < 200; ++i)
        m_context->insert(random.task(u"t%1"_s.arg(i)));
    m_context->save();
    CalendarRangeIndex index(*m_context);

    // Counts across all rounds and is not reset by a rollback, so a name is never handed out
    // twice.
    int nextID = 0;
    for (int round = 0; round < 40; ++round) {
        for (int edit = 0; edit < 15; ++edit) {
            // Fetched anew for each edit, since the one before may have inserted or removed
            // records.
            const auto events = m_context->fetch<CalendarEventRecord>();
            const auto tasks = m_context->fetch<TaskRecord>();
            const auto &event = events.at(random.below(int(events.size())));
            const auto &task = tasks.at(random.below(int(tasks.size())));
            // Eight kinds of edit get one draw in ten each. The draws 8 and 9 fall to the default,
            // so new times come up twice as often.
            switch (random.below(10)) {
            case 0:
                m_context->insert(random.event(u"new%1"_s.arg(nextID++)));
                break;
            case 1:
                m_context->remove(event);
                break;
            case 2:
                event->setRemoteKey(u"%1|renamed%2"_s.arg(event->calendarID()).arg(nextID++));
                break;
            case 3:
                event->setDeleted(!event->isDeleted());
                break;
            case 4:
                // A title plays no part in any range or order, so the index must come through such
                // an edit with its answers unchanged.
                event->setTitle(u"変更 %1"_s.arg(nextID++));
                break;
            case 5:
                m_context->insert(random.task(u"new%1"_s.arg(nextID++)));
                break;
            case 6:
                task->setDueDateKey(random.chance(80) ? OptionalKey(random.dayKeyText())
                                                      : std::nullopt);
                break;
            case 7:
                m_context->remove(task);
                break;
            default:
                random.retime(*event);
                break;
            }
        }
        // The range is kept for the rest of the round: it is checked with the edits pending and
        // again after the outcome drawn below.
        const auto [start, end, startKey, endKey] = random.range();
        QString report = differences(index, *m_context, start, end, startKey, endKey);
        QVERIFY2(report.isEmpty(), qPrintable(report));

        // Rollback, failed save, save and no action are equally likely. After a failed save or no
        // action the edits stay pending, so later rounds pile more on top of them.
        switch (random.below(4)) {
        case 0:
            m_context->rollback();
            break;
        case 1:
            // Unlike setSaveFailureForTesting(), this is not reset here: it concerns a single
            // save, and the saves of later rounds are expected to succeed.
            m_context->failNextSaveForTesting(u"書き込めません"_s);
            QVERIFY_THROWS_EXCEPTION(StoreError, m_context->save());
            break;
        case 2:
            m_context->save();
            break;
        default:
            break;
        }
        report = differences(index, *m_context, start, end, startKey, endKey) +
                 differencesOverKnownRanges(index, *m_context);
        QVERIFY2(report.isEmpty(), qPrintable(report));
    }
}

void tst_CalendarRangeIndex::unreadableStoreFailsTheBuild()
{
    seedTheWeek();
    m_context->setFetchFailureForTesting(u"読み込めません"_s, ModelKind::calendarEvent);
    // Braces are needed: with parentheses the statement would parse as the declaration of a
    // pointer named m_context, and nothing would be built.
    QVERIFY_THROWS_EXCEPTION(StoreError, CalendarRangeIndex{*m_context});
    // An index that files its records later still reads the store while being built, so an
    // unreadable store shows at construction and not at the first question. The outer parentheses
    // keep the comma from separating macro arguments.
    QVERIFY_THROWS_EXCEPTION(
        StoreError, (CalendarRangeIndex{*m_context, CalendarRangeIndex::Filing::afterStart}));
    m_context->setFetchFailureForTesting(std::nullopt);

    // Once built, it answers from what it holds.
    CalendarRangeIndex index(*m_context);
    const auto week = index.timedEvents(weekStart, weekEnd);
    // The plain fetch has to run before fetching is made to fail again. Afterwards the index can
    // only be compared with the list kept from here.
    QCOMPARE(keysOf(week), keysOf(plainTimedEvents(*m_context, weekStart, weekEnd)));
    m_context->setFetchFailureForTesting(u"読み込めません"_s);
    QCOMPARE(index.timedEvents(weekStart, weekEnd), week);
}

QTEST_GUILESS_MAIN(tst_CalendarRangeIndex)
#include "tst_CalendarRangeIndex.moc"
