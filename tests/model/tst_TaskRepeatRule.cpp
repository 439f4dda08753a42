#include "model/DayKey.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Text = std::optional<QString>;
using Frequency = TaskRepeatRule::Frequency;

Q_DECLARE_METATYPE(Frequency)

static const QUuid series = QUuid::fromString(u"6f1c2a9e-0b3d-4e5f-8a7b-1c2d3e4f5a6b"_s);
static const QString seriesText = u"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B"_s;

static QString marker(const QString &day, const QString &uuid = seriesText)
{
    return u"[Dorvik-repeat:"_s + uuid + u':' + day + u']';
}

class tst_TaskRepeatRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayKeys_data();
    void dayKeys();
    void nextOccurrence_data();
    void nextOccurrence();
    void occurrenceKeys_data();
    void occurrenceKeys();
    void appendMarker_data();
    void appendMarker();
    void stripMarker_data();
    void stripMarker();
    void storedJson_data();
    void storedJson();
    void frequencyTextsAndLabels();
};

void tst_TaskRepeatRule::dayKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("expected"); // invalid: not a day key

    QTest::newRow("leap day") << u"2024-02-29"_s << QDate(2024, 2, 29);
    QTest::newRow("first day of a year") << u"2025-01-01"_s << QDate(2025, 1, 1);
    QTest::newRow("first day of four-digit years") << u"0001-01-01"_s << QDate(1, 1, 1);
    QTest::newRow("last day of four-digit years") << u"9999-12-31"_s << QDate(9999, 12, 31);
    QTest::newRow("five-digit year") << u"10000-01-01"_s << QDate();
    QTest::newRow("year beyond any time") << u"2099992025-03-10"_s << QDate();
    QTest::newRow("no leap day in 2023") << u"2023-02-29"_s << QDate();
    QTest::newRow("30 February") << u"2025-02-30"_s << QDate();
    QTest::newRow("one-digit month") << u"2024-2-29"_s << QDate();
    QTest::newRow("trailing space") << u"2024-02-29 "_s << QDate();
    QTest::newRow("leading sign") << u"+2024-02-29"_s << QDate();
    QTest::newRow("no hyphens") << u"20240229"_s << QDate();
    QTest::newRow("doubled hyphen") << u"2024--02-29"_s << QDate();
    QTest::newRow("full-width digits") << u"２０２４-02-29"_s << QDate();
    QTest::newRow("time attached") << u"2024-02-29T00:00"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void tst_TaskRepeatRule::dayKeys()
{
    QFETCH(QString, key);
    QFETCH(QDate, expected);

    const auto date = dayOfKey(key);
    QCOMPARE(date.value_or(QDate()), expected);
    if (date)
        QCOMPARE(dayKey(*date), key);
}

