/*
 * Checks how a locally created calendar event is reconciled with its Google copy. One helper
 * builds a synced record and the other a queued create row with the same title and times, so a
 * test starts from a matching pair and changes one thing. The matching test compares such a pair
 * in memory. The adoption tests put records and rows into a store file, save, let
 * adoptRemoteIdentity move the event from its local ID to the Google ID, and then read back which
 * record survived and which rows follow it. A further test pins the JSON text sent for event
 * times.
 */
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncEngine.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString calendarID = u"alice@example.com"_s;
const QString localID = u"local-6F9619FF-8B86-D011-B42D-00C04FC964FF"_s;
// A UTC instant, so the expected 10:00Z and 11:30Z texts hold whatever zone the machine is in.
const QDateTime start(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
const QDateTime now(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);

// The remote key is derived from calendar and event ID, so passing localID yields the record that
// createRow() points at, and passing another ID yields a separate record with equal content.
std::shared_ptr<CalendarEventRecord> googleRecord(const QString &eventID)
{
    auto record = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, eventID), calendarID, eventID, u"会議"_s,
        start, start.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
        std::nullopt, std::nullopt);
    record->setAccessSettingsJSON(u"{\"transparency\":\"opaque\",\"visibility\":\"default\"}"_s);
    return record;
}

// Title, start and one-hour length repeat those of googleRecord(). Change them in both places, or
// the "same" row stops matching.
std::shared_ptr<PendingCalendarMutation> createRow()
{
    return std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::create, calendarID,
        CalendarEventRecord::remoteKeyFor(calendarID, localID), localID, u"会議"_s, start,
        start.addSecs(3600), false, std::nullopt, now);
}

} // namespace

class tst_CalendarCreateSettlement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the first test function.
    void initTestCase() { qputenv("TZ", "Asia/Tokyo"); }

    void eventTimesJSONClearsTheOtherForm();
    // Qt Test calls the _data slot first and then runs the slot of the same name once per row.
    void recordMatchesPendingMutation_data();
    void recordMatchesPendingMutation();
    void adoptionRekeysTheRecordAndRepointsRows();
    void adoptionKeepsTheSyncedCopyWhenTheLocalOneIsGone();
};

void tst_CalendarCreateSettlement::eventTimesJSONClearsTheOtherForm()
{
    // Midnight in Tokyo is 15:00 UTC on 30 April, so a date taken in UTC would come out a day
    // early.
    const QDateTime may1(QDate(2025, 5, 1), QTime(0, 0), QTimeZone("Asia/Tokyo"));
    const QJsonObject allDay =
        CalendarSyncEngine::eventTimesJSON(u"休暇"_s, may1, may1.addDays(2), true);
    // The unused form is written as an explicit null, because a key left out of a partial update
    // would leave the old value standing. QJsonObject keeps its keys sorted, which makes comparing
    // the text dependable.
    QCOMPARE(QJsonDocument(allDay).toJson(QJsonDocument::Compact),
             QByteArray(R"({"end":{"date":"2025-05-03","dateTime":null},)"
                        R"("start":{"date":"2025-05-01","dateTime":null},"summary":"休暇"})"));
    // 5400 s is an hour and a half, so 10:00Z ends at 11:30Z.
    const QJsonObject timed =
        CalendarSyncEngine::eventTimesJSON(u"会議"_s, start, start.addSecs(5400), false);
    QCOMPARE(
        QJsonDocument(timed).toJson(QJsonDocument::Compact),
        QByteArray(R"({"end":{"date":null,"dateTime":"2025-03-05T11:30:00Z"},)"
                   R"("start":{"date":null,"dateTime":"2025-03-05T10:00:00Z"},"summary":"会議"})"));
}

void tst_CalendarCreateSettlement::recordMatchesPendingMutation_data()
{
    // Names the single edit that the test function makes to the pair; an empty name leaves the
    // pair as built.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << u""_s << true;
    QTest::newRow("absent notes match empty notes") << u"emptyNotes"_s << true;
    QTest::newRow("title with a trailing blank") << u"titleBlank"_s << false;
    // The two time rows fix the tolerance: a gap of 900 ms still matches, one of a full 1000 ms
    // does not.
    QTest::newRow("0.9 s off") << u"offBy900"_s << true;
    QTest::newRow("1.0 s off") << u"offBy1000"_s << false;
    QTest::newRow("empty colour matches no colour") << u"emptyColor"_s << true;
    QTest::newRow("default reminders match none cached") << u"defaultReminders"_s << true;
    QTest::newRow("no-default empty reminders") << u"emptyOverrides"_s << false;
    QTest::newRow("unknown visibility") << u"badVisibility"_s << false;
    QTest::newRow("transparency alone") << u"transparencyOnly"_s << true;
    QTest::newRow("local record") << u"local"_s << false;
    QTest::newRow("deleted record") << u"deleted"_s << false;
    QTest::newRow("creation zone differs") << u"zone"_s << false;
}

