/*
 * Data-driven Qt tests for the text and JSON that go into requests to end, split or edit a
 * recurring calendar series. Small builders make a master event, one of its occurrences and a
 * matching preview. A row then supplies input or a function that spoils one detail, and the test
 * compares the result or the kind of error raised. The builders share ids, etags and start times,
 * and the code under test cross-checks these, so a change to one builder usually has to be made in
 * the others too. Plans are also written to JSON and read back, with members removed, added or
 * mistyped.
 */
#include "model/CalendarSeriesMetadataPlan.h"
#include "model/CalendarSeriesSplitPlan.h"
#include "platform/JsonReader.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/CalendarSeriesSplitPlanBuilder.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"
#include "sync/series/SeriesChecks.h"
#include "sync/series/SeriesRecurrence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

using EventsChange = std::function<void(RemoteCalendarEvent &, RemoteCalendarEvent &,
                                        CalendarSeriesDeletePreview &)>;
using MasterChange = std::function<void(RemoteCalendarEvent &)>;
using ObjectsChange = std::function<void(QJsonObject &, QJsonObject &)>;
// Test data columns are stored as QVariant, so these types have to be known to the meta-type
// system. The aliases also keep the commas of the std::function signatures out of this macro and
// out of QFETCH, where they would split the argument.
Q_DECLARE_METATYPE(EventsChange)
Q_DECLARE_METATYPE(MasterChange)
Q_DECLARE_METATYPE(ObjectsChange)
Q_DECLARE_METATYPE(RemoteEventTime)

