/*
 * Checks the rules that decide what calendar sync may do with an event or a calendar: whether
 * queued work touches an event, whether an event can be moved, which ID a creation gets, and how a
 * fetched calendar list changes the stored one. Most event tests are tables that start from a
 * valid object or row and vary one aspect. The calendar list tests apply one listing after another
 * to an in-memory store, so their steps build on each other and their order matters. Two tests
 * make the store fail on purpose to see that an unreadable store is not taken for an empty one.
 */
#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/calendar/CalendarListApplier.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncEngine.h"

#include <QTest>

#include <ctime>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString calendarA = u"a@example.com"_s;
const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);

// An empty eventKey means the key is derived from calendar and event ID. Start, end and creation
// time share one instant, since the tests using these rows turn on kind and IDs.
std::shared_ptr<PendingCalendarMutation> row(const QString &kind, const QString &calendarID,
                                             const QString &eventID,
                                             const QString &eventKey = QString())
{
    return std::make_shared<PendingCalendarMutation>(
        kind, calendarID,
        eventKey.isEmpty() ? CalendarEventRecord::remoteKeyFor(calendarID, eventID) : eventKey,
        eventID, u"x"_s, start, start, false, std::nullopt, start);
}

// An occurrence of series "s" on calendar A.
const CalendarEventRecord &occurrence()
{
    // Built on first use and then shared by the tests, hence the const reference: a change made in
    // one test would show up in the next.
    static const auto record = [] {
        auto made = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarA, u"s_1"_s), calendarA, u"s_1"_s, u"回"_s,
            start, start, std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt,
            std::nullopt);
        // The record has two identities, its own ID s_1 and its series s, and queued work may name
        // either.
        made->setRecurringEventID(u"s"_s);
        return made;
    }();
    return *record;
}

// Encodes through the intent's own toJsonText(), so the payloads follow the real format. The
// account, calendar and series can be varied to make a plan disagree with its row.
QString intentText(const QString &account, const QString &calendarID, const QString &seriesID,
                   const QString &futureID = u"cafuture"_s)
{
    CalendarBoundSplitIntent intent;
    intent.account = account;
    intent.plan.sourceTrim.preview.calendarID = calendarID;
    intent.plan.sourceTrim.preview.seriesID = seriesID;
    intent.plan.futureID = futureID;
    return intent.toJsonText();
}

// The baseline that passes validation. Each refusing row in the table spoils one property of it or
// of the destination, so a new requirement in the validator must be met here too.
RemoteCalendarEvent movableEvent()
{
    RemoteCalendarEvent event;
    event.id = u"e1"_s;
    event.status = u"confirmed"_s;
    event.eventType = u"default"_s;
    event.organizer = RemoteEventOrganizer{u"a@example.com"_s, true, std::nullopt};
    // The inner quotes belong to the value, as HTTP entity tags are quoted strings.
    event.etag = u"\"1\""_s;
    return event;
}

// The two fields after the ID stay absent, which is why the stored calendars get a placeholder
// title.
RemoteCalendar listed(const QString &id, std::optional<bool> primary, const QString &role)
{
    return {id, std::nullopt, std::nullopt, primary, role};
}

} // namespace

using EventChange = std::function<void(RemoteCalendarEvent &)>;
// Lets QTest carry the function type in a data column. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(EventChange)

class tst_CalendarRecordOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dateKeyIsTheLocalDay_data();
    void dateKeyIsTheLocalDay();
    void remotePartsReportOnlyDifferences();
    void mutationMatchesEvent_data();
    void mutationMatchesEvent();
    void splitIntentIsChecked_data();
    void splitIntentIsChecked();
    void unreadableQueueCountsAsBusy();
    void validateMovableEvent_data();
    void validateMovableEvent();
    void matchesSeriesCreateID();
    void creationIDs_data();
    void creationIDs();
    void singleOccurrence_data();
    void singleOccurrence();
    void firstListingChoosesTheDefault();
    void laterListingsKeepTheUsersChoices();
    void unlistedCalendarComesBackAsItWas_data();
    void unlistedCalendarComesBackAsItWas();
    void unreadableCalendarsWriteNothing();
};

