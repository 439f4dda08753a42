/*
 * Checks the rules behind the month grid, from header texts and cell geometry to placing events
 * and tasks on days and resolving a drop. Small builders make records in memory; the tests hand
 * them to the MonthGridRules functions and compare plain return values, so no window is needed.
 * Day keys are yyyy-MM-dd text, and an all-day event's end key names the first day after it. The
 * time zone is state shared between tests: initTestCase sets Tokyo, and eventDrops, which switches
 * it per row, puts Tokyo back for what runs later.
 */
#include "CalendarTestDays.h"

#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "ui/calendar/MonthGridRules.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using MonthGridRules::Segment;

// Lets the dayIndex table hold an optional index as a column type.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A single event of the writable calendar "cal" whose recurrence is known.
std::shared_ptr<CalendarEventRecord> makeEvent(const QString &id, std::optional<QDateTime> start,
                                               std::optional<QDateTime> end,
                                               std::optional<QString> startKey = std::nullopt,
                                               std::optional<QString> endKey = std::nullopt)
{
    // The flag follows from a missing start, so a call with neither times nor keys builds an
    // all-day record that covers no day.
    const bool allDay = !start;
    // The key is the calendar and the ID joined by a bar, as in "cal|timed"; eventDrops builds its
    // payloads from the same form.
    auto record = std::make_shared<CalendarEventRecord>(u"cal|"_s + id, u"cal"_s, id, id, start,
                                                        end, startKey, endKey, allDay, false,
                                                        std::nullopt, std::nullopt, std::nullopt);
    // Without this a drop is refused, as the "unsynced" row expects, so the other records would
    // fail for the wrong reason.
    record->setRecurrenceSynced(true);
    return record;
}

// The end key is exclusive: 2026-05-09 to 2026-05-12 covers the 9th, 10th and 11th.
std::shared_ptr<CalendarEventRecord> allDay(const QString &id, std::optional<QString> startKey,
                                            std::optional<QString> endKey)
{
    return makeEvent(id, std::nullopt, std::nullopt, startKey, endKey);
}

std::shared_ptr<TaskRecord> task(const QString &id, std::optional<QString> due)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, id, std::nullopt, u"needsAction"_s, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}

// Consecutive days from the first key on; a count of 0 gives an empty list.
QList<QDate> daysFrom(const QString &firstKey, int count)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(day(firstKey).addDays(i));
    return days;
}

// Keeps the order of the events, so a comparison of the result checks order as well as content.
QStringList idsOf(const QList<MonthGridRules::EventPointer> &events)
{
    QStringList ids;
    for (const auto &record : events)
        ids.append(record->remoteID());
    return ids;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row of
// that table, so the two names must change together.
class tst_MonthGridRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void weekdayHeader_data();
    void weekdayHeader();
    void rowHeight();
    void dayIndex_data();
    void dayIndex();
    void visibleItemCount_data();
    void visibleItemCount();
    void segments_data();
    void segments();
    void eventsByDay_data();
    void eventsByDay();
    void tasksByDayKeepsOrderAndSkipsUndatedTasks();
    void eventDrops_data();
    void eventDrops();
    void taskDrops_data();
    void taskDrops();
};

void tst_MonthGridRules::initTestCase()
{
    // Tokyo has no daylight saving time, so the clock times used outside the New York row exist
    // exactly once.
    useZone("Asia/Tokyo");
}

// Weekdays count from Sunday as 1 to Saturday as 7. Red marks Sunday's column and blue Saturday's:
// with Monday first, Sunday lands in column (1 - 2 + 7) % 7 = 6 and Saturday in 7 - 2 = 5.
void tst_MonthGridRules::weekdayHeader_data()
{
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<int>("redColumn");
    QTest::addColumn<int>("blueColumn");

    QTest::newRow("Sunday first") << 1 << u"日月火水木金土"_s << 0 << 6;
    QTest::newRow("Monday first") << 2 << u"月火水木金土日"_s << 6 << 5;
    QTest::newRow("Saturday first") << 7 << u"土日月火水木金"_s << 1 << 0;
    // 0 and 9 lie just outside 1 to 7 on either side, and the tints must fall back together with
    // the texts.
    QTest::newRow("unusable value is Sunday first") << 0 << u"日月火水木金土"_s << 0 << 6;
    QTest::newRow("too large is Sunday first") << 9 << u"日月火水木金土"_s << 0 << 6;
}

