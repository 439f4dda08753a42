/*
 * Checks which tasks and events a calendar shows for a run of days, and how the events behind a
 * visible week and month grid are loaded, merged, ordered and compared. Small builders make
 * records in memory, and the range tests change one property of a record or filter before passing
 * it to calendarTasks or calendarEvents. The loading tests hand loadEvents an EventSource made of
 * lambdas, so each can fix what a read returns, count the reads or make one fail. The process time
 * zone is set before any test or data function runs, because local midnights decide where a day
 * begins. Expected dates and preview IDs are written out as literals, so they must change together
 * with the windows and the series ID.
 */
#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"
#include "ui/calendar/CalendarVisibleItems.h"
#include "ui/calendar/VisibleRangeLoad.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace CalendarVisibleItems;

// Lets Qt Test carry event pointers in a data column, as eventsInRange does. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::shared_ptr<CalendarEventRecord>)

namespace {

// The repeat rule of each daily task carries this ID, and the preview IDs expected in
// repeatPreviews_data spell it out again, so the two must be changed together.
const QUuid seriesID(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_s);

// Changes the zone for the whole process, not for one test. The variable has to be set before
// tzset, which is what makes the C library read it again.
void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Gives count consecutive days with first included: 2 March and 7 give 2 to 8 March. A count of
// zero gives an empty list.
QList<QDate> daysFrom(QDate first, int count)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(first.addDays(i));
    return days;
}

// Builds an open task that has not been deleted. The default list is the one shownList makes
// visible, so such a task passes the filter until a test changes something.
TaskPointer task(const QString &id, std::optional<QString> due, const QString &list = u"list"_s)
{
    return std::make_shared<TaskRecord>(id, list, u"牛乳を買う "_s + id, std::nullopt,
                                        TaskRecord::statusNeedsAction, due, std::nullopt, false,
                                        std::nullopt, std::nullopt);
}

// The rule is anchored on the same day as the task's due day. A test that later clears or changes
// the due day leaves the rule's anchor as it was.
TaskPointer dailyTask(const QString &id, const QString &due)
{
    auto repeating = task(id, due);
    repeating->setRepeatRuleJSON(
        TaskRepeatRule(TaskRepeatRule::Frequency::daily, due, seriesID).jsonString());
    return repeating;
}

// The key also ends the title, so events with different keys differ in both. Without an end the
// event stays open, and the code under test has to decide how long it lasts.
EventPointer timedEvent(const QString &key, const QDateTime &start, std::optional<QDateTime> end,
                        const QString &calendar = u"cal"_s)
{
    return std::make_shared<CalendarEventRecord>(key, calendar, key, u"会議 "_s + key, start, end,
                                                 std::nullopt, std::nullopt, false, false,
                                                 std::nullopt, std::nullopt, std::nullopt);
}

// Days are passed as yyyy-MM-dd text, and the end day is exclusive: 2026-03-03 to 2026-03-04 is
// the single day 3 March. Either key may be absent, and a malformed start is accepted here, which
// eventOrderIsStrict uses.
EventPointer allDayEvent(const QString &key, std::optional<QString> startKey,
                         std::optional<QString> endKey, const QString &calendar = u"cal"_s)
{
    return std::make_shared<CalendarEventRecord>(key, calendar, key, u"祝日 "_s + key, std::nullopt,
                                                 std::nullopt, startKey, endKey, true, false,
                                                 std::nullopt, std::nullopt, std::nullopt);
}

// Reads the system zone at each call, so it gives Tokyo times only once initTestCase has run.
QDateTime local(QDate day, QTime time)
{
    return QDateTime(day, time, QTimeZone::systemTimeZone());
}

QStringList remoteIDs(const QList<TaskPointer> &tasks)
{
    QStringList ids;
    for (const auto &t : tasks)
        ids.append(t->remoteID());
    return ids;
}

QStringList keys(const QList<EventPointer> &events)
{
    QStringList list;
    for (const auto &e : events)
        list.append(e->remoteKey());
    return list;
}

