/*
 * Checks how an EventEditorState is filled and what the helpers around it compute from it. Most
 * tests build a state through the fixture, either for a new event from an environment with a fixed
 * clock or for a stored event, then set fields directly and compare the helper's answer with the
 * row's expectation. The unsaved-changes check reads both the state and the event behind it, so a
 * case may alter either side. Web links and pending changes are tested without a state. Times
 * depend on the process-wide system zone, which is why it is set again before each row.
 */
#include "EventEditorFixture.h"

#include "model/PendingCalendarKind.h"
#include "ui/events/CalendarWebLink.h"
#include "ui/events/EventEditorChanges.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorPending.h"
#include "ui/events/EventRepeatSummary.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The event form's values and the rules over them, without widgets. The
// system zone is Tokyo unless a case says otherwise.
class tst_EventEditorState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // the two must be renamed together.
    void allDayEventOpensOnItsDays_data();
    void allDayEventOpensOnItsDays();
    void newEventStartsNowForAnHour();
    void newEventStartsOnAWholeMinute_data();
    void newEventStartsOnAWholeMinute();
    void existingEventKeepsItsOwnValues();
    void paletteReadsOnlyAnObjectOfTexts_data();
    void paletteReadsOnlyAnObjectOfTexts();
    void dayKeysAreReadLeniently_data();
    void dayKeysAreReadLeniently();
    void unsavedChanges_data();
    void unsavedChanges();
    void webLink_data();
    void webLink();
    void repeatSummary_data();
    void repeatSummary();
    void durationText_data();
    void durationText();
    void startChangeCarriesTheRest_data();
    void startChangeCarriesTheRest();
    void pendingTests_data();
    void pendingTests();
};

// The stored end key is exclusive while the form's end is the last day itself, so the expected end
// lies one day before the end key.
void tst_EventEditorState::allDayEventOpensOnItsDays_data()
{
    QTest::addColumn<std::optional<QString>>("startKey");
    QTest::addColumn<std::optional<QString>>("endKey");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    const auto day = [](int d) {
        return QDateTime(QDate(2024, 5, d), QTime(0, 0), QTimeZone("Asia/Tokyo"));
    };
    // End key 3 May minus one day gives 2 May, a two-day event.
    QTest::newRow("two days: the last day, not the day after")
        << std::optional(u"2024-05-01"_s) << std::optional(u"2024-05-03"_s) << day(1) << day(2);
    QTest::newRow("one day") << std::optional(u"2024-05-01"_s) << std::optional(u"2024-05-02"_s)
                             << day(1) << day(1);
    // The slashes keep the end key from being read as a date, so the end falls back to 3600 s
    // after the start: 01:00 on 1 May, although the event is all-day.
    QTest::newRow("unreadable end: one hour")
        << std::optional(u"2024-05-01"_s) << std::optional(u"2024/05/03"_s) << day(1)
        << day(1).addSecs(3600);
    QTest::newRow("lenient start key")
        << std::optional(u"2024-5-1"_s) << std::optional(u"2024-05-02"_s) << day(1) << day(1);
}

void tst_EventEditorState::allDayEventOpensOnItsDays()
{
    QFETCH(std::optional<QString>, startKey);
    QFETCH(std::optional<QString>, endKey);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    EventEditorFixture fixture;
    const auto event = fixture.addAllDay(u"e"_s, u"休暇"_s, startKey, endKey);

    const EventEditorState state = EventEditorFixture::editing(event);

    QCOMPARE(state.start, start);
    QCOMPARE(state.end, end);
    QVERIFY(state.isAllDay);
    // Without a readable end the form's end has nothing stored to equal.
    QCOMPARE(EventEditorChanges::hasUnsavedChanges(state),
             !EventEditorState::gregorianDateForDayKey(endKey).has_value());
}

