/*
 * The tests build cache records directly, or write them through a ModelContext, close it, open the
 * same file again and compare what comes back. Where the file itself matters, a plain SQLite
 * connection reads the schema or the stored text beside the context. The helpers supply an event
 * without details, an event with all of them and a calendar of a given role. Tests that need a
 * store open their own, in memory or in a temporary folder, so no rows pass from one test to
 * another.
 */
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The 123 milliseconds matter: a store that kept whole seconds would fail the comparison of endAt
// in everyPropertyTypeRoundTrips.
const QDateTime noon = QDateTime({2026, 12, 13}, {12, 0, 0, 123}, Qt::UTC);

// Builds a one-hour event whose key comes from remoteKeyFor, so calendar "c" and event "e" are
// later fetched as "c|e". The synced flags and access settings are left as the constructor sets
// them, which makes this the event lacking details in hasEventsNeedingDetails.
std::shared_ptr<CalendarEventRecord> makeEvent(const QString &calendarID, const QString &eventID)
{
    return std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, eventID), calendarID, eventID, u"会議"_s,
        noon, noon.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
        std::nullopt, std::nullopt);
}

// An event whose five field groups and access settings all came from Google.
std::shared_ptr<CalendarEventRecord> makeCompleteEvent(const QString &calendarID,
                                                       const QString &eventID)
{
    auto event = makeEvent(calendarID, eventID);
    event->setDetailsSynced(true);
    event->setOptionsSynced(true);
    event->setTimeZonesSynced(true);
    event->setRecurrenceSynced(true);
    event->setCollaborationSynced(true);
    // An empty JSON object counts as settings that are present; the noAccessSettings fixture shows
    // that a null here is enough to make the event need details.
    event->setAccessSettingsJSON(u"{}"_s);
    return event;
}

// The role is the one part that varies, so the rows of canWrite differ in nothing else.
std::shared_ptr<CalendarRecord> makeCalendar(const QString &role)
{
    return std::make_shared<CalendarRecord>(u"cal"_s, u"仕事"_s, std::nullopt, false, false, role,
                                            false, true, std::nullopt, std::nullopt);
}

} // namespace

class tst_CacheRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructionDefaults();
    void pendingRowsGetFreshIdentity();
    void schemaDefaultsAreTheDeclaredOnes();
    void everyPropertyTypeRoundTrips();
    void rowsShareTheTextsTheyRepeat();
    void rowsWithoutDetailsStaySmall();
    void detailsFollowEditsAndRollbacks();
    void previewRowsNeverReachTheStore();
    void localIdentifiersAndRemoteKeys();

    // Qt Test calls the slot with the _data suffix before its partner to fill the table, then runs
    // the partner once for each row. The two names must stay in step.
    void canWrite_data();
    void canWrite();
    void hasRecurringEventID();
    void fetchByRemoteKey();
    void hasEventsNeedingDetails_data();
    void hasEventsNeedingDetails();
};