namespace {

const QString seriesID = u"s1"_s;
// The series id followed by the original start in UTC: 10:00 at +09:00 on 15 March is 01:00Z,
// hence 20240315T010000Z.
const QString selectedID = u"s1_20240315T010000Z"_s;

// An event time is either a day or a date-time. This helper and allDay() each fill one of the two
// and leave the other unset, and that is how the rows choose between timed and all-day events.
RemoteEventTime timed(const QString &dateTime)
{
    return {std::nullopt, dateTime, std::nullopt};
}

RemoteEventTime allDay(const QString &date)
{
    return {date, std::nullopt, std::nullopt};
}

// Builds a master that validateSeriesMaster accepts: confirmed, default type, organized by the
// account itself, with an etag and without guests or a lock. The masterGuard rows each spoil this
// state, so a new precondition in the guard must be met here first or the accepted rows fail.
RemoteCalendarEvent master(const QStringList &recurrence, const RemoteEventTime &start)
{
    RemoteCalendarEvent event;
    event.id = seriesID;
    event.status = u"confirmed"_s;
    event.eventType = u"default"_s;
    event.organizer = RemoteEventOrganizer{u"a@example.com"_s, true, std::nullopt};
    // Has to equal the etag in preview(); the trim refuses a master whose etag differs from the
    // one the preview recorded.
    event.etag = u"\"m1\""_s;
    event.recurrence = recurrence;
    event.start = start;
    return event;
}

// Only the original start is set, not a current start or end, and the trim takes its cutoff from
// that.
RemoteCalendarEvent occurrence(const RemoteEventTime &originalStart)
{
    RemoteCalendarEvent event;
    event.id = selectedID;
    event.status = u"confirmed"_s;
    event.recurringEventId = seriesID;
    event.etag = u"\"o1\""_s;
    event.originalStartTime = originalStart;
    return event;
}

CalendarSeriesDeletePreview preview()
{
    // Ids and etag repeat those of master() and occurrence(), and there are no exception tags, so
    // a trim built on this preview gets past its consistency checks.
    return {u"c@example.com"_s, seriesID, selectedID, u"週次"_s, u"\"m1\""_s, {}};
}

// The new rule, or the name of the error the rewrite raised.
QString trimOutcome(const RemoteCalendarEvent &theMaster, const RemoteCalendarEvent &selected)
{
    try {
        const CalendarSeriesTrimPlan plan =
            CalendarSeriesTrimRewrite::truncatedRecurrence(preview(), theMaster, selected, u"op"_s);
        return plan.recurrence.join(u'|');
    } catch (const CalendarSeriesTrimError &error) {
        // Every trim error other than firstOccurrence is folded into one name, so a row expecting
        // "unsupported" does not tell which check refused it.
        return error.errorCase() == CalendarSeriesTrimError::Case::firstOccurrence
                   ? u"firstOccurrence"_s
                   : u"unsupported"_s;
    } catch (const CalendarSeriesDeleteError &) {
        // A master turned down by the series guard arrives as the delete error type, not as a trim
        // error, and so gets a name of its own.
        return u"unsafe"_s;
    }
}

std::optional<QJsonObject> object(const char *json)
{
    // A null pointer stands for an absent member, which the matchers treat differently from an
    // empty object. Text that does not parse yields an empty object and no failure here, so the
    // JSON in the rows must be well formed.
    if (!json)
        return std::nullopt;
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Renaming one of a pair without the other leaves the test without its rows.
class tst_SeriesRequestText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void recurrenceText_data();
    void recurrenceText();
    void dayKeys_data();
    void dayKeys();
    void dateTimes_data();
    void dateTimes();
    void trimNeedsAPlainOccurrence_data();
    void trimNeedsAPlainOccurrence();
    void masterGuard_data();
    void masterGuard();
    void prefixes_data();
    void prefixes();
    void eventTimes_data();
    void eventTimes();
    void reminders_data();
    void reminders();
    void dictionaries();
    void plansReadBackUnchanged();
    void plansNeedEveryMember();
    void metadataPlanReadsBackAndNeedsEveryMember();
    void splitPlan_data();
    void splitPlan();
    void splitPlanIsDeterministic();
};

void tst_SeriesRequestText::initTestCase()
{
    // Runs before any row is built. With local time nine hours ahead of UTC, code that took a text
    // or an instant as local time would miss the expected values by nine hours instead of passing
    // by chance on a machine set to UTC.
    qputenv("TZ", "Asia/Tokyo");
}

void tst_SeriesRequestText::recurrenceText_data()
{
    // QFETCH finds a column by name and checks its type, so the names and types here must stay in
    // step with those in recurrenceText().
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("normalized"); // empty: none
    QTest::addColumn<RemoteEventTime>("masterStart");
    QTest::addColumn<RemoteEventTime>("originalStart");
    QTest::addColumn<QString>("trimmed"); // the new rule, or the error

    // Fridays at 10:00 in a zone nine hours ahead of UTC; the third is selected.
    const RemoteEventTime first = timed(u"2024-03-01T10:00:00+09:00"_s);
    const RemoteEventTime third = timed(u"2024-03-15T10:00:00+09:00"_s);
    // One second before the selected start: 10:00:00+09:00 is 01:00:00Z, so the last instant
    // allowed is 00:59:59Z. The selected occurrence itself thereby falls outside the shortened
    // series.
    const QString until = u";UNTIL=20240315T005959Z"_s;
    const QStringList weekly{u"RRULE:FREQ=WEEKLY;COUNT=10"_s};
    const QStringList weeklyParts{u"COUNT=10"_s, u"FREQ=WEEKLY"_s};
    // Holds both dates fixed so that only the rule text varies; the dates helper further down does
    // the reverse.
    const auto row = [&](const char *name, const QStringList &lines, const QStringList &normalized,
                         const QString &trimmed) {
        QTest::newRow(name) << lines << normalized << first << third << trimmed;
    };

    // Two different forms of the same rule are expected. The normalized one is a list of parts
    // sorted by text, for comparison. The trimmed one keeps the written order, drops COUNT and
    // appends UNTIL, since a rule may carry only one of these two limits.
    row("weekly with count", {u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=FR"_s},
        {u"BYDAY=FR"_s, u"COUNT=10"_s, u"FREQ=WEEKLY"_s}, u"RRULE:FREQ=WEEKLY;BYDAY=FR"_s + until);
    // Normalizing sorts the BY values and drops the empty item, so WE,,MO becomes MO,WE. The
    // trimmed rule still carries WE,,MO exactly as it was written.
    row("parts and BY values in any order", {u"RRULE:INTERVAL=2;BYDAY=WE,,MO;FREQ=WEEKLY"_s},
        {u"BYDAY=MO,WE"_s, u"FREQ=WEEKLY"_s, u"INTERVAL=2"_s},
        u"RRULE:INTERVAL=2;BYDAY=WE,,MO;FREQ=WEEKLY"_s + until);
    // The old UNTIL is discarded without being parsed, so a malformed value does not stop the
    // trim, while the normalized form keeps it as it stands.
    row("until replaced unread", {u"RRULE:FREQ=WEEKLY;UNTIL=garbage;BYDAY=FR"_s},
        {u"BYDAY=FR"_s, u"FREQ=WEEKLY"_s, u"UNTIL=garbage"_s},
        u"RRULE:FREQ=WEEKLY;BYDAY=FR"_s + until);
    // By scalar value U+FF5E comes before U+1F600, whose first UTF-16 unit is
    // lower; a lone surrogate counts as U+FFFD, between the two.
    row("BY values sorted by scalar value",
        {u"RRULE:FREQ=WEEKLY;BYDAY=\U0001F600,\xD800,\uFF5E,MO"_s},
        {u"BYDAY=MO,\uFF5E,\xD800,\U0001F600"_s, u"FREQ=WEEKLY"_s},
        u"RRULE:FREQ=WEEKLY;BYDAY=\U0001F600,\xD800,\uFF5E,MO"_s + until);
    // The same beyond the sixth scalar value, where the texts themselves are compared.
    row("long BY values sorted by scalar value",
        {u"RRULE:FREQ=WEEKLY;BYDAY=ABCDEF\U0001F600,ABCDEF\xD800,ABCDEF\uFF5E,ABCDEFG,ABCDEF"_s},
        {u"BYDAY=ABCDEF,ABCDEFG,ABCDEF\uFF5E,ABCDEF\xD800,ABCDEF\U0001F600"_s, u"FREQ=WEEKLY"_s},
        u"RRULE:FREQ=WEEKLY;BYDAY=ABCDEF\U0001F600,ABCDEF\xD800,ABCDEF\uFF5E,ABCDEFG,ABCDEF"_s +
            until);
    // An ASCII list is written back from its sorted keys up to sixteen
    // characters an item and from the text beyond; NUL and DEL included.
    const QString asciiList =
        u"ABCDEFGHIJKLMNOPQ,\x7F,ABCDEFGHIJKLMNO~,AB,ABCDEFGHIJKLMNOP,A\0B,ABCDEFGHIJKLMNOPA,A"_s;
    // NUL sorts before B, so A\0B lands between A and AB. ABCDEFGHIJKLMNO~ has sixteen characters
    // yet follows the seventeen of ABCDEFGHIJKLMNOPQ, because the tilde is above P at the
    // sixteenth place. The rule has no FREQ, so it can be normalized but not trimmed.
    row("ASCII BY values around sixteen characters", {u"RRULE:BYMONTHDAY="_s + asciiList},
        {u"BYMONTHDAY=A,A\0B,AB,ABCDEFGHIJKLMNOP,ABCDEFGHIJKLMNOPA,ABCDEFGHIJKLMNOPQ,"
         u"ABCDEFGHIJKLMNO~,\x7F"_s},
        u"unsupported"_s);
    // In the rows from here on, an empty normalized list means the text could not be taken apart
    // at all, as with an empty part. A filled list means it could be normalized but the trim still
    // refuses it.
    row("doubled semicolon", {u"RRULE:FREQ=WEEKLY;;BYDAY=FR"_s}, {}, u"unsupported"_s);
    row("trailing semicolon", {u"RRULE:FREQ=DAILY;"_s}, {}, u"unsupported"_s);
    row("lower-case prefix", {u"rrule:FREQ=DAILY"_s}, {}, u"unsupported"_s);
    // Normalizing keeps the letter case and does not check the key, but the trim looks for FREQ in
    // capitals.
    row("lower-case key", {u"RRULE:freq=daily"_s}, {u"freq=daily"_s}, u"unsupported"_s);
    // Two values for one key leave no single meaning, so even normalizing gives up.
    row("repeated key", {u"RRULE:FREQ=DAILY;FREQ=WEEKLY"_s}, {}, u"unsupported"_s);
    row("count with until", {u"RRULE:FREQ=DAILY;COUNT=5;UNTIL=20240401T000000Z"_s},
        {u"COUNT=5"_s, u"FREQ=DAILY"_s, u"UNTIL=20240401T000000Z"_s}, u"unsupported"_s);
    row("key outside the table", {u"RRULE:FREQ=DAILY;BYHOUR=10"_s},
        {u"BYHOUR=10"_s, u"FREQ=DAILY"_s}, u"unsupported"_s);
    row("frequency outside the table", {u"RRULE:FREQ=HOURLY"_s}, {u"FREQ=HOURLY"_s},
        u"unsupported"_s);
    row("no frequency", {u"RRULE:INTERVAL=2"_s}, {u"INTERVAL=2"_s}, u"unsupported"_s);
    row("empty value", {u"RRULE:FREQ=DAILY;COUNT="_s}, {}, u"unsupported"_s);
    row("prefix only", {u"RRULE:"_s}, {}, u"unsupported"_s);
    // Just one RRULE line is handled. An additional EXDATE line makes both operations refuse, so
    // that exclusions are not lost silently.
    row("two lines", {u"RRULE:FREQ=DAILY"_s, u"EXDATE:20240320T010000Z"_s}, {}, u"unsupported"_s);

    // Holds the rule fixed and varies the two start times. The normalized column is the same in
    // each of these rows because normalizing does not look at dates.
    const auto dates = [&](const char *name, const RemoteEventTime &masterStart,
                           const RemoteEventTime &originalStart, const QString &trimmed) {
        QTest::newRow(name) << weekly << weeklyParts << masterStart << originalStart << trimmed;
    };
    dates("+09:00 zone ends in UTC", first, third, u"RRULE:FREQ=WEEKLY"_s + until);
    // The extra 250 ms do not reach the rule: UNTIL is written in whole seconds and is still
    // 00:59:59Z.
    dates("fractional seconds", timed(u"2024-03-01T01:00:00Z"_s),
          timed(u"2024-03-15T01:00:00.250Z"_s), u"RRULE:FREQ=WEEKLY"_s + until);
    // The two texts differ, but 10:00+09:00 and 01:00Z are the same instant. The first occurrence
    // must be recognized by instant, since ending the series before it would leave nothing.
    dates("first occurrence", first, timed(u"2024-03-01T01:00:00Z"_s), u"firstOccurrence"_s);
    // For an all-day series UNTIL is a plain date, and the step back is a whole day: the 15th
    // selected gives 20240314.
    dates("all-day ends the day before", allDay(u"2024-03-01"_s), allDay(u"2024-03-15"_s),
          u"RRULE:FREQ=WEEKLY;UNTIL=20240314"_s);
    dates("all-day first occurrence", allDay(u"2024-03-01"_s), allDay(u"2024-03-01"_s),
          u"firstOccurrence"_s);
    // Master and occurrence must be of the same kind; a day and an instant cannot be compared to
    // place the cut.
    dates("all-day occurrence of a timed master", first, allDay(u"2024-03-15"_s), u"unsupported"_s);
    dates("timed occurrence of an all-day master", allDay(u"2024-03-01"_s),
          timed(u"2024-03-15T01:00:00Z"_s), u"unsupported"_s);
    // A day that does not exist is refused and not rolled over into March.
    dates("day key 2024-02-30", allDay(u"2024-02-01"_s), allDay(u"2024-02-30"_s), u"unsupported"_s);
    dates("day key 2024-2-5", allDay(u"2024-02-01"_s), allDay(u"2024-2-5"_s), u"unsupported"_s);
    // The occurrence is readable here. It is the master's start, lacking an offset, that makes the
    // trim refuse.
    dates("date-time without offset", timed(u"2024-03-01T10:00:00"_s),
          timed(u"2024-03-15T10:00:00Z"_s), u"unsupported"_s);
}

void tst_SeriesRequestText::recurrenceText()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, normalized);
    QFETCH(RemoteEventTime, masterStart);
    QFETCH(RemoteEventTime, originalStart);
    QFETCH(QString, trimmed);