void tst_CalendarRecordOperations::initTestCase()
{
    // The variable must be set before tzset(), which makes the C library read the zone again;
    // otherwise local-day results could still follow the machine's zone.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

void tst_CalendarRecordOperations::dateKeyIsTheLocalDay_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("key");
    // Tokyo is nine hours ahead, so 15:30 UTC on 1 March is 00:30 on 2 March, and the key carries
    // the later day.
    QTest::newRow("00:30 in Tokyo is still the UTC day before")
        << QDateTime({2025, 3, 1}, {15, 30}, Qt::UTC) << u"2025-03-02"_s;
    // The year is padded to four digits, so keys sort as text in date order.
    QTest::newRow("year below 1000") << QDateTime({999, 5, 1}, {1, 0}, Qt::UTC) << u"0999-05-01"_s;
}

void tst_CalendarRecordOperations::dateKeyIsTheLocalDay()
{
    QFETCH(QDateTime, instant);
    QFETCH(QString, key);
    QCOMPARE(CalendarRecordOperations::dateKey(instant), key);
}

void tst_CalendarRecordOperations::remotePartsReportOnlyDifferences()
{
    CalendarEventRecord record(u"k"_s, calendarA, u"e"_s, u"x"_s, start, start, std::nullopt,
                               std::nullopt, false, false, std::nullopt, std::nullopt,
                               std::nullopt);
    RemoteCalendarEvent event;
    event.id = u"e"_s;
    // A present but empty list, which differs from a recurrence field that was not sent at all.
    event.recurrence = QStringList();
    using Ops = CalendarRecordOperations;

    // The first call reports a change because it stores the defaults for the settings the event
    // leaves out. The second finds them stored and reports none.
    QVERIFY(Ops::applyAccessSettings(record, event));
    QCOMPARE(record.accessSettingsJSON(),
             u"{\"transparency\":\"opaque\",\"visibility\":\"default\"}"_s);
    QVERIFY(!Ops::applyAccessSettings(record, event));

    // Not synced before: a difference even though every value already matches.
    QVERIFY(Ops::applyRemoteZonesAndRecurrence(record, event));
    QVERIFY(!record.recurrenceJSON()); // an empty list is stored as absent
    QVERIFY(!Ops::applyRemoteZonesAndRecurrence(record, event));
    // A new start zone is enough for a difference, with the recurrence unchanged.
    event.start.timeZone = u"Asia/Tokyo"_s;
    QVERIFY(Ops::applyRemoteZonesAndRecurrence(record, event));

    // An event without collaboration data is stored as an empty object. Going from absent to "{}"
    // counts as a change once, and repeating it does not.
    QVERIFY(Ops::applyCollaboration(record, event));
    QCOMPARE(record.collaborationJSON(), u"{}"_s);
    QVERIFY(!Ops::applyCollaboration(record, event));
}

void tst_CalendarRecordOperations::mutationMatchesEvent_data()
{
    // The rows are matched against occurrence s_1 of series s on calendar A.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("calendarID");
    QTest::addColumn<QString>("eventID");
    QTest::addColumn<bool>("matches");

    using namespace PendingCalendarKind;
    QTest::newRow("move of the event") << move << calendarA << u"s_1"_s << true;
    QTest::newRow("access review of the event") << accessReview << calendarA << u"s_1"_s << true;
    QTest::newRow("time-zone change of the event")
        << timeZoneChange << calendarA << u"s_1"_s << true;
    QTest::newRow("move of another event") << move << calendarA << u"other"_s << false;
    // A trim names the series rather than the occurrence, so it has to match through the recurring
    // event ID. The next row shows that the same series ID on another calendar does not count.
    QTest::newRow("series trim of its series") << seriesTrim << calendarA << u"s"_s << true;
    QTest::newRow("series trim on another calendar") << seriesTrim << u"b"_s << u"s"_s << false;
    QTest::newRow("series delete naming it") << seriesDelete << calendarA << u"s_1"_s << true;
    // These kinds do not match even with the exact calendar and event ID, so the kind alone
    // settles them.
    QTest::newRow("update never") << update << calendarA << u"s_1"_s << false;
    // Qualified because the using directive could otherwise leave the name ambiguous with the C
    // library's remove().
    QTest::newRow("delete never") << PendingCalendarKind::remove << calendarA << u"s_1"_s << false;
    QTest::newRow("create never") << create << calendarA << u"s_1"_s << false;
    QTest::newRow("restore never") << restoreInstance << calendarA << u"s_1"_s << false;
    // The helper sets no operation payload, so the split cannot be decoded and is assumed to touch
    // the event. An archived split with the same IDs is not.
    QTest::newRow("unreadable split on its calendar") << seriesSplit << calendarA << u"s"_s << true;
    QTest::newRow("archived split never") << archivedSeriesSplit << calendarA << u"s"_s << false;
}

