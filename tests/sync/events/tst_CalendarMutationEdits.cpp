/*
 * Tests that creating, editing, deleting and restoring an event changes the cached record and
 * leaves one matching row in the mutation queue. The tests seed or create a record, call the
 * controller and compare record and row side by side, because the two hold some values
 * differently: an emptied color ID is absent in the record but an empty string in the row. A
 * refused or failed operation must leave record and queue as they were. The process runs in the
 * Asia/Tokyo zone, on which the expected all-day times depend.
 */
#include "CalendarQueueFixture.h"

#include "model/CalendarRecurrenceError.h"
#include "model/EventAccessError.h"
#include "platform/SettingsKeys.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A fixed UTC instant, so the timed tests do not depend on the process zone; in Tokyo it is 19:00
// on the same day.
const QDateTime eventStart(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
// These two sentences are spelled out, so changing the wording in the program makes refusals()
// fail.
const QString recurrenceText =
    u"繰り返し予定の対象を確認できません。シリーズ全体は変更せず停止しました。同期後に確認してください。"_s;
const QString pendingText = u"予定の移動結果を先に確認してください。"_s;

} // namespace

// The entry operations change the cache and the queue in one save; nothing
// here lets the queue run, so no request is ever made.
class tst_CalendarMutationEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set before the first fixture is built. The all-day tests expect midnight in this zone, and a
    // create without a zone records it in the row.
    void initTestCase() { qputenv("TZ", "Asia/Tokyo"); }
    void init() { f = std::make_unique<CalendarQueueFixture>(); }
    void cleanup()
    {
        // Stops the controller while the fixture around it is still whole.
        f->controller->stop();
        f.reset();
    }

    void timedCreateRecordsEventAndRow();
    void allDayCreateStoresDayKeysAndNoZones();
    void seriesCreateTakesTheDraftsZone();
    void editsFoldIntoOneWaitingRow();
    void editWithoutOptionsKeepsFoldedValues();
    void emptyColorIDShowsTheCalendarsColor();
    void refusals_data();
    void refusals();
    void deleteQueuesOneRowEightSecondsAhead();
    void allDayDeleteTakesItsTimesFromDayKeys();
    void restoreQueuesOneRowWithTheOccurrencesFields();
    void restoreRefusesAnEventOutsideASeries();
    void failedRestoreSaveRemovesTheRow();

private:
    std::unique_ptr<CalendarQueueFixture> f;

    // Edits a record, keeping its start, or eventStart if it has none, and ending one hour later.
    // An unset optional means the value was not given and stays as it is, while an empty string is
    // a value of its own that clears the color.
    void update(const std::shared_ptr<CalendarEventRecord> &record, const QString &title,
                const std::optional<QString> &notes = {},
                const std::optional<QString> &colorID = {},
                const std::optional<QString> &access = {})
    {
        const QDateTime from = record->startAt().value_or(eventStart);
        f->controller->updateEvent(record, title, from, from.addSecs(3600), false, *f->signIn,
                                   *f->context, notes, {}, colorID, {}, access);
    }
};