    const std::optional<QStringList> canonical = SeriesRecurrence::normalizedRecurrence(lines);
    QCOMPARE(canonical.value_or(QStringList()), normalized);
    // The comparison above cannot tell "no result" from an empty list, because value_or turns both
    // into the same thing. This one demands that the optional itself is empty.
    QCOMPARE(canonical.has_value(), !normalized.isEmpty());
    QCOMPARE(trimOutcome(master(lines, masterStart), occurrence(originalStart)), trimmed);
}

void tst_SeriesRequestText::dayKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("instant"); // -1: none

    // A day key stands for midnight UTC. Midnight in the local zone set by initTestCase would be
    // nine hours earlier and fail.
    QTest::newRow("day key") << u"2024-02-05"_s
                             << QDateTime({2024, 2, 5}, {0, 0}, Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("leap day") << u"2024-02-29"_s
                              << QDateTime({2024, 2, 29}, {0, 0}, Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("no such day") << u"2024-02-30"_s << qint64(-1);
    QTest::newRow("unpadded") << u"2024-2-5"_s << qint64(-1);
    // Nine characters and a trailing space give the right length of ten, so a check of the length
    // alone would let this through.
    QTest::newRow("ten characters, unpadded") << u"2024-2-05 "_s << qint64(-1);
    QTest::newRow("with a time") << u"2024-02-05T00:00:00Z"_s << qint64(-1);
}

void tst_SeriesRequestText::dayKeys()
{
    QFETCH(QString, text);
    QFETCH(qint64, instant);
    // The value -1 serves as the mark for "no result". It is also a real instant, one millisecond
    // before 1970, so no row may use it as an expected time.
    QCOMPARE(SeriesRecurrence::parseAllDayDateKey(text).value_or(-1), instant);
}

void tst_SeriesRequestText::dateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("instant"); // -1: none

    const qint64 ten = QDateTime({2024, 3, 15}, {10, 0}, Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("whole seconds") << u"2024-03-15T10:00:00Z"_s << ten;
    // The fraction must survive parsing, as 250 ms on top of the whole second, even though an
    // UNTIL text later drops it.
    QTest::newRow("fractional seconds") << u"2024-03-15T10:00:00.250Z"_s << ten + 250;
    QTest::newRow("offset") << u"2024-03-15T19:00:00+09:00"_s << ten;
    // Without a zone the instant is unknown. The text is refused and not read as local time, which
    // would give 01:00Z.
    QTest::newRow("no zone") << u"2024-03-15T10:00:00"_s << qint64(-1);
    QTest::newRow("bare date") << u"2024-03-15"_s << qint64(-1);
}

void tst_SeriesRequestText::dateTimes()
{
    QFETCH(QString, text);
    QFETCH(qint64, instant);
    QCOMPARE(SeriesRecurrence::parseSeriesDateTime(text).value_or(-1), instant);
}

// The first row shows that the untouched events can be trimmed; each later row changes what makes
// the occurrence or its series unfit. The change functions receive master, occurrence and preview
// in that order.
void tst_SeriesRequestText::trimNeedsAPlainOccurrence_data()
{
    using Change = EventsChange;
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("plain") << Change([](auto &, auto &, auto &) {})
                           << u"RRULE:FREQ=WEEKLY;UNTIL=20240315T005959Z"_s;
    QTest::newRow("master etag moved")
        << Change([](auto &m, auto &, auto &) { m.etag = u"\"m2\""_s; }) << u"unsupported"_s;
    QTest::newRow("series has exceptions")
        << Change([](auto &, auto &, auto &p) { p.exceptionTags.insert(u"x"_s, u"\"x\""_s); })
        << u"unsupported"_s;
    // Both ids are changed together so that they still agree with each other. The refusal
    // therefore comes from selecting the series' own id and not from a mismatch.
    QTest::newRow("the master selected") << Change([](auto &, auto &o, auto &p) {
        o.id = seriesID;
        p.selectedID = seriesID;
    }) << u"unsupported"_s;
    QTest::newRow("cancelled occurrence")
        << Change([](auto &, auto &o, auto &) { o.status = u"cancelled"_s; }) << u"unsupported"_s;
    QTest::newRow("occurrence with guests omitted")
        << Change([](auto &, auto &o, auto &) { o.attendeesOmitted = true; }) << u"unsupported"_s;
    // An empty etag counts as missing: a plan without one could not detect a later change to the
    // occurrence.
    QTest::newRow("occurrence without etag")
        << Change([](auto &, auto &o, auto &) { o.etag = u""_s; }) << u"unsupported"_s;
    // One default-built guest is enough. This row ends in the delete error because the series
    // guard checks the master, whereas the other refusals are trim errors.
    QTest::newRow("master with guests")
        << Change([](auto &m, auto &, auto &) { m.attendees = QList<RemoteEventAttendee>(1); })
        << u"unsafe"_s;
}

void tst_SeriesRequestText::trimNeedsAPlainOccurrence()
{
    QFETCH(EventsChange, change);
    QFETCH(QString, outcome);
    RemoteCalendarEvent theMaster =
        master({u"RRULE:FREQ=WEEKLY;COUNT=10"_s}, timed(u"2024-03-01T01:00:00Z"_s));
    // An operation id left by an earlier trim. The plan has to record it as it was, next to its
    // own new id.
    theMaster.extendedProperties = RemoteEventExtendedProperties{
        QMap<QString, QString>{{u"dorvikSeriesTrimOperation"_s, u"old"_s}}};
    RemoteCalendarEvent selected = occurrence(timed(u"2024-03-15T01:00:00Z"_s));
    CalendarSeriesDeletePreview thePreview = preview();
    change(theMaster, selected, thePreview);
    try {
        const CalendarSeriesTrimPlan plan = CalendarSeriesTrimRewrite::truncatedRecurrence(
            thePreview, theMaster, selected, u"op"_s);
        // If a row expects an error but a plan comes back, this comparison fails, because the rule
        // text then meets "unsupported" or "unsafe".
        QCOMPARE(plan.recurrence.join(u'|'), outcome);
        QCOMPARE(plan.selectedETag, u"\"o1\""_s);
        QCOMPARE(plan.operationID, u"op"_s);
        QCOMPARE(plan.originalRecurrence, QStringList{u"RRULE:FREQ=WEEKLY;COUNT=10"_s});
        QCOMPARE(plan.privateValues.value(u"dorvikSeriesTrimOperation"_s), u"old"_s);
        // The cutoff is the start of the selected occurrence, 01:00:00Z, and not the 00:59:59Z
        // written into UNTIL.
        QCOMPARE(plan.cutoff, QDateTime({2024, 3, 15}, {1, 0}, Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(!plan.allDayKey);
    } catch (const CalendarSeriesTrimError &) {
        QCOMPARE(u"unsupported"_s, outcome);
    } catch (const CalendarSeriesDeleteError &error) {
        QCOMPARE(error.errorCase(), CalendarSeriesDeleteError::Case::unsafe);
        QCOMPARE(u"unsafe"_s, outcome);
    }
}

void tst_SeriesRequestText::masterGuard_data()
{
    using Change = MasterChange;
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain master") << Change([](auto &) {}) << true;
    // An explicit false and an empty guest list must count the same as members that are not there
    // at all.
    QTest::newRow("not locked, no omission flag") << Change([](auto &m) {
        m.locked = false;
        m.attendees = QList<RemoteEventAttendee>();
    }) << true;
    QTest::newRow("id in other letter case") << Change([](auto &m) { m.id = u"S1"_s; }) << false;
    QTest::newRow("tentative") << Change([](auto &m) { m.status = u"tentative"_s; }) << false;
    QTest::newRow("focus time") << Change([](auto &m) { m.eventType = u"focusTime"_s; }) << false;
    QTest::newRow("no organizer") << Change([](auto &m) { m.organizer.reset(); }) << false;
    // Being the organizer has to be stated. A missing flag is not taken as true, so the master is
    // refused.
    QTest::newRow("organizer without self flag")
        << Change([](auto &m) { m.organizer->isSelf.reset(); }) << false;
    QTest::newRow("locked") << Change([](auto &m) { m.locked = true; }) << false;
    QTest::newRow("one guest") << Change([](auto &m) {
        m.attendees = QList<RemoteEventAttendee>(1);
    }) << false;
    QTest::newRow("guests omitted") << Change([](auto &m) { m.attendeesOmitted = true; }) << false;
    QTest::newRow("an occurrence")
        << Change([](auto &m) { m.recurringEventId = u"other"_s; }) << false;
    QTest::newRow("empty recurrence")
        << Change([](auto &m) { m.recurrence = QStringList(); }) << false;
    QTest::newRow("empty etag") << Change([](auto &m) { m.etag = u""_s; }) << false;
}

void tst_SeriesRequestText::masterGuard()
{
    QFETCH(MasterChange, change);
    QFETCH(bool, accepted);
    RemoteCalendarEvent theMaster =
        master({u"RRULE:FREQ=DAILY"_s}, timed(u"2024-03-01T01:00:00Z"_s));
    change(theMaster);
    bool passed = true;
    try {
        // The guard returns nothing: it throws to refuse and simply returns to accept, so the flag
        // records which of the two happened.
        SeriesChecks::validateSeriesMaster(theMaster, seriesID);
    } catch (const CalendarSeriesDeleteError &error) {
        QCOMPARE(error.errorCase(), CalendarSeriesDeleteError::Case::unsafe);
        passed = false;
    }
    QCOMPARE(passed, accepted);
}

void tst_SeriesRequestText::prefixes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("begins");

    QTest::newRow("BYDAY") << u"BY"_s << u"BYDAY"_s << true;
    QTest::newRow("whole text") << u"BY"_s << u"BY"_s << true;
    QTest::newRow("shorter text") << u"BY"_s << u"B"_s << false;
    QTest::newRow("other key") << u"BY"_s << u"INTERVAL"_s << false;
    QTest::newRow("empty prefix") << QString() << u"FREQ"_s << true;
    // The prefix is a single code point and the text opens with e plus a combining accent. Both
    // spell the same character, so they must match, which a comparison of UTF-16 units such as
    // QString::startsWith would miss.
    QTest::newRow("composed and decomposed") << u"\u00e9"_s << u"e\u0301t\u00e9"_s << true;
    // The reverse case: the first unit is equal, but the text's first whole character is an
    // accented e, so a plain e does not begin it.
    QTest::newRow("base letter of an accented one") << u"e"_s << u"e\u0301"_s << false;
}

void tst_SeriesRequestText::prefixes()
{
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    QFETCH(bool, begins);
    QCOMPARE(SeriesChecks::hasPrefixInSubstring(prefix, text), begins);
}

void tst_SeriesRequestText::eventTimes_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("planned");
    QTest::addColumn<bool>("match");

    const QByteArray tokyo = R"({"dateTime":"2024-03-15T10:00:00+09:00","timeZone":"Asia/Tokyo"})";
    QTest::newRow("same day") << QByteArray(R"({"date":"2024-03-15"})")
                              << QByteArray(R"({"date":"2024-03-15"})") << true;
    // A day match needs the date alone. A date-time beside it makes the event time ambiguous, even
    // though the date agrees.
    QTest::newRow("day with a date-time")
        << QByteArray(R"({"date":"2024-03-15","dateTime":"2024-03-15T00:00:00Z"})")
        << QByteArray(R"({"date":"2024-03-15"})") << false;
    // Date-times are compared as instants, 01:00Z being 10:00+09:00, but the zone names must be
    // equal as well, as the "other zone" row shows.
    QTest::newRow("same instant, other offset")
        << QByteArray(R"({"dateTime":"2024-03-15T01:00:00Z","timeZone":"Asia/Tokyo"})") << tokyo
        << true;
    QTest::newRow("fractional seconds")
        << QByteArray(R"({"dateTime":"2024-03-15T10:00:00.000+09:00","timeZone":"Asia/Tokyo"})")
        << tokyo << true;
    QTest::newRow("other zone") << QByteArray(
                                       R"({"dateTime":"2024-03-15T01:00:00Z","timeZone":"UTC"})")
                                << tokyo << false;
    QTest::newRow("planned without zone")
        << tokyo << QByteArray(R"({"dateTime":"2024-03-15T10:00:00+09:00"})") << false;
    QTest::newRow("actual absent") << QByteArray() << tokyo << false;
}

void tst_SeriesRequestText::eventTimes()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, planned);
    QFETCH(bool, match);
    // An empty byte array in the row becomes a null pointer and so an absent object, which is
    // different from an object without members.
    QCOMPARE(SeriesChecks::eventTimesMatch(object(actual.isEmpty() ? nullptr : actual.constData()),
                                           object(planned.constData())),
             match);
}

