#include "model/LocalTimeResolver.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

using Policy = LocalTimeResolver::Policy;

class tst_LocalTimeResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resolve_data();
    void resolve();
    void startOfDay_data();
    void startOfDay();
    void dateInFollowsEveryTransition();
};

void tst_LocalTimeResolver::initTestCase()
{
    // The resolver must not depend on the process zone; pin it to one that differs from all rows.
    qputenv("TZ", "Pacific/Auckland");
    tzset();
}

static QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

void tst_LocalTimeResolver::resolve_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<QDateTime>("expected"); // invalid: no value

    const QDate nySpring(2025, 3, 9);
    const QDate nyFall(2025, 11, 2);
    QTest::newRow("New York ordinary time")
        << "America/New_York"_ba << QDate(2025, 1, 15) << QTime(9, 0) << Policy::reject
        << utc("2025-01-15T14:00:00Z");
    QTest::newRow("New York just before the gap")
        << "America/New_York"_ba << nySpring << QTime(1, 59) << Policy::reject
        << utc("2025-03-09T06:59:00Z");
    QTest::newRow("New York gap start, next existing")
        << "America/New_York"_ba << nySpring << QTime(2, 0) << Policy::nextExisting
        << utc("2025-03-09T07:00:00Z");
    QTest::newRow("New York inside the gap, next existing")
        << "America/New_York"_ba << nySpring << QTime(2, 30) << Policy::nextExisting
        << utc("2025-03-09T07:00:00Z");
    QTest::newRow("New York inside the gap, rejected")
        << "America/New_York"_ba << nySpring << QTime(2, 30) << Policy::reject << QDateTime();
    QTest::newRow("New York gap end exists") << "America/New_York"_ba << nySpring << QTime(3, 0)
                                             << Policy::reject << utc("2025-03-09T07:00:00Z");
    QTest::newRow("New York repeated hour, first occurrence")
        << "America/New_York"_ba << nyFall << QTime(1, 30) << Policy::reject
        << utc("2025-11-02T05:30:00Z");
    QTest::newRow("New York repeated hour start")
        << "America/New_York"_ba << nyFall << QTime(1, 0) << Policy::nextExisting
        << utc("2025-11-02T05:00:00Z");
    QTest::newRow("New York after the repeated hour")
        << "America/New_York"_ba << nyFall << QTime(2, 0) << Policy::reject
        << utc("2025-11-02T07:00:00Z");

    const QDate berlinSpring(2025, 3, 30);
    const QDate berlinFall(2025, 10, 26);
    QTest::newRow("Berlin inside the gap, next existing")
        << "Europe/Berlin"_ba << berlinSpring << QTime(2, 30) << Policy::nextExisting
        << utc("2025-03-30T01:00:00Z");
    QTest::newRow("Berlin inside the gap, rejected")
        << "Europe/Berlin"_ba << berlinSpring << QTime(2, 30) << Policy::reject << QDateTime();
    QTest::newRow("Berlin repeated hour, first occurrence")
        << "Europe/Berlin"_ba << berlinFall << QTime(2, 30) << Policy::reject
        << utc("2025-10-26T00:30:00Z");
    QTest::newRow("Berlin after the repeated hour")
        << "Europe/Berlin"_ba << berlinFall << QTime(3, 0) << Policy::reject
        << utc("2025-10-26T02:00:00Z");

    // A half-hour change: the gap ends at 02:30, not at a full hour.
    QTest::newRow("Lord Howe half-hour gap")
        << "Australia/Lord_Howe"_ba << QDate(2025, 10, 5) << QTime(2, 10) << Policy::nextExisting
        << utc("2025-10-04T15:30:00Z");
    QTest::newRow("Tokyo has no changes") << "Asia/Tokyo"_ba << nySpring << QTime(2, 30)
                                          << Policy::reject << utc("2025-03-08T17:30:00Z");
    QTest::newRow("unknown zone") << "Nowhere/Nothing"_ba << nySpring << QTime(9, 0)
                                  << Policy::nextExisting << QDateTime();
    QTest::newRow("invalid date") << "Asia/Tokyo"_ba << QDate(2025, 2, 30) << QTime(9, 0)
                                  << Policy::nextExisting << QDateTime();
}