// Checks the values a record has when its constructor arguments say nothing about them. Code that
// creates rows relies on these, since a flag that began true would claim knowledge nobody had
// supplied.
void tst_CacheRecords::constructionDefaults()
{
    const TaskListRecord list(u"l"_s, u"個人"_s, true, std::nullopt, std::nullopt);
    QVERIFY(list.isVisible());
    QVERIFY(!list.updatedAtRaw() && !list.lastTasksSyncAt() && !list.localDeletedAt() &&
            !list.lastLocalChangeAt() && !list.wasShownBeforeUnlisted() &&
            !list.isUnlistedOnGoogle());

    const TaskRecord task(u"t"_s, u"l"_s, u"題"_s, std::nullopt, TaskRecord::statusNeedsAction,
                          std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    QVERIFY(!task.isHidden() && !task.isAssigned() && !task.organizationMetadataSynced());
    QVERIFY(!task.remotePosition() && !task.webViewLink() && !task.relatedLinksJSON() &&
            !task.assignmentDetailsJSON() && !task.lastLocalMoveAt() && !task.repeatRuleJSON() &&
            !task.repeatAdvancedTo() && !task.repeatPreviewSourceID());

    const CalendarRecord calendar(u"c"_s, u"共有"_s, std::nullopt, false, false, u"reader"_s, true,
                                  true, std::nullopt, std::nullopt);
    // A calendar with the reader role is not editable, yet it can still carry the default write
    // target flag: the two are separate.
    QVERIFY(!calendar.isEditable());
    QVERIFY(calendar.isDefaultWriteTarget());
    QVERIFY(!calendar.wasShownBeforeUnlisted() && !calendar.wasWriteTargetBeforeUnlisted());

    const auto event = makeEvent(u"c"_s, u"e"_s);
    // All five flags begin false, which is why makeCompleteEvent has to set each of them.
    QVERIFY(!event->detailsSynced() && !event->optionsSynced() && !event->timeZonesSynced() &&
            !event->recurrenceSynced() && !event->collaborationSynced());
    QVERIFY(!event->notes() && !event->location() && !event->eventColorID() &&
            !event->remindersJSON() && !event->accessSettingsJSON() && !event->startTimeZoneID() &&
            !event->endTimeZoneID() && !event->lastLocalChangeAt() && !event->recurringEventID() &&
            !event->recurrenceJSON() && !event->originalStartJSON() && !event->webURL() &&
            !event->collaborationJSON());
}

void tst_CacheRecords::pendingRowsGetFreshIdentity()
{
    // Both mutations get the same arguments, down to the creation time, so differing IDs can come
    // only from the constructor and not from the content. Two equal edits therefore remain two
    // rows.
    const PendingTaskMutation a(u"patch"_s, u"t"_s, u"l"_s, std::nullopt, std::nullopt,
                                std::nullopt, false, std::nullopt, std::nullopt, noon);
    const PendingTaskMutation b(u"patch"_s, u"t"_s, u"l"_s, std::nullopt, std::nullopt,
                                std::nullopt, false, std::nullopt, std::nullopt, noon);
    QVERIFY(a.id() != b.id());
    QCOMPARE(a.attemptCount(), 0);
    QCOMPARE(a.createdAt(), noon);
    QVERIFY(!a.clearDueDate() && !a.requiresAttention() && !a.repeatCreateAttempted());
    QVERIFY(!a.notBefore() && !a.lastError() && !a.parentTaskID() && !a.previousSiblingTaskID() &&
            !a.destinationTaskListID() && !a.firstSentAt());

    const QDateTime notBefore = noon.addSecs(8);
    const PendingCalendarMutation row(PendingCalendarKind::remove, u"c"_s, u"c|e"_s, u"e"_s,
                                      u"会議"_s, noon, noon.addSecs(60), false, notBefore, noon);
    // This row leaves out the last argument and takes the constructor's default creation time. The
    // value depends on the clock, so createdAt is compared only on the row that was given one.
    const PendingCalendarMutation other(PendingCalendarKind::remove, u"c"_s, u"c|e"_s, u"e"_s,
                                        u"会議"_s, noon, noon.addSecs(60), false, std::nullopt);
    QVERIFY(row.id() != other.id());
    QCOMPARE(row.notBefore(), notBefore);
    QVERIFY(!other.notBefore());
    QCOMPARE(row.attemptCount(), 0);
    QCOMPARE(row.createdAt(), noon);
    QVERIFY(!row.lastError() && !row.notes() && !row.location() && !row.eventColorID() &&
            !row.remindersJSON() && !row.accessSettingsJSON() &&
            !row.previousAccessSettingsJSON() && !row.creationTimeZoneID() &&
            !row.creationTimeZonesJSON() && !row.timeZoneChangeJSON() && !row.moveDestinationID() &&
            !row.moveUID() && !row.moveState() && !row.moveResponseJSON() &&
            !row.recurringEventID() && !row.seriesCreationJSON() && !row.seriesOperationJSON() &&
            !row.seriesOperationState());
}

// Rows written by an older or foreign writer that leave a column out get the
// schema's default; columns without a declared default have none.
void tst_CacheRecords::schemaDefaultsAreTheDeclaredOnes()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Dorvik.sqlite"_s);
    // Opening the file through the context creates the tables, and reset() closes it at once. The
    // read-only connection below could not create a missing file itself.
    ModelContext::openFile(path).reset();

    SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
    // QMap keeps its keys sorted, so the order of the tables in the loop does not matter, but the
    // expected list has to be in sorted order.
    QMap<QString, QString> defaults;
    for (const char *table : {"TaskListRecord", "TaskRecord", "PendingTaskMutation",
                              "CalendarRecord", "CalendarEventRecord", "PendingCalendarMutation"}) {
        SQLite::Statement columns(database, std::string("PRAGMA table_info(") + table + ")");
        while (columns.executeStep()) {
            // In the result of table_info, column 1 is the column's name and column 4 its default,
            // which is null when none is declared. The default comes back as SQL text, so the
            // reader role keeps its quotes in the comparison below.
            if (!columns.getColumn(4).isNull())
                defaults.insert(QString::fromLatin1(table) + u'.' +
                                    QString::fromStdString(columns.getColumn(1).getString()),
                                QString::fromStdString(columns.getColumn(4).getString()));
        }
    }
    const QStringList expected{u"CalendarEventRecord.collaborationSynced"_s,
                               u"CalendarEventRecord.detailsSynced"_s,
                               u"CalendarEventRecord.optionsSynced"_s,
                               u"CalendarEventRecord.recurrenceSynced"_s,
                               u"CalendarEventRecord.timeZonesSynced"_s,
                               u"CalendarRecord.accessRole"_s,
                               u"CalendarRecord.isDefaultWriteTarget"_s,
                               u"CalendarRecord.isEditable"_s,
                               u"CalendarRecord.shownBeforeUnlisted"_s,
                               u"CalendarRecord.writeTargetBeforeUnlisted"_s,
                               u"PendingTaskMutation.clearDueDate"_s,
                               u"PendingTaskMutation.createdAt"_s,
                               u"PendingTaskMutation.lookupCount"_s,
                               u"PendingTaskMutation.repeatCreateAttempted"_s,
                               u"TaskListRecord.isVisible"_s,
                               u"TaskListRecord.shownBeforeUnlisted"_s,
                               u"TaskListRecord.unlistedOnGoogle"_s,
                               u"TaskRecord.isAssigned"_s,
                               u"TaskRecord.isHidden"_s,
                               u"TaskRecord.organizationMetadataSynced"_s};
    // The whole list is compared, so a default that is added, dropped or renamed in the schema
    // fails here until the list is changed with it.
    QCOMPARE(defaults.keys(), expected);
    QCOMPARE(defaults[u"CalendarRecord.accessRole"_s], u"'reader'"_s);
    QCOMPARE(defaults[u"TaskListRecord.isVisible"_s], u"1"_s);
    QCOMPARE(defaults[u"TaskRecord.isHidden"_s], u"0"_s);
    QCOMPARE(defaults[u"TaskListRecord.shownBeforeUnlisted"_s], u"0"_s);
    QCOMPARE(defaults[u"CalendarRecord.writeTargetBeforeUnlisted"_s], u"0"_s);

    // The createdAt default is the current time, in the store's milliseconds.
    SQLite::Database writer(path.toStdString(), SQLite::OPEN_READWRITE);
    // The insert names four columns. It succeeds only while every other column of the table allows
    // null or has a default, so a new required column without one would break it.
    writer.exec("INSERT INTO PendingTaskMutation (id, kind, taskListID, attemptCount) "
                "VALUES ('6B1F4C3A-0000-4000-8000-000000000001', 'delete', 'l', 0)");
    const qint64 stored = writer.execAndGet("SELECT createdAt FROM PendingTaskMutation").getInt64();
    // A minute of slack allows for a slow run but still catches a wrong unit: a time near
    // 1,765,000,000,000 in milliseconds would be near 1,765,000,000 in seconds, far outside the
    // limit.
    QVERIFY(qAbs(stored - QDateTime::currentMSecsSinceEpoch()) < 60'000);
}

void tst_CacheRecords::everyPropertyTypeRoundTrips()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Dorvik.sqlite"_s);
    // The instant ends in 987 milliseconds, so rounding or cutting to seconds anywhere on the way
    // to the file and back would show.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'765'000'000'987, Qt::UTC);
    QUuid mutationID;
    {
        auto context = ModelContext::openFile(path);
        // The notes are an empty text while the pending error stays null. The two must come back
        // different, so the store may not turn one into the other.
        auto task = std::make_shared<TaskRecord>(u"t"_s, u"l"_s, u"題"_s, u""_s,
                                                 TaskRecord::statusCompleted, u"2026-12-31"_s,
                                                 std::nullopt, true, instant, std::nullopt);
        task->setHidden(true);
        context->insert(task);

        auto mutation = std::make_shared<PendingTaskMutation>(
            u"create"_s, std::nullopt, u"l"_s, u""_s, std::nullopt, u"2026-01-01"_s, true,
            u"needsAction"_s, instant, instant);
        // The largest 64-bit value shows that the count stays an integer all the way: a double
        // cannot hold 9223372036854775807 and would round it up to the next power of two.
        mutation->setAttemptCount(std::numeric_limits<qint64>::max());
        mutation->setFirstSentAt(instant.addMSecs(1));
        // The ID is made by the constructor, so it has to be kept here to find the row after the
        // context is gone.
        mutationID = mutation->id();
        context->insert(mutation);

        auto event = makeEvent(u"c"_s, u"e"_s);
        // The helper always sets a start, so it is cleared here to store a null time beside an end
        // that has a value.
        event->setStartAt(std::nullopt);
        event->setNotes(u"メモ\n二行目 \"quoted\" 'single'"_s);
        context->insert(event);
        context->save();
    }
    // The block above has ended, taking the first context and its records with it, so the values
    // below are read from the file and not from objects still in memory.
    auto context = ModelContext::openFile(path);
    const auto task = context->fetchByKey<TaskRecord>(u"t"_s);
    QCOMPARE(task->notes(), std::optional<QString>(u""_s));
    QVERIFY(!task->pendingError());
    QCOMPARE(task->localDeletedAt(), std::optional<QDateTime>(instant));
    QCOMPARE(task->localDeletedAt()->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    QVERIFY(task->isDeleted() && task->isHidden() && !task->isAssigned());
    QCOMPARE(task->status(), TaskRecord::statusCompleted);

    const auto mutation = context->fetchByKey<PendingTaskMutation>(mutationID);
    QVERIFY(mutation);
    QCOMPARE(mutation->id(), mutationID);
    QVERIFY(!mutation->taskID());
    QCOMPARE(mutation->title(), std::optional<QString>(u""_s));
    QVERIFY(mutation->clearDueDate());
    QCOMPARE(mutation->attemptCount(), std::numeric_limits<qint64>::max());
    QCOMPARE(mutation->createdAt(), instant);
    QCOMPARE(mutation->notBefore(), std::optional<QDateTime>(instant));
    QCOMPARE(mutation->firstSentAt(), std::optional<QDateTime>(instant.addMSecs(1)));

    const auto event = context->fetchByKey<CalendarEventRecord>(u"c|e"_s);
    QVERIFY(!event->startAt());
    QCOMPARE(event->endAt(), std::optional<QDateTime>(noon.addSecs(3600)));
    QCOMPARE(event->notes(), std::optional<QString>(u"メモ\n二行目 \"quoted\" 'single'"_s));

    SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
    const QString storedID = QString::fromStdString(
        database.execAndGet("SELECT id FROM PendingTaskMutation").getString());
    // IDs are stored in upper case without braces, whereas QUuid writes lower case. Anything that
    // looks up a row by its ID in SQL has to use the stored form, as SQLite compares text by case
    // unless told otherwise.
    QCOMPARE(storedID, mutationID.toString(QUuid::WithoutBraces).toUpper());
}

// Read back from the file, the rows of a calendar hold one copy of its ID,
// and so on for the other texts that rows repeat; a row's own texts stay its own.
void tst_CacheRecords::rowsShareTheTextsTheyRepeat()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Dorvik.sqlite"_s);
    {
        auto context = ModelContext::openFile(path);
        for (const QString &id : {u"a"_s, u"b"_s}) {
            // Both events get the same calendar, day, colour and title, and differ in their ID.
            // The tasks likewise share list, status and due date.
            auto event = makeEvent(u"仕事@example.com"_s, id);
            event->setStartDateKey(u"2026-12-13"_s);
            event->setEventColorID(u"5"_s);
            context->insert(event);
            context->insert(std::make_shared<TaskRecord>(
                id, u"l"_s, u"題 "_s + id, std::nullopt, TaskRecord::statusNeedsAction,
                u"2026-12-31"_s, std::nullopt, false, std::nullopt, std::nullopt));
        }
        context->save();
    }
    auto context = ModelContext::openFile(path);
    const auto a = context->fetchByKey<CalendarEventRecord>(u"仕事@example.com|a"_s);
    const auto b = context->fetchByKey<CalendarEventRecord>(u"仕事@example.com|b"_s);
    QCOMPARE(a->calendarID(), u"仕事@example.com"_s);
    // The comparison is between addresses, not texts: equal constData() pointers mean that both
    // strings use one buffer. Equal contents would prove nothing about memory.
    QCOMPARE(a->calendarID().constData(), b->calendarID().constData());
    QCOMPARE(a->startDateKey()->constData(), b->startDateKey()->constData());
    QCOMPARE(a->eventColorID()->constData(), b->eventColorID()->constData());
    // Both titles read the same, yet their buffers differ. Sharing is thus limited to the fields
    // meant to repeat and does not cover every equal text.
    QVERIFY(a->title().constData() != b->title().constData());
    const auto taskA = context->fetchByKey<TaskRecord>(u"a"_s);
    const auto taskB = context->fetchByKey<TaskRecord>(u"b"_s);
    QCOMPARE(taskA->taskListID().constData(), taskB->taskListID().constData());
    QCOMPARE(taskA->status().constData(), taskB->status().constData());
    QCOMPARE(taskA->dueDateKey()->constData(), taskB->dueDateKey()->constData());

    // A shared text changes for its own row only.
    a->setCalendarID(u"家族@example.com"_s);
    QCOMPARE(b->calendarID(), u"仕事@example.com"_s);
    context->save();
    QCOMPARE(context->fetchByKey<CalendarEventRecord>(u"仕事@example.com|b"_s)->calendarID(),
             u"仕事@example.com"_s);
}