void tst_MonthGridRules::weekdayHeader()
{
    QFETCH(int, firstWeekday);
    QFETCH(QString, texts);
    QFETCH(int, redColumn);
    QFETCH(int, blueColumn);

    // Joined into one string, the texts are checked for content and order at once.
    QCOMPARE(MonthGridRules::weekdayHeaderTexts(firstWeekday).join(QString()), texts);
    for (int column = 0; column < 7; ++column) {
        const auto expected = column == redColumn    ? MonthGridRules::HeaderTint::red
                              : column == blueColumn ? MonthGridRules::HeaderTint::blue
                                                     : MonthGridRules::HeaderTint::secondary;
        QCOMPARE(MonthGridRules::weekdayHeaderTint(firstWeekday, column), expected);
    }
}

void tst_MonthGridRules::rowHeight()
{
    // 35 is the 30 of the header, which dayIndex_data probes, plus 5 for the lines between six
    // rows; 700 gives 665 / 6, about 110.83.
    QCOMPARE(MonthGridRules::rowHeight(700), (700.0 - 35) / 6);
    // The plain formula would give (20 - 35) / 6 = -2.5; the result is held at 1 instead of
    // turning negative.
    QCOMPARE(MonthGridRules::rowHeight(20), 1.0);
    // The first shown day tells the header its first weekday.
    QCOMPARE(MonthGridRules::firstWeekdayOf(day(u"2026-04-26"_s)), 1);
    // QDate counts Monday as 1 and Sunday as 7, so the numbers here are not dayOfWeek() itself:
    // Monday is 2, Sunday 1 and Saturday 7.
    QCOMPARE(MonthGridRules::firstWeekdayOf(day(u"2026-04-27"_s)), 2);
    QCOMPARE(MonthGridRules::firstWeekdayOf(day(u"2026-05-02"_s)), 7);
}

// An index is row * 7 + column. At 700 by 700 a column is 100 wide, and a row of about 110.83 plus
// its line repeats every 111.83 below the header.
void tst_MonthGridRules::dayIndex_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<std::optional<int>>("index");

    // A typed empty optional, because a streamed value has to match the column's type.
    const std::optional<int> none;
    QTest::newRow("first row top") << 0.0 << 30.0 << 700.0 << 700.0 << std::optional<int>(0);
    // The first row runs from 30 to about 140.83, so 140.8 is still a day while 140.9 falls on the
    // line and belongs to none.
    QTest::newRow("first row bottom") << 10.0 << 140.8 << 700.0 << 700.0 << std::optional<int>(0);
    QTest::newRow("first separator") << 10.0 << 140.9 << 700.0 << 700.0 << none;
    QTest::newRow("second row") << 10.0 << 142.0 << 700.0 << 700.0 << std::optional<int>(7);
    QTest::newRow("last row") << 10.0 << 699.9 << 700.0 << 700.0 << std::optional<int>(35);
    QTest::newRow("header") << 10.0 << 29.9 << 700.0 << 700.0 << none;
    QTest::newRow("below the grid") << 10.0 << 700.0 << 700.0 << 700.0 << none;
    // Here y is 270 below the header, and 270 / 111.83 is 2.4, so this is row 2; with column 6 the
    // index is 2 * 7 + 6 = 20.
    QTest::newRow("last column") << 699.99 << 300.0 << 700.0 << 700.0 << std::optional<int>(20);
    QTest::newRow("right of the grid") << 700.0 << 300.0 << 700.0 << 700.0 << none;
    QTest::newRow("left of the grid") << -0.01 << 300.0 << 700.0 << 700.0 << none;
    // The point lies below the header, but a height of 35 leaves nothing for the rows, so the
    // minimum row height of 1 must not produce a hit.
    QTest::newRow("35 high") << 10.0 << 32.0 << 700.0 << 35.0 << none;
    // x is 0, the left edge, yet a grid without width has no column to hold it.
    QTest::newRow("no width") << 0.0 << 100.0 << 0.0 << 700.0 << none;
    // NaN compares false with any number, so a check such as x < 0 || x >= width would let it
    // through to the conversion into a column.
    QTest::newRow("not finite") << qQNaN() << 100.0 << 700.0 << 700.0 << none;
}