void tst_SeriesRequestText::reminders_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("planned");
    QTest::addColumn<bool>("match");

    const QByteArray two =
        R"({"useDefault":false,"overrides":[{"method":"popup","minutes":10},{"method":"email","minutes":60}]})";
    QTest::newRow("both absent") << QByteArray() << QByteArray() << true;
    // Absent reminders mean the calendar's defaults, as the last row confirms. Turning the
    // defaults off with an empty list is a different setting.
    QTest::newRow("own empty list against absent")
        << QByteArray(R"({"useDefault":false,"overrides":[]})") << QByteArray() << false;
    QTest::newRow("same overrides, other order")
        << QByteArray(
               R"({"useDefault":false,"overrides":[{"method":"email","minutes":60},{"method":"popup","minutes":10}]})")
        << two << true;
    QTest::newRow("other minutes")
        << QByteArray(
               R"({"useDefault":false,"overrides":[{"method":"email","minutes":30},{"method":"popup","minutes":10}]})")
        << two << false;
    // An incomplete override matches nothing, not even an identical one, so unreadable data is
    // never taken as confirmation.
    QTest::newRow("override without minutes")
        << QByteArray(R"({"useDefault":false,"overrides":[{"method":"email"}]})")
        << QByteArray(R"({"useDefault":false,"overrides":[{"method":"email"}]})") << false;
    QTest::newRow("defaults") << QByteArray(R"({"useDefault":true})") << QByteArray() << true;
}