// A cache holds tens of thousands of rows: what few of them carry takes no
// room in the others.
void tst_CacheRecords::rowsWithoutDetailsStaySmall()
{
    // sizeof counts the record itself and not what it points to on the heap, so seldom-used fields
    // must live behind a pointer to stay within the limit. In a 64-bit build one optional QString
    // takes 32 bytes, so eight held directly would fill the 256 alone. On failure the message
    // gives the actual size.
    QVERIFY2(sizeof(CalendarEventRecord) <= 256,
             qPrintable(QString::number(sizeof(CalendarEventRecord))));
    QVERIFY2(sizeof(TaskRecord) <= 520, qPrintable(QString::number(sizeof(TaskRecord))));
}

// Details kept apart from the rest of a row behave as its other fields: a
// change and its undoing leave nothing to save, a rollback restores them,
// and a value a getter returned stays readable and current meanwhile.
void tst_CacheRecords::detailsFollowEditsAndRollbacks()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Dorvik.sqlite"_s);
    auto context = ModelContext::openFile(path);
    auto event = makeEvent(u"c"_s, u"e"_s);
    context->insert(event);
    auto task = std::make_shared<TaskRecord>(u"t"_s, u"l"_s, u"題"_s, std::nullopt,
                                             TaskRecord::statusNeedsAction, std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    context->insert(task);
    context->save();

    // The first set creates a detail and the second takes it away again. hasChanges() must
    // therefore judge by the saved values, not by the fact that a setter ran.
    event->setNotes(u"メモ"_s);
    event->setNotes(std::nullopt);
    task->setPendingError(u"失敗"_s);
    task->setPendingError(std::nullopt);
    QVERIFY(!context->hasChanges());

    event->setNotes(u"メモ"_s);
    // The reference is kept on purpose. Setting the location next adds another detail to the same
    // event, and that must not move or free the notes already handed out.
    const std::optional<QString> &setNotes = event->notes();
    event->setLocation(u"会議室"_s);
    task->setRepeatRuleJSON(u"{}"_s);
    QCOMPARE(setNotes, std::optional<QString>(u"メモ"_s));
    context->save();
    // These two edits are never saved: one replaces a value and the other clears one, so the
    // rollback has to undo both kinds.
    event->setNotes(u"別のメモ"_s);
    event->setLocation(std::nullopt);
    // The old reference shows the new text, so the getter must return a reference to the field
    // itself. A returned copy would still hold the first note here.
    QCOMPARE(setNotes, std::optional<QString>(u"別のメモ"_s));
    context->rollback();
    // The rollback writes the saved value back into the same place, so the reference taken before
    // the save is still good after it.
    QCOMPARE(setNotes, std::optional<QString>(u"メモ"_s));
    QCOMPARE(event->location(), std::optional<QString>(u"会議室"_s));

    // The reset comes first because a plain assignment would open the file a second time before
    // closing the first context.
    context.reset();
    context = ModelContext::openFile(path);
    const auto stored = context->fetchByKey<CalendarEventRecord>(u"c|e"_s);
    QCOMPARE(stored->notes(), std::optional<QString>(u"メモ"_s));
    QCOMPARE(stored->location(), std::optional<QString>(u"会議室"_s));
    QVERIFY(!stored->webURL());
    QCOMPARE(context->fetchByKey<TaskRecord>(u"t"_s)->repeatRuleJSON(),
             std::optional<QString>(u"{}"_s));
}