// The start is the environment's clock, not the real one, which makes the expected values exact.
void tst_EventEditorState::newEventStartsNowForAnHour()
{
    EventEditorEnvironment environment;
    environment.now = QDateTime(QDate(2025, 1, 31), QTime(10, 0), QTimeZone("Asia/Tokyo"));
    // Differs from the system zone on purpose: the series zone must come from here, while the
    // series' last day is still worked out in Tokyo.
    environment.defaultEventTimeZone = QTimeZone("America/New_York");

    const EventEditorState state = EventEditorFixture::creating(environment);

    QCOMPARE(state.start, environment.now);
    QCOMPARE(state.end, environment.now.addSecs(3600));
    // Three months in the system's calendar; the end of April has no 31st.
    QCOMPARE(state.seriesUntil,
             QDateTime(QDate(2025, 4, 30), QTime(10, 0), QTimeZone("Asia/Tokyo")));
    QCOMPARE(state.seriesTimeZoneID, u"America/New_York"_s);
    QCOMPARE(state.selectedCalendarID, u"cal"_s);
    QVERIFY(state.recurrenceWasLoaded && state.optionsWereLoaded && state.detailsWereLoaded);
    QCOMPARE(state.reminders, EventEditorState::calendarDefaultReminders());
    // No override list at all is a different value from an empty one, which
    // existingEventKeepsItsOwnValues expects for a stored empty list.
    QVERIFY(!state.reminders.overrides.has_value());
    QVERIFY(!EventEditorChanges::hasUnsavedChanges(state));
}

// Seconds and milliseconds are cut off, not rounded: 16:59:59.999 gives 16:59, not 17:00.
void tst_EventEditorState::newEventStartsOnAWholeMinute_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("start");
    QTest::newRow("a second into the minute") << QTime(16, 0, 1, 99) << QTime(16, 0);
    QTest::newRow("the minute's last instant") << QTime(16, 59, 59, 999) << QTime(16, 59);
    QTest::newRow("on the minute") << QTime(9, 30) << QTime(9, 30);
}

void tst_EventEditorState::newEventStartsOnAWholeMinute()
{
    QFETCH(QTime, now);
    QFETCH(QTime, start);
    const QTimeZone tokyo("Asia/Tokyo");
    EventEditorEnvironment environment;
    environment.now = QDateTime(QDate(2025, 1, 31), now, tokyo);

    const EventEditorState state = EventEditorFixture::creating(environment);

    QCOMPARE(state.start, QDateTime(QDate(2025, 1, 31), start, tokyo));
    QCOMPARE(state.end, state.start.addSecs(3600));
    // The cut must not look like an edit. For a clock of 16:00:01.099 the form starts at 16:00:00,
    // and the form has to be compared with that, not with the raw clock.
    QVERIFY(!EventEditorChanges::hasUnsavedChanges(state));
}

void tst_EventEditorState::existingEventKeepsItsOwnValues()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(
        u"e"_s, u"会議"_s, EventEditorFixture::at(QDate(2025, 3, 5), QTime(10, 30), "Asia/Tokyo"),
        EventEditorFixture::at(QDate(2025, 3, 5), QTime(11, 0), "Asia/Tokyo"));
    // Turns the calendar's defaults off and gives an empty list, the case in which "no reminders"
    // could be mistaken for "nothing stored".
    event->setRemindersJSON(u"{\"useDefault\":false,\"overrides\":[]}"_s);
    event->setEventColorID(u"5"_s);
    // Text that does not parse must give the default access settings, as compared below, rather
    // than fail.
    event->setAccessSettingsJSON(u"not json"_s);
    event->setOptionsSynced(false);
    EventEditorEnvironment environment;
    environment.defaultEventTimeZone = QTimeZone("America/New_York");

    // The arguments "other" and "ignored" and the New York default all compete with the stored
    // event. None of them may show up in the calendar, title or zone checked below.
    const EventEditorState state =
        EventEditorState::initial({}, u"other"_s, event, std::nullopt, u"ignored"_s, std::nullopt,
                                  std::nullopt, std::nullopt, false, {}, {}, {}, environment);

    QCOMPARE(state.selectedCalendarID, u"cal"_s);
    QCOMPARE(state.title, u"会議"_s);
    QCOMPARE(state.seriesTimeZoneID, u"Asia/Tokyo"_s);
    // An empty override list is a list, and both readings agree.
    QVERIFY(state.initialReminders.overrides.has_value());
    QVERIFY(state.initialReminders.overrides->isEmpty());
    QCOMPARE(state.reminders, state.initialReminders);
    QCOMPARE(state.originalColorID, u"5"_s);
    QCOMPARE(state.access, EventEditorState::defaultAccess());
    // Follows setOptionsSynced(false) above; a new event, in contrast, opens with this flag set.
    QVERIFY(!state.optionsWereLoaded);
}