void tst_TaskRepeatRule::nextOccurrence_data()
{
    QTest::addColumn<Frequency>("frequency");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("after");
    QTest::addColumn<Text>("expected");

    QTest::newRow("daily: the anchor itself")
        << Frequency::daily << u"2025-01-10"_s << u"2025-01-09"_s << Text(u"2025-01-10"_s);
    QTest::newRow("daily: the day after")
        << Frequency::daily << u"2025-01-10"_s << u"2025-01-10"_s << Text(u"2025-01-11"_s);
    QTest::newRow("daily: long before the anchor")
        << Frequency::daily << u"2025-01-10"_s << u"2024-12-01"_s << Text(u"2025-01-10"_s);
    QTest::newRow("weekly: mid-week")
        << Frequency::weekly << u"2025-01-06"_s << u"2025-01-08"_s << Text(u"2025-01-13"_s);
    QTest::newRow("weekly: on an occurrence")
        << Frequency::weekly << u"2025-01-06"_s << u"2025-01-13"_s << Text(u"2025-01-20"_s);
    QTest::newRow("weekly: across a year")
        << Frequency::weekly << u"2024-12-30"_s << u"2025-12-29"_s << Text(u"2026-01-05"_s);
    QTest::newRow("monthly: 31 January to 28 February")
        << Frequency::monthly << u"2025-01-31"_s << u"2025-01-31"_s << Text(u"2025-02-28"_s);
    QTest::newRow("monthly: back to 31 March")
        << Frequency::monthly << u"2025-01-31"_s << u"2025-02-28"_s << Text(u"2025-03-31"_s);
    QTest::newRow("monthly: 30 April")
        << Frequency::monthly << u"2025-01-31"_s << u"2025-04-15"_s << Text(u"2025-04-30"_s);
    QTest::newRow("monthly: leap February")
        << Frequency::monthly << u"2024-01-31"_s << u"2024-02-01"_s << Text(u"2024-02-29"_s);
    QTest::newRow("monthly: after the clamped day")
        << Frequency::monthly << u"2024-01-31"_s << u"2024-02-29"_s << Text(u"2024-03-31"_s);
    QTest::newRow("monthly: years later")
        << Frequency::monthly << u"2020-08-31"_s << u"2025-09-15"_s << Text(u"2025-09-30"_s);
    QTest::newRow("yearly: leap day to 28 February")
        << Frequency::yearly << u"2024-02-29"_s << u"2024-02-29"_s << Text(u"2025-02-28"_s);
    QTest::newRow("yearly: back to the leap day")
        << Frequency::yearly << u"2024-02-29"_s << u"2027-03-01"_s << Text(u"2028-02-29"_s);
    QTest::newRow("yearly: before the date in the year")
        << Frequency::yearly << u"2024-05-10"_s << u"2026-05-09"_s << Text(u"2026-05-10"_s);
    QTest::newRow("invalid anchor")
        << Frequency::daily << u"2025-02-30"_s << u"2025-01-01"_s << Text();
    QTest::newRow("invalid after")
        << Frequency::daily << u"2025-01-01"_s << u"2025-1-2"_s << Text();
}

void tst_TaskRepeatRule::nextOccurrence()
{
    QFETCH(Frequency, frequency);
    QFETCH(QString, anchor);
    QFETCH(QString, after);
    QFETCH(Text, expected);
    QCOMPARE(TaskRepeatRule(frequency, anchor, series).nextOccurrenceKey(after), expected);
}

void tst_TaskRepeatRule::occurrenceKeys_data()
{
    QTest::addColumn<Frequency>("frequency");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("window start included")
        << Frequency::daily << u"2025-01-01"_s << u"2025-01-01"_s << u"2025-01-05"_s
        << u"2025-01-08"_s << QStringList{u"2025-01-05"_s, u"2025-01-06"_s, u"2025-01-07"_s};
    QTest::newRow("after inside the window")
        << Frequency::daily << u"2025-01-01"_s << u"2025-01-06"_s << u"2025-01-05"_s
        << u"2025-01-08"_s << QStringList{u"2025-01-07"_s};
    QTest::newRow("month ends from the anchor")
        << Frequency::monthly << u"2024-01-31"_s << u"2024-01-31"_s << u"2024-01-01"_s
        << u"2024-06-01"_s
        << QStringList{u"2024-02-29"_s, u"2024-03-31"_s, u"2024-04-30"_s, u"2024-05-31"_s};
    QTest::newRow("leap day yearly")
        << Frequency::yearly << u"2024-02-29"_s << u"2024-02-29"_s << u"2024-01-01"_s
        << u"2029-01-01"_s
        << QStringList{u"2025-02-28"_s, u"2026-02-28"_s, u"2027-02-28"_s, u"2028-02-29"_s};
    QTest::newRow("weekly month view")
        << Frequency::weekly << u"2025-01-06"_s << u"2025-01-06"_s << u"2025-02-01"_s
        << u"2025-03-01"_s
        << QStringList{u"2025-02-03"_s, u"2025-02-10"_s, u"2025-02-17"_s, u"2025-02-24"_s};
    QTest::newRow("window before the anchor")
        << Frequency::daily << u"2025-03-01"_s << u"2025-01-01"_s << u"2025-01-01"_s
        << u"2025-02-01"_s << QStringList();

    QStringList first64;
    for (int day = 0; day < 64; ++day)
        first64.append(QDate(2025, 1, 1).addDays(day).toString(Qt::ISODate));
    QTest::newRow("at most 64") << Frequency::daily << u"2024-06-01"_s << u"2024-12-31"_s
                                << u"2025-01-01"_s << u"2025-04-11"_s << first64;
    QTest::newRow("invalid window start") << Frequency::daily << u"2025-01-01"_s << u"2024-12-01"_s
                                          << u"2025-1-5"_s << u"2025-01-03"_s << QStringList();
}

