/*
 * Checks how calendar navigation state moves between weeks and months, with a hand-set clock fixed
 * at nowText. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name
 * once per row. A row's dates travel as text and become QDate or QDateTime values inside the test,
 * after the row's zone is in force. Most tests start from CalendarNavigation::initial, overwrite
 * the fields the row is about, make one call and compare the fields afterwards. The zone is
 * process-wide state, so init sets it again before each row and cleanupTestCase puts the earlier
 * one back.
 */
#include "model/LocalTimeResolver.h"
#include "platform/ManualClock.h"
#include "ui/calendar/CalendarNavigation.h"
#include "ui/calendar/MonthGridDays.h"
#include "ui/calendar/WeekStart.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

// Lets the enum travel through the data tables: addColumn stores it as a meta-type and QFETCH
// reads it back.
Q_DECLARE_METATYPE(CalendarDisplayMode)

namespace {

// Navigation reads the system zone afresh; every case names the zone it runs in.
void useZone(const QByteArray &zone)
{
    // The variable has to change before tzset, which reads TZ to refresh the C library's zone
    // data.
    qputenv("TZ", zone);
    tzset();
}

// Text that is not an ISO date, the empty string included, gives an invalid QDate. The "week
// without days" row relies on this to get a week with no start.
QDate day(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

// "yyyy-MM-dd HH:mm" on the system zone's clock.
QDateTime at(const QString &text)
{
    // Needs exactly the date, one space and the time. The result of resolve is dereferenced
    // unchecked, so the text must be a reading that resolves in the zone currently set; call
    // useZone first when the zone matters.
    const QStringList parts = text.split(u' ');
    return *LocalTimeResolver::resolve(day(parts[0]), QTime::fromString(parts[1], u"HH:mm"_s),
                                       QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// Wednesday 4 March 2026, 10:00 in the zone of the case.
const QString nowText = u"2026-03-04 10:00"_s;

} // namespace

class tst_CalendarNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each row, not just once per slot, so a row that switches to New
    // York does not leak into the next.
    void init();
    void cleanupTestCase();
    void titles_data();
    void titles();
    void shiftPeriod_data();
    void shiftPeriod();
    void goToToday_data();
    void goToToday();
    void firstWeekdayKeepsTheWeek_data();
    void firstWeekdayKeepsTheWeek();
    void displayModeSwitch_data();
    void displayModeSwitch();
    void gridDays_data();
    void gridDays();

private:
    // Read while the test object is constructed, before the first init overwrites TZ.
    QByteArray m_savedZone = qgetenv("TZ");
};

void tst_CalendarNavigation::init()
{
    useZone("Asia/Tokyo");
}

void tst_CalendarNavigation::cleanupTestCase()
{
    useZone(m_savedZone);
}

// Expected titles list numbers and units as separate parts. A second month appears only when the
// week ends in another month: 30 March plus six days is 5 April, so "4" and "月" come before "5".
// The year comes last and is that of the week's first day, so 29 December 2025 to 4 January 2026
// shows 2025.
void tst_CalendarNavigation::titles_data()
{
    QTest::addColumn<CalendarDisplayMode>("mode");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("month") << CalendarDisplayMode::month << u"2026-03-17"_s
                           << QStringList{u"3"_s, u"月"_s, u"2026"_s};
    QTest::newRow("month of December") << CalendarDisplayMode::month << u"2025-12-01"_s
                                       << QStringList{u"12"_s, u"月"_s, u"2025"_s};
    QTest::newRow("week within a month")
        << CalendarDisplayMode::week << u"2026-03-02"_s
        << QStringList{u"3"_s, u"月"_s, u"2"_s, u"日"_s, u"–"_s, u"8"_s, u"日"_s, u"2026"_s};
    QTest::newRow("week across a month")
        << CalendarDisplayMode::week << u"2026-03-30"_s
        << QStringList{u"3"_s, u"月"_s, u"30"_s, u"日"_s, u"–"_s,
                       u"4"_s, u"月"_s, u"5"_s,  u"日"_s, u"2026"_s};
    QTest::newRow("week across New Year")
        << CalendarDisplayMode::week << u"2025-12-29"_s
        << QStringList{u"12"_s, u"月"_s, u"29"_s, u"日"_s, u"–"_s,
                       u"1"_s,  u"月"_s, u"4"_s,  u"日"_s, u"2025"_s};
    QTest::newRow("week without days") << CalendarDisplayMode::week << QString() << QStringList();
}

void tst_CalendarNavigation::titles()
{
    QFETCH(CalendarDisplayMode, mode);
    QFETCH(QString, shown);
    QFETCH(QStringList, expected);

    CalendarNavigation navigation;
    navigation.displayMode = mode;
    navigation.weekStart = day(shown);
    // One date feeds both fields, so each mode finds its own source filled. The empty case has to
    // bypass at(), which would index a second part that is not there.
    navigation.monthDate = shown.isEmpty() ? QDateTime() : at(shown + u" 12:00"_s);

    QCOMPARE(navigation.titleParts(), expected);
}

// A week step moves weekStart and the selection and leaves monthDate; a month step moves monthDate
// and the selection and leaves weekStart. followsToday is expected true in the two rows whose
// selection lands on 4 March, the clock's day.
void tst_CalendarNavigation::shiftPeriod_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<CalendarDisplayMode>("mode");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("weekStart");
    QTest::addColumn<QString>("monthDate");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expectedWeekStart");
    QTest::addColumn<QString>("expectedMonthDate");
    QTest::addColumn<QString>("expectedSelected");
    QTest::addColumn<bool>("followsToday");

    const QByteArray tokyo = "Asia/Tokyo";
    const auto week = CalendarDisplayMode::week;
    const auto month = CalendarDisplayMode::month;
    QTest::newRow("next week") << tokyo << week << 1 << u"2026-03-01"_s << u"2026-03-04 10:00"_s
                               << u"2026-03-04 09:30"_s << u"2026-03-08"_s << u"2026-03-04 10:00"_s
                               << u"2026-03-11 09:30"_s << false;
    QTest::newRow("previous week back onto today")
        << tokyo << week << -1 << u"2026-03-08"_s << u"2026-02-10 10:00"_s << u"2026-03-11 09:30"_s
        << u"2026-03-01"_s << u"2026-02-10 10:00"_s << u"2026-03-04 09:30"_s << true;
    // 3 March 2026 is a Tuesday. Seven days are added as they are, giving 10 March, with no
    // snapping to the first weekday.
    QTest::newRow("a week off the first weekday stays off it")
        << tokyo << week << 1 << u"2026-03-03"_s << u"2026-03-04 10:00"_s << u"2026-03-05 08:00"_s
        << u"2026-03-10"_s << u"2026-03-04 10:00"_s << u"2026-03-12 08:00"_s << false;
    // February has no 31st, so the day is clamped to the 28th while both times of day, 10:00 and
    // 18:00, are kept.
    QTest::newRow("31 January plus a month is the end of February")
        << tokyo << month << 1 << u"2026-01-25"_s << u"2026-01-31 10:00"_s << u"2026-01-31 18:00"_s
        << u"2026-01-25"_s << u"2026-02-28 10:00"_s << u"2026-02-28 18:00"_s << false;
    QTest::newRow("in a leap year the 29th")
        << tokyo << month << 1 << u"2024-01-28"_s << u"2024-01-31 10:00"_s << u"2024-01-31 10:00"_s
        << u"2024-01-28"_s << u"2024-02-29 10:00"_s << u"2024-02-29 10:00"_s << false;
    QTest::newRow("previous month back onto today")
        << tokyo << month << -1 << u"2026-03-01"_s << u"2026-04-04 10:00"_s << u"2026-04-04 07:00"_s
        << u"2026-03-01"_s << u"2026-03-04 10:00"_s << u"2026-03-04 07:00"_s << true;
    QTest::newRow("previous month across New Year")
        << tokyo << month << -1 << u"2026-03-01"_s << u"2026-01-15 10:00"_s << u"2026-01-20 10:00"_s
        << u"2026-03-01"_s << u"2025-12-15 10:00"_s << u"2025-12-20 10:00"_s << false;
    // 02:30 does not exist on 8 March 2026 in New York; the selection moves past the gap.
    QTest::newRow("a reading the clocks skip")
        << QByteArray("America/New_York") << week << 1 << u"2026-03-01"_s << u"2026-03-04 10:00"_s
        << u"2026-03-01 02:30"_s << u"2026-03-08"_s << u"2026-03-04 10:00"_s
        << u"2026-03-08 03:00"_s << false;
}

void tst_CalendarNavigation::shiftPeriod()
{
    QFETCH(QByteArray, zone);
    QFETCH(CalendarDisplayMode, mode);
    QFETCH(int, step);
    QFETCH(QString, weekStart);
    QFETCH(QString, monthDate);
    QFETCH(QString, selected);
    QFETCH(QString, expectedWeekStart);
    QFETCH(QString, expectedMonthDate);
    QFETCH(QString, expectedSelected);
    QFETCH(bool, followsToday);

    // Must come before the calls to at() below, which read the system zone. The clock therefore
    // shows 10:00 local time in New York as well as in Tokyo.
    useZone(zone);
    const ManualClock clock(at(nowText));
    // dayTracking is not overwritten below, so shiftPeriod starts from the tracking that initial
    // set up.
    CalendarNavigation navigation = CalendarNavigation::initial(clock);
    navigation.displayMode = mode;
    navigation.weekStart = day(weekStart);
    navigation.monthDate = at(monthDate);
    navigation.selectedDate = at(selected);

    // Both distances are passed, days first and then months, and the display mode decides which
    // applies. A step of -1 passes -7 and -1.
    navigation.shiftPeriod(7 * step, step, clock);

    QCOMPARE(navigation.weekStart, day(expectedWeekStart));
    QCOMPARE(navigation.monthDate, at(expectedMonthDate));
    QCOMPARE(navigation.selectedDate, at(expectedSelected));
    QCOMPARE(navigation.dayTracking.followsToday, followsToday);
    // The observed day stays the midnight that begins today, however far the view has moved.
    QCOMPARE(navigation.dayTracking.observedDay, at(u"2026-03-04 00:00"_s));
}

// The expected week is the one holding Wednesday 4 March. Weekdays count from 1 for Sunday, so 5
// is Thursday, and the nearest Thursday on or before that day is 26 February.
void tst_CalendarNavigation::goToToday_data()
{
    QTest::addColumn<CalendarDisplayMode>("mode");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QString>("expectedWeekStart");
    QTest::addColumn<int>("expectedScrollRequest");

    QTest::newRow("week, from Sunday") << CalendarDisplayMode::week << 1 << u"2026-03-01"_s << 4;
    QTest::newRow("week, from Monday") << CalendarDisplayMode::week << 2 << u"2026-03-02"_s << 4;
    QTest::newRow("month does not scroll")
        << CalendarDisplayMode::month << 5 << u"2026-02-26"_s << 3;
}

void tst_CalendarNavigation::goToToday()
{
    QFETCH(CalendarDisplayMode, mode);
    QFETCH(int, firstWeekday);
    QFETCH(QString, expectedWeekStart);
    QFETCH(int, expectedScrollRequest);

    const ManualClock clock(at(nowText));
    CalendarNavigation navigation = CalendarNavigation::initial(clock);
    navigation.displayMode = mode;
    navigation.firstWeekday = firstWeekday;
    // The view starts months away from today and the tracking a day behind and not following, so a
    // field that goToToday left alone would fail its comparison.
    navigation.weekStart = day(u"2025-06-10"_s);
    navigation.monthDate = at(u"2025-06-12 08:00"_s);
    navigation.selectedDate = at(u"2025-06-12 08:00"_s);
    navigation.dayTracking = {at(u"2026-03-03 00:00"_s), false};
    // Starting at 3 tells an increment from a plain set: week mode must reach 4, month mode must
    // stay at 3.
    navigation.scrollToNowRequest = 3;

    navigation.goToToday(clock);

    QCOMPARE(navigation.weekStart, day(expectedWeekStart));
    QCOMPARE(navigation.monthDate, clock.now());
    QCOMPARE(navigation.selectedDate, clock.now());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(navigation.dayTracking, (CalendarDayTracking{at(u"2026-03-04 00:00"_s), true}));
    QCOMPARE(navigation.scrollToNowRequest, expectedScrollRequest);
}

// The new start may lie before or after the old one. Going from Sunday to Monday moves 1 March
// forward to 2 March, since stepping back to 23 February would lose the 4th. With Thursday first,
// the week runs from 26 February to 4 March, leaving that day as its last.
void tst_CalendarNavigation::firstWeekdayKeepsTheWeek_data()
{
    QTest::addColumn<QString>("weekStart");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expectedWeekStart");

    // Each week holds Wednesday 4 March 2026 before and after.
    QTest::newRow("Sunday to Monday") << u"2026-03-01"_s << 1 << 2 << u"2026-03-02"_s;
    QTest::newRow("Monday to Sunday") << u"2026-03-02"_s << 2 << 1 << u"2026-03-01"_s;
    QTest::newRow("Sunday to Saturday") << u"2026-03-01"_s << 1 << 7 << u"2026-02-28"_s;
    QTest::newRow("Sunday to Thursday") << u"2026-03-01"_s << 1 << 5 << u"2026-02-26"_s;
}

void tst_CalendarNavigation::firstWeekdayKeepsTheWeek()
{
    QFETCH(QString, weekStart);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expectedWeekStart);