// Anything but an object with text values gives an empty palette instead of an error, so the rows
// need only a count.
void tst_EventEditorState::paletteReadsOnlyAnObjectOfTexts_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("count");
    QTest::newRow("empty object") << u"{}"_s << 0;
    QTest::newRow("array") << u"[\"#a4bdfc\"]"_s << 0;
    QTest::newRow("not json") << u"{"_s << 0;
    QTest::newRow("a number value") << u"{\"1\":1}"_s << 0;
    QTest::newRow("two colours") << u"{\"1\":\"#a4bdfc\",\"2\":\"#7ae7bf\"}"_s << 2;
}

void tst_EventEditorState::paletteReadsOnlyAnObjectOfTexts()
{
    QFETCH(QString, raw);
    QFETCH(int, count);
    EventEditorEnvironment environment;
    environment.paletteRaw = raw;
    QCOMPARE(EventEditorFixture::creating(environment).palette().size(), count);
}

// A key is read as numbers between hyphens. Leading zeros do not matter and a part that is not a
// number is dropped, so "2024-05-01-x" still leaves 2024, 5 and 1. Fewer than three numbers give
// no date, and neither do slashes. An invalid QDate in the day column stands for "no date".
void tst_EventEditorState::dayKeysAreReadLeniently_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("day");
    QTest::newRow("canonical") << u"2024-05-01"_s << QDate(2024, 5, 1);
    QTest::newRow("no leading zeros") << u"2024-5-1"_s << QDate(2024, 5, 1);
    QTest::newRow("a word is skipped") << u"2024-05-01-x"_s << QDate(2024, 5, 1);
    QTest::newRow("two numbers") << u"2024-05"_s << QDate();
    QTest::newRow("slashes") << u"2024/05/01"_s << QDate();
}

void tst_EventEditorState::dayKeysAreReadLeniently()
{
    QFETCH(QString, key);
    QFETCH(QDate, day);
    const std::optional<QDateTime> date = EventEditorState::gregorianDateForDayKey(key);
    QCOMPARE(date.has_value(), day.isValid());
    // Midnight is expected in the system zone, the one set in init().
    if (date)
        QCOMPARE(*date, QDateTime(day, QTime(0, 0), QTimeZone("Asia/Tokyo")));
}

// What counts is the difference between the form and the event now, not whether something was
// touched: an edit that is undone is no change, while a title altered in the store under an
// untouched form is one. Titles are not trimmed before they are compared.
void tst_EventEditorState::unsavedChanges_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched timed") << u""_s << false << false;
    QTest::newRow("untouched all-day") << u""_s << true << false;
    QTest::newRow("all-day toggled") << u"toggle"_s << false << true;
    QTest::newRow("all-day toggled and back") << u"toggle twice"_s << false << false;
    QTest::newRow("trailing space") << u"space"_s << false << true;
    QTest::newRow("colour chosen and restored") << u"colour back"_s << false << false;
    QTest::newRow("colour chosen") << u"colour"_s << false << true;
    // Repeat settings and the series zone are outside this comparison, so changing just those
    // reports no change.
    QTest::newRow("recurrence and zone only") << u"series"_s << false << false;
    QTest::newRow("retitled by sync") << u"sync title"_s << false << true;
    // The composed title has 5 UTF-16 units and its decomposed form 7, because ガ and ダ each split
    // into a base and a voicing mark. A plain QString comparison would call them different; the
    // check has to treat them as equal.
    QTest::newRow("decomposed title equals composed") << u"nfd"_s << false << false;
    // With no readable start day in the store there is nothing for the form's start to equal, so
    // even an untouched form reports a change.
    QTest::newRow("unparsable start key") << u"bad key"_s << true << true;
}