void tst_CalendarMutationEdits::timedCreateRecordsEventAndRow()
{
    const auto record = f->controller->createEvent(
        u"会議"_s, eventStart, eventStart.addSecs(3600), false, f->account, u"#ff0000"_s,
        *f->signIn, *f->context, u"メモ"_s, u"会議室"_s, u"5"_s, {}, {}, {}, u"Europe/Paris"_s);

    QVERIFY(record->remoteID().startsWith(u"local-"_s));
    // mid(6) skips the six characters of "local-"; the rest must equal its own upper-case form, so
    // it holds no lower-case letter.
    QCOMPARE(record->remoteID().mid(6), record->remoteID().mid(6).toUpper());
    QCOMPARE(record->startAt(), eventStart);
    // A timed record holds an instant and no day key; the all-day test below expects the reverse.
    QCOMPARE(record->startDateKey(), std::nullopt);
    // The zone passed by the caller wins over the process zone, Asia/Tokyo.
    QCOMPARE(record->startTimeZoneID(), u"Europe/Paris"_s);
    QCOMPARE(record->accessSettingsJSON(),
             u"{\"transparency\":\"opaque\",\"visibility\":\"default\"}"_s);
    QVERIFY(record->recurrenceSynced());
    QCOMPARE(record->colorHex(), u"#ff0000"_s);
    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->kind(), PendingCalendarKind::create);
    QCOMPARE(rows.first()->eventRemoteKey(), record->remoteKey());
    QCOMPARE(rows.first()->creationTimeZoneID(), u"Europe/Paris"_s);
    // No access text was passed, so the row has none to send, although the record already shows
    // the default settings.
    QCOMPARE(rows.first()->accessSettingsJSON(), std::nullopt);
    QCOMPARE(rows.first()->eventColorID(), u"5"_s);
    QVERIFY(!f->context->hasChanges());
}

void tst_CalendarMutationEdits::allDayCreateStoresDayKeysAndNoZones()
{
    // Midnight in Tokyo is 15:00 UTC on 30 April, so a day key worked out in UTC would wrongly
    // read 2025-04-30.
    const QDateTime day(QDate(2025, 5, 1), QTime(0, 0), QTimeZone("Asia/Tokyo"));
    const EventCreationTimeZones zones{u"Europe/Paris"_s, u"Europe/Paris"_s};
    const auto record =
        f->controller->createEvent(u"休暇"_s, day, day.addDays(2), true, f->account, std::nullopt,
                                   *f->signIn, *f->context, {}, {}, {}, {}, {}, {}, {}, zones);

    QCOMPARE(record->startAt(), std::nullopt);
    QCOMPARE(record->startDateKey(), u"2025-05-01"_s);
    // The end day is exclusive: two days from 1 May give 2025-05-03 for an event that covers 1 and
    // 2 May.
    QCOMPARE(record->endDateKey(), u"2025-05-03"_s);
    // The zones passed in do not reach an all-day record; the row alone keeps them, as JSON,
    // beside the process zone.
    QCOMPARE(record->startTimeZoneID(), std::nullopt);
    QCOMPARE(record->endTimeZoneID(), std::nullopt);
    const auto row = f->queue().first();
    QCOMPARE(row->creationTimeZoneID(), u"Asia/Tokyo"_s);
    QCOMPARE(row->creationTimeZonesJSON(), zones.jsonString());
    QCOMPARE(row->start(), day);
}

// The draft names New York and the call names Paris. The draft's zone must win in both the record
// and the row, since the rule repeats in that zone.
void tst_CalendarMutationEdits::seriesCreateTakesTheDraftsZone()
{
    CalendarSeriesDraft draft;
    draft.frequency = CalendarSeriesDraft::Frequency::daily;
    draft.count = 3;
    draft.ending = CalendarSeriesDraft::Ending::count;
    draft.timeZoneID = u"America/New_York"_s;
    const auto record = f->controller->createEvent(
        u"朝会"_s, eventStart, eventStart.addSecs(1800), false, f->account, std::nullopt,
        *f->signIn, *f->context, {}, {}, {}, {}, draft, {}, u"Europe/Paris"_s);

    QCOMPARE(record->startTimeZoneID(), u"America/New_York"_s);
    const QJsonArray lines = QJsonDocument::fromJson(record->recurrenceJSON()->toUtf8()).array();
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().toString().startsWith(u"RRULE:"_s));
    // Decoding the row's JSON and comparing whole drafts also catches a field that was lost on the
    // way into the queue.
    QCOMPARE(CalendarSeriesDraft::decode(f->queue().first()->seriesCreationJSON()), draft);
    QCOMPARE(f->queue().first()->creationTimeZoneID(), u"America/New_York"_s);
}