void tst_MonthGridRules::dayIndex()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(std::optional<int>, index);

    // Compares presence as well as value, so day 0 and no day stay distinct.
    QCOMPARE(MonthGridRules::dayIndex(x, y, width, height), index);
}

// The result counts item rows only; the line that counts the rest needs room of its own.
void tst_MonthGridRules::visibleItemCount_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("shown");

    QTest::newRow("no items") << 0 << 100.0 << 0;
    QTest::newRow("100 high, three fit") << 3 << 100.0 << 3;
    // One item more than the row above, yet one fewer is shown: the count line displaces the third
    // item and stands for two.
    QTest::newRow("100 high, four leave room for the count") << 4 << 100.0 << 2;
    QTest::newRow("50 high, one fits") << 1 << 50.0 << 1;
    QTest::newRow("50 high, two show only the count") << 2 << 50.0 << 0;
    QTest::newRow("48 high, one shows only the count") << 1 << 48.0 << 0;
    // This row and the one before it pin the limit for a single item: 48 is too low, 49 is enough.
    QTest::newRow("49 high, one fits") << 1 << 49.0 << 1;
    // 63 is the lowest height tested that holds an item and the count line; at 62 the item gives
    // way, not the count.
    QTest::newRow("63 high, one row and the count") << 3 << 63.0 << 1;
    QTest::newRow("62 high, only the count") << 3 << 62.0 << 0;
    // A cell lower than its own fixed parts must give 0, not a negative number.
    QTest::newRow("tiny cell") << 5 << 1.0 << 0;
}

void tst_MonthGridRules::visibleItemCount()
{
    QFETCH(int, items);
    QFETCH(double, height);
    QFETCH(int, shown);

    QCOMPARE(MonthGridRules::visibleItemCount(items, height), shown);
}