void tst_EventEditorState::unsavedChanges()
{
    QFETCH(QString, edit);
    QFETCH(bool, allDay);
    QFETCH(bool, changed);
    EventEditorFixture fixture;
    // "ガ" composed; the stored title holds it decomposed when the case says so.
    const QString composed = u"ガイダンス"_s;
    const auto event =
        allDay ? fixture.addAllDay(u"e"_s, composed, u"2025-03-05"_s, u"2025-03-06"_s)
               : fixture.addTimed(
                     u"e"_s, composed,
                     EventEditorFixture::at(QDate(2025, 3, 5), QTime(10, 0), "Asia/Tokyo"),
                     EventEditorFixture::at(QDate(2025, 3, 5), QTime(11, 0), "Asia/Tokyo"));
    // The bad key has to be in place before the state is built, so that the form opens on it. The
    // title changes further down come after the state is built, so that the event moves away from
    // what the form holds.
    if (edit == u"bad key")
        event->setStartDateKey(u"soon"_s);
    EventEditorState state = EventEditorFixture::editing(event);
    // "toggle twice" passes through this step and the next one, ending on the value it started
    // with.
    if (edit == u"toggle" || edit == u"toggle twice")
        state.isAllDay = !state.isAllDay;
    if (edit == u"toggle twice")
        state.isAllDay = !state.isAllDay;
    if (edit == u"space")
        state.title += u' ';
    if (edit == u"colour" || edit == u"colour back")
        state.selectedColorID = u"3"_s;
    if (edit == u"colour back")
        state.selectedColorID = state.originalColorID;
    if (edit == u"series") {
        state.repeats = true;
        state.seriesWeekdays = {2};
        state.seriesTimeZoneID = u"UTC"_s;
    }
    if (edit == u"sync title")
        event->setTitle(u"ガイダンス（変更）"_s);
    if (edit == u"nfd")
        event->setTitle(composed.normalized(QString::NormalizationForm_D));
    QCOMPARE(EventEditorChanges::hasUnsavedChanges(state), changed);
}

// A stored link is used only if it is https and points either at the calendar host or at a path
// under /calendar/ on the main host. Everything else, including no link, gives the calendar's home
// page.
void tst_EventEditorState::webLink_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("link");
    const QString home = u"https://calendar.google.com/"_s;
    QTest::newRow("none") << std::optional<QString>() << home;
    QTest::newRow("calendar host with a query")
        << std::optional(u"https://calendar.google.com/calendar/event?eid=abc"_s)
        << u"https://calendar.google.com/calendar/event?eid=abc"_s;
    QTest::newRow("main host under /calendar/")
        << std::optional(u"https://www.google.com/calendar/event?eid=abc"_s)
        << u"https://www.google.com/calendar/event?eid=abc"_s;
    QTest::newRow("main host elsewhere") << std::optional(u"https://www.google.com/maps"_s) << home;
    // The slash after "calendar" is part of the required prefix, so the bare path does not match.
    QTest::newRow("/calendar without slash")
        << std::optional(u"https://www.google.com/calendar"_s) << home;
    QTest::newRow("plain http") << std::optional(u"http://calendar.google.com/x"_s) << home;
    // QUrl lower-cases the scheme and the host when it parses, so this row and the next hold only
    // if the stored text's own spelling is taken into account.
    QTest::newRow("upper-case scheme") << std::optional(u"HTTPS://calendar.google.com/x"_s) << home;
    QTest::newRow("upper-case host") << std::optional(u"https://Calendar.Google.com/x"_s) << home;
    // The host has to match as a whole; ending in the calendar host's name is not enough.
    QTest::newRow("other subdomain") << std::optional(u"https://a.calendar.google.com/x"_s) << home;
}

void tst_EventEditorState::webLink()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, link);
    QCOMPARE(CalendarWebLink::editorLink(stored).toString(QUrl::FullyEncoded), link);
}