void tst_CacheRecords::previewRowsNeverReachTheStore()
{
    auto context = ModelContext::openInMemory();
    // A row counts as a preview in either of two ways: this one by the prefix of its ID, with no
    // source set, and the next by its source ID, although its own ID looks ordinary. The store has
    // to refuse both.
    auto byPrefix =
        std::make_shared<TaskRecord>(u"preview-repeat-X-2026-12-14"_s, u"l"_s, u"題"_s,
                                     std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
                                     std::nullopt, false, std::nullopt, std::nullopt);
    auto bySource = std::make_shared<TaskRecord>(u"t2"_s, u"l"_s, u"題"_s, std::nullopt,
                                                 TaskRecord::statusNeedsAction, std::nullopt,
                                                 std::nullopt, false, std::nullopt, std::nullopt);
    bySource->setRepeatPreviewSourceID(u"t1"_s);
    QVERIFY(byPrefix->isRepeatPreview() && bySource->isRepeatPreview());
    // The refusal comes from insert() itself and not from a later save, so the count below is zero
    // without any rollback.
    QVERIFY_THROWS_EXCEPTION(StoreError, context->insert(byPrefix));
    QVERIFY_THROWS_EXCEPTION(StoreError, context->insert(bySource));
    QCOMPARE(context->count<TaskRecord>(), 0);
}

