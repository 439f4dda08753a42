#include "model/TimeText.h"

#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

class tst_TimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parseTimeOfDay_data();
    void parseTimeOfDay();
};

void tst_TimeText::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

static QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

void tst_TimeText::parseTimeOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QDateTime>("expected"); // invalid: no value

    const QByteArray tokyo = "Asia/Tokyo";
    const QByteArray newYork = "America/New_York";
    // Noon of 2025-04-10 in Tokyo.
    const QDateTime tokyoDay = utc("2025-04-10T03:00:00Z");
    const QDateTime at0905 = utc("2025-04-10T00:05:00Z");

    QTest::newRow("plain") << u"9:05"_s << tokyo << tokyoDay << at0905;
    QTest::newRow("two-digit hour") << u"09:05"_s << tokyo << tokyoDay << at0905;
    QTest::newRow("one-digit minute")
        << u"7:5"_s << tokyo << tokyoDay << utc("2025-04-09T22:05:00Z");
    QTest::newRow("leading zeros") << u"0009:0005"_s << tokyo << tokyoDay << at0905;
    QTest::newRow("spaces around") << u"  9:05 "_s << tokyo << tokyoDay << at0905;
    QTest::newRow("tab and ideographic space")
        << u"\t\u30009:05\u3000"_s << tokyo << tokyoDay << at0905;
    QTest::newRow("midnight") << u"0:00"_s << tokyo << tokyoDay << utc("2025-04-09T15:00:00Z");
    QTest::newRow("last minute") << u"23:59"_s << tokyo << tokyoDay << utc("2025-04-10T14:59:00Z");

    QTest::newRow("trailing line break") << u"09:05\n"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("leading line break") << u"\r09:05"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("full-width digits")
        << u"\uFF19:\uFF10\uFF15"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("Arabic-Indic digits")
        << u"\u0669:\u0660\u0665"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("24:00") << u"24:00"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("23:60") << u"23:60"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("minus sign") << u"-1:30"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("plus sign") << u"+1:30"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("plus on minute") << u"1:+30"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("hex") << u"0x9:05"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("no hour") << u":30"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("no minute") << u"12:"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("no colon") << u"12"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("letter separator") << u"9h05"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("with seconds") << u"12:30:00"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("double colon") << u"12::30"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("inner space") << u"9 :05"_s << tokyo << tokyoDay << QDateTime();
    QTest::newRow("empty") << QString() << tokyo << tokyoDay << QDateTime();

    // The day is the calendar day of the given instant in the given zone:
    // 02:00 UTC on 10 March is still 9 March in New York.
    QTest::newRow("day read in the zone")
        << u"9:00"_s << newYork << utc("2025-03-10T02:00:00Z") << utc("2025-03-09T13:00:00Z");
    QTest::newRow("skipped by spring forward")
        << u"2:30"_s << newYork << utc("2025-03-09T17:00:00Z") << QDateTime();
    QTest::newRow("after spring forward")
        << u"3:00"_s << newYork << utc("2025-03-09T17:00:00Z") << utc("2025-03-09T07:00:00Z");
    QTest::newRow("repeated hour takes the first")
        << u"1:30"_s << newYork << utc("2025-11-02T17:00:00Z") << utc("2025-11-02T05:30:00Z");
}

void tst_TimeText::parseTimeOfDay()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, day);
    QFETCH(QDateTime, expected);

    const auto result = ::parseTimeOfDay(text, day, QTimeZone(zone));
    QCOMPARE(result.has_value(), expected.isValid());
    if (result)
        QCOMPARE(result->toUTC(), expected);
}

QTEST_GUILESS_MAIN(tst_TimeText)
#include "tst_TimeText.moc"