void tst_CalendarRecordOperations::mutationMatchesEvent()
{
    QFETCH(QString, kind);
    QFETCH(QString, calendarID);
    QFETCH(QString, eventID);
    QFETCH(bool, matches);
    QCOMPARE(CalendarRecordOperations::mutationMatchesEvent(*row(kind, calendarID, eventID),
                                                            occurrence()),
             matches);
}

void tst_CalendarRecordOperations::splitIntentIsChecked_data()
{
    // Optional, so that a missing payload stays distinct from an empty or malformed one.
    QTest::addColumn<std::optional<QString>>("payload");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("concerns");

    QTest::newRow("the row's series")
        << std::optional(intentText(u"a@x"_s, calendarA, u"s"_s)) << true << true;
    // The row is for series s while the plan trims another series and makes s its future one. That
    // disagreement makes the payload unreadable, yet the event still counts as concerned.
    QTest::newRow("its future series")
        << std::optional(intentText(u"a@x"_s, calendarA, u"other"_s, u"s"_s)) << false << true;
    QTest::newRow("no payload") << std::optional<QString>() << false << true;
    QTest::newRow("empty account")
        << std::optional(intentText(QString(), calendarA, u"s"_s)) << false << true;
    // The plan's calendar contradicts the row's, which is refused like a broken payload.
    QTest::newRow("other calendar in the plan")
        << std::optional(intentText(u"a@x"_s, u"b"_s, u"s"_s)) << false << true;
    QTest::newRow("not JSON") << std::optional(u"{"_s) << false << true;
}

void tst_CalendarRecordOperations::splitIntentIsChecked()
{
    QFETCH(std::optional<QString>, payload);
    QFETCH(bool, readable);
    QFETCH(bool, concerns);
    const auto split = row(PendingCalendarKind::seriesSplit, calendarA, u"s"_s);
    split->setSeriesOperationJSON(payload);
    // Decoding reports failure by throwing, so the flag stays true only if no exception arrives.
    bool decoded = true;
    try {
        const CalendarBoundSplitIntent intent =
            CalendarBoundSplitIntent::fromPendingMutation(*split);
        QCOMPARE(intent.account, u"a@x"_s);
        QCOMPARE(intent.plan.sourceTrim.preview.seriesID, u"s"_s);
    } catch (const CalendarSeriesSplitWriteError &error) {
        // A payload that parses but fails its checks must be reported as uncertain, since the
        // state of the split is then unknown. Text that is not valid JSON may surface as
        // JsonDecodeError instead.
        QCOMPARE(error.errorCase(), CalendarSeriesSplitWriteError::Case::uncertain);
        decoded = false;
    } catch (const JsonDecodeError &) {
        decoded = false;
    }
    QCOMPARE(decoded, readable);
    // Every row expects true here: a split that cannot be read is treated as touching the event,
    // and the readable one names its series.
    QCOMPARE(CalendarRecordOperations::splitConcernsEvent(*split, occurrence()), concerns);

    // A readable split of another series leaves the event alone.
    split->setEventID(u"other"_s);
    // The row and the plan have to change together. If they disagreed, the payload would be
    // unreadable and the split would count as concerning the event after all.
    split->setSeriesOperationJSON(intentText(u"a@x"_s, calendarA, u"other"_s));
    QVERIFY(!CalendarRecordOperations::splitConcernsEvent(*split, occurrence()));
}

