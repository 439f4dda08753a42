/*
 * Checks how calendar items are ordered, sized and worded, using plain values and no window. Most
 * tests pair a table of rows with a body that turns a row's short text into records, calls one
 * layout function and compares the result exactly. The process-wide TZ setting is the state they
 * share: it is reset before each row, and a body that needs another zone sets it before building
 * any instant. Heights and lanes are judged by clock reading, not elapsed time, so days of 23, 24
 * and 25 hours fill the same grid. One seeded run checks placement, block and lane geometry
 * together.
 */
#include "model/CalendarEventRecord.h"
#include "model/DistantPast.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "ui/calendar/BlockGeometry.h"
#include "ui/calendar/DayBounds.h"
#include "ui/calendar/DayItems.h"
#include "ui/calendar/EventClockSpan.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/LaneGeometry.h"
#include "ui/calendar/QuarterHourSnap.h"
#include "ui/calendar/RecordOrdering.h"
#include "ui/calendar/SpokenEventFacts.h"
#include "ui/calendar/WeekTimeGridLayout.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

using EventList = QList<std::shared_ptr<CalendarEventRecord>>;
using TaskList = QList<std::shared_ptr<TaskRecord>>;

// Columns and QFETCH carry their values through Qt's metatype system, which these declarations
// open to the two types.
Q_DECLARE_METATYPE(std::shared_ptr<CalendarEventRecord>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A minute is 56/60 high and a whole day 24 * 56 = 1344; the expected positions in the tables are
// worked out from this number, so changing it invalidates them.
constexpr double hourHeight = 56;

// The grid reads the system zone afresh; every case names the zone it runs in.
void useZone(const QByteArray &zone)
{
    // Setting the variable is not enough for the C library, which keeps the zone it last read
    // until tzset() runs.
    qputenv("TZ", zone);
    tzset();
}

// A clock reading near `day`: "HH:mm", "-HH:mm" on the day before, "+HH:mm" on
// the day after, a trailing "'" for the later instant of a repeated reading.
QDateTime at(QDate day, QString reading)
{
    // The zone is looked up on each call, so useZone() has to run before a reading is turned into
    // an instant.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The shift is by calendar day, not by 24 hours, so the clock reading stays the same across a
    // clock change. The sign must be gone before the time is parsed.
    if (reading.startsWith(u'-') || reading.startsWith(u'+')) {
        day = day.addDays(reading.startsWith(u'-') ? -1 : 1);
        reading = reading.mid(1);
    }
    // Noted before left(5) cuts the text to "HH:mm" and drops the mark.
    const bool later = reading.endsWith(u'\'');
    const QTime time = QTime::fromString(reading.left(5), u"HH:mm"_s);
    // The result is dereferenced unchecked, so a row may name only readings that resolve on that
    // day, not one inside a skipped hour. A repeated reading comes back as its first instant,
    // which the mark below relies on.
    QDateTime instant =
        *LocalTimeResolver::resolve(day, time, zone, LocalTimeResolver::Policy::reject);
    // This adds elapsed time: in New York on 1 November, 01:00 at 05:00 UTC becomes 06:00 UTC,
    // which reads 01:00 again. It holds for zones that set the clock back by exactly one hour.
    if (later)
        instant = instant.addSecs(3600);
    return instant;
}

// The day keys stay absent and the all-day flag false. Tests recognise the event by the bare key
// through remoteID(), or by "event:cal|key" as the id of a day item.
std::shared_ptr<CalendarEventRecord> timedEvent(const QString &key, std::optional<QDateTime> start,
                                                std::optional<QDateTime> end)
{
    return std::make_shared<CalendarEventRecord>(u"cal|"_s + key, u"cal"_s, key, key, start, end,
                                                 std::nullopt, std::nullopt, false, false,
                                                 std::nullopt, std::nullopt, std::nullopt);
}

// The mirror of timedEvent(): no instants, only day keys, and the flag set. The end key is
// exclusive, so 2025-05-01 to 2025-05-02 is a single day.
std::shared_ptr<CalendarEventRecord>
allDayEvent(const QString &key, std::optional<QString> startKey, std::optional<QString> endKey)
{
    return std::make_shared<CalendarEventRecord>(u"cal|"_s + key, u"cal"_s, key, key, std::nullopt,
                                                 std::nullopt, startKey, endKey, true, false,
                                                 std::nullopt, std::nullopt, std::nullopt);
}

// Shows up among day items as "task:list:id". A due key left out means a task with no due day.
std::shared_ptr<TaskRecord> task(const QString &id, std::optional<QString> due = std::nullopt)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, id, std::nullopt, u"needsAction"_s, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}

// Events written "key start end" in readings of `at`; "none" for an absent time.
EventList eventsOf(QDate day, const QStringList &lines)
{
    EventList events;
    for (const QString &line : lines) {
        const QStringList parts = line.split(u' ');
        // Only the exact word "none" gives an absent time; other text goes to at() and has to be a
        // reading it can resolve.
        const auto time = [&](const QString &text) -> std::optional<QDateTime> {
            if (text == u"none"_s)
                return std::nullopt;
            return at(day, text);
        };
        // Each line needs its three fields parted by single spaces, since the parts are indexed
        // without a check.
        events.append(timedEvent(parts[0], time(parts[1]), time(parts[2])));
    }
    return events;
}

// "key:lane/laneCount" for every placement, in order.
QStringList describe(const QList<TimedEventPlacement> &placements)
{
    // Keeping the order of the placements in the text lets one comparison check sorting, lane
    // choice and cluster width at once.
    QStringList described;
    for (const TimedEventPlacement &placement : placements)
        described.append(u"%1:%2/%3"_s.arg(placement.event->remoteID())
                             .arg(placement.lane)
                             .arg(placement.laneCount));
    return described;
}