void tst_SeriesRequestText::reminders()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, planned);
    QFETCH(bool, match);
    QCOMPARE(
        SeriesChecks::remindersMatch(object(actual.isEmpty() ? nullptr : actual.constData()),
                                     object(planned.isEmpty() ? nullptr : planned.constData())),
        match);
    // Default reminders give a present but empty list, not an empty optional. The check does not
    // depend on the row and is repeated with each one.
    QCOMPARE(CalendarSeriesSplitPlan::reminderOverrides(object(R"({"useDefault":true})")),
             std::optional(QStringList()));
}

void tst_SeriesRequestText::dictionaries()
{
    const QMap<QString, QString> required{{u"dorvikSeriesSplitOperation"_s, u"op"_s}};
    // Additional entries are allowed, but a required value must match exactly, including letter
    // case. With nothing required, any map will do.
    QVERIFY(SeriesChecks::dictionaryContainsAll(
        required, {{u"dorvikSeriesSplitOperation"_s, u"op"_s}, {u"other"_s, u"x"_s}}));
    QVERIFY(!SeriesChecks::dictionaryContainsAll(required,
                                                 {{u"dorvikSeriesSplitOperation"_s, u"OP"_s}}));
    QVERIFY(!SeriesChecks::dictionaryContainsAll(required, {}));
    QVERIFY(SeriesChecks::dictionaryContainsAll({}, {{u"other"_s, u"x"_s}}));
}