void tst_CalendarCreateSettlement::recordMatchesPendingMutation()
{
    QFETCH(QString, change);
    QFETCH(bool, matches);
    // Built anew for each row, so an edit cannot carry over into the next one.
    auto record = googleRecord(u"abc"_s);
    auto row = createRow();
    if (change == u"emptyNotes"_s)
        row->setNotes(u""_s);
    if (change == u"titleBlank"_s)
        record->setTitle(u"会議 "_s);
    if (change == u"offBy900"_s)
        record->setStartAt(start.addMSecs(900));
    // The end moves earlier while the 900 ms case moves the start later, so both fields and both
    // directions are exercised.
    if (change == u"offBy1000"_s)
        record->setEndAt(start.addSecs(3600).addMSecs(-1000));
    if (change == u"emptyColor"_s)
        row->setEventColorID(u""_s);
    if (change == u"defaultReminders"_s)
        row->setRemindersJSON(u"{\"useDefault\":true}"_s);
    if (change == u"emptyOverrides"_s)
        row->setRemindersJSON(u"{\"overrides\":[],\"useDefault\":false}"_s);
    if (change == u"badVisibility"_s)
        row->setAccessSettingsJSON(u"{\"visibility\":\"secret\"}"_s);
    // The visibilities differ here, but the row states no visibility, so that key must not count
    // against the match.
    if (change == u"transparencyOnly"_s) {
        record->setAccessSettingsJSON(
            u"{\"transparency\":\"opaque\",\"visibility\":\"private\"}"_s);
        row->setAccessSettingsJSON(u"{\"transparency\":\"opaque\"}"_s);
    }
    // Title and times still agree; the local ID alone has to rule the record out.
    if (change == u"local"_s)
        record = googleRecord(u"local-x"_s);
    if (change == u"deleted"_s)
        record->setDeleted(true);
    // The start zone agrees with the row, so the differing end zone must be enough to fail.
    if (change == u"zone"_s) {
        row->setCreationTimeZoneID(u"Asia/Tokyo"_s);
        record->setStartTimeZoneID(u"Asia/Tokyo"_s);
        record->setEndTimeZoneID(u"Europe/Paris"_s);
    }
    QCOMPARE(CalendarRecordOperations::recordMatchesPendingMutation(*record, *row, std::nullopt),
             matches);
}

void tst_CalendarCreateSettlement::adoptionRekeysTheRecordAndRepointsRows()
{
    // Declared before the context, so it is destroyed after it and the store file outlives its
    // user.
    QTemporaryDir folder;
    const auto context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    const auto local = googleRecord(localID);
    const auto synced = googleRecord(u"google1"_s);
    const auto accepted = createRow();
    // Both further rows begin with the local event ID and key, like the accepted one, and differ
    // from it in kind.
    auto later = createRow();
    later->setKind(PendingCalendarKind::update);
    auto deletion = createRow();
    deletion->setKind(PendingCalendarKind::remove);
    context->insert(local);
    context->insert(synced);
    context->insert(accepted);
    context->insert(later);
    context->insert(deletion);
    context->save();

    // The Google key is already taken by the synced record, so the local record can move to it
    // only if that duplicate goes.
    CalendarRecordOperations::adoptRemoteIdentity(*accepted, u"google1"_s, u"stamp"_s, synced,
                                                  *context, now);
    context->save();

    QCOMPARE(context->fetch<CalendarEventRecord>().size(), 1);
    const auto adopted = context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, u"google1"_s));
    // Compares pointers: the surviving record must be the local object itself, not an equal copy,
    // so holders of it stay valid.
    QCOMPARE(adopted.get(), local.get());
    QCOMPARE(adopted->remoteID(), u"google1"_s);
    QCOMPARE(adopted->updatedAtRaw(), u"stamp"_s);
    QCOMPARE(adopted->lastLocalChangeAt(), now);
    QCOMPARE(later->eventID(), u"google1"_s);
    QCOMPARE(deletion->eventRemoteKey(), adopted->remoteKey());
    // The accepted row is left on its local ID; the other queued rows are the ones repointed.
    QCOMPARE(accepted->eventID(), localID);
}

void tst_CalendarCreateSettlement::adoptionKeepsTheSyncedCopyWhenTheLocalOneIsGone()
{
    QTemporaryDir folder;
    const auto context = ModelContext::openFile(folder.filePath(u"store.sqlite"_s));
    // No record is inserted under the local ID, so there is nothing to rekey and the synced copy
    // must stay.
    const auto synced = googleRecord(u"google1"_s);
    const auto accepted = createRow();
    auto later = createRow();
    later->setKind(PendingCalendarKind::update);
    context->insert(synced);
    context->insert(accepted);
    context->insert(later);
    context->save();

    CalendarRecordOperations::adoptRemoteIdentity(*accepted, u"google1"_s, std::nullopt, synced,
                                                  *context, now);
    QCOMPARE(context->fetch<CalendarEventRecord>().size(), 1);
    QCOMPARE(synced->remoteID(), u"google1"_s);
    // Repointing the waiting rows does not depend on the local record being there.
    QCOMPARE(later->eventID(), u"google1"_s);
}

// The class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(tst_CalendarCreateSettlement)
#include "tst_CalendarCreateSettlement.moc"