void tst_CacheRecords::localIdentifiersAndRemoteKeys()
{
    // A local ID is the prefix "local-" followed by a UUID in upper case. The pattern is anchored
    // at both ends, so lower case digits, braces or extra text would fail.
    const QString id = LocalIdentifier::make();
    QVERIFY(QRegularExpression(
                u"^local-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                .match(id)
                .hasMatch());
    QVERIFY(LocalIdentifier::make() != id);
    // The key is the calendar ID, a bar and the event ID. Stored rows are found by this exact
    // text, so changing the separator would lose the ones already written.
    QCOMPARE(CalendarEventRecord::remoteKeyFor(u"a@group.calendar"_s, id),
             u"a@group.calendar|"_s + id);
}

void tst_CacheRecords::canWrite_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("canWrite");
    QTest::newRow("owner") << u"owner"_s << true;
    QTest::newRow("writer") << u"writer"_s << true;
    QTest::newRow("reader") << u"reader"_s << false;
    QTest::newRow("freeBusyReader") << u"freeBusyReader"_s << false;
    // Roles are matched exactly and by case, and whatever is not "owner" or "writer" gives no
    // right to write. An empty or unfamiliar role therefore leaves a calendar read-only.
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("capitalised owner") << u"Owner"_s << false;
    QTest::newRow("capitalised writer") << u"Writer"_s << false;
}