void tst_CalendarRecordOperations::unreadableQueueCountsAsBusy()
{
    const auto context = ModelContext::openInMemory();
    // Shows first that an empty queue is not busy, so the true result below can come only from the
    // failed read.
    QVERIFY(!CalendarRecordOperations::hasPendingMutation(occurrence(), *context));
    context->setFetchFailureForTesting(u"disk I/O error"_s);
    // The error is turned into "busy" instead of being thrown or read as an empty queue, so an
    // event is not treated as free of queued work when that is unknown.
    QVERIFY(CalendarRecordOperations::hasPendingMutation(occurrence(), *context));
}

void tst_CalendarRecordOperations::validateMovableEvent_data()
{
    // Holds the edit itself as a function, so a row can alter any field without the test function
    // knowing which.
    QTest::addColumn<EventChange>("change");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("movable");

    const QString other = u"b@example.com"_s;
    QTest::newRow("plain event") << EventChange([](RemoteCalendarEvent &) {}) << other << true;
    QTest::newRow("same calendar")
        << EventChange([](RemoteCalendarEvent &) {}) << calendarA << false;
    QTest::newRow("empty destination")
        << EventChange([](RemoteCalendarEvent &) {}) << QString() << false;
    QTest::newRow("local ID") << EventChange([](RemoteCalendarEvent &e) { e.id = u"local-1"_s; })
                              << other << false;
    QTest::newRow("tentative") << EventChange([](RemoteCalendarEvent &e) {
        e.status = u"tentative"_s;
    }) << other << false;
    QTest::newRow("focus time") << EventChange([](RemoteCalendarEvent &e) {
        e.eventType = u"focusTime"_s;
    }) << other << false;
    // The flag is removed, not set to false: an organizer not stated to be the user is refused.
    QTest::newRow("organized by another")
        << EventChange([](RemoteCalendarEvent &e) { e.organizer->isSelf.reset(); }) << other
        << false;
    QTest::newRow("locked") << EventChange([](RemoteCalendarEvent &e) { e.locked = true; }) << other
                            << false;
    // An incomplete guest list is refused because the guests are unknown, while the next row's
    // list is known to be empty and passes.
    QTest::newRow("guests omitted")
        << EventChange([](RemoteCalendarEvent &e) { e.attendeesOmitted = true; }) << other << false;
    QTest::newRow("empty guest list")
        << EventChange([](RemoteCalendarEvent &e) { e.attendees = QList<RemoteEventAttendee>(); })
        << other << true;
    // The rule text has no content, so the presence of a recurrence entry is what refuses the
    // move.
    QTest::newRow("series") << EventChange([](RemoteCalendarEvent &e) {
        e.recurrence = QStringList{u"RRULE:"_s};
    }) << other << false;
    QTest::newRow("occurrence") << EventChange([](RemoteCalendarEvent &e) {
        e.recurringEventId = u"s"_s;
    }) << other << false;
    // The etag is present but blank, which must be refused just as the other unusable values are.
    QTest::newRow("empty etag") << EventChange([](RemoteCalendarEvent &e) { e.etag = QString(); })
                                << other << false;
}

void tst_CalendarRecordOperations::validateMovableEvent()
{
    QFETCH(EventChange, change);
    QFETCH(QString, destination);
    QFETCH(bool, movable);
    // A fresh copy for each row, as the change edits it in place.
    RemoteCalendarEvent event = movableEvent();
    change(event);
    bool accepted = true;
    try {
        CalendarSyncEngine::validateMovableEvent(event, calendarA, destination);
    } catch (const CalendarEventMoveError &error) {
        // The refusals share one error case; a row that failed for another reason would not pass
        // as refused.
        QCOMPARE(error.errorCase(), CalendarEventMoveError::Case::unsupported);
        accepted = false;
    }
    QCOMPARE(accepted, movable);
}

