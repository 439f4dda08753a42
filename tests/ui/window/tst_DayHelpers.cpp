// Reading the days of all-day events from their day keys, and the day keys
// of due dates.

#include "platform/ManualClock.h"
#include "ui/window/DayHelpers.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Qt::StringLiterals;

// Checks three free functions against tables of rows, with New York as the process's local zone so
// that days of 23 and 25 hours are covered. initTestCase() sets the zone before any table is
// built, because the local times in the tables and the expected days both depend on it. The slots
// share their names with the functions they test, so the calls need a leading :: to reach the
// global ones.
class tst_DayHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dateFromDateKey_data();
    void dateFromDateKey();
    void dateFromNoKey();
    void defaultEventStart_data();
    void defaultEventStart();
    void dueDateKey_data();
    void dueDateKey();
};

void tst_DayHelpers::initTestCase()
{
    qputenv("TZ", "America/New_York");
    // Makes the C library read the changed TZ; local times computed before this could still use
    // the machine's own zone.
    tzset();
}

void tst_DayHelpers::dateFromDateKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("day"); // invalid: no date

    QTest::newRow("canonical") << u"2026-03-08"_s << QDate(2026, 3, 8);
    QTest::newRow("single digits") << u"2025-3-4"_s << QDate(2025, 3, 4);
    // Empty pieces between hyphens do not count, which leaves 2025, 3 and 14.
    QTest::newRow("empty pieces dropped") << u"2025--03--14"_s << QDate(2025, 3, 14);
    // Month 13 is one past December, so it becomes January of the next year.
    QTest::newRow("month rolls over") << u"2025-13-01"_s << QDate(2026, 1, 1);
    // February 2025 has 28 days, so day 30 lies two days past its end: 2 March.
    QTest::newRow("day rolls over") << u"2025-02-30"_s << QDate(2025, 3, 2);
    // Exactly three numbers must remain after dropping; two or four give no date.
    QTest::newRow("two numbers") << u"2025-03"_s << QDate();
    QTest::newRow("four numbers") << u"2025-03-04-05"_s << QDate();
    QTest::newRow("a word") << u"morgen"_s << QDate();
    QTest::newRow("word piece dropped") << u"2025-x-03-04"_s << QDate(2025, 3, 4);
    // The piece with the space is dropped like a word, leaving two numbers and so no date.
    QTest::newRow("spaces are no number") << u"2025- 03-04"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void tst_DayHelpers::dateFromDateKey()
{
    QFETCH(QString, key);
    QFETCH(QDate, day);

    const std::optional<QDateTime> date = ::dateFromDateKey(key);

    // An invalid QDate in the table stands for "no date expected".
    if (!day.isValid()) {
        QCOMPARE(date, std::nullopt);
        return;
    }
    // Returns on an empty result, before the lines below dereference it.
    QVERIFY(date);
    // The start of that day where the user is, also on the day the clocks
    // go forward.
    QCOMPARE(*date, day.startOfDay());
    QCOMPARE(date->toLocalTime().time(), QTime(0, 0));
}

void tst_DayHelpers::dateFromNoKey()
{
    // A missing key is a separate case from the empty string in the table above.
    QCOMPARE(::dateFromDateKey(std::nullopt), std::nullopt);
}

void tst_DayHelpers::defaultEventStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("start");

    // Two days after the clock's date in these rows, so a result that took its day from the clock
    // would fail.
    const QDate day(2026, 5, 20);
    QTest::newRow("next hour") << QDateTime(QDate(2026, 5, 18), QTime(14, 20)) << day
                               << QTime(15, 0);
    // The next full hour after 23:40 would be midnight of the following day, so the start is held
    // at 23:00.
    QTest::newRow("late evening stays on the day")
        << QDateTime(QDate(2026, 5, 18), QTime(23, 40)) << day << QTime(23, 0);
    QTest::newRow("just after midnight")
        << QDateTime(QDate(2026, 5, 18), QTime(0, 5)) << day << QTime(1, 0);
    // 02:00 does not exist on 8 March 2026 in New York: the first time after the gap.
    QTest::newRow("skipped hour") << QDateTime(QDate(2026, 3, 6), QTime(1, 30)) << QDate(2026, 3, 8)
                                  << QTime(3, 0);
    // 01:00 happens twice on 1 November 2026: the first one, still on daylight time.
    QTest::newRow("repeated hour")
        << QDateTime(QDate(2026, 10, 30), QTime(0, 30)) << QDate(2026, 11, 1) << QTime(1, 0);
}