// Two edits made before anything is sent share one row. The first sets visibility and the second
// transparency, and the merged text holds both: a setting the later edit does not name keeps its
// earlier value.
void tst_CalendarMutationEdits::editsFoldIntoOneWaitingRow()
{
    const auto single = f->seedSingle(u"単発"_s);
    update(single, u"一"_s, u"メモ"_s, {}, u"{\"visibility\":\"private\"}"_s);
    update(single, u"二"_s, {}, {}, u"{\"transparency\":\"transparent\"}"_s);

    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->kind(), PendingCalendarKind::update);
    QCOMPARE(rows.first()->title(), u"二"_s);
    QCOMPARE(rows.first()->notes(), u"メモ"_s);
    QCOMPARE(rows.first()->accessSettingsJSON(),
             u"{\"transparency\":\"transparent\",\"visibility\":\"private\"}"_s);
    // The previous settings are those from before the first edit, not those between the two, so
    // folding does not lose the state the edits started from.
    QCOMPARE(rows.first()->previousAccessSettingsJSON(),
             u"{\"transparency\":\"opaque\",\"visibility\":\"default\"}"_s);
    QCOMPARE(single->title(), u"二"_s);
    QCOMPARE(single->accessSettingsJSON(),
             u"{\"transparency\":\"transparent\",\"visibility\":\"private\"}"_s);
}

// The second edit gives neither notes nor color. The values of the first edit are still waiting in
// the row, so dropping them would mean they never get sent.
void tst_CalendarMutationEdits::editWithoutOptionsKeepsFoldedValues()
{
    const auto single = f->seedSingle(u"単発"_s);
    update(single, u"一"_s, u"メモ"_s, u"3"_s);
    update(single, u"二"_s);
    const auto row = f->queue().first();
    QCOMPARE(row->notes(), u"メモ"_s);
    QCOMPARE(row->eventColorID(), u"3"_s);
    QCOMPARE(single->notes(), u"メモ"_s);
}

// An empty color ID removes the event's own color. The record then has no ID and shows the
// calendar's #3366cc, while the row keeps the empty string, because an unset value there would
// read as no change.
void tst_CalendarMutationEdits::emptyColorIDShowsTheCalendarsColor()
{
    f->settings->setValue(SettingsKeys::eventColorPalette, u"{\"3\":\"#00ff00\"}"_s);
    const auto single = f->seedSingle(u"単発"_s);
    update(single, u"一"_s, {}, u"3"_s);
    QCOMPARE(single->colorHex(), u"#00ff00"_s);
    QCOMPARE(single->eventColorID(), u"3"_s);
    update(single, u"一"_s, {}, u""_s);
    QCOMPARE(single->eventColorID(), std::nullopt);
    QCOMPARE(single->colorHex(), u"#3366cc"_s);
    QCOMPARE(f->queue().first()->eventColorID(), u""_s);
}

void tst_CalendarMutationEdits::refusals_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("pendingKind");
    // When this column is unset, refusals() also tries a deletion after the edit.
    QTest::addColumn<std::optional<QString>>("access");
    QTest::addColumn<QString>("message");
    QTest::newRow("series master")
        << u"master"_s << QString() << std::optional<QString>() << recurrenceText;
    // A single event whose recurrence has not been synced is refused with the same text as a
    // series master.
    QTest::newRow("recurrence never synced")
        << u"unsynced"_s << QString() << std::optional<QString>() << recurrenceText;
    QTest::newRow("pending time-zone change") << u"single"_s << PendingCalendarKind::timeZoneChange
                                              << std::optional<QString>() << pendingText;
    QTest::newRow("pending move") << u"single"_s << PendingCalendarKind::move
                                  << std::optional<QString>() << pendingText;
    QTest::newRow("pending access review") << u"single"_s << PendingCalendarKind::accessReview
                                           << std::optional<QString>() << pendingText;
    // The same access text is accepted for a single event in editsFoldIntoOneWaitingRow; here it
    // is the occurrence that makes it unsupported.
    QTest::newRow("access change on an occurrence")
        << u"occurrence"_s << QString() << std::optional(u"{\"visibility\":\"private\"}"_s)
        << EventAccessError(EventAccessError::Case::unsupported).description();
    // "secret" is refused as invalid and not dropped silently, so the title change in the same
    // edit is not made either.
    QTest::newRow("unreadable access text")
        << u"single"_s << QString() << std::optional(u"{\"visibility\":\"secret\"}"_s)
        << EventAccessError(EventAccessError::Case::invalid).description();
}

