/*
 * Checks how a recurring-event draft is validated, turned into an RRULE, stored as JSON and merged
 * into the body for creating an event, along with the wording of the related errors. Small
 * builders make drafts from one baseline, the data functions put them into Qt Test tables, and the
 * paired test function fetches one row at a time and compares a single result. The process zone
 * and default locale are set to foreign values before the first row runs, and they stay in force
 * for the whole run. Expected texts are therefore written for the draft's own zone, not for that
 * of the machine.
 */
#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/CalendarSeriesDraft.h"
#include "platform/JsonReader.h"

#include <QLocale>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

using Draft = CalendarSeriesDraft;
using Frequency = Draft::Frequency;
using Ending = Draft::Ending;
using Weekdays = std::optional<QList<qint64>>;
using Text = std::optional<QString>;

// Test table cells travel as QVariant values, so the draft must be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CalendarSeriesDraft)

static Draft draft(Frequency frequency, std::optional<Ending> ending = std::nullopt,
                   Text untilDateKey = std::nullopt, Weekdays weekdays = std::nullopt,
                   const QString &zone = u"America/New_York"_s)
{
    // The baseline has interval 1 and count 10, both valid, so a row fails only through the field
    // it changes. The initialiser is positional: reordering the members of the draft could
    // silently swap interval and count, which are both integers.
    return Draft{frequency, 1, 10, zone, ending, untilDateKey, weekdays};
}

// Wraps the list in an optional that holds a value, so days({}) means "present but empty" and
// differs from an absent list. Numbering starts at Sunday = 1 and ends at Saturday = 7.
static Weekdays days(std::initializer_list<qint64> weekdays)
{
    return QList<qint64>(weekdays);
}

// Takes the draft by value, so a shared baseline such as daily or tuesdays stays unchanged for the
// rows that follow.
static Draft withInterval(Draft value, qint64 interval)
{
    value.interval = interval;
    return value;
}

static Draft withCount(Draft value, qint64 count)
{
    value.count = count;
    return value;
}

// The literals must end in Z. Without an offset, Qt would read the text as local time, which is
// Tokyo here, and the instant would move by nine hours.
static QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Qt Test runs the private slots in declaration order, calling initTestCase first and using each
// function ending in _data to supply rows for the slot of the same name.
class tst_CalendarSeriesDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void validate_data();
    void validate();
    void rrule_data();
    void rrule();
    void storedJson_data();
    void storedJson();
    void creationBody_data();
    void creationBody();
    void errorSentences();
};

void tst_CalendarSeriesDraft::initTestCase()
{
    // Neither the process zone nor the locale may leak into the draft's texts.
    qputenv("TZ", "Asia/Tokyo");
    // The C library caches its zone rules, so it must be told to read the changed TZ variable
    // again.
    tzset();
    // Egyptian Arabic formats numbers with Arabic-Indic digits, so any number or date formatted
    // through the default locale would show up as a mismatch in the expected ASCII text.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
}

