/*
 * Checks how CalendarSnapshotApplier merges one fetched calendar snapshot into the cached rows,
 * and which local states hold it back. init() gives each run a new in-memory ModelContext with two
 * calendars and a manual clock. The tests insert cached events and pending rows, build a snapshot
 * with the helpers, pass it through apply() and read the rows back by their remote key. apply()
 * reports whether anything changed, which tells a skipped or repeated snapshot from one that was
 * taken in.
 */
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/DistantPast.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/ManualClock.h"
#include "sync/calendar/CalendarSnapshotApplier.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString calendarA = u"a@example.com"_s;
const QString calendarB = u"b@example.com"_s;
// The moment the snapshot counts as fetched. Local changes are compared with it, so the deletion
// cases place theirs exactly on it or one second before.
const QDateTime fetchedAt({2025, 3, 1}, {9, 0}, Qt::UTC);

// The start carries a +09:00 offset and the end is in UTC: 10:00+09:00 is 01:00 UTC, so the event
// runs ten hours, from 01:00 to 11:00 UTC.
RemoteCalendarEvent timedEvent(const QString &id, const QString &summary)
{
    RemoteCalendarEvent event;
    event.id = id;
    event.summary = summary;
    event.start.dateTime = u"2025-03-03T10:00:00.000+09:00"_s;
    event.end.dateTime = u"2025-03-03T11:00:00Z"_s;
    event.updated = u"2025-03-01T00:00:00.000Z"_s;
    return event;
}

RemoteCalendarEvent cancelledEvent(const QString &id)
{
    RemoteCalendarEvent event;
    event.id = id;
    event.status = RemoteCalendarEvent::cancelledStatus;
    return event;
}

// The sync token is the same on each call. A second incremental snapshot therefore leaves the
// token as it was, and apply() can return false when the events bring nothing new.
CalendarEventSnapshot snapshotOf(const QString &calendarID, QList<RemoteCalendarEvent> events,
                                 bool resetCache)
{
    return {calendarID, std::move(events), u"next"_s, resetCache, fetchedAt};
}

std::shared_ptr<CalendarEventRecord> cachedEvent(const QString &calendarID, const QString &id)
{
    return std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, id), calendarID, id, u"キャッシュ"_s,
        fetchedAt, fetchedAt.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
        std::nullopt, std::nullopt);
}

std::shared_ptr<PendingCalendarMutation> pendingRow(const QString &kind, const QString &calendarID,
                                                    const QString &eventID)
{
    return std::make_shared<PendingCalendarMutation>(
        kind, calendarID, CalendarEventRecord::remoteKeyFor(calendarID, eventID), eventID,
        u"保留中"_s, fetchedAt, fetchedAt.addSecs(3600), false, std::nullopt, fetchedAt);
}

} // namespace

class tst_CalendarSnapshotApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void fullReloadDeletion_data();
    void fullReloadDeletion();
    void calendarWideGuards_data();
    void calendarWideGuards();
    void fieldsOfANewEvent();
    void repeatedIDInOneSnapshotUpdatesOneRow();
    void cancelledRecordIsNeverRevived();
    void replacedMasterGoesOnIncrementalPass();
    void unchangedSnapshotChangesNothing();
    void unreadableCacheWritesNothing();

private:
    // Builds a new applier for each call, so two calls in a row share only the context and the
    // clock.
    bool apply(const CalendarEventSnapshot &snapshot,
               const CalendarSnapshotApplier::EventColors &colors = {})
    {
        return CalendarSnapshotApplier(*m_context, *m_clock).apply(snapshot, colors).changed;
    }
    // Returns null when no row has that key, which is how the tests check a deletion. The lookup
    // also finds rows that were inserted but not yet saved.
    std::shared_ptr<CalendarEventRecord> record(const QString &calendarID, const QString &id) const
    {
        return m_context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, id));
    }

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ModelContext> m_context;
};