void tst_SeriesRequestText::plansReadBackUnchanged()
{
    CalendarSeriesTrimPlan trim;
    trim.preview = preview();
    trim.preview.exceptionTags.insert(u"x"_s, u"\"x\""_s);
    trim.operationID = u"op"_s;
    trim.selectedETag = u"\"o1\""_s;
    // The 123 ms are there to show that the cutoff comes through JSON without being cut to whole
    // seconds.
    trim.cutoff = QDateTime({2024, 3, 15}, {1, 0, 0, 123}, Qt::UTC).toMSecsSinceEpoch();
    trim.originalRecurrence = {u"RRULE:FREQ=DAILY"_s};
    trim.recurrence = {u"RRULE:FREQ=DAILY;UNTIL=20240315T005959Z"_s};
    trim.privateValues.insert(u"k"_s, u"v"_s);

    const QJsonObject timedJSON = trim.toJson();
    // A timed plan leaves the key out altogether and does not write null.
    QVERIFY(!timedJSON.contains(u"allDayKey"_s));
    // In memory the cutoff is milliseconds since 1970, in JSON seconds since the start of 2001
    // UTC: 1710464400.123 - 978307200 = 732157200.123. QCOMPARE on doubles tolerates about 0.0007
    // here, so an error of a whole millisecond would still show.
    QCOMPARE(timedJSON.value(u"cutoff"_s).toDouble(), 732157200.123);
    QCOMPARE(CalendarSeriesTrimPlan::decode(trim.toJsonText()), trim);

    trim.allDayKey = u"2024-03-15"_s;
    trim.cutoff = QDateTime({2024, 3, 15}, {0, 0}, Qt::UTC).toMSecsSinceEpoch();
    QCOMPARE(CalendarSeriesTrimPlan::decode(trim.toJsonText()), trim);
    QCOMPARE(CalendarSeriesDeletePreview::decode(trim.preview.toJsonText()), trim.preview);

    CalendarSeriesSplitPlan split;
    split.sourceTrim = trim;
    split.operationID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    split.futureID = u"ca0f8fad5bd9cb469fa16570867728950e"_s;
    split.precedingCount = 3;
    split.futureRecurrence = {u"RRULE:FREQ=DAILY;COUNT=7"_s};
    // The future event is stored as a string that itself holds JSON, so its quotes are escaped
    // once more in the plan's text and must come back unchanged.
    split.futureEventJSON = u"{\"id\":\"ca\"}"_s;
    QCOMPARE(CalendarSeriesSplitPlan::fromJson(JsonReader::parse(split.toJsonText().toUtf8())),
             split);
}