QStringList idsOf(const QList<DayCalendarItem> &items)
{
    QStringList ids;
    for (const DayCalendarItem &item : items)
        ids.append(item.id());
    return ids;
}

} // namespace

// Qt Test finds the private slots by itself and feeds each test the rows of the slot with the same
// name plus "_data". That slot runs before init(), so tables either hold readings as text or name
// their zone outright.
class tst_CalendarLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs ahead of every row, not just once per test, so a zone set by one row does not leak into
    // the next.
    void init();
    void cleanupTestCase();
    void lanes_data();
    void lanes();
    void blockGeometry_data();
    void blockGeometry();
    void laneGeometry_data();
    void laneGeometry();
    void dayLength_data();
    void dayLength();
    void clockChangeBlocks_data();
    void clockChangeBlocks();
    void clockChangeLanes_data();
    void clockChangeLanes();
    void repeatedReadingsShareTheirHeight();
    void quarterHourSnap_data();
    void quarterHourSnap();
    void manyEventsStayInTheirColumns();
    void dayEventOrderIsStrictWeak_data();
    void dayEventOrderIsStrictWeak();
    void taskDueOrder_data();
    void taskDueOrder();
    void dayItems_data();
    void dayItems();
    void weekendAllDayEvent();
    void dateForDayKey_data();
    void dateForDayKey();
    void labelsAndTimes();
    void spansMultipleDays_data();
    void spansMultipleDays();
    void spokenDayCount_data();
    void spokenDayCount();

private:
    // Read while the test object is constructed, before the first init() overwrites the variable.
    QByteArray m_savedZone = qgetenv("TZ");
};

void tst_CalendarLayout::init()
{
    // Tokyo has no clock change on the dates used here, so tests that name no zone work with plain
    // 24-hour days.
    useZone("Asia/Tokyo");
}

void tst_CalendarLayout::cleanupTestCase()
{
    useZone(m_savedZone);
}

void tst_CalendarLayout::lanes_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no events") << QStringList() << QStringList();
    // C starts just as A ends, so it takes lane 0 again. B overlaps both and ties them into one
    // cluster, which is why all three share a lane count of 2.
    QTest::newRow("a chain of overlaps takes two lanes")
        << QStringList{u"A 09:00 11:00"_s, u"B 10:00 12:00"_s, u"C 11:00 13:00"_s}
        << QStringList{u"A:0/2"_s, u"B:1/2"_s, u"C:0/2"_s};
    // Y ends first and Z last, yet neither moves: length plays no part in breaking a tie.
    QTest::newRow("equal starts keep the input order")
        << QStringList{u"X 10:00 11:00"_s, u"Y 10:00 10:30"_s, u"Z 10:00 12:00"_s}
        << QStringList{u"X:0/3"_s, u"Y:1/3"_s, u"Z:2/3"_s};
    QTest::newRow("sorted by start") << QStringList{u"late 12:00 13:00"_s, u"early 09:00 10:00"_s}
                                     << QStringList{u"early:0/1"_s, u"late:0/1"_s};
    // Ends are exclusive, so 11:00 belongs to B alone and each event keeps the full width.
    QTest::newRow("touching events form two clusters")
        << QStringList{u"A 10:00 11:00"_s, u"B 11:00 12:00"_s}
        << QStringList{u"A:0/1"_s, u"B:0/1"_s};
    // A counts from 00:00 here and still overlaps B between 00:30 and 01:00.
    QTest::newRow("the day before is clipped to the day")
        << QStringList{u"A -23:00 01:00"_s, u"B 00:30 02:00"_s}
        << QStringList{u"A:0/2"_s, u"B:1/2"_s};
    // Both are clipped to 00:00 and so tie. A began at 22:00, an hour before B, but B stays first
    // because ties follow the input order and not the true start.
    QTest::newRow("events begun the day before keep their own order")
        << QStringList{u"B -23:00 02:00"_s, u"A -22:00 02:00"_s}
        << QStringList{u"A:0/2"_s, u"B:1/2"_s};
    // The day includes its first instant and excludes its last: A only touches the start, B only
    // the end.
    QTest::newRow("ends at the day's start or starts at its end")
        << QStringList{u"A -23:00 00:00"_s, u"B +00:00 +01:00"_s} << QStringList();
    QTest::newRow("no start, never shown") << QStringList{u"A none 10:00"_s} << QStringList();
    // A counts as 00:00 to 01:00 and meets B at 00:45. An hour from its own start would end at
    // 00:30 and leave the two apart. Block height follows that other rule; see the last row of
    // blockGeometry_data().
    QTest::newRow("no end counts an hour from the clipped start")
        << QStringList{u"A -23:30 none"_s, u"B 00:45 02:00"_s}
        << QStringList{u"A:0/2"_s, u"B:1/2"_s};
}

void tst_CalendarLayout::lanes()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    const QDate day(2026, 5, 12);
    EventList list = eventsOf(day, events);
    // No row expects this event, so each one also checks that all-day events get no lane.
    list.append(allDayEvent(u"allDay"_s, u"2026-05-12"_s, u"2026-05-13"_s));

    QCOMPARE(describe(WeekTimeGridLayout::timedPlacements(list, day)), expected);
}