// The flags depend on the record's days and on the column. A neighbouring covered day opens the
// band on that side unless a row edge lies between, and the label shows where a band begins in a
// row.
void tst_MonthGridRules::segments_data()
{
    QTest::addColumn<std::shared_ptr<CalendarEventRecord>>("record");
    QTest::addColumn<QString>("dayKey");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("fromPrevious");
    QTest::addColumn<bool>("toNext");
    QTest::addColumn<bool>("label");

    // Saturday 9 May to Monday 11 May 2026 in a grid whose weeks start on Sunday.
    const auto weekend = allDay(u"weekend"_s, u"2026-05-09"_s, u"2026-05-12"_s);
    // 10 May is covered too, but column 6 ends the row, so the band does not run on.
    QTest::newRow("Saturday, last column: label, stops at the row's end")
        << weekend << u"2026-05-09"_s << 6 << false << false << true;
    QTest::newRow("Sunday, first column: label again, runs on")
        << weekend << u"2026-05-10"_s << 0 << false << true << true;
    QTest::newRow("Monday: blank band from the left")
        << weekend << u"2026-05-11"_s << 1 << true << false << false;

    // Tuesday 12 to Thursday 14 May within one row.
    const auto midweek = allDay(u"midweek"_s, u"2026-05-12"_s, u"2026-05-15"_s);
    QTest::newRow("three days, first: open trailing")
        << midweek << u"2026-05-12"_s << 2 << false << true << true;
    QTest::newRow("three days, middle: open both")
        << midweek << u"2026-05-13"_s << 3 << true << true << false;
    QTest::newRow("three days, last: open leading")
        << midweek << u"2026-05-14"_s << 4 << true << false << false;

    // 30 April to 2 May with 1 May in the first column of a row.
    const auto mayDay = allDay(u"mayDay"_s, u"2026-04-30"_s, u"2026-05-03"_s);
    // The column passed in, not the date, marks the row's start: 1 May 2026 is a Friday, so this
    // is a grid whose weeks begin on Friday.
    QTest::newRow("label again at a row start")
        << mayDay << u"2026-05-01"_s << 0 << false << true << true;
    QTest::newRow("last day does not run on")
        << mayDay << u"2026-05-02"_s << 1 << true << false << false;

    // Column 3 is away from both row edges, here and in the rows below, so closed sides can only
    // come from the record.
    QTest::newRow("one-day all-day event") << allDay(u"one"_s, u"2026-05-12"_s, u"2026-05-13"_s)
                                           << u"2026-05-12"_s << 3 << false << false << true;
    // Although it ends on 13 May, a timed event gets no band; eventsByDay lists it on its first
    // day alone.
    QTest::newRow("timed event over midnight")
        << makeEvent(u"late"_s, at(u"2026-05-12"_s, u"23:00"_s), at(u"2026-05-13"_s, u"01:00"_s))
        << u"2026-05-12"_s << 3 << false << false << true;
    QTest::newRow("no end key") << allDay(u"open"_s, u"2026-05-11"_s, std::nullopt)
                                << u"2026-05-12"_s << 3 << false << false << true;
    // The day asked for lies between the reversed keys, where a careless range check could take it
    // for the middle of a band.
    QTest::newRow("end before start") << allDay(u"back"_s, u"2026-05-14"_s, u"2026-05-11"_s)
                                      << u"2026-05-12"_s << 3 << false << false << true;
}

void tst_MonthGridRules::segments()
{
    QFETCH(std::shared_ptr<CalendarEventRecord>, record);
    QFETCH(QString, dayKey);
    QFETCH(int, column);
    QFETCH(bool, fromPrevious);
    QFETCH(bool, toNext);
    QFETCH(bool, label);

    const Segment segment = MonthGridRules::monthEventSegment(*record, day(dayKey), column);
    QCOMPARE(segment.continuesFromPrevious, fromPrevious);
    QCOMPARE(segment.continuesToNext, toNext);
    QCOMPARE(segment.showsLabel, label);
}

// The expected keys have to be listed in ascending order, because the test sorts what it finds.
void tst_MonthGridRules::eventsByDay_data()
{
    QTest::addColumn<std::shared_ptr<CalendarEventRecord>>("record");
    QTest::addColumn<QStringList>("dayKeys");

    QTest::newRow("all-day, end key exclusive")
        << allDay(u"a"_s, u"2026-04-30"_s, u"2026-05-03"_s)
        << QStringList{u"2026-04-30"_s, u"2026-05-01"_s, u"2026-05-02"_s};
    // The event begins six days before the grid; 26 and 27 April are what remains before the
    // exclusive end key of the 28th.
    QTest::newRow("all-day, cut at the grid's start")
        << allDay(u"a"_s, u"2026-04-20"_s, u"2026-04-28"_s)
        << QStringList{u"2026-04-26"_s, u"2026-04-27"_s};
    // Such an event is placed on no day at all, while monthEventSegment still answers for it with
    // a plain labelled block.
    QTest::newRow("all-day without end key")
        << allDay(u"a"_s, u"2026-05-01"_s, std::nullopt) << QStringList{};
    QTest::newRow("timed over midnight: first day only")
        << makeEvent(u"t"_s, at(u"2026-05-12"_s, u"23:00"_s), at(u"2026-05-13"_s, u"01:00"_s))
        << QStringList{u"2026-05-12"_s};
    QTest::newRow("timed without start")
        << makeEvent(u"t"_s, std::nullopt, std::nullopt) << QStringList{};
}