void tst_CalendarRecordOperations::matchesSeriesCreateID()
{
    using Error = CalendarSeriesCreationError;
    RemoteCalendarEvent event;
    event.id = u"ca1"_s;
    // The event ID is the right one, but without the marker property it is no proof that this
    // creation made the event.
    QVERIFY_THROWS_EXCEPTION(Error, CalendarSyncEngine::matchesSeriesCreateID(event, u"ca1"_s));
    event.extendedProperties = RemoteEventExtendedProperties{
        QMap<QString, QString>{{u"dorvikSeriesCreateID"_s, u"ca1"_s}}};
    QCOMPARE(CalendarSyncEngine::matchesSeriesCreateID(event, u"ca1"_s), event);
    // The same event is refused when asked about another ID, so the marker is compared and not
    // merely looked for.
    QVERIFY_THROWS_EXCEPTION(Error, CalendarSyncEngine::matchesSeriesCreateID(event, u"ca2"_s));
    // A cancelled event may carry little beyond ID and status, so it is accepted on its ID without
    // the marker.
    RemoteCalendarEvent cancelled;
    cancelled.id = u"ca1"_s;
    cancelled.status = u"cancelled"_s;
    QCOMPARE(CalendarSyncEngine::matchesSeriesCreateID(cancelled, u"ca1"_s), cancelled);
}

void tst_CalendarRecordOperations::creationIDs_data()
{
    QTest::addColumn<QString>("localID");
    QTest::addColumn<QString>("creationID"); // empty: refused
    // The prefix and hyphens go, the hex digits become lower case and "ca" is put in front:
    // local-3F2504E0-4F89-... becomes ca3f2504e04f89... Both spellings give one ID, so the letter
    // case of a local ID cannot lead to two events.
    QTest::newRow("upper case") << u"local-3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s
                                << u"ca3f2504e04f8911d39a0c0305e82c3301"_s;
    QTest::newRow("lower case") << u"local-3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s
                                << u"ca3f2504e04f8911d39a0c0305e82c3301"_s;
    QTest::newRow("no prefix") << u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s << QString();
    // QUuid can parse the braced form, yet it is refused here, so parsing alone is not a
    // sufficient check.
    QTest::newRow("braces") << u"local-{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"_s << QString();
    QTest::newRow("not a UUID") << u"local-x"_s << QString();
}

void tst_CalendarRecordOperations::creationIDs()
{
    QFETCH(QString, localID);
    QFETCH(QString, creationID);
    // Stays empty when creationID() throws, which is how a refused row meets its empty expected
    // value.
    QString made;
    try {
        made = CalendarSyncEngine::creationID(localID);
    } catch (const CalendarSeriesCreationError &error) {
        QCOMPARE(error.errorCase(), CalendarSeriesCreationError::Case::invalid);
    }
    QCOMPARE(made, creationID);
}

void tst_CalendarRecordOperations::singleOccurrence_data()
{
    QTest::addColumn<QString>("remoteID");
    // States whether recurrence data has been synced, which separates "does not recur" from "not
    // known yet".
    QTest::addColumn<bool>("synced");
    QTest::addColumn<bool>("seriesID");
    QTest::addColumn<bool>("originalStart");
    QTest::addColumn<bool>("recurrence");
    QTest::addColumn<bool>("single");

    // A local ID counts as a single event even though nothing was synced for it.
    QTest::newRow("local without data") << u"local-1"_s << false << false << false << false << true;
    QTest::newRow("occurrence with start") << u"s_1"_s << true << true << true << false << true;
    // An occurrence without its original start cannot be told apart within its series, so it does
    // not qualify.
    QTest::newRow("occurrence without start")
        << u"s_1"_s << true << true << false << false << false;
    QTest::newRow("master") << u"s"_s << true << false << false << true << false;
    // With an ID from Google and no synced recurrence data, the event might be a series, so the
    // answer is no.
    QTest::newRow("not synced yet") << u"e"_s << false << false << false << false << false;
}