void tst_CalendarSeriesDraft::validate_data()
{
    QTest::addColumn<Draft>("value");
    QTest::addColumn<bool>("valid");

    // No ending is given here, and that is treated like ending by count, so the count limits of 1
    // to 365 apply to these rows.
    const Draft daily = draft(Frequency::daily);
    QTest::newRow("interval 1") << withInterval(daily, 1) << true;
    QTest::newRow("interval 52") << withInterval(daily, 52) << true;
    QTest::newRow("interval 0") << withInterval(daily, 0) << false;
    QTest::newRow("interval 53") << withInterval(daily, 53) << false;
    QTest::newRow("count 365") << withCount(daily, 365) << true;
    QTest::newRow("count 0") << withCount(daily, 0) << false;
    QTest::newRow("count 366 by count")
        << withCount(draft(Frequency::daily, Ending::count), 366) << false;
    // The count is checked only when it decides the end. With never or until, even 0 is accepted,
    // because the value is not used.
    QTest::newRow("count 0, never ending")
        << withCount(draft(Frequency::daily, Ending::never), 0) << true;
    QTest::newRow("count 0, until")
        << withCount(draft(Frequency::daily, Ending::until, u"2025-03-01"_s), 0) << true;
    QTest::newRow("unknown zone") << draft(Frequency::daily, {}, {}, {}, u"Mars/Olympus"_s)
                                  << false;
    QTest::newRow("empty zone") << draft(Frequency::daily, {}, {}, {}, QString()) << false;

    // Builds a daily draft that differs only in its last day, so the rows below test the date key
    // alone: four-digit year, two-digit month and day, hyphens, a real calendar date, and a year
    // from 1900 to 9998.
    const auto until = [](const QString &key) {
        return draft(Frequency::daily, Ending::until, key);
    };
    QTest::newRow("until 28 February 1900") << until(u"1900-02-28"_s) << true;
    QTest::newRow("until 28 February 9998") << until(u"9998-02-28"_s) << true;
    QTest::newRow("until without a day") << draft(Frequency::daily, Ending::until) << false;
    QTest::newRow("one-digit month") << until(u"2025-3-05"_s) << false;
    QTest::newRow("one-digit day") << until(u"2025-03-5"_s) << false;
    QTest::newRow("other separator") << until(u"2025/03/05"_s) << false;
    QTest::newRow("30 February") << until(u"2025-02-30"_s) << false;
    QTest::newRow("year 1899") << until(u"1899-12-31"_s) << false;
    QTest::newRow("year 9999") << until(u"9999-01-01"_s) << false;
    // This key has the right length of ten, and a plain integer conversion would read "+3" as 3.
    // Each position has to be checked for a digit.
    QTest::newRow("sign in the month") << until(u"2025-+3-05"_s) << false;
    // These are digits in Unicode but not in ASCII, so a check based on QChar::isDigit alone would
    // let them through.
    QTest::newRow("full-width digits") << until(u"２０２５-03-05"_s) << false;

    // Order does not matter for validity: 7, 1, 4 is accepted unsorted. Duplicates and numbers
    // outside 1 to 7 are refused further down.
    QTest::newRow("weekly with weekdays")
        << draft(Frequency::weekly, {}, {}, days({7, 1, 4})) << true;
    // An empty list counts as no weekdays and is allowed for any frequency tried here, while a
    // filled one is tied to weekly.
    QTest::newRow("daily with empty weekdays") << draft(Frequency::daily, {}, {}, days({})) << true;
    QTest::newRow("daily with weekdays") << draft(Frequency::daily, {}, {}, days({2})) << false;
    QTest::newRow("monthly with weekdays") << draft(Frequency::monthly, {}, {}, days({2})) << false;
    QTest::newRow("weekday twice") << draft(Frequency::weekly, {}, {}, days({2, 2})) << false;
    QTest::newRow("weekday 0") << draft(Frequency::weekly, {}, {}, days({0})) << false;
    QTest::newRow("weekday 8") << draft(Frequency::weekly, {}, {}, days({8})) << false;
}

void tst_CalendarSeriesDraft::validate()
{
    QFETCH(Draft, value);
    QFETCH(bool, valid);
    QCOMPARE(value.validate(), valid);
}