void tst_MonthGridRules::eventsByDay()
{
    QFETCH(std::shared_ptr<CalendarEventRecord>, record);
    QFETCH(QStringList, dayKeys);

    // The grid of May 2026, weeks from Sunday: 26 April to 6 June.
    const auto byDay = MonthGridRules::eventsByDay({record}, daysFrom(u"2026-04-26"_s, 42));
    QStringList found = byDay.keys();
    // Frees the comparison from the container's key order; yyyy-MM-dd text sorts as the dates do.
    found.sort();
    // Days without events must have no entry, since an empty list under a key would show up here
    // as well.
    QCOMPARE(found, dayKeys);
}

void tst_MonthGridRules::tasksByDayKeepsOrderAndSkipsUndatedTasks()
{
    const auto byDay =
        MonthGridRules::tasksByDay({task(u"b"_s, u"2026-05-12"_s), task(u"none"_s, std::nullopt),
                                    task(u"a"_s, u"2026-05-12"_s)});
    QCOMPARE(byDay.size(), 1);
    const auto tasks = byDay.value(u"2026-05-12"_s);
    QCOMPARE(tasks.size(), 2);
    // "b" was given before "a", so a sort by ID would fail here.
    QCOMPARE(tasks.at(0)->remoteID(), u"b"_s);
    QCOMPARE(tasks.at(1)->remoteID(), u"a"_s);
    // Events keep their given order too.
    const auto first = allDay(u"z"_s, u"2026-05-12"_s, u"2026-05-13"_s);
    const auto second = allDay(u"y"_s, u"2026-05-12"_s, u"2026-05-13"_s);
    const auto events = MonthGridRules::eventsByDay({first, second}, daysFrom(u"2026-05-12"_s, 1));
    QCOMPARE(idsOf(events.value(u"2026-05-12"_s)), (QStringList{u"z"_s, u"y"_s}));
}

// The kind names one of the records built in eventDrops and also ends the payload; "unknown"
// matches none of them.
void tst_MonthGridRules::eventDrops_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("targetKey");
    // "yyyy-MM-dd HH:mm" in the zone, or empty for no drop.
    QTest::addColumn<QString>("newStart");

    QTest::newRow("timed keeps its clock time")
        << QByteArray("Asia/Tokyo") << u"timed"_s << u"2026-05-20"_s << u"2026-05-20 09:30"_s;
    // An unchanged day is not filtered out, so whoever receives the drop has to expect a start
    // equal to the old one.
    QTest::newRow("timed on its own day is still handed on")
        << QByteArray("Asia/Tokyo") << u"timed"_s << u"2026-05-12"_s << u"2026-05-12 09:30"_s;
    QTest::newRow("three-day all-day starts the new day")
        << QByteArray("Asia/Tokyo") << u"threeDays"_s << u"2026-05-20"_s << u"2026-05-20 00:00"_s;
    QTest::newRow("read-only calendar")
        << QByteArray("Asia/Tokyo") << u"readOnly"_s << u"2026-05-20"_s << QString();
    QTest::newRow("series master")
        << QByteArray("Asia/Tokyo") << u"master"_s << u"2026-05-20"_s << QString();
    QTest::newRow("recurrence not synced")
        << QByteArray("Asia/Tokyo") << u"unsynced"_s << u"2026-05-20"_s << QString();
    QTest::newRow("unknown key is not taken for a task")
        << QByteArray("Asia/Tokyo") << u"unknown"_s << u"2026-05-20"_s << QString();
    // Clocks in New York jump from 02:00 to 03:00 on 8 March 2026, so 02:30 does not exist; the
    // result is 03:00, not 03:30.
    QTest::newRow("clock gap: the next existing time")
        << QByteArray("America/New_York") << u"earlyTimed"_s << u"2026-03-08"_s
        << u"2026-03-08 03:00"_s;
}