    const ManualClock clock(at(nowText));
    CalendarNavigation navigation = CalendarNavigation::initial(clock);
    navigation.displayMode = CalendarDisplayMode::week;
    navigation.firstWeekday = from;
    navigation.weekStart = day(weekStart);
    // Kept for comparison, because changing the first weekday must not touch the selection.
    const QDateTime selected = navigation.selectedDate;

    navigation.setFirstWeekday(to);

    QCOMPARE(navigation.firstWeekday, to);
    QCOMPARE(navigation.weekStart, day(expectedWeekStart));
    QVERIFY(navigation.weekDays().contains(day(u"2026-03-04"_s)));
    QCOMPARE(navigation.selectedDate, selected);
}

// Expected week starts are Sundays, and the test leaves firstWeekday as initial set it. A
// selection that decides the new view comes out at midnight, while one taken over from monthDate
// keeps its time of day.
void tst_CalendarNavigation::displayModeSwitch_data()
{
    QTest::addColumn<CalendarDisplayMode>("from");
    QTest::addColumn<QString>("weekStart");
    QTest::addColumn<QString>("monthDate");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expectedWeekStart");
    QTest::addColumn<QString>("expectedMonthDate");
    QTest::addColumn<QString>("expectedSelected");

    const auto week = CalendarDisplayMode::week;
    const auto month = CalendarDisplayMode::month;
    // April's grid runs from 29 March to 9 May, so 22 April is inside it and its week starts on
    // Sunday the 19th.
    QTest::newRow("to week: the selected day's week")
        << month << u"2026-01-04"_s << u"2026-04-10 10:00"_s << u"2026-04-22 15:00"_s
        << u"2026-04-19"_s << u"2026-04-10 10:00"_s << u"2026-04-22 00:00"_s;
    // 22 June lies beyond that grid, so the selection becomes 10 April at 10:00, and the week is
    // the one from 5 April.
    QTest::newRow("to week: a selection outside the grid gives the month date's week")
        << month << u"2026-01-04"_s << u"2026-04-10 10:00"_s << u"2026-06-22 15:00"_s
        << u"2026-04-05"_s << u"2026-04-10 10:00"_s << u"2026-04-10 10:00"_s;
    QTest::newRow("to month: the selected day")
        << week << u"2026-05-31"_s << u"2026-01-10 10:00"_s << u"2026-06-02 15:00"_s
        << u"2026-05-31"_s << u"2026-06-02 00:00"_s << u"2026-06-02 00:00"_s;
    // The week from 1 to 7 March lacks 2 June but holds the clock's day, 4 March.
    QTest::newRow("to month: today when the selection is not in the week")
        << week << u"2026-03-01"_s << u"2026-01-10 10:00"_s << u"2026-06-02 15:00"_s
        << u"2026-03-01"_s << u"2026-03-04 00:00"_s << u"2026-03-04 00:00"_s;
    // The week from 29 March to 4 April holds neither the selection nor today, so three days past
    // its start, 1 April, is chosen.
    QTest::newRow("to month: else the fourth day of the week")
        << week << u"2026-03-29"_s << u"2026-01-10 10:00"_s << u"2026-06-02 15:00"_s
        << u"2026-03-29"_s << u"2026-04-01 00:00"_s << u"2026-04-01 00:00"_s;
}