void tst_EventEditorState::repeatSummary_data()
{
    // The enums travel as int columns and are cast back in the test, which spares them a metatype
    // declaration of their own.
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QList<int>>("weekdays");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("summary");
    using F = CalendarSeriesDraft::Frequency;
    using E = CalendarSeriesDraft::Ending;
    // With repeating off the other columns have no effect on the text, although a weekday is
    // given.
    QTest::newRow("off") << false << int(F::weekly) << QList<int>{2} << int(E::never)
                         << u"Asia/Tokyo"_s << u"繰り返さない"_s;
    // Weekdays run from 1 for Sunday to 7 for Saturday, unlike QDate::dayOfWeek(), where Monday is
    // 1. The set {7, 1} is therefore printed as 日・土.
    QTest::newRow("Sunday first") << true << int(F::weekly) << QList<int>{7, 1} << int(E::never)
                                  << u"Asia/Tokyo"_s << u"毎週（日・土） · 間隔1 · 終了なし"_s;
    // An empty set stands for the weekday of the start, here Friday 7 March. The interval of 1 and
    // the count of 12 are not set by the test; they are the values a new form opens with.
    QTest::newRow("start's weekday") << true << int(F::weekly) << QList<int>{} << int(E::count)
                                     << u"Asia/Tokyo"_s << u"毎週（金） · 間隔1 · 12回"_s;
    QTest::newRow("start's weekday in the form's zone")
        << true << int(F::weekly) << QList<int>{} << int(E::count) << u"America/New_York"_s
        << u"毎週（木） · 間隔1 · 12回"_s;
    // The weekday 2 is still in the state but plays no part in a monthly rule, and the end is
    // shown as a day without its 12:00.
    QTest::newRow("monthly shows no weekdays")
        << true << int(F::monthly) << QList<int>{2} << int(E::until) << u"Asia/Tokyo"_s
        << u"毎月 · 間隔1 · 2025-06-30まで"_s;
}

void tst_EventEditorState::repeatSummary()
{
    QFETCH(bool, repeats);
    QFETCH(int, frequency);
    QFETCH(QList<int>, weekdays);
    QFETCH(int, ending);
    QFETCH(QString, zone);
    QFETCH(QString, summary);
    EventEditorEnvironment environment;
    // Friday 08:00 in Tokyo is Thursday evening in New York.
    environment.now = EventEditorFixture::at(QDate(2025, 3, 7), QTime(8, 0), "Asia/Tokyo");
    EventEditorState state = EventEditorFixture::creating(environment);
    state.repeats = repeats;
    state.seriesFrequency = CalendarSeriesDraft::Frequency(frequency);
    // A QSet has no order, so the order of weekdays in the text must come from the summary itself.
    state.seriesWeekdays = QSet<int>(weekdays.begin(), weekdays.end());
    state.seriesEnding = CalendarSeriesDraft::Ending(ending);
    state.seriesTimeZoneID = zone;
    state.seriesUntil = EventEditorFixture::at(QDate(2025, 6, 30), QTime(12, 0), "Asia/Tokyo");
    QCOMPARE(EventRepeatSummary::text(state), summary);
}

// All-day spans count both end days, so 0 s is 1 day and 2 * 86400 s is 3 days. Timed spans are
// rounded to the nearest minute first and then split into hours and minutes.
void tst_EventEditorState::durationText_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("same day") << true << qint64(0) << u"1日間"_s;
    QTest::newRow("three days") << true << qint64(2 * 86400) << u"3日間"_s;
    // One day back makes the inclusive count 0, which asks the user to check the end day instead
    // of printing a length.
    QTest::newRow("end day before") << true << qint64(-86400) << u"終了日をご確認ください"_s;
    QTest::newRow("equal") << false << qint64(0) << u"終了時刻をご確認ください"_s;
    // 29 s rounds to 0 minutes and is treated like an end equal to the start; 30 s rounds up to 1
    // minute.
    QTest::newRow("29 seconds") << false << qint64(29) << u"終了時刻をご確認ください"_s;
    QTest::newRow("30 seconds") << false << qint64(30) << u"1分"_s;
    QTest::newRow("45 minutes") << false << qint64(45 * 60) << u"45分"_s;
    // 3570 s rounds to 60 minutes before the split, so it reads as one hour, not as 59 or 60
    // minutes.
    QTest::newRow("59:30") << false << qint64(59 * 60 + 30) << u"1時間"_s;
    QTest::newRow("90 minutes") << false << qint64(90 * 60) << u"1時間30分"_s;
    QTest::newRow("120 minutes") << false << qint64(120 * 60) << u"2時間"_s;
    // Hours are not carried over into days. A part that is zero is left out, as in the 120-minute
    // row.
    QTest::newRow("25:05") << false << qint64(25 * 3600 + 5 * 60) << u"25時間5分"_s;
}

void tst_EventEditorState::durationText()
{
    QFETCH(bool, allDay);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    EventEditorEnvironment environment;
    environment.now = EventEditorFixture::at(QDate(2025, 3, 5), QTime(0, 0), "Asia/Tokyo");
    environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
    EventEditorState state = EventEditorFixture::creating(environment);
    state.isAllDay = allDay;
    // The end is set directly, so negative and zero spans reach the text unchanged.
    state.end = state.start.addSecs(seconds);
    QCOMPARE(EventEditorDates::durationText(state), text);
}