void tst_CalendarMutationEdits::refusals()
{
    QFETCH(QString, target);
    QFETCH(QString, pendingKind);
    QFETCH(std::optional<QString>, access);
    QFETCH(QString, message);
    std::shared_ptr<CalendarEventRecord> record;
    if (target == u"master"_s) {
        const QString seriesID = f->seedSeries(u"朝会"_s);
        // The series ID names the master, so the record cached here is the master and not one of
        // its occurrences.
        record = f->cache(f->store().event(f->account, seriesID));
    } else if (target == u"occurrence"_s) {
        record = f->seedOccurrence(u"朝会"_s);
    } else {
        record = f->seedSingle(u"単発"_s);
    }
    if (target == u"unsynced"_s) {
        record->setRecurrenceSynced(false);
        f->context->save();
    }
    if (!pendingKind.isEmpty())
        f->addRow(pendingKind, *record);
    // Taken after the set-up, because the pending rows of some cases are already in the queue.
    const QStringList kindsBefore = f->queuedKinds();
    const QString titleBefore = record->title();

    update(record, u"変更"_s, {}, {}, access);
    QCOMPARE(f->controller->errorMessage(), message);
    QCOMPARE(record->title(), titleBefore);
    QCOMPARE(f->queuedKinds(), kindsBefore);
    QVERIFY(!f->context->hasChanges());

    // A deletion carries no access text; it meets the same scope and pending checks.
    if (!access) {
        // Clears the edit's message, so that the deletion has to set the same one itself.
        f->controller->setErrorMessage(std::nullopt);
        f->controller->deleteEvent(record, *f->signIn, *f->context);
        QCOMPARE(f->controller->errorMessage(), message);
        QVERIFY(!record->isDeleted());
        QCOMPARE(f->queuedKinds(), kindsBefore);
    }
}

// Deletes the same event twice. The second call must not queue another row, and the times are
// exact because they come from the fixture's clock.
void tst_CalendarMutationEdits::deleteQueuesOneRowEightSecondsAhead()
{
    const auto single = f->seedSingle(u"単発"_s);
    f->controller->deleteEvent(single, *f->signIn, *f->context);
    f->controller->deleteEvent(single, *f->signIn, *f->context);
    QVERIFY(single->isDeleted());
    QCOMPARE(single->localDeletedAt(), f->clock->now());
    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->kind(), PendingCalendarKind::remove);
    // The row may not be sent until eight seconds after the deletion; a restore row has no such
    // wait.
    QCOMPARE(rows.first()->notBefore(), f->clock->now().addSecs(8));
    QCOMPARE(rows.first()->start(), *single->startAt());
    QCOMPARE(rows.first()->end(), *single->endAt());
    QCOMPARE(rows.first()->eventColorID(), std::nullopt);
}