void tst_CalendarNavigation::displayModeSwitch()
{
    QFETCH(CalendarDisplayMode, from);
    QFETCH(QString, weekStart);
    QFETCH(QString, monthDate);
    QFETCH(QString, selected);
    QFETCH(QString, expectedWeekStart);
    QFETCH(QString, expectedMonthDate);
    QFETCH(QString, expectedSelected);

    const ManualClock clock(at(nowText));
    CalendarNavigation navigation = CalendarNavigation::initial(clock);
    navigation.displayMode = from;
    navigation.weekStart = day(weekStart);
    navigation.monthDate = at(monthDate);
    navigation.selectedDate = at(selected);

    const auto to =
        from == CalendarDisplayMode::week ? CalendarDisplayMode::month : CalendarDisplayMode::week;
    navigation.setDisplayMode(to, clock);

    QCOMPARE(navigation.displayMode, to);
    QCOMPARE(navigation.weekStart, day(expectedWeekStart));
    QCOMPARE(navigation.monthDate, at(expectedMonthDate));
    QCOMPARE(navigation.selectedDate, at(expectedSelected));
}

// The first cell is the nearest first weekday on or before the 1st. March 2026 begins on a Sunday,
// so weeks from Monday put six February days ahead of it. The month dates fall on various days,
// since only their month should count.
void tst_CalendarNavigation::gridDays_data()
{
    QTest::addColumn<QString>("monthDate");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QString>("expectedFirst");

    QTest::newRow("month starting on the first weekday") << u"2026-02-14"_s << 1 << u"2026-02-01"_s;
    QTest::newRow("month starting on Sunday, weeks from Monday")
        << u"2026-03-31"_s << 2 << u"2026-02-23"_s;
    QTest::newRow("month starting mid-week") << u"2026-04-01"_s << 1 << u"2026-03-29"_s;
    QTest::newRow("weeks from Saturday") << u"2026-04-30"_s << 7 << u"2026-03-28"_s;
}