// endDays and moveDays are both offsets from 3 March, for the old end and the new start. The
// length of the event is kept when the start moves: 10:00 to 11:00 becomes 14:00 to 15:00.
void tst_EventEditorState::startChangeCarriesTheRest_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QTime>("endTime");
    QTest::addColumn<int>("endDays");
    QTest::addColumn<QList<int>>("weekdays");
    QTest::addColumn<int>("moveDays");
    QTest::addColumn<QTime>("newStartTime");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<int>>("newWeekdays");
    const auto tokyo = [](int day, QTime time) {
        return QDateTime(QDate(2025, 3, day), time, QTimeZone("Asia/Tokyo"));
    };
    // Monday 3 March 2025 at 10:00 is the old start in every row.
    QTest::newRow("timed keeps its hour") << false << QTime(11, 0) << 0 << QList<int>{} << 0
                                          << QTime(14, 0) << tokyo(3, QTime(15, 0)) << QList<int>{};
    // An end of 09:00 before a 10:00 start has no length to keep, so the new end is one hour after
    // the new start, 15:00.
    QTest::newRow("end before the start: one hour")
        << false << QTime(9, 0) << 0 << QList<int>{} << 0 << QTime(14, 0) << tokyo(3, QTime(15, 0))
        << QList<int>{};
    // A span from 3 to 5 March, moved two days, becomes 5 to 7 March. The empty weekday set stays
    // empty although the start is now a Wednesday.
    QTest::newRow("all-day keeps its span") << true << QTime(0, 0) << 2 << QList<int>{} << 2
                                            << QTime(0, 0) << tokyo(7, QTime(0, 0)) << QList<int>{};
    // Moving from Monday (2) to Wednesday (4) adds 4 and keeps 2. Only a set that already holds a
    // weekday grows this way.
    QTest::newRow("weekday joins the chosen ones")
        << false << QTime(11, 0) << 0 << QList<int>{2} << 2 << QTime(10, 0)
        << tokyo(5, QTime(11, 0)) << QList<int>{2, 4};
}

void tst_EventEditorState::startChangeCarriesTheRest()
{
    QFETCH(bool, allDay);
    QFETCH(QTime, endTime);
    QFETCH(int, endDays);
    QFETCH(QList<int>, weekdays);
    QFETCH(int, moveDays);
    QFETCH(QTime, newStartTime);
    QFETCH(QDateTime, end);
    QFETCH(QList<int>, newWeekdays);
    EventEditorEnvironment environment;
    environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
    const QTime startTime = allDay ? QTime(0, 0) : QTime(10, 0);
    environment.now = EventEditorFixture::at(QDate(2025, 3, 3), startTime, "Asia/Tokyo");
    EventEditorState state = EventEditorFixture::creating(environment);
    state.isAllDay = allDay;
    state.end = EventEditorFixture::at(QDate(2025, 3, 3).addDays(endDays), endTime, "Asia/Tokyo");
    state.seriesWeekdays = QSet<int>(weekdays.begin(), weekdays.end());
    // Puts the series' last day on the old start, so that a move to a later day would leave it
    // before the new start.
    state.seriesUntil = state.start;
    // A message left from an earlier check must be gone once the start changes.
    state.validationMessage = u"前の確認"_s;

    const QDateTime newStart =
        EventEditorFixture::at(QDate(2025, 3, 3).addDays(moveDays), newStartTime, "Asia/Tokyo");
    EventEditorDates::setStart(state, newStart);

    QCOMPARE(state.end, end);
    QCOMPARE(state.seriesWeekdays, QSet<int>(newWeekdays.begin(), newWeekdays.end()));
    QVERIFY(!state.validationMessage);
    // The last day is pulled along to the new start only when the start moves to a later day.
    // Going from 10:00 to 14:00 on the same day leaves it at 10:00, so days are compared here, not
    // times.
    QCOMPARE(state.seriesUntil,
             moveDays > 0 ? newStart
                          : EventEditorFixture::at(QDate(2025, 3, 3), startTime, "Asia/Tokyo"));
}