void tst_CalendarSeriesDraft::rrule_data()
{
    QTest::addColumn<Draft>("value");
    QTest::addColumn<bool>("isAllDay");
    QTest::addColumn<QString>("expected");

    QTest::newRow("daily by count")
        << withCount(withInterval(draft(Frequency::daily, Ending::count), 2), 10) << false
        << u"RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10"_s;
    // With no ending the rule still gets COUNT, here 3. The all-day flag makes no difference,
    // since it only affects how UNTIL is written.
    QTest::newRow("ending absent counts") << withCount(draft(Frequency::yearly), 3) << true
                                          << u"RRULE:FREQ=YEARLY;INTERVAL=1;COUNT=3"_s;
    // 6 is Friday and 2 is Monday, and the output is sorted by number, giving MO,FR. WKST=MO is
    // written only together with BYDAY.
    QTest::newRow("weekly on Friday and Monday")
        << draft(Frequency::weekly, Ending::never, {}, days({6, 2})) << false
        << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,FR;WKST=MO"_s;
    QTest::newRow("weekdays sorted, Sunday first")
        << draft(Frequency::weekly, Ending::never, {}, days({7, 1, 4})) << false
        << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=SU,WE,SA;WKST=MO"_s;
    QTest::newRow("weekly without weekdays")
        << draft(Frequency::weekly, Ending::never, {}, days({})) << false
        << u"RRULE:FREQ=WEEKLY;INTERVAL=1"_s;
    // A timed series ends at the last second of the until day in its own zone. 23:59:59 on 31
    // January in Tokyo, at UTC+9, is 14:59:59 UTC.
    QTest::newRow("timed until in Tokyo")
        << draft(Frequency::monthly, Ending::until, u"2025-01-31"_s, {}, u"Asia/Tokyo"_s) << false
        << u"RRULE:FREQ=MONTHLY;INTERVAL=1;UNTIL=20250131T145959Z"_s;
    // All-day events have no time of day, so UNTIL is the bare date with no zone conversion.
    QTest::newRow("all-day until in Tokyo")
        << draft(Frequency::monthly, Ending::until, u"2025-01-31"_s, {}, u"Asia/Tokyo"_s) << true
        << u"RRULE:FREQ=MONTHLY;INTERVAL=1;UNTIL=20250131"_s;
    // The day begins at UTC-5 but ends at UTC-4, so its last second is 03:59:59 UTC on the 10th.
    // Adding 24 hours to the start of the day would give 04:59:59 instead.
    QTest::newRow("until on the spring-forward day")
        << draft(Frequency::weekly, Ending::until, u"2025-03-09"_s, days({1})) << false
        << u"RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=20250310T035959Z;BYDAY=SU;WKST=MO"_s;
    // The reverse case: this day lasts 25 hours and ends at UTC-5, so its last second is 04:59:59
    // UTC on the 3rd.
    QTest::newRow("until on the fall-back day")
        << draft(Frequency::weekly, Ending::until, u"2025-11-02"_s) << false
        << u"RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=20251103T045959Z"_s;
    QTest::newRow("until in winter")
        << draft(Frequency::daily, Ending::until, u"2025-01-15"_s) << false
        << u"RRULE:FREQ=DAILY;INTERVAL=1;UNTIL=20250116T045959Z"_s;
    // Clocks went from 00:00 to 01:00 on 4 November 2018: that day began at 01:00.
    QTest::newRow("following day starts after a midnight gap")
        << draft(Frequency::daily, Ending::until, u"2018-11-03"_s, {}, u"America/Sao_Paulo"_s)
        << false << u"RRULE:FREQ=DAILY;INTERVAL=1;UNTIL=20181104T025959Z"_s;
    // rrule() does not depend on validate() having passed. A zone that validate() refuses still
    // yields a rule, computed as UTC.
    QTest::newRow("unknown zone reads as UTC")
        << draft(Frequency::daily, Ending::until, u"2025-01-31"_s, {}, u"Nowhere"_s) << false
        << u"RRULE:FREQ=DAILY;INTERVAL=1;UNTIL=20250131T235959Z"_s;
    // Without a usable until day the rule has neither UNTIL nor COUNT, although the draft holds
    // count 10, so it describes a series without end. Callers need validate() to rule this out.
    QTest::newRow("until day missing")
        << draft(Frequency::daily, Ending::until) << false << u"RRULE:FREQ=DAILY;INTERVAL=1"_s;
    QTest::newRow("until day invalid") << draft(Frequency::daily, Ending::until, u"2025-02-30"_s)
                                       << false << u"RRULE:FREQ=DAILY;INTERVAL=1"_s;
}

void tst_CalendarSeriesDraft::rrule()
{
    QFETCH(Draft, value);
    QFETCH(bool, isAllDay);
    QFETCH(QString, expected);
    QCOMPARE(value.rrule(isAllDay), QStringList{expected});
}