void tst_CalendarNavigation::gridDays()
{
    QFETCH(QString, monthDate);
    QFETCH(int, firstWeekday);
    QFETCH(QString, expectedFirst);

    const QList<QDate> days = monthGridDays(day(monthDate), firstWeekday);

    // Six full weeks are expected whatever the month's length, even for February 2026, whose 28
    // days would fit in four rows.
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first(), day(expectedFirst));
    // A date that is already a week's start maps to itself, so this proves the grid begins on the
    // chosen weekday.
    QCOMPARE(startOfWeek(days.first(), firstWeekday), days.first());
    for (int i = 1; i < days.size(); ++i)
        QCOMPARE(days[i], days[i - 1].addDays(1));
    // The first eight characters are the year and month with their dashes: "2026-03-31" becomes
    // "2026-03-01".
    const QDate firstOfMonth = day(monthDate.left(8) + u"01"_s);
    // The 1st has to be in the top row, so no whole week of the previous month comes before it.
    QVERIFY(days.indexOf(firstOfMonth) >= 0 && days.indexOf(firstOfMonth) < 7);
    // An invalid month date gives no days at all rather than a grid of invalid ones.
    QVERIFY(monthGridDays(QDate(), firstWeekday).isEmpty());
}

// Needs no display: this main creates a QCoreApplication, which is enough for tests that open no
// window.
QTEST_GUILESS_MAIN(tst_CalendarNavigation)
#include "tst_CalendarNavigation.moc"