void tst_CalendarLayout::blockGeometry_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");

    // 9 * 56 = 504 from the top, and one hour is 56 high.
    QTest::newRow("one hour") << u"A 09:00 10:00"_s << 504.0 << 56.0;
    // Ten minutes would be about 9.3 high; blocks are raised to a minimum of 22.
    QTest::newRow("10 minutes are 22 high") << u"A 10:00 10:10"_s << 560.0 << 22.0;
    QTest::newRow("no length is 22 high") << u"A 10:00 10:00"_s << 560.0 << 22.0;
    // At its true place of about 1334.7 a block 22 high would pass the bottom at 1344, so it is
    // moved up to 1344 - 22 = 1322.
    QTest::newRow("23:50 moves up to end at 24:00") << u"A 23:50 +00:00"_s << 1322.0 << 22.0;
    // Only the hour after midnight belongs to this day, so the block starts at 0 and is 56 high,
    // not 112.
    QTest::newRow("from the day before") << u"A -23:00 01:00"_s << 0.0 << 56.0;
    QTest::newRow("into the day after") << u"A 23:00 +01:00"_s << 1288.0 << 56.0;
    // 23:30 plus an hour is 00:30, and the half hour inside the day is 28 high.
    QTest::newRow("no end: an hour from its own start") << u"A -23:30 none"_s << 0.0 << 28.0;
}

void tst_CalendarLayout::blockGeometry()
{
    QFETCH(QString, event);
    QFETCH(double, y);
    QFETCH(double, height);
    const QDate day(2026, 5, 12);

    const BlockGeometry block = BlockGeometry::of(*eventsOf(day, {event}).first(), day, hourHeight);

    QCOMPARE(block.y, y);
    QCOMPARE(block.height, height);
}

void tst_CalendarLayout::laneGeometry_data()
{
    QTest::addColumn<int>("lane");
    QTest::addColumn<int>("laneCount");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");

    // The column keeps 3 free at either side: 100 - 6 = 94.
    QTest::newRow("one lane") << 0 << 1 << 100.0 << 3.0 << 94.0;
    // Two gaps of 3 part the three lanes, so each is (94 - 6) / 3 = 88 / 3 wide. The second starts
    // at 3 + 88 / 3 + 3 = 35 1/3, and the third ends at 97.
    QTest::newRow("first of three") << 0 << 3 << 100.0 << 3.0 << 88.0 / 3;
    QTest::newRow("second of three") << 1 << 3 << 100.0 << 35.0 + 1.0 / 3 << 88.0 / 3;
    QTest::newRow("third of three") << 2 << 3 << 100.0 << 67.0 + 2.0 / 3 << 88.0 / 3;
    // The margins use up all 6, and the width is held at 1 instead of falling to 0.
    QTest::newRow("narrow column") << 0 << 1 << 6.0 << 3.0 << 1.0;
}

void tst_CalendarLayout::laneGeometry()
{
    QFETCH(int, lane);
    QFETCH(int, laneCount);
    QFETCH(double, columnWidth);
    QFETCH(double, x);
    QFETCH(double, width);

    const LaneGeometry geometry = LaneGeometry::of(lane, laneCount, columnWidth);

    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.width, width);
}

void tst_CalendarLayout::dayLength_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hours");

    QTest::newRow("Tokyo, 8 March") << "Asia/Tokyo"_ba << QDate(2026, 3, 8) << 24;
    QTest::newRow("Tokyo, 1 November") << "Asia/Tokyo"_ba << QDate(2026, 11, 1) << 24;
    QTest::newRow("New York, 7 March") << "America/New_York"_ba << QDate(2026, 3, 7) << 24;
    // The clock jumps from 02:00 to 03:00, which leaves 23 elapsed hours. On 1 November an hour is
    // repeated, giving 25.
    QTest::newRow("New York, 8 March") << "America/New_York"_ba << QDate(2026, 3, 8) << 23;
    QTest::newRow("New York, 1 November") << "America/New_York"_ba << QDate(2026, 11, 1) << 25;
}

void tst_CalendarLayout::dayLength()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(int, hours);
    useZone(zone);

    const DayBounds bounds = DayBounds::of(day);

    // secsTo() counts elapsed time, which varies with the day, while clockMinutes() below has to
    // run from 0 to 1440 whatever the length. The end is itself a midnight but must count as 1440,
    // or a block ending there would have no height.
    QCOMPARE(bounds.start().secsTo(bounds.end()), hours * 3600);
    QCOMPARE(bounds.clockMinutes(bounds.start()), 0.0);
    QCOMPARE(bounds.clockMinutes(bounds.end()), 1440.0);
}

void tst_CalendarLayout::clockChangeBlocks_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("event");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");

    const QDate spring(2026, 3, 8);
    const QDate autumn(2026, 11, 1);
    QTest::newRow("Tokyo, 01:00 to 04:00")
        << "Asia/Tokyo"_ba << spring << u"A 01:00 04:00"_s << 56.0 << 168.0;
    QTest::newRow("Tokyo, whole day")
        << "Asia/Tokyo"_ba << autumn << u"A 00:00 +00:00"_s << 0.0 << 1344.0;
    // Only two hours pass between these readings, but the block covers three hours of the grid, 3
    // * 56 = 168, just as in Tokyo.
    QTest::newRow("skipped hour, 01:00 to 04:00")
        << "America/New_York"_ba << spring << u"A 01:00 04:00"_s << 56.0 << 168.0;
    QTest::newRow("skipped hour, whole day")
        << "America/New_York"_ba << spring << u"A 00:00 +00:00"_s << 0.0 << 1344.0;
    // 23.25 * 56 = 1302. Counting elapsed time from midnight would draw it an hour too high on
    // this day.
    QTest::newRow("skipped hour, last event")
        << "America/New_York"_ba << spring << u"A 23:15 23:45"_s << 1302.0 << 28.0;
    QTest::newRow("repeated hour, whole day")
        << "America/New_York"_ba << autumn << u"A 00:00 +00:00"_s << 0.0 << 1344.0;
    // Noon the day before to noon the day after is clipped at both ends to the whole grid, even
    // though this day lasts 25 hours.
    QTest::newRow("repeated hour, long block from the day before")
        << "America/New_York"_ba << autumn << u"A -12:00 +12:00"_s << 0.0 << 1344.0;
    // Two hours pass from 00:30 to the second 01:30, but the readings are one hour apart, so the
    // height is 56.
    QTest::newRow("repeated hour, across the change")
        << "America/New_York"_ba << autumn << u"A 00:30 01:30'"_s << 28.0 << 56.0;
    QTest::newRow("repeated hour, evening")
        << "America/New_York"_ba << autumn << u"A 22:00 +00:00"_s << 1232.0 << 112.0;
}