// The expected column names the one question that must be answered with yes; an empty text means
// that all four are answered with no.
void tst_EventEditorState::pendingTests_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("eventID");
    QTest::addColumn<QString>("expected");
    // The edited event is the occurrence "series_1" of "series" on "cal".
    QTest::newRow("access review") << PendingCalendarKind::accessReview << u"cal"_s
                                   << u"cal|series_1"_s << u"series_1"_s << u"access"_s;
    QTest::newRow("access review of another event")
        << PendingCalendarKind::accessReview << u"cal"_s << u"cal|other"_s << u"other"_s << u""_s;
    // An ordinary update is stored for this very event, yet it belongs to none of the four
    // questions.
    QTest::newRow("ordinary update")
        << PendingCalendarKind::update << u"cal"_s << u"cal|series_1"_s << u"series_1"_s << u""_s;
    QTest::newRow("time-zone change") << PendingCalendarKind::timeZoneChange << u"cal"_s
                                      << u"cal|series_1"_s << u"series_1"_s << u"zone"_s;
    QTest::newRow("move") << PendingCalendarKind::move << u"cal"_s << u"cal|series_1"_s
                          << u"series_1"_s << u"move"_s;
    // Series operations are recorded under the series' ID, not the occurrence's, and match through
    // the event's recurring ID. The calendar has to agree as well, as the next row shows.
    QTest::newRow("series trim") << PendingCalendarKind::seriesTrim << u"cal"_s << u"cal|series"_s
                                 << u"series"_s << u"series"_s;
    QTest::newRow("series trim on another calendar")
        << PendingCalendarKind::seriesTrim << u"other"_s << u"other|series"_s << u"series"_s
        << u""_s;
    QTest::newRow("series delete") << PendingCalendarKind::seriesDelete << u"cal"_s
                                   << u"cal|series"_s << u"series"_s << u"series"_s;
    // No readable split data is stored, so the series it concerns cannot be told. It counts as a
    // pending series operation although its event ID is "other".
    QTest::newRow("undecodable split") << PendingCalendarKind::seriesSplit << u"cal"_s
                                       << u"cal|other"_s << u"other"_s << u"series"_s;
    // An archived split no longer counts, even with the calendar and series both matching.
    QTest::newRow("archived split") << PendingCalendarKind::archivedSeriesSplit << u"cal"_s
                                    << u"cal|series"_s << u"series"_s << u""_s;
}

void tst_EventEditorState::pendingTests()
{
    QFETCH(QString, kind);
    QFETCH(QString, calendar);
    QFETCH(QString, key);
    QFETCH(QString, eventID);
    QFETCH(QString, expected);
    EventEditorFixture fixture;
    const auto event =
        fixture.addTimed(u"series_1"_s, u"定例"_s,
                         EventEditorFixture::at(QDate(2025, 3, 5), QTime(10, 0), "Asia/Tokyo"),
                         EventEditorFixture::at(QDate(2025, 3, 5), QTime(11, 0), "Asia/Tokyo"));
    // Without this link the rows stored under "series" would have nothing to match on the event.
    event->setRecurringEventID(u"series"_s);
    fixture.addPending(kind, calendar, key, eventID);

    const EventEditorPending pending(event, fixture.context->fetch<PendingCalendarMutation>());

    // All four answers are compared in every row, so a kind that sets off a second question fails
    // too.
    QCOMPARE(pending.hasPendingAccessReview(), expected == u"access");
    QCOMPARE(pending.hasPendingTimeZoneChange(), expected == u"zone");
    QCOMPARE(pending.hasPendingMove(), expected == u"move");
    QCOMPARE(pending.hasPendingSeriesOperation(), expected == u"series");
    // Without an event, as for a new one, nothing may be pending, even though the list still holds
    // the row's change. This includes the unreadable split.
    const EventEditorPending none(nullptr, fixture.context->fetch<PendingCalendarMutation>());
    QVERIFY(!none.hasPendingAccessReview() && !none.hasPendingSeriesOperation());
}

// The class with Q_OBJECT is declared in a source file, so moc's output has to be included after
// it; otherwise its meta-object would be undefined at link time.
QTEST_MAIN(tst_EventEditorState)
#include "tst_EventEditorState.moc"