void tst_CalendarRecordOperations::singleOccurrence()
{
    QFETCH(QString, remoteID);
    QFETCH(bool, synced);
    QFETCH(bool, seriesID);
    QFETCH(bool, originalStart);
    QFETCH(bool, recurrence);
    QFETCH(bool, single);
    CalendarEventRecord record(remoteID, calendarA, remoteID, u"x"_s, start, start, std::nullopt,
                               std::nullopt, false, false, std::nullopt, std::nullopt,
                               std::nullopt);
    record.setRecurrenceSynced(synced);
    if (seriesID)
        record.setRecurringEventID(u"s"_s);
    // An empty object is enough, so the check is on the presence of an original start and not on
    // its content.
    if (originalStart)
        record.setOriginalStartJSON(u"{}"_s);
    // The stored list is empty and still marks a master, so presence counts here too. This is why
    // applying an empty remote list has to store an absent value.
    if (recurrence)
        record.setRecurrenceJSON(u"[]"_s);
    QCOMPARE(record.isSingleOccurrence(), single);
}

void tst_CalendarRecordOperations::firstListingChoosesTheDefault()
{
    const auto context = ModelContext::openInMemory();
    // The primary calendar is read-only here, which separates two choices that would otherwise
    // fall on the same calendar: visibility goes to the primary, the write target to a writable
    // one.
    QVERIFY(CalendarListApplier::apply({listed(calendarA, true, u"reader"_s),
                                        listed(u"w"_s, std::nullopt, u"writer"_s),
                                        listed(u"h"_s, std::nullopt, u"reader"_s)},
                                       *context));
    const auto primary = context->fetchByKey<CalendarRecord>(calendarA);
    QVERIFY(primary->isVisible() && !primary->isDefaultWriteTarget());
    // The listing gave no title, so the stored one is the placeholder.
    QCOMPARE(primary->title(), u"（無題のカレンダー）"_s);
    const auto writable = context->fetchByKey<CalendarRecord>(u"w"_s);
    QVERIFY(!writable->isVisible() && writable->isDefaultWriteTarget());
    QVERIFY(!context->fetchByKey<CalendarRecord>(u"h"_s)->isDefaultWriteTarget());
}

void tst_CalendarRecordOperations::laterListingsKeepTheUsersChoices()
{
    const auto context = ModelContext::openInMemory();
    const QList<RemoteCalendar> first{listed(calendarA, true, u"owner"_s),
                                      listed(u"w"_s, std::nullopt, u"writer"_s)};
    QVERIFY(CalendarListApplier::apply(first, *context));
    // Applying the same listing again must report no change.
    QVERIFY(!CalendarListApplier::apply(first, *context));
    const auto primary = context->fetchByKey<CalendarRecord>(calendarA);
    // With owner access the primary calendar takes the write target itself, ahead of the other
    // writable one.
    QVERIFY(primary->isDefaultWriteTarget());
    primary->setVisible(false); // the user hid it

    // The primary calendar loses write access; the other leaves the list.
    QVERIFY(CalendarListApplier::apply({listed(calendarA, true, u"reader"_s)}, *context));
    // The primary flag chose visibility when the calendar was new; it must not bring back one the
    // user has hidden.
    QVERIFY(!primary->isVisible());
    QVERIFY(!primary->isDefaultWriteTarget());
    // A calendar that leaves the list is switched off, not deleted, so its record can be found
    // when it returns.
    const auto gone = context->fetchByKey<CalendarRecord>(u"w"_s);
    QVERIFY(gone && !gone->isVisible() && !gone->isDefaultWriteTarget());
    QCOMPARE(context->count<CalendarRecord>(), 2);
}

void tst_CalendarRecordOperations::unlistedCalendarComesBackAsItWas_data()
{
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<QString>("meanwhile"); // "", "otherDefault" or "readOnly"
    QTest::addColumn<QStringList>("expectedVisible");
    QTest::addColumn<QString>("expectedDefault"); // empty: none

    // In sorted order, because the test sorts the visible IDs before comparing.
    const QStringList asBefore{calendarA, u"w"_s};
    QTest::newRow("the default write target") << calendarA << QString() << asBefore << calendarA;
    QTest::newRow("a calendar the user ticked") << u"w"_s << QString() << asBefore << calendarA;
    QTest::newRow("a calendar left unticked") << u"h"_s << QString() << asBefore << calendarA;
    // The returning calendar gets its tick back but not the write target, since a choice made in
    // the meantime wins.
    QTest::newRow("the default, after another became the default")
        << calendarA << u"otherDefault"_s << asBefore << u"w"_s;
    // No default is expected although w is writable: the lost target is not handed to another
    // calendar.
    QTest::newRow("the default, back without write access")
        << calendarA << u"readOnly"_s << asBefore << QString();
}