void tst_MonthGridRules::eventDrops()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, kind);
    QFETCH(QString, targetKey);
    QFETCH(QString, newStart);
    // Has to come before the records are built, so that their clock times are meant in the row's
    // zone.
    useZone(zone);

    const auto timed =
        makeEvent(u"timed"_s, at(u"2026-05-12"_s, u"09:30"_s), at(u"2026-05-12"_s, u"10:30"_s));
    const auto earlyTimed = makeEvent(u"earlyTimed"_s, at(u"2026-03-01"_s, u"02:30"_s),
                                      at(u"2026-03-01"_s, u"03:30"_s));
    const auto threeDays = allDay(u"threeDays"_s, u"2026-05-12"_s, u"2026-05-15"_s);
    const auto readOnly = allDay(u"readOnly"_s, u"2026-05-12"_s, u"2026-05-13"_s);
    // The payload still reads "cal|readOnly", but the calendar is now one outside the writable set
    // {"cal"} passed to resolveDrop.
    readOnly->setCalendarID(u"holidays"_s);
    const auto master = allDay(u"master"_s, u"2026-05-12"_s, u"2026-05-13"_s);
    master->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
    const auto unsynced = allDay(u"unsynced"_s, u"2026-05-12"_s, u"2026-05-13"_s);
    unsynced->setRecurrenceSynced(false);
    // A task whose ID reads like an event payload must not be moved instead.
    const auto lookalike = task(u"calendar-event:cal|unknown"_s, u"2026-05-12"_s);

    // The whole set of records goes in for each row, so the right one must be found by its key.
    const auto drop = MonthGridRules::resolveDrop(
        u"calendar-event:cal|"_s + kind, day(targetKey),
        {timed, earlyTimed, threeDays, readOnly, master, unsynced}, {lookalike}, {u"cal"_s});
    if (newStart.isEmpty()) {
        QVERIFY(!drop);
    } else {
        QVERIFY(drop);
        QCOMPARE(drop->event->remoteID(), kind);
        // A drop carries either an event or a task; the callers tell the two apart by which
        // pointer is set.
        QVERIFY(!drop->task);
        QCOMPARE(
            drop->newStart.toTimeZone(QTimeZone::systemTimeZone()).toString(u"yyyy-MM-dd HH:mm"_s),
            newStart);
    }
    // initTestCase runs only once, so the zone of this row would otherwise stay in force for later
    // rows and tests.
    useZone("Asia/Tokyo");
}

// A task travels as its bare ID, without a prefix such as "calendar-event:". An empty dayKey
// stands for no drop.
void tst_MonthGridRules::taskDrops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dayKey");

    QTest::newRow("task gets the day's key") << u"t1"_s << u"2026-05-20"_s;
    QTest::newRow("its own day is still handed on") << u"t1"_s << u"2026-05-12"_s;
    // A missing due day does not prevent a drop; the task simply receives the target's key.
    QTest::newRow("task without due day") << u"t2"_s << u"2026-05-20"_s;
    QTest::newRow("unknown task") << u"t3"_s << QString();
    QTest::newRow("empty text") << QString() << QString();
    QTest::newRow("case differs") << u"T1"_s << QString();
}

void tst_MonthGridRules::taskDrops()
{
    QFETCH(QString, text);
    QFETCH(QString, dayKey);

    const QList<MonthGridRules::TaskPointer> tasks{task(u"t1"_s, u"2026-05-12"_s),
                                                   task(u"t2"_s, std::nullopt)};
    // Rows that expect no drop still need a valid target, so that the refusal comes from the text
    // and not from the day.
    const QDate target = dayKey.isEmpty() ? day(u"2026-05-20"_s) : day(dayKey);
    const auto drop = MonthGridRules::resolveDrop(text, target, {}, tasks, {u"cal"_s});
    if (dayKey.isEmpty()) {
        QVERIFY(!drop);
        // Leaves before the checks below, which read through the optional.
        return;
    }
    QVERIFY(drop);
    QVERIFY(!drop->event);
    QCOMPARE(drop->task->remoteID(), text);
    QCOMPARE(drop->dayKey, dayKey);
}

// Runs on QCoreApplication, which suffices because no test creates a widget.
QTEST_GUILESS_MAIN(tst_MonthGridRules)
#include "tst_MonthGridRules.moc"