void tst_LocalTimeResolver::resolve()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(Policy, policy);
    QFETCH(QDateTime, expected);

    const auto result = LocalTimeResolver::resolve(date, time, QTimeZone(zone), policy);
    QCOMPARE(result.has_value(), expected.isValid());
    if (!result)
        return;
    QCOMPARE(result->toUTC(), expected);
    // The result is expressed in the zone, so its wall clock reads the resolved time.
    QCOMPARE(result->timeZone(), QTimeZone(zone));
    if (policy == Policy::reject)
        QCOMPARE(result->time(), time);
}

void tst_LocalTimeResolver::startOfDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("Tokyo") << "Asia/Tokyo"_ba << QDate(2025, 1, 1) << utc("2024-12-31T15:00:00Z");
    QTest::newRow("New York change day")
        << "America/New_York"_ba << QDate(2025, 3, 9) << utc("2025-03-09T05:00:00Z");
    // Clocks went from 00:00 straight to 01:00 here: the day starts at 01:00.
    QTest::newRow("Sao Paulo midnight gap")
        << "America/Sao_Paulo"_ba << QDate(2018, 11, 4) << utc("2018-11-04T03:00:00Z");
}

void tst_LocalTimeResolver::startOfDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QDateTime, expected);
    QCOMPARE(LocalTimeResolver::startOfDay(date, QTimeZone(zone)).toUTC(), expected);
}

// The day of an instant in a zone is the day of the zone's own reading, on
// both sides of every transition, whichever zone and instant came before.
void tst_LocalTimeResolver::dateInFollowsEveryTransition()
{
    // Santiago and Havana move their clocks at midnight, so that a transition
    // changes the day itself.
    const QList<QTimeZone> zones{QTimeZone("Europe/Berlin"), QTimeZone("America/Santiago"),
                                 QTimeZone("America/Havana"), QTimeZone("Asia/Tokyo"),
                                 QTimeZone("Australia/Lord_Howe")};
    QList<QDateTime> instants;
    for (const QTimeZone &zone : zones) {
        QVERIFY(zone.isValid());
        for (const QTimeZone::OffsetData &transition :
             zone.transitions(utc("2024-01-01T00:00:00Z"), utc("2026-01-01T00:00:00Z"))) {
            for (const qint64 step : {-3'600'001LL, -1LL, 0LL, 1LL, 3'600'000LL})
                instants.append(transition.atUtc.addMSecs(step));
        }
    }
    // Around midnight in each zone, and long before and after any rule.
    for (int hour = 0; hour < 24; ++hour)
        instants.append(utc("2025-06-30T00:00:00Z").addSecs(hour * 3600 - 1));
    instants.append(utc("1890-01-01T12:00:00Z"));
    instants.append(utc("2150-07-01T12:00:00Z"));
    // In time order and back, each zone in turn, then the zones taking turns:
    // every answer must hold, whatever was asked before it.
    std::sort(instants.begin(), instants.end());
    QList<QDateTime> backwards = instants;
    std::reverse(backwards.begin(), backwards.end());
    for (const QTimeZone &zone : zones) {
        for (const QList<QDateTime> *order : {&instants, &backwards}) {
            for (const QDateTime &instant : *order)
                QCOMPARE(LocalTimeResolver::dateIn(instant, zone), instant.toTimeZone(zone).date());
        }
    }
    for (const QDateTime &instant : std::as_const(instants)) {
        for (const QTimeZone &zone : zones)
            QCOMPARE(LocalTimeResolver::dateIn(instant, zone), instant.toTimeZone(zone).date());
    }
}

QTEST_MAIN(tst_LocalTimeResolver)
#include "tst_LocalTimeResolver.moc"