void tst_TaskRepeatRule::occurrenceKeys()
{
    QFETCH(Frequency, frequency);
    QFETCH(QString, anchor);
    QFETCH(QString, after);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);
    QCOMPARE(TaskRepeatRule(frequency, anchor, series).occurrenceKeys(after, start, end), expected);
}

void tst_TaskRepeatRule::appendMarker_data()
{
    QTest::addColumn<Text>("notes");
    QTest::addColumn<QString>("expected");

    const QString mark = marker(u"2025-03-05"_s);
    QTest::newRow("absent notes") << Text() << mark;
    QTest::newRow("empty notes") << Text(QString()) << mark;
    QTest::newRow("some text") << Text(u"牛乳を買う"_s) << u"牛乳を買う\n\n"_s + mark;
    QTest::newRow("replaces the marker of another day")
        << Text(u"\nメモ\n\n\n"_s + marker(u"2025-02-26"_s)) << u"メモ\n\n"_s + mark;
    QTest::newRow("replaces a lower-case marker")
        << Text(marker(u"2025-02-26"_s, seriesText.toLower())) << mark;
    QTest::newRow("keeps a malformed marker as text")
        << Text(marker(u"2025-02-30"_s)) << marker(u"2025-02-30"_s) + u"\n\n"_s + mark;
}

void tst_TaskRepeatRule::appendMarker()
{
    QFETCH(Text, notes);
    QFETCH(QString, expected);

    const TaskRepeatRule rule(Frequency::weekly, u"2025-01-01"_s, series);
    const QString marked = rule.appendMarker(notes, u"2025-03-05"_s);
    QCOMPARE(marked, expected);
    // Marking again is idempotent.
    QCOMPARE(rule.appendMarker(marked, u"2025-03-05"_s), expected);
}

void tst_TaskRepeatRule::stripMarker_data()
{
    QTest::addColumn<Text>("notes");
    QTest::addColumn<Text>("expected");

    const QString mark = marker(u"2025-03-05"_s);
    QTest::newRow("text, blank line, marker")
        << Text(u"牛乳を買う\n\n"_s + mark) << Text(u"牛乳を買う"_s);
    QTest::newRow("marker alone") << Text(mark) << Text();
    QTest::newRow("line breaks and marker") << Text(u"\r\n\u2028"_s + mark) << Text();
    QTest::newRow("text right before the marker") << Text(u"メモ"_s + mark) << Text(u"メモ"_s);
    QTest::newRow("spaces and tabs stay") << Text(u" メモ\t\n\n"_s + mark) << Text(u" メモ\t"_s);
    QTest::newRow("lower-case UUID")
        << Text(u"a\n\n"_s + marker(u"2025-03-05"_s, seriesText.toLower())) << Text(u"a"_s);
    QTest::newRow("doubled colon tolerated")
        << Text(u"[Dorvik-repeat::"_s + seriesText + u"::2025-03-05]"_s) << Text();
    QTest::newRow("only the last of two markers")
        << Text(marker(u"2025-03-04"_s) + u"\n\n"_s + mark) << Text(marker(u"2025-03-04"_s));
    const Text unchanged;
    const QList<std::pair<const char *, QString>> untouched{
        {"line break after the marker", mark + u"\n"_s},
        {"space after the marker", mark + u" "_s},
        {"invalid UUID", marker(u"2025-03-05"_s, u"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6"_s)},
        {"UUID in braces", marker(u"2025-03-05"_s, u"{"_s + seriesText + u"}"_s)},
        {"invalid day", marker(u"2025-02-30"_s)},
        {"day without padding", marker(u"2025-3-5"_s)},
        {"third part", marker(u"2025-03-05:x"_s)},
        {"wrong case of the prefix", u"[dorvik-repeat:"_s + seriesText + u":2025-03-05]"_s},
        {"mentioned in the middle", u"see [Dorvik-repeat: notes] and [this]"_s},
        {"plain text", u"ただのメモ"_s},
    };
    for (const auto &[name, notes] : untouched)
        QTest::newRow(name) << Text(notes) << Text(notes);
    QTest::newRow("absent") << Text() << Text();
}