void tst_CalendarLayout::clockChangeBlocks()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QString, event);
    QFETCH(double, y);
    QFETCH(double, height);
    useZone(zone);
    // Makes sure the zone really changed, so that a wrong position below can be blamed on the
    // geometry.
    QCOMPARE(QTimeZone::systemTimeZoneId(), zone);

    const BlockGeometry block = BlockGeometry::of(*eventsOf(day, {event}).first(), day, hourHeight);

    QCOMPARE(block.y, y);
    QCOMPARE(block.height, height);
    // These bounds hold for every row: a block stays on the 24-hour grid even on a day of 25
    // hours.
    QVERIFY(block.y >= 0);
    QVERIFY(block.y + block.height <= 24 * hourHeight);
}

void tst_CalendarLayout::clockChangeLanes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    const QDate spring(2026, 3, 8);
    const QDate autumn(2026, 11, 1);
    // The events are an hour apart in time but would be drawn on the same stretch of the grid, so
    // they need two lanes.
    QTest::newRow("the two 01:00s side by side")
        << "America/New_York"_ba << autumn
        << QStringList{u"first 01:00 01:30"_s, u"second 01:00' 01:30'"_s}
        << QStringList{u"first:0/2"_s, u"second:1/2"_s};
    // G happens after F, yet it reads 01:00 and so sorts before F's 01:45. It overlaps E on the
    // clock and takes lane 1. F starts after both have ended by their readings and forms a cluster
    // of its own.
    QTest::newRow("a later instant that reads earlier joins its cluster")
        << "America/New_York"_ba << autumn
        << QStringList{u"E 00:30 01:40"_s, u"F 01:45 01:50"_s, u"G 01:00' 01:20'"_s}
        << QStringList{u"E:0/2"_s, u"G:1/2"_s, u"F:0/1"_s};
    QTest::newRow("Tokyo has no repeated hour")
        << "Asia/Tokyo"_ba << autumn << QStringList{u"first 01:00 01:30"_s, u"second 02:00 02:30"_s}
        << QStringList{u"first:0/1"_s, u"second:0/1"_s};
    // "next" starts exactly at the day's end and is left out. Taking the end as 24 hours after the
    // start would put it at 01:00 the next day and let "next" in.
    QTest::newRow("the 23-hour day keeps its last event")
        << "America/New_York"_ba << spring
        << QStringList{u"late 23:00 +00:00"_s, u"last 23:30 23:59"_s, u"next +00:00 +00:30"_s}
        << QStringList{u"late:0/2"_s, u"last:1/2"_s};
}

void tst_CalendarLayout::clockChangeLanes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    useZone(zone);

    QCOMPARE(describe(WeekTimeGridLayout::timedPlacements(eventsOf(day, events), day)), expected);
}

void tst_CalendarLayout::repeatedReadingsShareTheirHeight()
{
    useZone("America/New_York");
    const QDate day(2026, 11, 1);
    const EventList events = eventsOf(day, {u"first 01:00 01:30"_s, u"second 01:00' 01:30'"_s});
    // Proves that the two texts gave different instants: 01:00 is 05:00 UTC in summer time and
    // 06:00 UTC in standard time. Without this, equal positions below would show nothing.
    QCOMPARE(events[0]->startAt()->toUTC(), QDateTime(day, QTime(5, 0), Qt::UTC));
    QCOMPARE(events[1]->startAt()->toUTC(), QDateTime(day, QTime(6, 0), Qt::UTC));

    for (const auto &event : events) {
        const BlockGeometry block = BlockGeometry::of(*event, day, hourHeight);
        QCOMPARE(block.y, hourHeight);
        QCOMPARE(block.height, hourHeight / 2);
    }
}

void tst_CalendarLayout::quarterHourSnap_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<double>("y");
    QTest::addColumn<QDateTime>("expected");

    const QDate may(2026, 5, 12);
    // The zone is named because the system zone may still be the one the previous test set while
    // this table is built.
    const auto tokyo = [&](int hour, int minute) {
        return QDateTime(may, QTime(hour, minute), QTimeZone("Asia/Tokyo"));
    };
    QTest::newRow("top") << "Asia/Tokyo"_ba << may << 0.0 << tokyo(0, 0);
    // A point above the grid is held at its first quarter hour.
    QTest::newRow("above the top") << "Asia/Tokyo"_ba << may << -5.0 << tokyo(0, 0);
    // 559 / 56 hours is about 598.9 minutes. Snapping goes down to the quarter already begun, not
    // to the nearest one, which would be 10:00.
    QTest::newRow("09:58.9 snaps down") << "Asia/Tokyo"_ba << may << 559.0 << tokyo(9, 45);
    QTest::newRow("just past 10:00") << "Asia/Tokyo"_ba << may << 561.0 << tokyo(10, 0);
    // The bottom edge reads 24:00, which belongs to the next day, so the result is held at the
    // last quarter hour of this one.
    QTest::newRow("bottom") << "Asia/Tokyo"_ba << may << 1344.0 << tokyo(23, 45);
    // About 1.07e12 minutes, more than a 32-bit integer can hold, and still expected to end at the
    // last quarter.
    QTest::newRow("far below") << "Asia/Tokyo"_ba << may << 1.0e12 << tokyo(23, 45);
    // 140 / 56 = 2.5 hours, a reading that does not exist on this day. The result is the first one
    // after the gap, 03:00, or 07:00 UTC.
    QTest::newRow("skipped 02:30 gives 03:00")
        << "America/New_York"_ba << QDate(2026, 3, 8) << 140.0
        << QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC);
    // 84 / 56 = 1.5 hours. Of the two instants that read 01:30, the summer time one at 05:30 UTC
    // is taken.
    QTest::newRow("repeated 01:30 gives the first")
        << "America/New_York"_ba << QDate(2026, 11, 1) << 84.0
        << QDateTime(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC);
}

