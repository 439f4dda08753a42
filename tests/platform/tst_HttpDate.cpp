/*
 * Checks that parseHttpDate() reads one fixed date form and returns an empty optional for anything
 * else, and that the result is the same instant whatever the local time zone. The zone test
 * changes TZ for the whole process, so cleanupTestCase() sets it to UTC at the end.
 */
#include "platform/HttpDate.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

using OptionalInstant = std::optional<QDateTime>;
Q_DECLARE_METATYPE(OptionalInstant)

class tst_HttpDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTheFixedFormIsRead_data();
    void onlyTheFixedFormIsRead();
    void readAsUtcInAnyLocalZone_data();
    void readAsUtcInAnyLocalZone();
    void cleanupTestCase();
};

void tst_HttpDate::onlyTheFixedFormIsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<OptionalInstant>("instant");

    const OptionalInstant none;
    // 15 December 2026 is a Tuesday; most refused rows below alter one part of this text.
    QTest::newRow("fixed form") << QByteArray("Tue, 15 Dec 2026 07:32:13 GMT")
                                << OptionalInstant(QDateTime({2026, 12, 15}, {7, 32, 13}, Qt::UTC));
    QTest::newRow("leap day") << QByteArray("Thu, 29 Feb 2024 23:59:59 GMT")
                              << OptionalInstant(QDateTime({2024, 2, 29}, {23, 59, 59}, Qt::UTC));
    QTest::newRow("midnight") << QByteArray("Sun, 06 Nov 1994 00:00:00 GMT")
                              << OptionalInstant(QDateTime({1994, 11, 6}, {0, 0}, Qt::UTC));
    // The weekday is checked against the date, not skipped over.
    QTest::newRow("wrong weekday") << QByteArray("Mon, 15 Dec 2026 07:32:13 GMT") << none;
    // 2019 is no leap year. A reader that rolled the day over would reach 1 March, which was a
    // Friday, so the weekday alone would not give the mistake away.
    QTest::newRow("no such day") << QByteArray("Fri, 29 Feb 2019 07:32:13 GMT") << none;
    // The weekday fits the date, so the hour is the only reason for refusal; 24:00 is not rolled
    // over to the next day.
    QTest::newRow("hour 24") << QByteArray("Wed, 16 Dec 2026 24:00:00 GMT") << none;
    QTest::newRow("leap second") << QByteArray("Tue, 15 Dec 2026 23:59:60 GMT") << none;
    QTest::newRow("unknown month") << QByteArray("Tue, 15 Dez 2026 07:32:13 GMT") << none;
    QTest::newRow("lower-case month") << QByteArray("Tue, 15 dec 2026 07:32:13 GMT") << none;
    // This date is a Saturday, so only the missing leading zero makes the text wrong.
    QTest::newRow("one-digit day") << QByteArray("Sat, 5 Dec 2026 07:32:13 GMT") << none;
    QTest::newRow("another zone") << QByteArray("Tue, 15 Dec 2026 07:32:13 +0900") << none;
    QTest::newRow("obsolete RFC 850 form") << QByteArray("Tuesday, 15-Dec-26 07:32:13 GMT") << none;
    QTest::newRow("obsolete asctime form") << QByteArray("Tue Dec 15 07:32:13 2026") << none;
    QTest::newRow("trailing blank") << QByteArray("Tue, 15 Dec 2026 07:32:13 GMT ") << none;
    QTest::newRow("leading blank") << QByteArray(" Tue, 15 Dec 2026 07:32:13 GMT") << none;
    QTest::newRow("plus sign in a number") << QByteArray("Tue, +5 Dec 2026 07:32:13 GMT") << none;
    QTest::newRow("empty") << QByteArray() << none;
}

void tst_HttpDate::onlyTheFixedFormIsRead()
{
    QFETCH(QByteArray, text);
    QFETCH(OptionalInstant, instant);
    QCOMPARE(parseHttpDate(text), instant);
}

void tst_HttpDate::readAsUtcInAnyLocalZone_data()
{
    QTest::addColumn<QByteArray>("zone");

    // This machine and CI run in UTC, where a local reading looks right.
    QTest::newRow("UTC") << QByteArray("UTC");
    // New York is five hours behind UTC in December, so a local reading would give 12:32:13 UTC.
    QTest::newRow("west of UTC") << QByteArray("America/New_York");
    // Tokyo is nine hours ahead, so a local reading would give 22:32:13 UTC on the day before.
    QTest::newRow("east of UTC") << QByteArray("Asia/Tokyo");
}

// "GMT" names the instant; the zone the machine runs in plays no part.
void tst_HttpDate::readAsUtcInAnyLocalZone()
{
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    // The C library may keep the zone it read earlier; tzset() makes it look at TZ again.
    tzset();
    const std::optional<QDateTime> read = parseHttpDate("Tue, 15 Dec 2026 07:32:13 GMT");
    QVERIFY(read);
    // Milliseconds since the epoch do not depend on a zone, so a shifted reading cannot pass as
    // equal.
    QCOMPARE(read->toMSecsSinceEpoch(),
             QDateTime({2026, 12, 15}, {7, 32, 13}, Qt::UTC).toMSecsSinceEpoch());
    QCOMPARE(read->toUTC().time(), QTime(7, 32, 13));
}

void tst_HttpDate::cleanupTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
}

QTEST_GUILESS_MAIN(tst_HttpDate)
#include "tst_HttpDate.moc"