void tst_CalendarSeriesDraft::storedJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Draft>>("expected");

    using Value = std::optional<Draft>;
    // The keys are in alphabetical order with no spaces because the same text is later compared
    // with the re-encoded draft, character by character.
    const QString weekly =
        uR"({"count":8,"ending":"until","frequency":"WEEKLY","interval":2,"timeZoneID":"Asia/Tokyo","untilDateKey":"2025-06-30","weekdays":[3,5]})"_s;
    QTest::newRow("every field") << weekly
                                 << Value(Draft{Frequency::weekly, 2, 8, u"Asia/Tokyo"_s,
                                                Ending::until, u"2025-06-30"_s, days({3, 5})});
    QTest::newRow("only required")
        << uR"({"count":1,"frequency":"DAILY","interval":1,"timeZoneID":"UTC"})"_s
        << Value(Draft{Frequency::daily, 1, 1, u"UTC"_s, std::nullopt, std::nullopt, std::nullopt});
    // Absent and empty weekdays are kept apart in storage: an absent list writes no key, an empty
    // one writes [].
    QTest::newRow("empty weekdays kept")
        << uR"({"count":1,"frequency":"DAILY","interval":1,"timeZoneID":"UTC","weekdays":[]})"_s
        << Value(Draft{Frequency::daily, 1, 1, u"UTC"_s, std::nullopt, std::nullopt, days({})});
    // Decoding is strict: a wrong letter case, an unknown word, a missing required key or a value
    // of the wrong type makes the whole result empty instead of falling back to a default.
    QTest::newRow("frequency in lower case")
        << uR"({"count":1,"frequency":"daily","interval":1,"timeZoneID":"UTC"})"_s << Value();
    QTest::newRow("unknown ending")
        << uR"({"count":1,"ending":"forever","frequency":"DAILY","interval":1,"timeZoneID":"UTC"})"_s
        << Value();
    QTest::newRow("missing zone") << uR"({"count":1,"frequency":"DAILY","interval":1})"_s
                                  << Value();
    QTest::newRow("interval as text")
        << uR"({"count":1,"frequency":"DAILY","interval":"1","timeZoneID":"UTC"})"_s << Value();
    QTest::newRow("weekday as text")
        << uR"({"count":1,"frequency":"WEEKLY","interval":1,"timeZoneID":"UTC","weekdays":["MO"]})"_s
        << Value();
}

void tst_CalendarSeriesDraft::storedJson()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Draft>, expected);

    const auto decoded = Draft::decode(text);
    QCOMPARE(decoded, expected);
    // Rows that expect a refusal have no draft to encode, so the round trip is checked only after
    // a successful decode.
    if (decoded)
        QCOMPARE(decoded->jsonString(), text);
}

void tst_CalendarSeriesDraft::creationBody_data()
{
    QTest::addColumn<Draft>("value");
    QTest::addColumn<QString>("creationID");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("isAllDay");
    QTest::addColumn<QString>("expected"); // empty: CalendarSeriesCreationError (invalid)

    const QString id = u"ca0123456789abcdef0123456789abcdef"_s;
    // Tuesday 7 January 2025, 10:00 to 11:00 in New York.
    const QDateTime tuesday = utc("2025-01-07T15:00:00Z");
    const QDateTime tuesdayEnd = utc("2025-01-07T16:00:00Z");
    // Weekday 3 is Tuesday, matching the start below. A weekly draft must include the weekday of
    // its start.
    const Draft tuesdays = withCount(draft(Frequency::weekly, Ending::count, {}, days({3})), 8);

    const QString tuesdaysBody =
        uR"({"end":{"dateTime":"2025-01-07T11:00:00-05:00","timeZone":"America/New_York"},)"
        uR"("extendedProperties":{"private":{"dorvikSeriesCreateID":"ca0123456789abcdef0123456789abcdef"}},)"
        uR"("id":"ca0123456789abcdef0123456789abcdef",)"
        uR"("recurrence":["RRULE:FREQ=WEEKLY;INTERVAL=1;COUNT=8;BYDAY=TU;WKST=MO"],)"
        uR"("start":{"dateTime":"2025-01-07T10:00:00-05:00","timeZone":"America/New_York"},"summary":"定例"})"_s;
    // The caller's start and end keep their dateTime and gain the series zone, while the marker
    // and the rule are added by the draft.
    QTest::newRow("timed weekly on Tuesdays")
        << tuesdays << id << tuesday << tuesdayEnd << false << tuesdaysBody;
    // 21:00 on Tuesday in New York is already Wednesday in Tokyo, the process zone.
    QTest::newRow("weekday read in the series zone")
        << tuesdays << id << utc("2025-01-08T02:00:00Z") << utc("2025-01-08T03:00:00Z") << false
        << tuesdaysBody;
    // 00:00 on Tuesday in New York is 05:00 UTC; the day keys are read in the series zone.
    QTest::newRow("all-day, one day")
        << draft(Frequency::weekly, Ending::until, u"2025-01-07"_s, days({3})) << id
        << utc("2025-01-07T05:00:00Z") << utc("2025-01-08T05:00:00Z") << true
        << uR"({"end":{"date":"2025-01-08","timeZone":"America/New_York"},)"
           uR"("extendedProperties":{"private":{"dorvikSeriesCreateID":"ca0123456789abcdef0123456789abcdef"}},)"
           uR"("id":"ca0123456789abcdef0123456789abcdef",)"
           uR"("recurrence":["RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=20250107;BYDAY=TU;WKST=MO"],)"
           uR"("start":{"date":"2025-01-07","timeZone":"America/New_York"},"summary":"定例"})"_s;

    // 2 and 4 are Monday and Wednesday, so the Tuesday start would not belong to its own series.
    QTest::newRow("weekly on Monday and Wednesday, start on Tuesday")
        << draft(Frequency::weekly, {}, {}, days({2, 4})) << id << tuesday << tuesdayEnd << false
        << QString();
    // 05:00 and 17:00 UTC both fall on 7 January in New York. The end date of an all-day event is
    // exclusive, so equal dates would cover no day at all.
    QTest::newRow("all-day ending on its start day")
        << draft(Frequency::daily) << id << utc("2025-01-07T05:00:00Z")
        << utc("2025-01-07T17:00:00Z") << true << QString();
    QTest::newRow("until before the start day")
        << draft(Frequency::daily, Ending::until, u"2025-01-06"_s) << id << tuesday << tuesdayEnd
        << false << QString();
    QTest::newRow("end not after start")
        << tuesdays << id << tuesday << tuesday << false << QString();
    QTest::newRow("invalid draft")
        << withInterval(tuesdays, 0) << id << tuesday << tuesdayEnd << false << QString();
    // A creation identifier is "ca" followed by exactly 32 lower-case hexadecimal digits. This row
    // and the next three each break one part of that.
    QTest::newRow("upper-case identifier") << tuesdays << u"ca0123456789ABCDEF0123456789abcdef"_s
                                           << tuesday << tuesdayEnd << false << QString();
    QTest::newRow("31 digits") << tuesdays << id.chopped(1) << tuesday << tuesdayEnd << false
                               << QString();
    QTest::newRow("33 digits") << tuesdays << id + u'0' << tuesday << tuesdayEnd << false
                               << QString();
    QTest::newRow("other prefix") << tuesdays << u"cb"_s + id.mid(2) << tuesday << tuesdayEnd
                                  << false << QString();
}