void tst_DayHelpers::defaultEventStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, day);
    QFETCH(QTime, start);

    ManualClock clock(now);
    // The day is passed as its midnight; the hour comes from the clock, so 14:20 proposes 15:00.
    const QDateTime proposed = ::defaultEventStart(day.startOfDay(), clock);
    QCOMPARE(proposed.toLocalTime().date(), day);
    QCOMPARE(proposed.toLocalTime().time(), start);
    // Both passes of the repeated hour read 01:00 locally, so UTC has to tell them apart: the
    // first is 05:00, the second 06:00.
    if (QTest::currentDataTag() == QByteArray("repeated hour"))
        QCOMPARE(proposed.toUTC().time(), QTime(5, 0));
}

void tst_DayHelpers::dueDateKey_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("key");

    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone tokyo("Asia/Tokyo");
    const QTimeZone newYork("America/New_York");
    // 16:00 UTC is 12:00 in New York.
    QTest::newRow("noon, same day everywhere")
        << QDateTime(QDate(2025, 3, 14), QTime(16, 0), utc) << u"2025-03-14"_s;
    QTest::newRow("early UTC is the evening before")
        << QDateTime(QDate(2025, 3, 14), QTime(3, 0), utc) << u"2025-03-13"_s;
    // 08:00 in Tokyo is 23:00 UTC on the 13th, which is 19:00 on the 13th in New York.
    QTest::newRow("a Tokyo morning is the day before")
        << QDateTime(QDate(2025, 3, 14), QTime(8, 0), tokyo) << u"2025-03-13"_s;
    QTest::newRow("last instant of the local day")
        << QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59, 999), newYork) << u"2025-03-14"_s;
    QTest::newRow("local midnight")
        << QDateTime(QDate(2025, 3, 15), QTime(0, 0), newYork) << u"2025-03-15"_s;
    // Still five hours behind UTC, so this is 23:59 on the 8th. With the summer offset it would be
    // 00:59 on the 9th.
    QTest::newRow("before the clocks go forward")
        << QDateTime(QDate(2025, 3, 9), QTime(4, 59), utc) << u"2025-03-08"_s;
    QTest::newRow("after the clocks go forward")
        << QDateTime(QDate(2025, 3, 9), QTime(7, 30), utc) << u"2025-03-09"_s;
    // This row and the next both read 01:30 in New York, an hour apart, and must give the same
    // key.
    QTest::newRow("first of the repeated hour")
        << QDateTime(QDate(2025, 11, 2), QTime(5, 30), utc) << u"2025-11-02"_s;
    QTest::newRow("second of the repeated hour")
        << QDateTime(QDate(2025, 11, 2), QTime(6, 30), utc) << u"2025-11-02"_s;
    // One second before midnight in New York, so the day, month and year all differ from the UTC
    // date.
    QTest::newRow("new year in UTC, old year here")
        << QDateTime(QDate(2026, 1, 1), QTime(4, 59, 59), utc) << u"2025-12-31"_s;
}

// The key names the day where the user is, whatever zone the instant was read in.
void tst_DayHelpers::dueDateKey()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, key);
    QCOMPARE(::dueDateKey(date), key);
}

QTEST_MAIN(tst_DayHelpers)
#include "tst_DayHelpers.moc"