void tst_CalendarSnapshotApply::init()
{
    // Five seconds after the fetch, so that a date taken from the clock can be told from one taken
    // from the snapshot.
    m_clock = std::make_unique<ManualClock>(fetchedAt.addSecs(5));
    m_context = ModelContext::openInMemory();
    for (const QString &id : {calendarA, calendarB})
        m_context->insert(std::make_shared<CalendarRecord>(id, id, u"#112233"_s, false, true,
                                                           u"owner"_s, false, true, std::nullopt,
                                                           std::nullopt));
}

// A cached row that Google cancelled stays with its deleted flag set, while one that is merely
// absent is removed unless local state protects it. markedDeleted is compared only for rows that
// survive.
void tst_CalendarSnapshotApply::fullReloadDeletion_data()
{
    QTest::addColumn<QString>("recordID");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("markedDeleted");

    QTest::newRow("absent from Google: goes") << u"gone"_s << u""_s << false << false;
    QTest::newRow("named by a pending update: stays") << u"busy"_s << u"pending"_s << true << false;
    QTest::newRow("deleted here: stays") << u"mine"_s << u"deletedHere"_s << true << true;
    // The boundary belongs to the local change: one made at 09:00:00, the very time of the fetch,
    // protects the row, and one made at 08:59:59 does not.
    QTest::newRow("changed at the fetch: stays")
        << u"edited"_s << u"changedAtFetch"_s << true << false;
    QTest::newRow("changed just before the fetch: goes")
        << u"older"_s << u"changedBeforeFetch"_s << false << false;
    QTest::newRow("cancelled in the snapshot: marked deleted")
        << u"cancelled"_s << u"cancelled"_s << true << true;
    QTest::newRow("unnamed placeholder: goes") << u"local-1"_s << u""_s << false << false;
    QTest::newRow("named placeholder: stays") << u"local-2"_s << u"pending"_s << true << false;
}

void tst_CalendarSnapshotApply::fullReloadDeletion()
{
    QFETCH(QString, recordID);
    QFETCH(QString, setup);
    QFETCH(bool, kept);
    QFETCH(bool, markedDeleted);

    const auto cached = cachedEvent(calendarA, recordID);
    m_context->insert(cached);
    // This event is in the snapshot in each case, so apply() has something to add and returns true
    // even where the tested row stays untouched.
    QList<RemoteCalendarEvent> events{timedEvent(u"other"_s, u"別の予定"_s)};
    if (setup == "pending"_L1)
        m_context->insert(pendingRow(PendingCalendarKind::update, calendarA, recordID));
    if (setup == "deletedHere"_L1) {
        cached->setLocalDeletedAt(fetchedAt.addSecs(-60));
        cached->setDeleted(true);
    }
    if (setup == "changedAtFetch"_L1)
        cached->setLastLocalChangeAt(fetchedAt);
    if (setup == "changedBeforeFetch"_L1)
        cached->setLastLocalChangeAt(fetchedAt.addSecs(-1));
    if (setup == "cancelled"_L1)
        events.append(cancelledEvent(recordID));
    m_context->save();

    QVERIFY(apply(snapshotOf(calendarA, events, true)));
    const auto after = record(calendarA, recordID);
    QCOMPARE(bool(after), kept);
    if (after)
        QCOMPARE(after->isDeleted(), markedDeleted);
    QVERIFY(record(calendarA, u"other"_s));
    const auto calendar = m_context->fetchByKey<CalendarRecord>(calendarA);
    QCOMPARE(calendar->syncToken(), u"next"_s);
    QCOMPARE(calendar->lastFullSyncAt(), m_clock->now());
}