void tst_CacheRecords::canWrite()
{
    QFETCH(QString, role);
    QFETCH(bool, canWrite);
    QCOMPARE(makeCalendar(role)->canWrite(), canWrite);
}

void tst_CacheRecords::hasRecurringEventID()
{
    auto event = makeEvent(u"c"_s, u"e"_s);
    QVERIFY(!event->hasRecurringEventID());
    // An empty ID still counts as having one: the test is whether a value is present, not whether
    // it holds text.
    event->setRecurringEventID(u""_s);
    QVERIFY(event->hasRecurringEventID());
}

void tst_CacheRecords::fetchByRemoteKey()
{
    auto context = ModelContext::openInMemory();
    auto live = makeEvent(u"c"_s, u"live"_s);
    auto deleted = makeEvent(u"c"_s, u"gone"_s);
    deleted->setDeleted(true);
    context->insert(live);
    context->insert(deleted);
    // The pointers are compared, so the fetch must return the very object that was inserted and
    // not a second record for the same row. No save has happened yet, so rows still waiting to be
    // saved are found too.
    QCOMPARE(CalendarEventRecord::fetchByRemoteKey(u"c|live"_s, *context), live);
    // Deleted rows are returned like the others; a caller that wants live events has to check the
    // flag itself.
    QCOMPARE(CalendarEventRecord::fetchByRemoteKey(u"c|gone"_s, *context), deleted);
    QVERIFY(!CalendarEventRecord::fetchByRemoteKey(u"c|none"_s, *context));

    // A failed read must throw and not return null, because null already means that there is no
    // such event. A caller that mixed up the two could take an unreadable store for an empty one.
    context->setFetchFailureForTesting(u"読めません"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             CalendarEventRecord::fetchByRemoteKey(u"c|live"_s, *context));
}