// Leaving one listing takes a calendar's tick and default write target only
// until Google lists it again.
void tst_CalendarRecordOperations::unlistedCalendarComesBackAsItWas()
{
    QFETCH(QString, leftOut);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, expectedVisible);
    QFETCH(QString, expectedDefault);
    const auto context = ModelContext::openInMemory();
    // Calendar A has to stay first, because the readOnly case changes entry 0.
    QList<RemoteCalendar> full{listed(calendarA, true, u"owner"_s),
                               listed(u"w"_s, std::nullopt, u"writer"_s),
                               listed(u"h"_s, std::nullopt, u"reader"_s)};
    QVERIFY(CalendarListApplier::apply(full, *context));
    // A first listing shows just the primary, so w needs this tick to differ from h, which stays
    // unticked.
    context->fetchByKey<CalendarRecord>(u"w"_s)->setVisible(true); // the user ticks it
    context->save();

    QList<RemoteCalendar> partial = full;
    // Works on a copy, as the full list is applied again further down.
    partial.removeIf([&](const RemoteCalendar &entry) { return entry.id == leftOut; });
    CalendarListApplier::apply(partial, *context);
    const auto missing = context->fetchByKey<CalendarRecord>(leftOut);
    // While a calendar is missing it must be neither shown nor written to, whatever it will regain
    // later.
    QVERIFY(!missing->isVisible() && !missing->isDefaultWriteTarget());
    context->save();

    // Calendar A has given up its mark by now, so setting it on w leaves a single default.
    if (meanwhile == u"otherDefault"_s)
        context->fetchByKey<CalendarRecord>(u"w"_s)->setDefaultWriteTarget(true);
    if (meanwhile == u"readOnly"_s)
        full[0].accessRole = u"reader"_s;
    CalendarListApplier::apply(full, *context);
    QStringList visible;
    QStringList defaults;
    for (const auto &calendar : context->fetch<CalendarRecord>()) {
        if (calendar->isVisible())
            visible.append(calendar->remoteID());
        if (calendar->isDefaultWriteTarget())
            defaults.append(calendar->remoteID());
        // The remembered state must be used up once the calendars are back, even where it was not
        // restored; otherwise a later listing could act on an old choice.
        QVERIFY(!calendar->wasShownBeforeUnlisted() && !calendar->wasWriteTargetBeforeUnlisted());
    }
    // Sorting keeps the comparison independent of the order in which the store returns records.
    visible.sort();
    QCOMPARE(visible, expectedVisible);
    // Comparing whole lists also catches two calendars marked as default at once.
    QCOMPARE(defaults, expectedDefault.isEmpty() ? QStringList() : QStringList{expectedDefault});
    context->save();
    // The restore must settle in one pass: the same listing applied again finds nothing to change.
    QVERIFY(!CalendarListApplier::apply(full, *context));
}

void tst_CalendarRecordOperations::unreadableCalendarsWriteNothing()
{
    const auto context = ModelContext::openInMemory();
    QVERIFY(CalendarListApplier::apply({listed(calendarA, true, u"owner"_s)}, *context));
    // Saved here so that hasChanges() below can reflect only what the failing call left behind.
    context->save();
    context->setFetchFailureForTesting(u"disk I/O error"_s);
    // The read error has to reach the caller. Taken for an empty store, it would make this look
    // like a first listing and choose defaults anew.
    QVERIFY_THROWS_EXCEPTION(
        StoreError, CalendarListApplier::apply({listed(calendarA, true, u"owner"_s)}, *context));
    // Cleared before the checks, since counting the records needs a working read.
    context->setFetchFailureForTesting(std::nullopt);
    // The failure must come before any edit, or a later save would write a half-applied listing.
    QVERIFY(!context->hasChanges());
    QCOMPARE(context->count<CalendarRecord>(), 1);
}

QTEST_GUILESS_MAIN(tst_CalendarRecordOperations)
#include "tst_CalendarRecordOperations.moc"