void tst_CalendarLayout::quarterHourSnap()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(double, y);
    QFETCH(QDateTime, expected);
    useZone(zone);

    const QDateTime time = QuarterHourSnap::time(y, day, hourHeight);

    // Expected values are given in Tokyo time or UTC, so the instants are compared and not how
    // they are written.
    QCOMPARE(time.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void tst_CalendarLayout::manyEventsStayInTheirColumns()
{
    useZone("America/New_York");
    const QDate firstDay(2026, 11, 1);
    // A fixed seed gives the same events on every run, so a failure can be repeated. Adding,
    // removing or reordering draws changes all the events after that point.
    QRandomGenerator random(20261101);
    EventList events;
    for (int i = 0; i < 500; ++i) {
        // Starts from the day before the week to the day after it, on any minute.
        const QDateTime start =
            LocalTimeResolver::startOfDay(firstDay.addDays(-1), QTimeZone::systemTimeZone())
                .addSecs(qint64(random.bounded(9 * 24 * 60)) * 60);
        // About one event in ten has no end; the others last 0 to 299 minutes, which brings in
        // events without length and events over midnight.
        const std::optional<QDateTime> end =
            random.bounded(10) == 0
                ? std::nullopt
                : std::optional<QDateTime>(start.addSecs(qint64(random.bounded(300)) * 60));
        events.append(timedEvent(u"e%1"_s.arg(i), start, end));
    }

    const double columnWidth = 400;
    // The week opens on the 25-hour day, and the same list is laid out for each day, so an event
    // over midnight is placed once on either side.
    for (int offset = 0; offset < 7; ++offset) {
        const DayBounds day = DayBounds::of(firstDay.addDays(offset));
        const QList<TimedEventPlacement> placements =
            WeekTimeGridLayout::timedPlacements(events, day);
        // Counting with overlapsDay() checks the placements against the rule for belonging to a
        // day: a dropped or doubled event makes the numbers differ.
        const qsizetype taking = std::count_if(events.begin(), events.end(), [&](const auto &e) {
            return WeekTimeGridLayout::overlapsDay(*e, day);
        });
        QCOMPARE(placements.size(), taking);
        for (const TimedEventPlacement &placement : placements) {
            const BlockGeometry block = BlockGeometry::of(*placement.event, day, hourHeight);
            const LaneGeometry lane =
                LaneGeometry::of(placement.lane, placement.laneCount, columnWidth);
            QVERIFY(placement.lane >= 0 && placement.lane < placement.laneCount);
            // The small allowance absorbs rounding in the sums of doubles.
            QVERIFY(block.y >= 0 && block.y + block.height <= 24 * hourHeight + 1e-9);
            QVERIFY(lane.x >= 0 && lane.x + lane.width <= columnWidth + 1e-9);
        }
        // Events that share a stretch of the clock never share a stretch of the width.
        for (qsizetype i = 0; i < placements.size(); ++i) {
            // Overlap is taken from clock spans, not instants, so events in the two passes of the
            // repeated hour have to be kept apart as well.
            const EventClockSpan a = EventClockSpan::forLanes(*placements[i].event, day);
            const LaneGeometry aLane =
                LaneGeometry::of(placements[i].lane, placements[i].laneCount, columnWidth);
            for (qsizetype j = i + 1; j < placements.size(); ++j) {
                if (!a.overlaps(EventClockSpan::forLanes(*placements[j].event, day)))
                    continue;
                const LaneGeometry bLane =
                    LaneGeometry::of(placements[j].lane, placements[j].laneCount, columnWidth);
                // No allowance is needed, since neighbouring lanes of one cluster have a gap
                // between them.
                const bool apart =
                    aLane.x + aLane.width <= bLane.x || bLane.x + bLane.width <= aLane.x;
                if (!apart)
                    QFAIL(qPrintable(u"%1 and %2 on %3"_s.arg(
                        placements[i].id(), placements[j].id(), day.day().toString(Qt::ISODate))));
            }
        }
    }
}

void tst_CalendarLayout::dayEventOrderIsStrictWeak_data()
{
    QTest::addColumn<EventList>("expectedOrder");

    const QDateTime noon(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
    // b has an empty start key and still lands between a and c, which have none, so the two cases
    // must rank the same. d, with a real key, comes last.
    QTest::newRow("missing and empty start keys") << EventList{
        allDayEvent(u"a"_s, std::nullopt, std::nullopt), allDayEvent(u"b"_s, u""_s, std::nullopt),
        allDayEvent(u"c"_s, std::nullopt, u"2025-05-02"_s),
        allDayEvent(u"d"_s, u"2025-05-01"_s, u"2025-05-02"_s)};
    // A start at the distant past ranks like a missing one, which is why b can stand between a and
    // c.
    QTest::newRow("missing times and the distant past")
        << EventList{timedEvent(u"a"_s, std::nullopt, std::nullopt),
                     timedEvent(u"b"_s, distantPast(), std::nullopt),
                     timedEvent(u"c"_s, std::nullopt, noon), timedEvent(u"d"_s, noon, noon)};
    // The keys run against the expected order, so sorting by key alone would put the timed events
    // first and fail.
    QTest::newRow("all-day and timed mixed")
        << EventList{allDayEvent(u"e"_s, std::nullopt, std::nullopt),
                     allDayEvent(u"f"_s, u""_s, std::nullopt),
                     allDayEvent(u"g"_s, u"2025-05-01"_s, std::nullopt),
                     timedEvent(u"a"_s, std::nullopt, std::nullopt),
                     timedEvent(u"b"_s, distantPast(), std::nullopt),
                     timedEvent(u"c"_s, noon, std::nullopt)};
}

void tst_CalendarLayout::dayEventOrderIsStrictWeak()
{
    QFETCH(EventList, expectedOrder);
    const auto less = [](const std::shared_ptr<CalendarEventRecord> &a,
                         const std::shared_ptr<CalendarEventRecord> &b) {
        return DayItems::dayEventOrder(*a, *b);
    };
    // Neither comes before the other. This has to carry over from a to b to c as well, or groups
    // of equals would not be well defined.
    const auto equivalent = [&](const auto &a, const auto &b) {
        return !less(a, b) && !less(b, a);
    };
    // Tries every triple, repeats included. std::sort has undefined behaviour when its comparison
    // breaks one of these rules, so they are checked before it is used below.
    for (const auto &a : expectedOrder) {
        QVERIFY(!less(a, a));
        for (const auto &b : expectedOrder) {
            QVERIFY(!(less(a, b) && less(b, a)));
            for (const auto &c : expectedOrder) {
                if (less(a, b) && less(b, c))
                    QVERIFY(less(a, c));
                if (equivalent(a, b) && equivalent(b, c))
                    QVERIFY(equivalent(a, c));
            }
        }
    }

    EventList reversed(expectedOrder.rbegin(), expectedOrder.rend());
    // std::sort does not keep equals in place, so the exact order can be relied on only because
    // the comparison leaves no ties among these events.
    std::sort(reversed.begin(), reversed.end(), less);
    QCOMPARE(reversed, expectedOrder);
}

void tst_CalendarLayout::taskDueOrder_data()
{
    QTest::addColumn<QStringList>("dueKeys");
    QTest::addColumn<QStringList>("expectedIDs");

    // Ids follow the position in the input: t0 is due on the 2nd, t1 never and t2 on the 1st.
    QTest::newRow("by key, none last") << QStringList{u"2025-03-02"_s, u""_s, u"2025-03-01"_s}
                                       << QStringList{u"t2"_s, u"t0"_s, u"t1"_s};
    // The sort is stable, both among equal days and among tasks without one.
    QTest::newRow("equal keys keep their order")
        << QStringList{u"2025-03-02"_s, u""_s, u"2025-03-02"_s, u""_s}
        << QStringList{u"t0"_s, u"t2"_s, u"t1"_s, u"t3"_s};
    // "None last" has a limit: a key this late sorts behind a task with no due day.
    QTest::newRow("the year 9999 after none")
        << QStringList{u"9999-01-01"_s, u""_s} << QStringList{u"t1"_s, u"t0"_s};
    QTest::newRow("one task") << QStringList{u"2025-03-02"_s} << QStringList{u"t0"_s};
    QTest::newRow("no task") << QStringList() << QStringList();
}

void tst_CalendarLayout::taskDueOrder()
{
    QFETCH(QStringList, dueKeys);
    QFETCH(QStringList, expectedIDs);
    TaskList tasks;
    for (qsizetype i = 0; i < dueKeys.size(); ++i) {
        // An empty text in the table stands for a task without a due day.
        const std::optional<QString> due =
            dueKeys[i].isEmpty() ? std::nullopt : std::optional<QString>(dueKeys[i]);
        tasks.append(task(u"t%1"_s.arg(i), due));
    }

    RecordOrdering::sortTasksByDueDateKey(tasks);

    QStringList ids;
    for (const auto &sorted : tasks)
        ids.append(sorted->remoteID());
    QCOMPARE(ids, expectedIDs);
}

void tst_CalendarLayout::dayItems_data()
{
    QTest::addColumn<TaskList>("tasks");
    QTest::addColumn<EventList>("events");
    QTest::addColumn<QStringList>("expectedIDs");

    const QDate day(2025, 5, 1);
    // Naming the zone keeps these instants right whatever zone the process is in when the table is
    // built.
    const QTimeZone tokyo("Asia/Tokyo");
    const auto time = [&](int dayOffset, int hour) {
        return QDateTime(day.addDays(dayOffset), QTime(hour, 0), tokyo);
    };
    // B stands before A so that sorting the tasks by id would show up as a failure.
    const TaskList tasks{task(u"B"_s), task(u"A"_s)};

    QTest::newRow("nothing") << TaskList() << EventList() << QStringList();
    QTest::newRow("tasks keep their order")
        << tasks << EventList() << QStringList{u"task:list:B"_s, u"task:list:A"_s};
    QTest::newRow("one-day all-day event after the tasks")
        << tasks << EventList{allDayEvent(u"one"_s, u"2025-05-01"_s, u"2025-05-02"_s)}
        << QStringList{u"task:list:B"_s, u"task:list:A"_s, u"event:cal|one"_s};
    // The end key is the day after the last, so this event covers the 1st and the 2nd and moves
    // ahead of the tasks.
    QTest::newRow("two-day all-day event before the tasks")
        << tasks << EventList{allDayEvent(u"two"_s, u"2025-05-01"_s, u"2025-05-03"_s)}
        << QStringList{u"event:cal|two"_s, u"task:list:B"_s, u"task:list:A"_s};
    // Without a usable end key an event counts as one day and stays behind the tasks. The two tie
    // on their start key, so the remote key puts "bad" before "open".
    QTest::newRow("unreadable or missing end keys stay within the day")
        << TaskList{task(u"T"_s)}
        << EventList{allDayEvent(u"open"_s, u"2025-05-01"_s, std::nullopt),
                     allDayEvent(u"bad"_s, u"2025-05-01"_s, u"soon"_s)}
        << QStringList{u"task:list:T"_s, u"event:cal|bad"_s, u"event:cal|open"_s};
    // "over" runs to 01:00 and goes ahead of the task. "midnight" ends exactly at 00:00, stays
    // within its day and follows "open" by start time, 10:00 after 09:00.
    QTest::newRow("timed events over midnight")
        << TaskList{task(u"T"_s)}
        << EventList{timedEvent(u"midnight"_s, time(0, 10), time(1, 0)),
                     timedEvent(u"over"_s, time(0, 23), time(1, 1)),
                     timedEvent(u"open"_s, time(0, 9), std::nullopt)}
        << QStringList{u"event:cal|over"_s, u"task:list:T"_s, u"event:cal|open"_s,
                       u"event:cal|midnight"_s};
    // x and y both start at 09:00 and are given in reverse, so only the remote key can put x
    // first.
    QTest::newRow("all-day first, then by key, time and remote key")
        << TaskList()
        << EventList{timedEvent(u"late"_s, time(0, 15), time(0, 16)),
                     timedEvent(u"y"_s, time(0, 9), time(0, 10)),
                     timedEvent(u"x"_s, time(0, 9), time(0, 10)),
                     allDayEvent(u"second"_s, u"2025-05-02"_s, std::nullopt),
                     allDayEvent(u"first"_s, u"2025-05-01"_s, std::nullopt)}
        << QStringList{u"event:cal|first"_s, u"event:cal|second"_s, u"event:cal|x"_s,
                       u"event:cal|y"_s, u"event:cal|late"_s};
}

void tst_CalendarLayout::dayItems()
{
    QFETCH(TaskList, tasks);
    QFETCH(EventList, events);
    QFETCH(QStringList, expectedIDs);

    QCOMPARE(idsOf(DayItems::dayItems(tasks, events)), expectedIDs);
}

void tst_CalendarLayout::weekendAllDayEvent()
{
    // Saturday 7 March to Monday 9 March 2026, the end key being the day after.
    const auto weekend = allDayEvent(u"weekend"_s, u"2026-03-07"_s, u"2026-03-10"_s);
    const auto monday = allDayEvent(u"monday"_s, u"2026-03-09"_s, u"2026-03-10"_s);
    QVERIFY(GridHelpers::isMultiDayAllDay(*weekend));
    QVERIFY(!GridHelpers::isMultiDayAllDay(*monday));

    for (const QDate day : {QDate(2026, 3, 7), QDate(2026, 3, 8), QDate(2026, 3, 9)}) {
        // On Monday the one-day event is listed first, so the weekend event leads only if it is
        // really moved ahead of the task.
        const EventList events =
            day.dayOfWeek() == Qt::Monday ? EventList{monday, weekend} : EventList{weekend};
        const QStringList ids = idsOf(DayItems::dayItems({task(u"T"_s)}, events));
        QCOMPARE(ids.first(), u"event:cal|weekend"_s);
        QCOMPARE(ids.at(1), u"task:list:T"_s);
    }
}

void tst_CalendarLayout::dateForDayKey_data()
{
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("a day") << std::optional<QString>(u"2024-05-06"_s) << QDate(2024, 5, 6);
    // Parts that are no number are dropped, and the three numbers left over make the date.
    QTest::newRow("an extra part that is no number")
        << std::optional<QString>(u"2024-x-05-06"_s) << QDate(2024, 5, 6);
    QTest::newRow("a plus sign") << std::optional<QString>(u"2024-+05-06"_s) << QDate(2024, 5, 6);
    // Month 13 of 2025 becomes January 2026. In the same way 30 February 2025 is two days past the
    // 28th, so 2 March.
    QTest::newRow("month rolls over")
        << std::optional<QString>(u"2025-13-01"_s) << QDate(2026, 1, 1);
    QTest::newRow("day rolls over") << std::optional<QString>(u"2025-02-30"_s) << QDate(2025, 3, 2);
    // An invalid QDate in this column means that no date is expected at all. Exactly three numbers
    // are needed; two or four give nothing.
    QTest::newRow("year and month only") << std::optional<QString>(u"2024-05"_s) << QDate();
    QTest::newRow("a fourth number") << std::optional<QString>(u"2024-05-06-07"_s) << QDate();
    QTest::newRow("empty") << std::optional<QString>(u""_s) << QDate();
    QTest::newRow("absent") << std::optional<QString>() << QDate();
}

void tst_CalendarLayout::dateForDayKey()
{
    QFETCH(std::optional<QString>, key);
    QFETCH(QDate, expected);

    const std::optional<QDateTime> date = GridHelpers::dateForDayKey(key);

    QCOMPARE(date.has_value(), expected.isValid());
    // A day key stands for local midnight, here in Tokyo, the zone init() has set.
    if (date)
        QCOMPARE(*date, QDateTime(expected, QTime(0, 0), QTimeZone("Asia/Tokyo")));
}

void tst_CalendarLayout::labelsAndTimes()
{
    const QTimeZone tokyo("Asia/Tokyo");
    const QDate day(2026, 4, 1);
    QCOMPARE(GridHelpers::formatTimeHM(QDateTime(day, QTime(19, 5), tokyo), tokyo), u"19:05"_s);
    QCOMPARE(GridHelpers::formatTimeHM(QDateTime(day, QTime(0, 0), tokyo), tokyo), u"00:00"_s);
    // The same instant shown in another zone: midnight in Tokyo is 15:00 UTC the day before, 11:00
    // in New York in summer time.
    QCOMPARE(GridHelpers::formatTimeHM(QDateTime(day, QTime(0, 0), tokyo),
                                       QTimeZone("America/New_York")),
             u"11:00"_s);
    // The 1st carries its month, the 2nd only its number, and an invalid date gives an empty
    // label.
    QCOMPARE(GridHelpers::dayNumberLabel(day), u"4月1日"_s);
    QCOMPARE(GridHelpers::dayNumberLabel(day.addDays(1)), u"2"_s);
    QCOMPARE(GridHelpers::dayNumberLabel(QDate()), QString());
}

void tst_CalendarLayout::spansMultipleDays_data()
{
    QTest::addColumn<std::shared_ptr<CalendarEventRecord>>("event");
    QTest::addColumn<bool>("expected");

    const QDate day(2025, 5, 1);
    const QTimeZone tokyo("Asia/Tokyo");
    const auto time = [&](int dayOffset, int hour, int minute) {
        return QDateTime(day.addDays(dayOffset), QTime(hour, minute), tokyo);
    };
    QTest::newRow("one all-day day")
        << allDayEvent(u"a"_s, u"2025-05-01"_s, u"2025-05-02"_s) << false;
    QTest::newRow("two all-day days")
        << allDayEvent(u"a"_s, u"2025-05-01"_s, u"2025-05-03"_s) << true;
    QTest::newRow("no end key") << allDayEvent(u"a"_s, u"2025-05-01"_s, std::nullopt) << false;
    QTest::newRow("unreadable end key") << allDayEvent(u"a"_s, u"2025-05-01"_s, u"x"_s) << false;
    // The end is exclusive, so 00:00 adds no day, while one minute more in the next row does.
    QTest::newRow("to midnight") << timedEvent(u"a"_s, time(0, 22, 0), time(1, 0, 0)) << false;
    QTest::newRow("past midnight") << timedEvent(u"a"_s, time(0, 22, 0), time(1, 0, 1)) << true;
    QTest::newRow("no length") << timedEvent(u"a"_s, time(0, 22, 0), time(0, 22, 0)) << false;
    QTest::newRow("no end") << timedEvent(u"a"_s, time(0, 22, 0), std::nullopt) << false;
}

void tst_CalendarLayout::spansMultipleDays()
{
    QFETCH(std::shared_ptr<CalendarEventRecord>, event);
    QFETCH(bool, expected);

    QCOMPARE(GridHelpers::spansMultipleDays(*event), expected);
}

void tst_CalendarLayout::spokenDayCount_data()
{
    QTest::addColumn<std::shared_ptr<CalendarEventRecord>>("event");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("spoken");

    const QDate day(2025, 5, 1);
    const QTimeZone tokyo("Asia/Tokyo");
    const auto time = [&](int dayOffset, int hour, int minute) {
        return QDateTime(day.addDays(dayOffset), QTime(hour, minute), tokyo);
    };
    QTest::newRow("to midnight: one day")
        << timedEvent(u"a"_s, time(0, 22, 0), time(1, 0, 0)) << day << u"22:00〜00:00"_s;
    // The clock range is the event's own and is the same on both days; only the count after it,
    // day 1 or day 2 of 2, depends on the day asked about.
    QTest::newRow("past midnight, first day") << timedEvent(u"a"_s, time(0, 22, 0), time(1, 0, 30))
                                              << day << u"22:00〜00:30、1日目/2日"_s;
    QTest::newRow("past midnight, second day") << timedEvent(u"a"_s, time(0, 22, 0), time(1, 0, 30))
                                               << day.addDays(1) << u"22:00〜00:30、2日目/2日"_s;
    QTest::newRow("from midnight to midnight")
        << timedEvent(u"a"_s, time(0, 0, 0), time(1, 0, 0)) << day << u"00:00〜00:00"_s;
    QTest::newRow("one all-day day")
        << allDayEvent(u"a"_s, u"2025-05-01"_s, u"2025-05-02"_s) << day << u"終日"_s;
    // The exclusive end key makes this two days, so the 2nd is spoken as the second of two.
    QTest::newRow("second of two all-day days")
        << allDayEvent(u"a"_s, u"2025-05-01"_s, u"2025-05-03"_s) << day.addDays(1)
        << u"終日、2日目/2日"_s;
}

// A reader hears the day count only of an event that runs into another
// day: one that ends at midnight lasts its one day.
void tst_CalendarLayout::spokenDayCount()
{
    QFETCH(std::shared_ptr<CalendarEventRecord>, event);
    QFETCH(QDate, day);
    QFETCH(QString, spoken);

    QCOMPARE(SpokenEventFacts::timeText(*event, day), spoken);
}

// Starts only a core application, so no display is needed; nothing tested here creates a widget.
QTEST_GUILESS_MAIN(tst_CalendarLayout)
#include "tst_CalendarLayout.moc"