void tst_CalendarSeriesDraft::creationBody()
{
    QFETCH(Draft, value);
    QFETCH(QString, creationID);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, isAllDay);
    QFETCH(QString, expected);

    // The caller's body: the event's own members, and an old marker that is replaced.
    const QJsonObject body{
        {u"summary"_s, u"定例"_s},
        {u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-01-07T10:00:00-05:00"_s}}},
        {u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-01-07T11:00:00-05:00"_s}}},
        {u"extendedProperties"_s, QJsonObject{{u"shared"_s, QJsonObject{{u"x"_s, u"y"_s}}}}},
    };
    // An empty expected text marks a refusal, which must arrive as the invalid case of
    // CalendarSeriesCreationError. An exception of another type is not caught here and fails the
    // test.
    if (expected.isEmpty()) {
        try {
            value.creationBody(body, creationID, start, end, isAllDay);
            QFAIL("no error raised");
        } catch (const CalendarSeriesCreationError &error) {
            QCOMPARE(error.errorCase(), CalendarSeriesCreationError::Case::invalid);
        }
        // Refused rows must stop here, since the call below would raise the same error again
        // outside the try block.
        return;
    }
    // Comparing the whole text also proves what is gone: the "shared" entry of the caller's
    // extendedProperties is absent, so that object is replaced and not merged.
    QCOMPARE(toJsonText(value.creationBody(body, creationID, start, end, isAllDay)), expected);
}

void tst_CalendarSeriesDraft::errorSentences()
{
    // The sentences are compared in full and stay Japanese under the Arabic default locale, so any
    // change of wording must be made here as well.
    QCOMPARE(
        CalendarSeriesCreationError(CalendarSeriesCreationError::Case::invalid).description(),
        u"繰り返しの間隔・終了条件・曜日を確認してください。終了日は開始日以降、毎週の曜日には開始日の曜日を含めてください。"_s);
    QCOMPARE(
        CalendarSeriesCreationError(CalendarSeriesCreationError::Case::conflict).description(),
        u"同じ作成IDの予定を確認できません。別の予定を変更せず停止しました。Googleカレンダーで確認してください。"_s);
    QCOMPARE(
        CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description(),
        u"繰り返し予定の対象を確認できません。シリーズ全体は変更せず停止しました。同期後に確認してください。"_s);
}

// Runs with a QCoreApplication and no GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CalendarSeriesDraft)
#include "tst_CalendarSeriesDraft.moc"