void tst_CalendarMutationEdits::allDayDeleteTakesItsTimesFromDayKeys()
{
    QJsonObject body{{u"summary"_s, u"休暇"_s},
                     {u"start"_s, QJsonObject{{u"date"_s, u"2025-05-01"_s}}},
                     {u"end"_s, QJsonObject{{u"date"_s, u"2025-05-02"_s}}}};
    // The body has no id, so inserting it again further down gives a second, separate event.
    const auto allDay = f->cache(f->store().insertEvent(f->account, body));
    f->controller->deleteEvent(allDay, *f->signIn, *f->context);
    const auto row = f->queue().first();
    // A day key is read as midnight in the process zone, which gives the row the instants that the
    // all-day record itself does not hold.
    QCOMPARE(row->start(), QDateTime(QDate(2025, 5, 1), QTime(0, 0), QTimeZone("Asia/Tokyo")));
    QCOMPARE(row->end(), QDateTime(QDate(2025, 5, 2), QTime(0, 0), QTimeZone("Asia/Tokyo")));

    const auto unreadable = f->cache(f->store().insertEvent(f->account, body));
    // "2025-05" has only two parts, so the start falls back to the clock's time. In "2025-x-05-01"
    // the part that is no number is skipped and 2025, 05 and 01 remain, so the end is still 1 May
    // 2025.
    unreadable->setStartDateKey(u"2025-05"_s);
    unreadable->setEndDateKey(u"2025-x-05-01"_s);
    f->context->save();
    f->controller->deleteEvent(unreadable, *f->signIn, *f->context);
    const auto second = f->queue().last();
    QCOMPARE(second->start(), f->clock->now());
    QCOMPARE(second->end(), QDateTime(QDate(2025, 5, 1), QTime(0, 0), QTimeZone("Asia/Tokyo")));
}

void tst_CalendarMutationEdits::restoreQueuesOneRowWithTheOccurrencesFields()
{
    const QString seriesID = f->seedSeries(u"朝会"_s);
    const QString occurrenceID = CalendarQueueFixture::occurrenceID(seriesID, 4);
    // Deleting one occurrence leaves a cancelled event in the store, and that is what gets cached
    // as the record to restore.
    f->store().deleteEvent(f->account, occurrenceID);
    const auto cancelled = f->cache(f->store().event(f->account, occurrenceID));
    cancelled->setNotes(u"メモ"_s);
    f->context->save();

    QVERIFY(f->controller->restoreInstance(cancelled, *f->signIn, *f->context));
    // Repeating the restore must succeed again without queuing a second row.
    QVERIFY(f->controller->restoreInstance(cancelled, *f->signIn, *f->context));
    QVERIFY(!cancelled->isDeleted());
    const auto rows = f->queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->kind(), PendingCalendarKind::restoreInstance);
    QCOMPARE(rows.first()->notes(), u"メモ"_s);
    // The row states the color as an empty string, which in an edit means no color of its own, and
    // does not leave it unset.
    QCOMPARE(rows.first()->eventColorID(), u""_s);
    QCOMPARE(rows.first()->recurringEventID(), seriesID);
    QCOMPARE(rows.first()->notBefore(), std::nullopt);
}

// A single event belongs to no series, so there is no occurrence to bring back; the call is
// refused and queues nothing.
void tst_CalendarMutationEdits::restoreRefusesAnEventOutsideASeries()
{
    const auto single = f->seedSingle(u"単発"_s);
    QVERIFY(!f->controller->restoreInstance(single, *f->signIn, *f->context));
    QCOMPARE(f->controller->errorMessage(), recurrenceText);
    QVERIFY(f->queue().isEmpty());
}

void tst_CalendarMutationEdits::failedRestoreSaveRemovesTheRow()
{
    const auto occurrence = f->seedOccurrence(u"朝会"_s);
    occurrence->setDeleted(true);
    occurrence->setLocalDeletedAt(f->clock->now());
    // Saves the local deletion first, so that the failure armed on the next line hits the save
    // made by the restore.
    f->context->save();
    f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(!f->controller->restoreInstance(occurrence, *f->signIn, *f->context));
    QVERIFY(f->controller->errorMessage()->contains(u"ディスクがいっぱいです"_s));
    // After the failed save both the deleted flag and its time must be as before, or the event
    // would look restored with nothing queued to send.
    QCOMPARE(occurrence->localDeletedAt(), f->clock->now());
    QVERIFY(occurrence->isDeleted());
    // The row belonged to the save that failed. Left in the context, it would be written by the
    // next unrelated save.
    QCOMPARE(f->context->fetch<PendingCalendarMutation>().size(), 0);
}

QTEST_GUILESS_MAIN(tst_CalendarMutationEdits)
#include "tst_CalendarMutationEdits.moc"