// A create or a split holds back the snapshot of its own calendar, a move that of the calendar it
// leaves and of the one it enters, and an archived split holds back nothing.
void tst_CalendarSnapshotApply::calendarWideGuards_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("rowCalendar");
    QTest::addColumn<bool>("blocksA");

    QTest::newRow("create on A") << PendingCalendarKind::create << calendarA << true;
    QTest::newRow("create on B") << PendingCalendarKind::create << calendarB << false;
    QTest::newRow("split on A") << PendingCalendarKind::seriesSplit << calendarA << true;
    QTest::newRow("split on B") << PendingCalendarKind::seriesSplit << calendarB << false;
    QTest::newRow("archived split on A")
        << PendingCalendarKind::archivedSeriesSplit << calendarA << false;
    QTest::newRow("move from A") << PendingCalendarKind::move << calendarA << true;
    // Not a pending kind but a mark for the test body, which turns it into a move stored on B with
    // A as its destination.
    QTest::newRow("move to A") << u"moveTo"_s << calendarB << true;
}

void tst_CalendarSnapshotApply::calendarWideGuards()
{
    QFETCH(QString, kind);
    QFETCH(QString, rowCalendar);
    QFETCH(bool, blocksA);

    // The pending row names event x while the snapshot brings e1, so a snapshot that is held back
    // shows a block on the calendar and not on one event.
    auto row =
        pendingRow(kind == "moveTo"_L1 ? PendingCalendarKind::move : kind, rowCalendar, u"x"_s);
    if (kind == "moveTo"_L1)
        row->setMoveDestinationID(calendarA);
    m_context->insert(row);
    m_context->save();

    QCOMPARE(apply(snapshotOf(calendarA, {timedEvent(u"e1"_s, u"予定"_s)}, false)), !blocksA);
    QCOMPARE(bool(record(calendarA, u"e1"_s)), !blocksA);
    // A snapshot that is held back must leave the token unset. With the token stored, the next
    // incremental fetch would start after e1 and not list it again.
    QCOMPARE(m_context->fetchByKey<CalendarRecord>(calendarA)->syncToken().has_value(), !blocksA);
}

void tst_CalendarSnapshotApply::fieldsOfANewEvent()
{
    RemoteCalendarEvent timed = timedEvent(u"timed"_s, u"会議"_s);
    timed.colorId = u"5"_s;
    timed.start.timeZone = u"Asia/Tokyo"_s;
    // No summary is set here, while blank gets an empty one. The missing summary becomes the
    // placeholder title and the empty one stays empty.
    RemoteCalendarEvent allDay;
    allDay.id = u"allday"_s;
    allDay.start.date = u"2024-05-01"_s;
    allDay.end.date = u"2024-05-03"_s;
    allDay.colorId = u"99"_s;
    RemoteCalendarEvent blank = timedEvent(u"blank"_s, QString());
    // Without the T and an offset this start is not accepted, so startAt() stays empty, but the
    // event is still cached.
    blank.start.dateTime = u"2024-05-01 09:00"_s;

    QVERIFY(apply(snapshotOf(calendarA, {timed, allDay, blank}, false), {{u"5"_s, u"#fbd75b"_s}}));
    const auto first = record(calendarA, u"timed"_s);
    QCOMPARE(first->startAt(), QDateTime({2025, 3, 3}, {1, 0}, Qt::UTC));
    QCOMPARE(first->endAt(), QDateTime({2025, 3, 3}, {11, 0}, Qt::UTC));
    QCOMPARE(first->colorHex(), u"#fbd75b"_s);
    QCOMPARE(first->startTimeZoneID(), u"Asia/Tokyo"_s);
    QCOMPARE(first->accessSettingsJSON(),
             u"{\"transparency\":\"opaque\",\"visibility\":\"default\"}"_s);
    QVERIFY(!first->lacksDetails());

    const auto second = record(calendarA, u"allday"_s);
    QVERIFY(second->isAllDay());
    QCOMPARE(second->startDateKey(), u"2024-05-01"_s);
    QCOMPARE(second->endDateKey(), u"2024-05-03"_s);
    QVERIFY(!second->startAt());
    QCOMPARE(second->title(), u"（予定なし）"_s);
    QCOMPARE(second->colorHex(), u"#112233"_s); // not in the palette: the calendar's colour

    const auto third = record(calendarA, u"blank"_s);
    QCOMPARE(third->title(), QString());
    QVERIFY(!third->startAt());
}

