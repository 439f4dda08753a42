/*
 * Pins down the rules for calendar days: when a screen showing today moves on at midnight, which
 * holiday entries count as observances, how runs of days merge and how day keys are read. Checks
 * with a _data function are table driven: Qt Test runs the check once per row and QFETCH reads the
 * columns by name, so names and types must agree between the two functions. Day tracking gets its
 * time from a ManualClock and its zone as an argument, so the result does not depend on when the
 * test runs.
 */
#include "model/CalendarDayTracking.h"
#include "model/DateRuns.h"
#include "model/DayKey.h"
#include "model/HolidayObservance.h"
#include "model/LenientDayKey.h"
#include "platform/ManualClock.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class tst_CalendarDays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dayTrackingAcrossMidnight_data();
    void dayTrackingAcrossMidnight();
    void dayTrackingOnAChangeNight();
    void holidayObservance_data();
    void holidayObservance();
    void mergeRuns_data();
    void mergeRuns();
    void dayKeys_data();
    void dayKeys();
};

void tst_CalendarDays::initTestCase()
{
    // Qt Test calls this once, before the first check. Pinning the process zone keeps conversions
    // through local time from varying with the machine, and tzset makes the C library take up the
    // new TZ value.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

static const QTimeZone tokyo("Asia/Tokyo");

void tst_CalendarDays::dayTrackingAcrossMidnight_data()
{
    QTest::addColumn<QDate>("shownDay"); // invalid: left as created
    QTest::addColumn<bool>("movesToToday");

    QTest::newRow("new screen follows today") << QDate() << true;
    // 10 April is the current day at the clock's 23:50, so picking it by hand leaves the screen
    // following today, just as if no day had been picked.
    QTest::newRow("user chose today") << QDate(2025, 4, 10) << true;
    QTest::newRow("user chose another day") << QDate(2025, 4, 3) << false;
}

void tst_CalendarDays::dayTrackingAcrossMidnight()
{
    QFETCH(QDate, shownDay);
    QFETCH(bool, movesToToday);

    // 23:50 on 10 April in Tokyo.
    ManualClock clock(QDateTime({2025, 4, 10}, {14, 50}, Qt::UTC));
    CalendarDayTracking tracking = CalendarDayTracking::initial(clock, tokyo);
    // observedDay holds the instant at which the day begins, not a date: midnight of 10 April at
    // UTC+9 is 15:00 UTC on 9 April.
    QCOMPARE(tracking.observedDay, QDateTime({2025, 4, 9}, {15, 0}, Qt::UTC));
    QVERIFY(tracking.followsToday);
    if (shownDay.isValid())
        tracking.shownDayChanged(shownDay, clock, tokyo);
    QCOMPARE(tracking.followsToday, movesToToday);

    // Still the same day: nothing happens.
    clock.advance(9min);
    // 14:50 UTC plus 9 minutes is 14:59 UTC, which is 23:59 in Tokyo, one minute short of the
    // change.
    QCOMPARE(tracking.checkDate(clock, tokyo), false);
    QCOMPARE(tracking.observedDay, QDateTime({2025, 4, 9}, {15, 0}, Qt::UTC));

    // Past midnight: the new day is observed, and only a screen on today moves.
    clock.advance(2min);
    // It is now 15:01 UTC, or 00:01 on 11 April. The return value tells whether the screen has to
    // move; it is false for a screen on 3 April, although observedDay advances for that one too.
    QCOMPARE(tracking.checkDate(clock, tokyo), movesToToday);
    QCOMPARE(tracking.observedDay, QDateTime({2025, 4, 10}, {15, 0}, Qt::UTC));
    QCOMPARE(tracking.followsToday, movesToToday);

    // A second check on the same day changes nothing.
    clock.advance(1h);
    const CalendarDayTracking before = tracking;
    QCOMPARE(tracking.checkDate(clock, tokyo), false);
    QCOMPARE(tracking, before);
}

void tst_CalendarDays::dayTrackingOnAChangeNight()
{
    // New York skips 02:00-03:00 on 9 March 2025; the day still begins at midnight
    // and the 23-hour day ends at the right instant.
    const QTimeZone newYork("America/New_York");
    ManualClock clock(QDateTime({2025, 3, 9}, {5, 30}, Qt::UTC)); // 00:30 EST
    CalendarDayTracking tracking = CalendarDayTracking::initial(clock, newYork);
    QCOMPARE(tracking.observedDay, QDateTime({2025, 3, 9}, {5, 0}, Qt::UTC));
    clock.setNow(QDateTime({2025, 3, 10}, {3, 59}, Qt::UTC)); // 23:59 EDT
    QCOMPARE(tracking.checkDate(clock, newYork), false);
    clock.advance(1min);
    // 04:00 UTC is midnight at UTC-4, 23 hours after the day began at 05:00 UTC. Adding a fixed 24
    // hours would put the change an hour late. The new day counts from its very first instant.
    QCOMPARE(tracking.checkDate(clock, newYork), true);
    QCOMPARE(tracking.observedDay, QDateTime({2025, 3, 10}, {4, 0}, Qt::UTC));
}

void tst_CalendarDays::holidayObservance_data()
{
    QTest::addColumn<QString>("calendarID");
    QTest::addColumn<bool>("isAllDay");
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<bool>("expected");

    const QString holidays = japaneseHolidayCalendarID.toString();
    QTest::newRow("observance") << holidays << true << std::optional(u"祭日"_s) << true;
    QTest::newRow("followed by more lines")
        << holidays << true << std::optional(u"祭日\n詳細はこちら"_s) << true;
    QTest::newRow("CRLF") << holidays << true << std::optional(u"祭日\r\nその他"_s) << true;
    // Trimming has to cover the ideographic space U+3000 as well as the ASCII space.
    QTest::newRow("spaces around") << holidays << true << std::optional(u"  祭日\u3000"_s) << true;
    QTest::newRow("line separator ends the line")
        << holidays << true << std::optional(u"祭日\u2028x"_s) << true;
    QTest::newRow("public holiday") << holidays << true << std::optional(u"祝日"_s) << false;
    QTest::newRow("second line only")
        << holidays << true << std::optional(u"祝日\n祭日"_s) << false;
    // The first line must match as a whole; starting with the word is not enough.
    QTest::newRow("more text on the line")
        << holidays << true << std::optional(u"祭日です"_s) << false;
    QTest::newRow("no notes") << holidays << true << std::optional<QString>() << false;
    QTest::newRow("timed event") << holidays << false << std::optional(u"祭日"_s) << false;
    QTest::newRow("other calendar") << u"primary"_s << true << std::optional(u"祭日"_s) << false;
    // The calendar is matched by its exact ID, so a different holiday calendar does not qualify
    // even when the notes and the all-day flag fit.
    QTest::newRow("English holiday calendar")
        << u"en.japanese#holiday@group.v.calendar.google.com"_s << true << std::optional(u"祭日"_s)
        << false;
}

void tst_CalendarDays::holidayObservance()
{
    QFETCH(QString, calendarID);
    QFETCH(bool, isAllDay);
    QFETCH(std::optional<QString>, notes);
    QFETCH(bool, expected);
    QCOMPARE(isHolidayObservance(calendarID, isAllDay, notes), expected);
}

using Runs = QList<QList<QDateTime>>;

// Runs of days given as day-of-April numbers, each day as midnight UTC.
static Runs days(std::initializer_list<std::initializer_list<int>> runs)
{
    // Order and repeats stay as written, because this builds unsorted input as well as expected
    // output. Numbers must lie within 1 to 30: April has no day 31, and the date would be invalid.
    Runs result;
    for (const auto &run : runs) {
        QList<QDateTime> list;
        for (const int day : run)
            list.append(QDateTime({2025, 4, day}, {0, 0}, Qt::UTC));
        result.append(list);
    }
    return result;
}

static Runs range(int first, int last)
{
    // Both ends are included and the result is a single run: range(6, 12) gives one run of seven
    // days.
    QList<QDateTime> list;
    for (int day = first; day <= last; ++day)
        list.append(QDateTime({2025, 4, day}, {0, 0}, Qt::UTC));
    return {list};
}

void tst_CalendarDays::mergeRuns_data()
{
    QTest::addColumn<Runs>("input");
    QTest::addColumn<Runs>("expected");

    QTest::newRow("nothing") << Runs() << Runs();
    QTest::newRow("only empty lists") << Runs{{}, {}} << Runs();
    QTest::newRow("week inside the month grid") << (range(6, 12) + range(1, 30)) << range(1, 30);
    QTest::newRow("apart, ordered by first day")
        << days({{20, 21}, {3, 4}}) << days({{3, 4}, {20, 21}});
    QTest::newRow("touching days stay apart") << days({{1, 2}, {3, 4}}) << days({{1, 2}, {3, 4}});
    QTest::newRow("sharing one day") << days({{3, 4}, {1, 2, 3}}) << days({{1, 2, 3, 4}});
    QTest::newRow("unsorted lists and repeats")
        << days({{5, 3, 4}, {4, 4, 7, 6}}) << days({{3, 4, 5, 6, 7}});
    // Overlap is judged by span, not by shared days: {1, 5} and {5, 9} join into a run from 1 to
    // 9, and {8, 12} joins that because 8 lies inside it, although no other list contains day 8.
    QTest::newRow("chain of overlaps")
        << days({{1, 5}, {5, 9}, {8, 12}, {20}}) << days({{1, 5, 8, 9, 12}, {20}});
    QTest::newRow("empty list among others") << days({{9}, {}, {2}}) << days({{2}, {9}});
}

void tst_CalendarDays::mergeRuns()
{
    QFETCH(Runs, input);
    QFETCH(Runs, expected);
    QCOMPARE(mergeOverlappingDateRuns(input), expected);
}

// A key is read strictly only in its canonical form; the lenient reader
// takes the canonical form too, and rolls other spellings over.
void tst_CalendarDays::dayKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("strict");
    QTest::addColumn<QDate>("lenient");

    QTest::newRow("canonical") << u"2025-03-05"_s << QDate(2025, 3, 5) << QDate(2025, 3, 5);
    QTest::newRow("leap day") << u"2024-02-29"_s << QDate(2024, 2, 29) << QDate(2024, 2, 29);
    QTest::newRow("first year") << u"0001-01-01"_s << QDate(1, 1, 1) << QDate(1, 1, 1);
    QTest::newRow("last year") << u"9999-12-31"_s << QDate(9999, 12, 31) << QDate(9999, 12, 31);
    QTest::newRow("no such day") << u"2025-02-30"_s << QDate() << QDate(2025, 3, 2);
    QTest::newRow("month thirteen") << u"2025-13-01"_s << QDate() << QDate(2026, 1, 1);
    QTest::newRow("year zero") << u"0000-01-01"_s << QDate() << QDate();
    QTest::newRow("unpadded") << u"2025-3-5"_s << QDate() << QDate(2025, 3, 5);
    QTest::newRow("five-digit year") << u"10000-01-01"_s << QDate() << QDate(10000, 1, 1);
    QTest::newRow("plus sign") << u"+025-03-05"_s << QDate() << QDate(25, 3, 5);
    QTest::newRow("space") << u"2025-03- 5"_s << QDate() << QDate();
    // Ten characters long like a canonical key, but with the dashes misplaced. The lenient reader
    // takes month 503 of year 202: 41 whole years and 11 months, hence November 243.
    QTest::newRow("dashes moved") << u"202-503-05"_s << QDate() << QDate(243, 11, 5);
    QTest::newRow("slashes") << u"2025/03/05"_s << QDate() << QDate();
    QTest::newRow("full-width digits") << u"２０２５-03-05"_s << QDate() << QDate();
    QTest::newRow("trailing text") << u"2025-03-05x"_s << QDate() << QDate();
    QTest::newRow("empty") << QString() << QDate() << QDate();
}

void tst_CalendarDays::dayKeys()
{
    QFETCH(QString, key);
    QFETCH(QDate, strict);
    QFETCH(QDate, lenient);
    // Both readers return an optional; turning "no day" into an invalid date lets one QDate column
    // express either outcome.
    QCOMPARE(dayOfKey(key).value_or(QDate()), strict);
    QCOMPARE(LenientDayKey::day(key).value_or(QDate()), lenient);
    // Writing a strictly read day must give back the very same text, so the canonical form is the
    // one dayKey produces.
    if (strict.isValid())
        QCOMPARE(dayKey(strict), key);
}

QTEST_GUILESS_MAIN(tst_CalendarDays)
#include "tst_CalendarDays.moc"