void tst_SeriesRequestText::plansNeedEveryMember()
{
    const QJsonObject previewJSON = preview().toJson();
    // The keys come from the written object, so a member newly added to toJson is covered without
    // touching this test.
    for (const QString &key : previewJSON.keys()) {
        QJsonObject partial = previewJSON;
        partial.remove(key);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                 CalendarSeriesDeletePreview::decode(toJsonText(partial)));
    }
    // Unknown members are ignored when reading, so a plan text with additional members can still
    // be used.
    QJsonObject extra = previewJSON;
    extra.insert(u"unknown"_s, 1);
    QCOMPARE(CalendarSeriesDeletePreview::decode(toJsonText(extra)), preview());
}

void tst_SeriesRequestText::metadataPlanReadsBackAndNeedsEveryMember()
{
    // The empty location is deliberate data: clearing a field must survive as an entry with an
    // empty text and not vanish like a field left alone.
    const CalendarSeriesMetadataPlan plan{preview(),
                                          u"op"_s,
                                          {{u"summary"_s, u"定例"_s}, {u"location"_s, u""_s}},
                                          {{u"k"_s, u"v"_s}}};
    QCOMPARE(CalendarSeriesMetadataPlan::decode(plan.toJsonText()), plan);
    const QJsonObject json = plan.toJson();
    // QJsonObject returns its keys sorted, so the expected list has to be in alphabetical order.
    QCOMPARE(json.keys(),
             (QStringList{u"changes"_s, u"operationID"_s, u"preview"_s, u"privateValues"_s}));
    for (const QString &key : json.keys()) {
        QJsonObject partial = json;
        partial.remove(key);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                 CalendarSeriesMetadataPlan::decode(toJsonText(partial)));
    }
    QJsonObject extra = json;
    extra.insert(u"unknown"_s, true);
    QCOMPARE(CalendarSeriesMetadataPlan::decode(toJsonText(extra)), plan);
    QJsonObject wrongType = json;
    // A number where a text belongs is an error even inside the nested map; it is not converted to
    // "1" or dropped.
    wrongType.insert(u"changes"_s, QJsonObject{{u"summary"_s, 1}});
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                             CalendarSeriesMetadataPlan::decode(toJsonText(wrongType)));
}

namespace {

// The JSON counterpart of master(), with fuller content. Its etag and rule must agree with
// splitSource(), and it carries an old create id and server-side members so that
// splitPlanIsDeterministic can check that they are replaced or left out.
QJsonObject masterObject()
{
    return QJsonDocument::fromJson(R"({
        "id": "s1", "etag": "\"m1\"", "kind": "calendar#event", "status": "confirmed",
        "eventType": "default", "summary": "週次", "description": "memo",
        "organizer": {"email": "a@example.com", "self": true},
        "creator": {"email": "a@example.com", "self": true},
        "start": {"dateTime": "2024-03-01T10:00:00+09:00", "timeZone": "Asia/Tokyo"},
        "end": {"dateTime": "2024-03-01T11:00:00+09:00", "timeZone": "Asia/Tokyo"},
        "recurrence": ["RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=FR"], "iCalUID": "u@google.com",
        "sequence": 0, "reminders": {"useDefault": true},
        "extendedProperties": {"private": {"dorvikSeriesCreateID": "caold", "k": "v"}}
    })")
        .object();
}

// The start names no zone and the end names UTC, unlike the master's Asia/Tokyo, so the result
// reveals which event the zone was taken from. Start and original start are equal, meaning the
// occurrence has not been moved.
QJsonObject selectedObject()
{
    return QJsonDocument::fromJson(R"({
        "id": "s1_20240315T010000Z", "etag": "\"o1\"", "status": "confirmed",
        "recurringEventId": "s1",
        "start": {"dateTime": "2024-03-15T10:00:00+09:00"},
        "end": {"dateTime": "2024-03-15T11:00:00+09:00", "timeZone": "UTC"},
        "originalStartTime": {"dateTime": "2024-03-15T10:00:00+09:00"}
    })")
        .object();
}

// Written out by hand as the finished trim the split builds on. The etags, the original rule and
// the cutoff must match masterObject() and selectedObject(); otherwise the builder reports a
// change or refuses.
CalendarSeriesTrimPlan splitSource()
{
    CalendarSeriesTrimPlan trim;
    trim.preview = preview();
    trim.operationID = u"trim"_s;
    trim.selectedETag = u"\"o1\""_s;
    trim.cutoff = QDateTime({2024, 3, 15}, {1, 0}, Qt::UTC).toMSecsSinceEpoch();
    trim.originalRecurrence = {u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=FR"_s};
    trim.recurrence = {u"RRULE:FREQ=WEEKLY;BYDAY=FR;UNTIL=20240315T005959Z"_s};
    return trim;
}

// Given in capitals, while the ids in the plan are expected in lower case. A fixed value makes the
// generated ids predictable.
const QUuid splitUuid(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);

} // namespace