void tst_CalendarSnapshotApply::repeatedIDInOneSnapshotUpdatesOneRow()
{
    QVERIFY(apply(snapshotOf(
        calendarA, {timedEvent(u"twice"_s, u"一度目"_s), timedEvent(u"twice"_s, u"二度目"_s)},
        false)));
    // Counted before save(): the second copy must find the row that the first has just inserted,
    // or there would be two rows for one event. The later copy wins.
    QCOMPARE(m_context->count<CalendarEventRecord>(), 1);
    QCOMPARE(record(calendarA, u"twice"_s)->title(), u"二度目"_s);
    m_context->save();
    QVERIFY(!m_context->hasChanges());
}

void tst_CalendarSnapshotApply::cancelledRecordIsNeverRevived()
{
    m_context->insert(cachedEvent(calendarA, u"e"_s));
    QVERIFY(apply(snapshotOf(calendarA, {cancelledEvent(u"e"_s)}, false)));
    QVERIFY(record(calendarA, u"e"_s)->isDeleted());
    QCOMPARE(record(calendarA, u"e"_s)->localDeletedAt(), distantPast());

    // A live copy of a cancelled event is ignored altogether, so the cached title stays. The token
    // is already stored from the first call and adds no change either.
    QVERIFY(!apply(snapshotOf(calendarA, {timedEvent(u"e"_s, u"復活"_s)}, false)));
    QVERIFY(record(calendarA, u"e"_s)->isDeleted());
    QCOMPARE(record(calendarA, u"e"_s)->title(), u"キャッシュ"_s);
    // Cancelled items never cached create nothing.
    QVERIFY(!apply(snapshotOf(calendarA, {cancelledEvent(u"never"_s)}, false)));
    QVERIFY(!record(calendarA, u"never"_s));
}

void tst_CalendarSnapshotApply::replacedMasterGoesOnIncrementalPass()
{
    const auto master = cachedEvent(calendarA, u"series"_s);
    master->setRecurrenceJSON(u"[\"RRULE:FREQ=DAILY\"]"_s);
    m_context->insert(master);
    RemoteCalendarEvent occurrence = timedEvent(u"series_20250303T010000Z"_s, u"回"_s);
    occurrence.recurringEventId = u"series"_s;
    occurrence.originalStartTime = occurrence.start;

    // The snapshot does not list the master and does not reset the cache. The master goes because
    // the occurrence names it in recurringEventId; if it stayed, the series and its occurrence
    // would both be cached.
    QVERIFY(apply(snapshotOf(calendarA, {occurrence}, false)));
    QVERIFY(!record(calendarA, u"series"_s));
    const auto single = record(calendarA, occurrence.id);
    QVERIFY(single->isSingleOccurrence());
}

void tst_CalendarSnapshotApply::unchangedSnapshotChangesNothing()
{
    const CalendarEventSnapshot snapshot =
        snapshotOf(calendarA, {timedEvent(u"e"_s, u"予定"_s)}, false);
    QVERIFY(apply(snapshot));
    m_context->save();
    // Equal values must not mark a row as changed, or each repeated snapshot would leave something
    // to save.
    QVERIFY(!apply(snapshot));
    QVERIFY(!m_context->hasChanges());
}

void tst_CalendarSnapshotApply::unreadableCacheWritesNothing()
{
    m_context->insert(cachedEvent(calendarA, u"gone"_s));
    m_context->save();
    // A failed read must not pass for an empty cache: this full reload would otherwise go on to
    // insert the new event and store the token.
    m_context->setFetchFailureForTesting(u"disk I/O error"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             apply(snapshotOf(calendarA, {timedEvent(u"new"_s, u"x"_s)}, true)));
    // Lifted before the checks, since record() reads through the same context.
    m_context->setFetchFailureForTesting(std::nullopt);
    QVERIFY(!m_context->hasChanges());
    QVERIFY(record(calendarA, u"gone"_s));
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc file is included
// here because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_CalendarSnapshotApply)
#include "tst_CalendarSnapshotApply.moc"