// Makes only the list named "list" visible and leaves the other filter settings at their defaults.
TaskFilter shownList()
{
    TaskFilter filter;
    filter.visibleTaskListIDs = {u"list"_s};
    return filter;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. A renamed test therefore needs its data slot renamed too.
class CalendarVisibleItemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test and before the data slots, some of which
    // already build local times. Tokyo has no daylight saving, so steps in seconds from midnight
    // stay predictable.
    void initTestCase() { useZone("Asia/Tokyo"); }

    // Which real tasks of the window lie in a week starting 2 March 2026.
    void tasksInRange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("due on the first day") << u"due 2026-03-02"_s << true;
        QTest::newRow("due on the last day") << u"due 2026-03-08"_s << true;
        QTest::newRow("due the day after") << u"due 2026-03-09"_s << false;
        QTest::newRow("due the day before") << u"due 2026-03-01"_s << false;
        QTest::newRow("no due day") << u"no due"_s << false;
        QTest::newRow("hidden list") << u"other list"_s << false;
        QTest::newRow("hidden here") << u"hidden"_s << false;
        QTest::newRow("deleted at Google") << u"deleted"_s << false;
        QTest::newRow("deleted here") << u"deleted here"_s << false;
        QTest::newRow("completed, feedback over") << u"completed"_s << false;
        QTest::newRow("completed, feedback showing") << u"completed feedback"_s << true;
        QTest::newRow("tasks switched off") << u"tasks off"_s << false;
    }
    void tasksInRange()
    {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        // Due in the middle of the week, so rows that leave the due day alone would be shown but
        // for their one change. A false result then comes from that change and not from the date.
        auto t = task(u"t1"_s, u"2026-03-04"_s);
        TaskFilter filter = shownList();
        // The text after the four characters "due " is the new due day. "no due" does not start
        // that way and falls to the next branch.
        if (change.startsWith(u"due "))
            t->setDueDateKey(change.mid(4));
        else if (change == u"no due")
            t->setDueDateKey(std::nullopt);
        else if (change == u"other list")
            t->setTaskListID(u"other"_s);
        else if (change == u"hidden")
            filter.hiddenTaskIDs = {u"t1"_s};
        else if (change == u"deleted")
            t->setDeleted(true);
        else if (change == u"deleted here")
            t->setLocalDeletedAt(QDateTime::currentDateTimeUtc());
        else if (change.startsWith(u"completed"))
            t->setStatus(TaskRecord::statusCompleted);
        else if (change == u"tasks off")
            filter.showTasksInCalendar = false;
        // A completed task stays visible only while this callback answers true for it. It compares
        // addresses, so it must be handed the very record in the list and not a copy.
        if (change == u"completed feedback")
            filter.isShowingCompletionFeedback = [&](const TaskRecord &r) { return &r == t.get(); };
        const auto result = calendarTasks(daysFrom(QDate(2026, 3, 2), 7), {t}, filter);
        QCOMPARE(result.contains(t), shown);
    }

    // Previews of a daily task in the week of 2 to 8 March 2026.
    void repeatPreviews_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QStringList>("expected");
        // The expected ID is the source's series ID in upper case without braces, then the
        // preview's day. QUuid's own text form is lower case with braces, so the code under test
        // has to convert it.
        const QString prefix = u"preview-repeat-6F9619FF-8B86-D011-B42D-00CF4FC964FF-"_s;
        // The pattern puts a fixed 0 before the day, which works only for single-digit days such
        // as 2 to 8.
        QStringList wholeWeek;
        for (int day = 2; day <= 8; ++day)
            wholeWeek << prefix + u"2026-03-0%1"_s.arg(day);
        // The source is due on 1 March, outside the window, so it is not listed itself and its
        // seven daily repeats fill 2 to 8 March.
        QTest::newRow("due the day before: seven previews")
            << QString() << u"2026-03-01"_s << wholeWeek;
        // The real task comes first under its own ID. Previews begin the day after it is due, so 5
        // March is not shown twice and 2 to 4 March stay empty.
        QTest::newRow("due in the week: itself, then the later days")
            << QString() << u"2026-03-05"_s
            << QStringList{u"src"_s, prefix + u"2026-03-06"_s, prefix + u"2026-03-07"_s,
                           prefix + u"2026-03-08"_s};
        QTest::newRow("completed") << u"completed"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("assigned") << u"assigned"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("subtask") << u"subtask"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("already advanced") << u"advanced"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("hidden list") << u"other list"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("hidden here") << u"hidden"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("deleted") << u"deleted"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("deleted here") << u"deleted here"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("no due day") << u"no due"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("rule does not decode") << u"bad rule"_s << u"2026-03-01"_s << QStringList();
        QTest::newRow("tasks switched off") << u"tasks off"_s << u"2026-03-01"_s << QStringList();
    }
    void repeatPreviews()
    {
        QFETCH(QString, change);
        QFETCH(QString, due);
        QFETCH(QStringList, expected);
        // Left unchanged, a source due on 1 March would give seven previews, so each row that
        // expects an empty list shows that its one change stops them all.
        auto source = dailyTask(u"src"_s, due);
        TaskFilter filter = shownList();
        if (change == u"completed")
            source->setStatus(TaskRecord::statusCompleted);
        else if (change == u"assigned")
            source->setAssigned(true);
        else if (change == u"subtask")
            source->setParentTaskID(u"parent"_s);
        else if (change == u"advanced")
            source->setRepeatAdvancedTo(u"2026-03-02"_s);
        else if (change == u"other list")
            source->setTaskListID(u"other"_s);
        else if (change == u"hidden")
            filter.hiddenTaskIDs = {u"src"_s};
        else if (change == u"deleted")
            source->setDeleted(true);
        else if (change == u"deleted here")
            source->setLocalDeletedAt(QDateTime::currentDateTimeUtc());
        else if (change == u"no due")
            source->setDueDateKey(std::nullopt);
        else if (change == u"bad rule")
            source->setRepeatRuleJSON(u"{\"anchor\": 3}"_s);
        else if (change == u"tasks off")
            filter.showTasksInCalendar = false;
        const auto result = calendarTasks(daysFrom(QDate(2026, 3, 2), 7), {source}, filter);
        QCOMPARE(remoteIDs(result), expected);
        // Previews are separate records, so the real source is skipped by pointer. Each preview
        // must name its source, copy its title and list, be open, and be due on the day that forms
        // the last ten characters of its ID.
        for (const auto &shown : result) {
            if (shown == source)
                continue;
            QCOMPARE(shown->repeatPreviewSourceID(), std::optional<QString>(u"src"_s));
            QCOMPARE(shown->title(), source->title());
            QCOMPARE(shown->taskListID(), source->taskListID());
            QCOMPARE(shown->status(), TaskRecord::statusNeedsAction);
            QCOMPARE(shown->dueDateKey(), std::optional<QString>(shown->remoteID().right(10)));
            QVERIFY(!shown->isInContext());
        }
    }

    // A month grid holds 42 days; previews stop at the window and at 64 steps.
    void previewCountsStayBounded()
    {
        const auto monthGrid = daysFrom(QDate(2026, 3, 1), 42);
        // Due the day before the grid starts, so the source is not in the result and the 42
        // entries for 1 March to 11 April are all previews.
        auto recent = dailyTask(u"recent"_s, u"2026-02-28"_s);
        QCOMPARE(calendarTasks(monthGrid, {recent}, shownList()).size(), 42);
        // A longer run of days still gets at most 64 previews of one source.
        QCOMPARE(calendarTasks(daysFrom(QDate(2026, 3, 1), 100), {recent}, shownList()).size(), 64);
    }

    void editOpensTheSource()
    {
        auto source = dailyTask(u"src"_s, u"2026-03-01"_s);
        const auto previews = calendarTasks(daysFrom(QDate(2026, 3, 2), 7), {source}, shownList());
        QVERIFY(!previews.isEmpty());
        // A preview leads back to its source only if the source is among the tasks passed in;
        // otherwise the result is null and callers must expect that. A real task is its own
        // target, even with an empty list.
        QCOMPARE(editTarget(previews.first(), {source}), source);
        QCOMPARE(editTarget(previews.first(), {}), TaskPointer());
        QCOMPARE(editTarget(source, {}), source);
    }

    // Which loaded events overlap the week of 2 to 8 March 2026.
    void eventsInRange_data()
    {
        QTest::addColumn<EventPointer>("event");
        QTest::addColumn<bool>("shown");
        const QDate first(2026, 3, 2);
        const QDateTime midnight = local(first, QTime(0, 0));
        // An event without an end still takes up time: one starting at 23:30 on 1 March reaches
        // into the week, while one starting at 22:59 does not. The assumed length must therefore
        // lie above 30 minutes and at most 61.
        QTest::newRow("timed without end, 30 min before")
            << timedEvent(u"a"_s, midnight.addSecs(-30 * 60), std::nullopt) << true;
        QTest::newRow("timed without end, 61 min before")
            << timedEvent(u"b"_s, midnight.addSecs(-61 * 60), std::nullopt) << false;
        // Ranges are half open. An event that ends exactly when the week begins, or starts exactly
        // when it ends, does not overlap it.
        QTest::newRow("ends at the first midnight")
            << timedEvent(u"c"_s, midnight.addSecs(-3600), midnight) << false;
        QTest::newRow("starts at the end midnight")
            << timedEvent(u"d"_s, local(first.addDays(7), QTime(0, 0)),
                          local(first.addDays(7), QTime(1, 0)))
            << false;
        QTest::newRow("no start") << timedEvent(u"e"_s, QDateTime(), std::nullopt) << false;
        // The end day is exclusive, so this event covers 28 February and 1 March only. With an end
        // of 3 March, as in the next row, it also covers 2 March and is shown.
        QTest::newRow("all-day ending on the first day")
            << allDayEvent(u"f"_s, u"2026-02-28"_s, u"2026-03-02"_s) << false;
        QTest::newRow("all-day ending the day after")
            << allDayEvent(u"g"_s, u"2026-02-28"_s, u"2026-03-03"_s) << true;
        QTest::newRow("all-day on the last day")
            << allDayEvent(u"h"_s, u"2026-03-08"_s, u"2026-03-09"_s) << true;
        QTest::newRow("all-day starting after")
            << allDayEvent(u"i"_s, u"2026-03-09"_s, u"2026-03-10"_s) << false;
        // An all-day event without an end counts for its start day alone: 5 March lies in the
        // week, but 1 March does not reach into it.
        QTest::newRow("all-day without end, inside")
            << allDayEvent(u"j"_s, u"2026-03-05"_s, std::nullopt) << true;
        QTest::newRow("all-day without end, before")
            << allDayEvent(u"k"_s, u"2026-03-01"_s, std::nullopt) << false;
        QTest::newRow("all-day without start")
            << allDayEvent(u"l"_s, std::nullopt, u"2026-03-05"_s) << false;
    }
    void eventsInRange()
    {
        QFETCH(EventPointer, event);
        QFETCH(bool, shown);
        // The "no start" row passes an invalid QDateTime, because timedEvent requires a start. It
        // is turned into an absent value here, so calendarEvents is tested with no start at all.
        if (event->startAt() && !event->startAt()->isValid())
            event->setStartAt(std::nullopt);
        const auto result = calendarEvents(daysFrom(QDate(2026, 3, 2), 7), {event});
        QCOMPARE(result.contains(event), shown);
    }

    // Both items would show on 2 March, so the empty results come from the empty window.
    void noDaysShowNothing()
    {
        auto t = task(u"t"_s, u"2026-03-02"_s);
        QVERIFY(calendarTasks({}, {t}, shownList()).isEmpty());
        auto e = allDayEvent(u"e"_s, u"2026-03-02"_s, u"2026-03-03"_s);
        QVERIFY(calendarEvents({}, {e}).isEmpty());
    }

    // The events of the week and the grid: one run or two, filtered, each once.
    void loadMergesRunsAndFilters_data()
    {
        QTest::addColumn<QDate>("weekStart");
        QTest::addColumn<int>("expectedRuns");
        // The grid runs from 1 March to 11 April. The week of 8 March lies inside it and needs one
        // read, while 15 to 21 February is apart and needs two. The week of 22 to 28 February ends
        // the day before the grid, and such neighbours are not joined, so it needs two as well.
        QTest::newRow("week inside the grid") << QDate(2026, 3, 8) << 1;
        QTest::newRow("week before the grid") << QDate(2026, 2, 15) << 2;
        QTest::newRow("week touching the grid") << QDate(2026, 2, 22) << 2;
    }
    void loadMergesRunsAndFilters()
    {
        QFETCH(QDate, weekStart);
        QFETCH(int, expectedRuns);
        const QList<QDate> grid = daysFrom(QDate(2026, 3, 1), 42);
        const QList<QDate> week = daysFrom(weekStart, 7);
        // One long event overlaps every range; others are filtered away.
        auto spanning = allDayEvent(u"span"_s, u"2026-02-01"_s, u"2026-05-01"_s);
        // This event is dropped by its key and the next one by its calendar "x". Both lie inside
        // the grid, so the date cannot be what removes them.
        auto hidden = allDayEvent(u"hidden"_s, u"2026-03-03"_s, u"2026-03-04"_s);
        auto otherCalendar = allDayEvent(u"other"_s, u"2026-03-03"_s, u"2026-03-04"_s, u"x"_s);
        auto timed = timedEvent(u"timed"_s, local(QDate(2026, 3, 10), QTime(9, 0)),
                                local(QDate(2026, 3, 10), QTime(10, 0)));
        int runs = 0;
        VisibleRangeLoad::EventSource source;
        // Called once for each run of days, which is what the counter measures. It applies the
        // same half-open overlap test a real read would need, so the event of 10 March is found
        // only by a run that contains that day.
        source.timed = [&](const QDateTime &start, const QDateTime &end) {
            ++runs;
            QList<EventPointer> found;
            if (*timed->startAt() < end && *timed->endAt() > start)
                found.append(timed);
            return found;
        };
        // Ignores the range and returns all three events for each run. With two runs the spanning
        // event arrives twice, and the load has to keep it once.
        source.allDay = [&](const QString &, const QString &) {
            return QList<EventPointer>{hidden, spanning, otherCalendar};
        };
        // The last argument holds the visible calendars first and the hidden event keys second.
        const auto loaded =
            VisibleRangeLoad::loadEvents(week, grid, source, {{u"cal"_s}, {u"hidden"_s}});
        QVERIFY(loaded);
        QCOMPARE(runs, expectedRuns);
        QCOMPARE(keys(*loaded), (QStringList{u"span"_s, u"timed"_s}));
        // An empty set of visible calendars means that nothing is shown, not that there is no
        // filter. The load still succeeds and gives an empty list.
        QVERIFY(VisibleRangeLoad::loadEvents(week, grid, source, {{}, {}})->isEmpty());
    }

    // A read that fails gives no list at all rather than a shorter one.
    void failedReadGivesNoList()
    {
        VisibleRangeLoad::EventSource source;
        // Only the timed read throws; the all-day read still has an event to offer. The load must
        // catch the exception and return no value, so a caller can tell a failure from an empty
        // calendar.
        source.timed = [](const QDateTime &, const QDateTime &) -> QList<EventPointer> {
            throw std::runtime_error("disk I/O error");
        };
        source.allDay = [](const QString &, const QString &) {
            return QList<EventPointer>{allDayEvent(u"a"_s, u"2026-03-03"_s, u"2026-03-04"_s)};
        };
        const auto grid = daysFrom(QDate(2026, 3, 1), 42);
        QVERIFY(!VisibleRangeLoad::loadEvents(grid.mid(0, 7), grid, source, {{u"cal"_s}, {}}));
    }

    // std::sort needs a strict ordering: no event may come before itself, and no two may each come
    // before the other. The list includes a malformed and a missing start day, since those must be
    // ordered consistently too.
    void eventOrderIsStrict()
    {
        const QDate day(2026, 3, 3);
        const QList<EventPointer> events{
            timedEvent(u"b"_s, local(day, QTime(0, 0)), local(day, QTime(1, 0))),
            allDayEvent(u"a"_s, u"2026-03-03"_s, u"2026-03-04"_s),
            allDayEvent(u"z"_s, u"bad"_s, std::nullopt),
            allDayEvent(u"y"_s, std::nullopt, std::nullopt),
            timedEvent(u"c"_s, local(day, QTime(9, 0)), local(day, QTime(10, 0))),
        };
        for (const auto &a : events) {
            QVERIFY(!VisibleRangeLoad::eventOrder(*a, *a));
            for (const auto &b : events)
                QVERIFY(!(VisibleRangeLoad::eventOrder(*a, *b) &&
                          VisibleRangeLoad::eventOrder(*b, *a)));
        }
        QList<EventPointer> sorted = events;
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
            return VisibleRangeLoad::eventOrder(*a, *b);
        });
        // Events without a usable start, y and z, come first. On 3 March the all-day event a comes
        // before b, although b starts at midnight, the very beginning of that day.
        QCOMPARE(keys(sorted), (QStringList{u"y"_s, u"z"_s, u"a"_s, u"b"_s, u"c"_s}));
    }

    // All-day events that share a start day, among others and timed ones,
    // come out of a load in the same order as eventOrder gives.
    void loadKeepsEventOrderAcrossSharedDays()
    {
        const QDate day(2026, 3, 3);
        // Listed out of order on purpose: a and b share 3 March, and c and d share 4 March. Since
        // d is listed before c and also ends earlier, neither input order nor the earlier end can
        // give the expected c before d.
        const QList<EventPointer> allDay{
            allDayEvent(u"d"_s, u"2026-03-04"_s, u"2026-03-05"_s),
            allDayEvent(u"a"_s, u"2026-03-03"_s, u"2026-03-04"_s),
            allDayEvent(u"e"_s, u"2026-03-02"_s, u"2026-03-05"_s),
            allDayEvent(u"c"_s, u"2026-03-04"_s, u"2026-03-06"_s),
            allDayEvent(u"b"_s, u"2026-03-03"_s, u"2026-03-05"_s),
        };
        const QList<EventPointer> timed{
            timedEvent(u"t"_s, local(day, QTime(9, 0)), local(day, QTime(10, 0))),
            timedEvent(u"s"_s, local(day.addDays(1), QTime(0, 0)),
                       local(day.addDays(1), QTime(1, 0))),
        };
        VisibleRangeLoad::EventSource source;
        source.timed = [&](const QDateTime &, const QDateTime &) { return timed; };
        source.allDay = [&](const QString &, const QString &) { return allDay; };
        const QList<QDate> grid = daysFrom(QDate(2026, 3, 1), 42);

        const auto loaded =
            VisibleRangeLoad::loadEvents(grid.mid(0, 7), grid, source, {{u"cal"_s}, {}});
        QVERIFY(loaded);
        QList<EventPointer> expected = allDay + timed;
        std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            return VisibleRangeLoad::eventOrder(*a, *b);
        });
        // The first check ties the load to eventOrder, and the second pins the order itself, so a
        // change that shifts both in the same way still fails. The timed event s, at midnight on 4
        // March, follows the all-day events of that day.
        QCOMPARE(keys(*loaded), keys(expected));
        QCOMPARE(keys(*loaded),
                 (QStringList{u"e"_s, u"a"_s, u"b"_s, u"t"_s, u"c"_s, u"d"_s, u"s"_s}));
    }

    // A different length, a different order or a replaced object each count as a change. replacedA
    // has the same key and content as a but is a new record, so comparing keys alone would miss
    // it.
    void differsOnKeysAndIdentity()
    {
        auto a = allDayEvent(u"a"_s, u"2026-03-03"_s, u"2026-03-04"_s);
        auto b = allDayEvent(u"b"_s, u"2026-03-03"_s, u"2026-03-04"_s);
        auto replacedA = allDayEvent(u"a"_s, u"2026-03-03"_s, u"2026-03-04"_s);
        QVERIFY(!VisibleRangeLoad::differs({a, b}, {a, b}));
        QVERIFY(VisibleRangeLoad::differs({a, b}, {a}));
        QVERIFY(VisibleRangeLoad::differs({a, b}, {b, a}));
        QVERIFY(VisibleRangeLoad::differs({a, b}, {replacedA, b}));
    }
};

// Starts the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(CalendarVisibleItemsTest)
#include "tst_CalendarVisibleItems.moc"