void tst_SeriesRequestText::splitPlan_data()
{
    QTest::addColumn<ObjectsChange>("change");
    QTest::addColumn<qint64>("preceding");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("outcome"); // the future rule, or the error

    using Change = ObjectsChange;
    const Change none = [](QJsonObject &, QJsonObject &) {};
    // The inner function copies key and value, because it is stored in the row and runs long after
    // the references passed in here are gone.
    const auto withMaster = [](const QString &key, const QJsonValue &value) {
        return Change([=](QJsonObject &m, QJsonObject &) { m.insert(key, value); });
    };
    // Two of ten occurrences stay in the old series, so the new one gets 10 - 2 = 8. COUNT is
    // rewritten in its place between FREQ and BYDAY, not moved to the end.
    QTest::newRow("count rewritten")
        << none << qint64(2) << std::optional<QString>() << u"RRULE:FREQ=WEEKLY;COUNT=8;BYDAY=FR"_s;
    // 10 - 10 leaves no occurrence for the new series, so there is nothing to create.
    QTest::newRow("no occurrence left")
        << none << qint64(10) << std::optional<QString>() << u"unsupported"_s;
    QTest::newRow("no preceding occurrence")
        << none << qint64(0) << std::optional<QString>() << u"changed"_s;
    // The mere presence of the member is enough to refuse, even with an empty object.
    QTest::newRow("conference") << withMaster(u"conferenceData"_s, QJsonObject()) << qint64(2)
                                << std::optional<QString>() << u"unsupported"_s;
    QTest::newRow("shared property")
        << withMaster(u"extendedProperties"_s,
                      QJsonObject{{u"shared"_s, QJsonObject{{u"k"_s, u"v"_s}}}})
        << qint64(2) << std::optional<QString>() << u"unsupported"_s;
    // Only shared entries stand in the way, not the empty map. The row replaces the whole member,
    // so the master's private values are gone here too.
    QTest::newRow("empty shared map")
        << withMaster(u"extendedProperties"_s, QJsonObject{{u"shared"_s, QJsonObject()}})
        << qint64(2) << std::optional<QString>() << u"RRULE:FREQ=WEEKLY;COUNT=8;BYDAY=FR"_s;
    QTest::newRow("master moved on") << withMaster(u"etag"_s, u"\"m2\""_s) << qint64(2)
                                     << std::optional<QString>() << u"changed"_s;
    // The start is now 12:00 while the original start remains 10:00, which marks an occurrence
    // moved within its series.
    QTest::newRow("selected moved") << Change([](QJsonObject &, QJsonObject &s) {
        s.insert(u"start"_s, QJsonObject{{u"dateTime"_s, u"2024-03-15T12:00:00+09:00"_s}});
    }) << qint64(2) << std::optional<QString>()
                                    << u"unsupported"_s;
    // A new title made of nothing but white space is refused, whereas splitPlanIsDeterministic
    // keeps the spaces around a real one.
    QTest::newRow("blank title") << none << qint64(2) << std::optional(u" \n "_s)
                                 << u"unsupported"_s;
}

void tst_SeriesRequestText::splitPlan()
{
    QFETCH(ObjectsChange, change);
    QFETCH(qint64, preceding);
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, outcome);
    QJsonObject theMaster = masterObject();
    QJsonObject selected = selectedObject();
    change(theMaster, selected);
    try {
        const CalendarSeriesSplitPlan plan =
            CalendarSeriesSplitPlanBuilder::build(splitSource(), theMaster, selected, preceding,
                                                  title, std::nullopt, std::nullopt, splitUuid);
        QCOMPARE(plan.futureRecurrence.join(u'|'), outcome);
    } catch (const CalendarSeriesSplitError &error) {
        QCOMPARE(error.errorCase() == CalendarSeriesSplitError::Case::changed ? u"changed"_s
                                                                              : u"unsupported"_s,
                 outcome);
    }
}

void tst_SeriesRequestText::splitPlanIsDeterministic()
{
    // Repeats the build with identical input, and the event text must be identical too, so a retry
    // can send the same request.
    const auto build = [] {
        return CalendarSeriesSplitPlanBuilder::build(splitSource(), masterObject(),
                                                     selectedObject(), 2, u" 新しい名前 "_s,
                                                     std::nullopt, u"会議室"_s, splitUuid);
    };
    const CalendarSeriesSplitPlan plan = build();
    QCOMPARE(build().futureEventJSON, plan.futureEventJSON);
    QCOMPARE(plan.operationID, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
    // The letters "ca" followed by the UUID's 32 lower-case hex digits without hyphens. The same
    // value is the new event's id and its create id.
    QCOMPARE(plan.futureID, u"ca0f8fad5bd9cb469fa16570867728950e"_s);

    const QJsonObject future = JsonReader::parse(plan.futureEventJSON.toUtf8()).object();
    QCOMPARE(future.value(u"summary"_s).toString(), u" 新しい名前 "_s);
    // No new description was passed, so the master's text carries over; the location was passed
    // and is added.
    QCOMPARE(future.value(u"description"_s).toString(), u"memo"_s);
    QCOMPARE(future.value(u"location"_s).toString(), u"会議室"_s);
    QCOMPARE(future.value(u"id"_s).toString(), plan.futureID);
    const QJsonObject privateValues =
        future.value(u"extendedProperties"_s).toObject().value(u"private"_s).toObject();
    // The master's old value "caold" must be replaced, or the new series would carry the mark of
    // the one it came from. Unrelated private values such as "k" are kept.
    QCOMPARE(privateValues.value(u"dorvikSeriesCreateID"_s).toString(), plan.futureID);
    QCOMPARE(privateValues.value(u"dorvikSeriesSplitOperation"_s).toString(), plan.operationID);
    QCOMPARE(privateValues.value(u"k"_s).toString(), u"v"_s);
    // The future series keeps the master's zone, whatever the occurrence said.
    QCOMPARE(future.value(u"start"_s).toObject().value(u"timeZone"_s).toString(), u"Asia/Tokyo"_s);
    QCOMPARE(future.value(u"end"_s).toObject().value(u"timeZone"_s).toString(), u"Asia/Tokyo"_s);
    // These members describe the existing event, so copying them into a new one would be wrong.
    // The message names the key that was left in.
    for (const QString &left : {u"organizer"_s, u"creator"_s, u"iCalUID"_s, u"sequence"_s,
                                u"status"_s, u"eventType"_s, u"etag"_s})
        QVERIFY2(!future.contains(left), qPrintable(left));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SeriesRequestText)
#include "tst_SeriesRequestText.moc"