void tst_CacheRecords::hasEventsNeedingDetails_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("needsDetails");
    // The fixture texts must match the comparisons in hasEventsNeedingDetails. A misspelt one
    // would match no branch and test nothing but the forty complete events.
    QTest::newRow("all complete") << u"complete"_s << false;
    QTest::newRow("70 local events lacking details") << u"local"_s << false;
    QTest::newRow("32 events deleted on Google") << u"deletedRemotely"_s << false;
    QTest::newRow("deleted here") << u"deletedLocally"_s << false;
    QTest::newRow("other calendar only") << u"otherCalendar"_s << false;
    QTest::newRow("no access settings") << u"noAccessSettings"_s << true;
    QTest::newRow("one flag missing among many") << u"oneFlag"_s << true;
}

void tst_CacheRecords::hasEventsNeedingDetails()
{
    QFETCH(QString, fixture);
    QFETCH(bool, needsDetails);
    auto context = ModelContext::openInMemory();
    // Forty complete events are present for every fixture, so a row that should be found is never
    // the first or the only one.
    for (int i = 0; i < 40; ++i)
        context->insert(makeCompleteEvent(u"cal"_s, u"done%1"_s.arg(i)));

    if (fixture == u"local"_s) {
        // Events with local IDs lack all details but do not count, and seventy of them must not
        // change the answer however many are read at a time.
        for (int i = 0; i < 70; ++i)
            context->insert(makeEvent(u"cal"_s, LocalIdentifier::make()));
    } else if (fixture == u"deletedRemotely"_s) {
        for (int i = 0; i < 32; ++i) {
            auto event = makeEvent(u"cal"_s, u"cancelled%1"_s.arg(i));
            // This flag marks a deletion on Google, while the next fixture sets localDeletedAt for
            // one made here. Either is enough to leave an event without details out of the answer.
            event->setDeleted(true);
            context->insert(event);
        }
    } else if (fixture == u"deletedLocally"_s) {
        auto event = makeEvent(u"cal"_s, u"mine"_s);
        event->setLocalDeletedAt(noon);
        context->insert(event);
    } else if (fixture == u"otherCalendar"_s) {
        // The event lacks everything but belongs to another calendar, so it would give true if the
        // query forgot to limit itself to "cal".
        context->insert(makeEvent(u"other"_s, u"bare"_s));
    } else if (fixture == u"noAccessSettings"_s) {
        auto event = makeCompleteEvent(u"cal"_s, u"noAccess"_s);
        // All five flags stay set, which shows that missing access settings count on their own.
        event->setAccessSettingsJSON(std::nullopt);
        context->insert(event);
    } else if (fixture == u"oneFlag"_s) {
        // The ID sorts after "done0" to "done39" and the event is inserted last, so a lookup that
        // stopped after the first few rows would miss it in either order.
        auto event = makeCompleteEvent(u"cal"_s, u"zzz"_s);
        event->setCollaborationSynced(false);
        context->insert(event);
    }
    QCOMPARE(CalendarEventRecord::hasEventsNeedingDetails(u"cal"_s, *context), needsDetails);
}

// The GUI-less main runs the slots under a QCoreApplication, so no display is needed. The class is
// declared in this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_CacheRecords)
#include "tst_CacheRecords.moc"