void tst_TaskRepeatRule::stripMarker()
{
    QFETCH(Text, notes);
    QFETCH(Text, expected);
    QCOMPARE(TaskRepeatRule::stripMarker(notes), expected);
}

void tst_TaskRepeatRule::storedJson_data()
{
    QTest::addColumn<Text>("text");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("as written")
        << Text(
               uR"({"anchor":"2025-01-31","frequency":"monthly","seriesID":"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B"})"_s)
        << true;
    QTest::newRow("lower-case UUID, other keys")
        << Text(
               uR"({"x":1,"seriesID":"6f1c2a9e-0b3d-4e5f-8a7b-1c2d3e4f5a6b","frequency":"monthly","anchor":"2025-01-31"})"_s)
        << true;
    QTest::newRow("frequency in capitals")
        << Text(
               uR"({"anchor":"2025-01-31","frequency":"Monthly","seriesID":"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B"})"_s)
        << false;
    QTest::newRow("UUID in braces")
        << Text(
               uR"({"anchor":"2025-01-31","frequency":"monthly","seriesID":"{6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B}"})"_s)
        << false;
    QTest::newRow("missing anchor")
        << Text(uR"({"frequency":"monthly","seriesID":"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B"})"_s)
        << false;
    QTest::newRow("not JSON") << Text(u"monthly"_s) << false;
    QTest::newRow("absent") << Text() << false;
}

void tst_TaskRepeatRule::storedJson()
{
    QFETCH(Text, text);
    QFETCH(bool, decodes);

    const auto rule = TaskRepeatRule::decode(text);
    QCOMPARE(rule.has_value(), decodes);

    TaskRecord task(u"t1"_s, u"L"_s, u"x"_s, std::nullopt, TaskRecord::statusNeedsAction,
                    std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    task.setRepeatRuleJSON(text);
    QCOMPARE(task.repeatRule(), rule);
    if (!rule)
        return;
    const TaskRepeatRule expected(Frequency::monthly, u"2025-01-31"_s, series);
    QCOMPARE(*rule, expected);
    const QString written =
        uR"({"anchor":"2025-01-31","frequency":"monthly","seriesID":"6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B"})"_s;
    QCOMPARE(rule->jsonString(), written);
}

void tst_TaskRepeatRule::frequencyTextsAndLabels()
{
    const QStringList texts{u"daily"_s, u"weekly"_s, u"monthly"_s, u"yearly"_s};
    const QStringList labels{u"毎日"_s, u"毎週"_s, u"毎月"_s, u"毎年"_s};
    qsizetype index = 0;
    for (const Frequency frequency : TaskRepeatRule::allFrequencies) {
        QCOMPARE(TaskRepeatRule::frequencyText(frequency), texts[index]);
        QCOMPARE(TaskRepeatRule::frequencyFromText(texts[index]), frequency);
        QCOMPARE(TaskRepeatRule::frequencyLabel(frequency), labels[index]);
        ++index;
    }
    QCOMPARE(index, texts.size());

    // A rule made without a series gets a fresh one.
    QVERIFY(TaskRepeatRule(Frequency::daily, u"2025-01-01"_s).seriesID() !=
            TaskRepeatRule(Frequency::daily, u"2025-01-01"_s).seriesID());
}

QTEST_GUILESS_MAIN(tst_TaskRepeatRule)
#include "tst_TaskRepeatRule.moc"
