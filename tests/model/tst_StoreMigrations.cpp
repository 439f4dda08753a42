/*
 * Opens store files of earlier schema versions and checks that each stored value survives the
 * upgrade and that the added columns get the right first value. A typical test copies a fixture to
 * m_path, reads its rows with plain SQLite, opens the file through ModelContext, which runs the
 * steps, and checks the records. It then reads the rows again and compares them with the old ones,
 * extended as text by the columns added since. Other tests append a step of their own to the
 * built-in ladder, to check success, failure and refusal of a newer file. init must run before
 * each test, since the tests share m_path and expect no file there yet.
 */
#include "fixtures/StoreFixtureRows.h"

#include "model/EventEditedFields.h"
#include "model/ModelContext.h"
#include "model/StoreMigrations.h"
#include "model/WritableTaskLists.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace Qt::Literals::StringLiterals;

// QTest stores column values by meta type, so the enum has to be declared before
// failedStepLeavesTheFileUntouched_data can use it as a column.
Q_DECLARE_METATYPE(StoreErrorCase)

namespace {

// storedRows reads the tables in this order, and the row lists are compared by position. A table
// that a test step adds, such as StoreNote, is not listed and so does not disturb the comparison.
const char *const storedTables[] = {"TaskListRecord",      "TaskRecord",
                                    "PendingTaskMutation", "CalendarRecord",
                                    "CalendarEventRecord", "PendingCalendarMutation"};

// Two equal digests mean the file did not change by a single byte, which is stricter than equal
// rows. A file that cannot be opened gives an empty result, which never equals the 32 bytes of a
// SHA-256 hash.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Goes by the type SQLite stored and not by the type the column declares. Text gets quotes, so the
// integer 1 prints as 1 and the text 1 as '1', and a step that changed the storage type shows up
// as a difference.
QString valueText(const SQLite::Column &value)
{
    if (value.isNull())
        return u"NULL"_s;
    if (value.isInteger())
        return QString::number(value.getInt64());
    if (value.isText())
        return u"'"_s + QString::fromStdString(value.getString()) + u"'"_s;
    return u"blob:"_s +
           QString::fromLatin1(
               QByteArray(static_cast<const char *>(value.getBlob()), value.getBytes()).toHex());
}

// Every stored row of the six tables, each column by name with its stored value.
QStringList storedRows(const QString &path)
{
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    for (const char *table : storedTables) {
        // Ordering by rowID keeps rows at the same position before and after a migration. SELECT *
        // gives the columns in table order, so columns added later come last; the helpers below
        // rely on this when they append text to the end of a row.
        SQLite::Statement select(database,
                                 std::string("SELECT * FROM \"") + table + "\" ORDER BY rowID");
        while (select.executeStep()) {
            QString row = QString::fromLatin1(table);
            for (int i = 0; i < select.getColumnCount(); ++i)
                row += u" "_s + QString::fromLatin1(select.getColumnName(i)) + u"="_s +
                       valueText(select.getColumn(i));
            rows.append(row);
        }
    }
    return rows;
}

// A queued task row of version 4 as today's store holds it: the flag that
// it waits for the user gives way to the reason why, which no fixture row
// has, and no read has been counted for it.
QString withStopReason(QString row)
{
    // The old flag is cut out wherever it stands, while the two new columns go to the end. A row
    // ending in firstSentAt=NULL therefore ends in firstSentAt=NULL stopReason=NULL lookupCount=0,
    // so the caller must have appended firstSentAt already.
    row.remove(QRegularExpression(u" requiresAttention=\\d"_s));
    return row + u" stopReason=NULL lookupCount=0"_s;
}

// A task list as version 7 stores it: known gone from Google when the pull
// had taken its tick for that reason.
QString withUnlistedMark(QString row)
{
    // Calendar rows have a shownBeforeUnlisted column too but gain no mark, so the table name has
    // to be checked before the flag.
    if (!row.startsWith(u"TaskListRecord "_s))
        return row;
    const bool gone = row.contains(u" shownBeforeUnlisted=1"_s);
    return row + (gone ? u" unlistedOnGoogle=1"_s : u" unlistedOnGoogle=0"_s);
}

// Rows of any earlier version as today's store holds them: no create of
// theirs is known to have been sent since its first send.
QStringList withNoLastSend(QStringList rows)
{
    for (QString &row : rows) {
        if (row.startsWith(u"PendingTaskMutation "_s))
            row += u" lastSentAt=NULL"_s;
    }
    return rows;
}

// Rows of any earlier version as today's store holds them: no move of
// theirs has a copy that a pull told apart.
QStringList withNoFoundCopy(QStringList rows)
{
    for (QString &row : rows) {
        if (row.startsWith(u"PendingTaskMutation "_s))
            row += u" foundCopyRemoteID=NULL"_s;
    }
    return rows;
}

// Rows of any earlier version as today's store holds them: no queued event
// write knows when it last left.
QStringList withNoEventSend(QStringList rows)
{
    for (QString &row : rows) {
        if (row.startsWith(u"PendingCalendarMutation "_s))
            row += u" lastSentAt=NULL"_s;
    }
    return rows;
}

// The schema version is kept in the user_version field of the SQLite file itself. Reading it over
// a separate read-only connection shows what has reached the file, whatever a context holds in
// memory.
int storedVersion(const QString &path)
{
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
    return database.execAndGet("PRAGMA user_version").getInt();
}

// sqlite_master lists indexes as well as tables, so this also answers for the index
// TaskRecordByList. The name is compared exactly, including its case.
bool hasTable(const QString &path, const char *name)
{
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(database, "SELECT count(*) FROM sqlite_master WHERE name = ?");
    query.bind(1, name);
    query.executeStep();
    return query.getColumn(0).getInt() == 1;
}

// The built-in ladder plus one more step, which only this test has.
StoreMigrations ladderWith(StoreMigrations::Step step)
{
    // The step is appended after the built-in ones, so a store opened with this ladder ends at
    // ModelContext::schemaVersion + 1. The default ladder that openFile uses elsewhere is not
    // affected.
    StoreMigrations migrations = StoreMigrations::builtIn();
    migrations.append(std::move(step));
    return migrations;
}

// A step past this build's version, as a real one looks: a new table and an index.
StoreMigrations ladderWithNoteTable()
{
    // The step leaves the columns and rows of the six record tables alone, so storedRows must give
    // the same result before and after it. It creates its table without IF NOT EXISTS, so running
    // it twice on one file, or after a half-undone step that left a StoreNote, fails with an
    // error.
    return ladderWith([](SQLite::Database &database) {
        database.exec("CREATE TABLE \"StoreNote\" (\"rowID\" INTEGER PRIMARY KEY, "
                      "\"body\" TEXT NOT NULL)");
        database.exec("INSERT INTO \"StoreNote\" (\"body\") VALUES ('migrated')");
        database.exec("CREATE INDEX \"TaskRecordByList\" ON \"TaskRecord\" (\"taskListID\")");
    });
}

// Returns a step that writes first and then goes wrong in the way kind names. The text is captured
// by value because the step runs later, inside openFile, when the argument may be gone.
StoreMigrations::Step failingStep(const QString &kind)
{
    return [kind](SQLite::Database &database) {
        // Each failure comes after the step has already written.
        database.exec("CREATE TABLE \"StoreNote\" (\"body\" TEXT)");
        // This changes rows that were there before, so undoing the step takes more than dropping
        // the new table.
        database.exec("UPDATE \"TaskRecord\" SET \"title\" = 'changed'");
        if (kind == u"sql"_s) {
            // Altering a table that does not exist makes SQLite raise the error; the caller of
            // openFile sees it as openFailed.
            database.exec("ALTER TABLE \"NoSuchTable\" ADD COLUMN \"x\" TEXT");
        } else if (kind == u"raised"_s) {
            // Here the step raises a StoreError of its own, and openFile must pass on that error's
            // case instead of turning it into openFailed.
            throw StoreError::injectedForTesting(u"step failed"_s);
        } else if (kind == u"large"_s) {
            // More than the page cache holds, so that pages spill before the failure.
            database.exec("CREATE TABLE \"Filler\" AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                          "SELECT i + 1 FROM n WHERE i < 3000) SELECT randomblob(4000) AS b "
                          "FROM n");
            // The table above holds 3000 rows of 4000 random bytes, about 12 MB. The unknown
            // function then fails once that much has been written, so the undo has to cover pages
            // already in the file.
            database.exec("SELECT no_such_function()");
        } else if (kind == u"columns"_s) {
            // Nothing fails inside the step here. The extra column makes TaskRecord differ from
            // what the records expect, so the open has to notice it after the step and still undo
            // the work.
            database.exec("ALTER TABLE \"TaskRecord\" ADD COLUMN \"surprise\" TEXT");
        }
    };
}

} // namespace

class tst_StoreMigrations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so the rows of a
    // data-driven test do not see each other's file.
    void init();

    void latestFixtureIsThisBuildsStore();
    void versionOneStoreGainsTheUnlistedFlags();
    void versionTwoUpdateNamesNoFieldsAndSendsAllItCarries();
    void versionThreeCreateKnowsNoFirstSend();
    void versionFourStopGainsItsReason_data();
    void versionFourStopGainsItsReason();
    void versionFiveRowsHaveCountedNoLookup();
    void versionSixListKnowsWhetherGoogleListsIt();
    void versionSevenCreateKnowsNoLastSend();
    void versionEightMoveKnowsNoFoundCopy();
    void versionNineEventWriteKnowsNoSend();
    void everyRowSurvivesAnAddedStep();
    void migratedStoreKeepsWorking();
    void failedStepLeavesTheFileUntouched_data();
    void failedStepLeavesTheFileUntouched();
    void storeNewerThanTheBuildIsRefusedUntouched();
    void newStoreTakesEveryStep();

private:
    // Puts the fixture of the given version at m_path, by default the one for the current schema,
    // and returns that path. It can be called once per test, because QFile::copy does not
    // overwrite an existing file.
    QString copyOfFixture(int version = ModelContext::schemaVersion);

    // Owns the folder that m_path points into; the store file lives as long as this object.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void tst_StoreMigrations::init()
{
    // Replacing the old object removes its folder with the store in it, so m_path names a file
    // that does not exist until a test copies or creates one.
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(u"Dorvik.sqlite"_s);
}

QString tst_StoreMigrations::copyOfFixture(int version)
{
    const QString fixture = QFINDTESTDATA(u"fixtures/store-v%1.sqlite"_s.arg(version));
    // Without its fixture a test has nothing to check, so the run is aborted here and not reported
    // as one failed comparison.
    if (fixture.isEmpty() || !QFile::copy(fixture, m_path))
        qFatal("the version-%d store fixture is missing", version);
    // QFile::copy also copies the permissions, so a fixture from a read-only source tree would
    // give a store that cannot be migrated. Write access is set explicitly for that reason.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    return m_path;
}

void tst_StoreMigrations::latestFixtureIsThisBuildsStore()
{
    copyOfFixture();
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    // Today's build opens it as it is, without a step.
    const QByteArray before = fileDigest(m_path);
    // The context is a temporary and closes at the end of this statement, so the digest below is
    // taken from a closed file. Opening and counting must not write a byte.
    QCOMPARE(ModelContext::openFile(m_path)->count<TaskRecord>(), 3);
    QCOMPARE(fileDigest(m_path), before);
}

void tst_StoreMigrations::versionOneStoreGainsTheUnlistedFlags()
{
    copyOfFixture(1);
    QCOMPARE(storedVersion(m_path), 1);
    const QStringList before = storedRows(m_path);
    // 2 lists, 3 tasks, 2 queued task edits, 2 calendars, 2 events and 2 queued event edits make
    // 13. The count guards against comparing two empty lists later on.
    QCOMPARE(before.size(), 13);
    {
        // The block closes the context before the file is read with plain SQLite below, so the
        // comparison sees what was saved.
        auto context = ModelContext::openFile(m_path);
        // Filling the new columns must not count as an edit, or the context would start with
        // pending changes that no caller made.
        QVERIFY(!context->hasChanges());
        QCOMPARE(context->count<TaskListRecord>(), 2);
        for (const auto &list : context->fetch<TaskListRecord>())
            QVERIFY(!list->wasShownBeforeUnlisted());
        QCOMPARE(context->count<CalendarRecord>(), 2);
        for (const auto &calendar : context->fetch<CalendarRecord>())
            QVERIFY(!calendar->wasShownBeforeUnlisted() &&
                    !calendar->wasWriteTargetBeforeUnlisted());
        QCOMPARE(context->count<TaskRecord>(), 3);
        QCOMPARE(context->count<PendingCalendarMutation>(), 2);

        // One list and one calendar are changed and their neighbours are not. This shows that the
        // added columns can be written, and that a save touches the intended row alone.
        context->fetchByKey<TaskListRecord>(u"list-1"_s)->setShownBeforeUnlisted(true);
        context->fetchByKey<CalendarRecord>(u"primary@example.com"_s)
            ->setWriteTargetBeforeUnlisted(true);
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    // Every row keeps every stored value; the lists and calendars gain the
    // new columns after their old ones, and so do the queued event edits.
    QStringList expected;
    for (const QString &row : before) {
        if (row.startsWith(u"TaskListRecord "_s)) {
            // The flag was set after the migration had run, so unlistedOnGoogle stays 0 even on
            // the row where shownBeforeUnlisted is 1. withUnlistedMark would expect 1 there, so
            // the text is built by hand.
            const bool changed = row.contains(u"remoteID='list-1'"_s);
            expected.append(row +
                            (changed ? u" shownBeforeUnlisted=1"_s : u" shownBeforeUnlisted=0"_s) +
                            u" unlistedOnGoogle=0"_s);
        } else if (row.startsWith(u"CalendarRecord "_s)) {
            const bool changed = row.contains(u"remoteID='primary@example.com'"_s);
            expected.append(row + u" shownBeforeUnlisted=0 writeTargetBeforeUnlisted="_s +
                            (changed ? u"1"_s : u"0"_s));
        } else if (row.startsWith(u"PendingCalendarMutation "_s)) {
            expected.append(row + u" editedFieldsJSON=NULL"_s);
        } else if (row.startsWith(u"PendingTaskMutation "_s)) {
            // firstSentAt came before stopReason and lookupCount, so it has to be appended before
            // withStopReason adds those two.
            expected.append(withStopReason(row + u" firstSentAt=NULL"_s));
        } else {
            expected.append(row);
        }
    }
    // The helpers are nested in the order the columns were added. A queued task row gets
    // lastSentAt first and foundCopyRemoteID after it; swapping the two would give the right
    // values in the wrong order and fail the comparison. Queued event rows get their own
    // lastSentAt from the outermost call.
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));

    auto reopened = ModelContext::openFile(m_path);
    QVERIFY(reopened->fetchByKey<TaskListRecord>(u"list-1"_s)->wasShownBeforeUnlisted());
    QVERIFY(reopened->fetchByKey<CalendarRecord>(u"primary@example.com"_s)
                ->wasWriteTargetBeforeUnlisted());
}

// An update queued before updates named their fields keeps every value; it
// names none, which sends all it carries, as when it was queued.
void tst_StoreMigrations::versionTwoUpdateNamesNoFieldsAndSendsAllItCarries()
{
    copyOfFixture(2);
    QCOMPARE(storedVersion(m_path), 2);
    const QStringList before = storedRows(m_path);
    QCOMPARE(before.size(), 13);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        QCOMPARE(context->count<TaskRecord>(), 3);
        QCOMPARE(context->count<CalendarEventRecord>(), 2);
        FetchDescriptor<PendingCalendarMutation> updates;
        // The fixture holds two queued event writes and one of them is an update; the other kind
        // is left out here and checked through the raw rows below.
        updates.predicate = [](const PendingCalendarMutation &row) {
            return row.kind() == PendingCalendarKind::update;
        };
        const auto queued = context->fetch(updates);
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first()->title(), u"会議"_s);
        QCOMPARE(queued.first()->notBefore(), StoreFixtureRows::stamp.addSecs(60));
        QCOMPARE(queued.first()->editedFieldsJSON(), std::nullopt);
        // Absent JSON must decode to no value at all, which is different from an EventEditedFields
        // with no member set.
        QCOMPARE(EventEditedFields::decode(queued.first()->editedFieldsJSON()), std::nullopt);

        // With title alone set, the stored text is exactly ["title"], which is what the expected
        // update row gains below. The other queued event write keeps NULL.
        queued.first()->setEditedFieldsJSON(EventEditedFields{.title = true}.jsonString());
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before) {
        if (row.startsWith(u"PendingTaskMutation "_s))
            expected.append(withStopReason(row + u" firstSentAt=NULL"_s));
        else if (!row.startsWith(u"PendingCalendarMutation "_s))
            expected.append(withUnlistedMark(row));
        else if (row.contains(u"kind='update'"_s))
            expected.append(row + u" editedFieldsJSON='[\"title\"]'"_s);
        else
            expected.append(row + u" editedFieldsJSON=NULL"_s);
    }
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));
}

// A create queued before creates kept their first send does not know it:
// it keeps every value and has no such time, and takes one from then on.
void tst_StoreMigrations::versionThreeCreateKnowsNoFirstSend()
{
    copyOfFixture(3);
    QCOMPARE(storedVersion(m_path), 3);
    const QStringList before = storedRows(m_path);
    QCOMPARE(before.size(), 13);
    // Times are stored as milliseconds since the epoch. The stamp is 1765627200123, so five
    // seconds later is stored as 1765627205123.
    const QDateTime sentAt = StoreFixtureRows::stamp.addSecs(5);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        FetchDescriptor<PendingTaskMutation> creates;
        creates.predicate = [](const PendingTaskMutation &row) {
            return row.kind() == PendingTaskKind::create;
        };
        const auto queued = context->fetch(creates);
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first()->taskID(), u"local-task-3"_s);
        QCOMPARE(queued.first()->createdAt(), StoreFixtureRows::stamp);
        // The creation time is known, but it must not be taken over as the time of the first send:
        // the migrated row has createdAt and no firstSentAt.
        QCOMPARE(queued.first()->firstSentAt(), std::nullopt);

        queued.first()->setFirstSentAt(sentAt);
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before) {
        // Three cases: rows of other tables gain at most the unlisted mark, the create shows the
        // time set above, and the other queued edit shows NULL. Anything else means that the step
        // or the save touched a wrong row.
        if (!row.startsWith(u"PendingTaskMutation "_s))
            expected.append(withUnlistedMark(row));
        else if (row.contains(u"kind='create'"_s))
            expected.append(withStopReason(row + u" firstSentAt="_s +
                                           QString::number(sentAt.toMSecsSinceEpoch())));
        else
            expected.append(withStopReason(row + u" firstSentAt=NULL"_s));
    }
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));
}

// Each row describes one stored edit of version 4 and the reason the migration must derive from
// it. The rows differ in kind, message, repeat flag and parent, so that each input is seen to
// matter and the order of the cases is pinned.
void tst_StoreMigrations::versionFourStopGainsItsReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("repeatAttempted");
    QTest::addColumn<bool>("subtask");
    QTest::addColumn<QString>("reason"); // empty: none
    const QString listGone = u"作成先のリストはGoogleで削除されています。"_s;
    const QString unknown = u"作成されたかどうかをGoogleで確認できませんでした。"_s;
    const QString refused = u"Googleが受け付けませんでした (403)"_s;
    // The message is the same as in the refused rows below, but the edit is not stopped. An error
    // text alone must not produce a reason.
    QTest::newRow("waiting for its retry")
        << u"patch"_s << refused << false << false << false << QString();
    QTest::newRow("create into a deleted list")
        << u"create"_s << listGone << true << false << false << u"listDeleted"_s;
    // A repeat was attempted here as well, yet the message about the deleted list wins over the
    // repeat guard.
    QTest::newRow("occurrence into a deleted list")
        << u"create"_s << listGone << true << true << false << u"listDeleted"_s;
    QTest::newRow("create of unknown outcome")
        << u"create"_s << unknown << true << false << false << u"outcomeUnknown"_s;
    QTest::newRow("move of unknown outcome")
        << u"move"_s << u"リスト移動の結果を確認できませんでした。"_s << true << false << false
        << u"outcomeUnknown"_s;
    // With neither the deleted list nor the unknown outcome in its message, a stopped create whose
    // repeat was attempted gets repeatGuard.
    QTest::newRow("occurrence stopped by its guard")
        << u"create"_s << u"繰り返し"_s << true << true << false << u"repeatGuard"_s;
    // The parent makes the difference: the same kind and message without one give refused, as in
    // the row for a refused create below.
    QTest::newRow("subtask refused")
        << u"create"_s << refused << true << false << true << u"parentRefused"_s;
    // Same message and parent as the row above; the kind alone turns parentRefused into
    // hierarchyUnavailable.
    QTest::newRow("nesting unavailable")
        << u"reparent"_s << refused << true << false << true << u"hierarchyUnavailable"_s;
    QTest::newRow("create refused")
        << u"create"_s << refused << true << false << false << u"refused"_s;
    QTest::newRow("edit refused") << u"patch"_s << refused << true << false << false
                                  << u"refused"_s;
}

// A row stopped for the user before the reason was stored as a value gets
// the reason its stored words and kind gave it; a row that waits for nothing
// gets none, and every other value stays.
void tst_StoreMigrations::versionFourStopGainsItsReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, lastError);
    QFETCH(bool, stopped);
    QFETCH(bool, repeatAttempted);
    QFETCH(bool, subtask);
    QFETCH(QString, reason);
    copyOfFixture(4);
    {
        // The row has to be written with plain SQL, because requiresAttention is a column of
        // version 4 that the current tables do not have. The block closes this connection before
        // the context opens the file.
        SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(
            database, "INSERT INTO \"PendingTaskMutation\" (\"id\", \"kind\", \"taskID\", "
                      "\"taskListID\", \"lastError\", \"requiresAttention\", "
                      "\"repeatCreateAttempted\", \"parentTaskID\", \"attemptCount\") "
                      "VALUES ('{00000000-0000-0000-0000-0000000000aa}', ?, 'task-9', "
                      "'list-1', ?, ?, ?, ?, 2)");
        insert.bind(1, kind.toStdString());
        insert.bind(2, lastError.toStdString());
        insert.bind(3, int(stopped));
        insert.bind(4, int(repeatAttempted));
        // Binding an index without a value stores NULL, which is how an edit of a top-level task
        // is written. Otherwise the parent is task-1.
        if (subtask)
            insert.bind(5, "task-1");
        else
            insert.bind(5);
        insert.exec();
    }
    const QStringList before = storedRows(m_path);

    auto context = ModelContext::openFile(m_path);
    const auto row = context->fetchByKey<PendingTaskMutation>(
        QUuid(u"{00000000-0000-0000-0000-0000000000aa}"_s));
    QVERIFY(row);
    QCOMPARE(row->stopReason(), reason.isEmpty() ? std::nullopt : std::optional(reason));
    // The stored column is gone after the migration, yet the record must still answer as the old
    // flag did: true for each row that was stopped, false for the one waiting for its retry.
    QCOMPARE(row->requiresAttention(), stopped);
    QCOMPARE(row->kind(), kind);
    QCOMPARE(row->lastError(), lastError);
    QCOMPARE(row->attemptCount(), 2);
    QCOMPARE(row->repeatCreateAttempted(), repeatAttempted);
    // The two queued edits of the fixture plus the one inserted above.
    QCOMPARE(context->count<PendingTaskMutation>(), 3);
    // The fixture's own rows wait for nothing and keep every value.
    QStringList expected;
    for (const QString &stored : before) {
        // The inserted row differs with each data row and was checked through its record above, so
        // it is left out of the raw comparison on both sides.
        if (stored.contains(u"task-9"_s))
            continue;
        expected.append(stored.startsWith(u"PendingTaskMutation "_s) ? withStopReason(stored)
                                                                     : withUnlistedMark(stored));
    }
    // The context is still open and nothing has been saved, so these rows show that opening the
    // store is enough to write the migrated values to the file.
    QStringList after = storedRows(m_path);
    after.removeIf([](const QString &stored) { return stored.contains(u"task-9"_s); });
    QCOMPARE(after, withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));
}

// Rows stored before reads were counted on them have counted none; every
// other value stays.
void tst_StoreMigrations::versionFiveRowsHaveCountedNoLookup()
{
    copyOfFixture(5);
    const QStringList before = storedRows(m_path);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        const auto rows = context->fetch<PendingTaskMutation>();
        // An empty result would let the loop below pass without checking a row.
        QVERIFY(!rows.isEmpty());
        for (const auto &row : rows)
            QCOMPARE(row->lookupCount(), 0);
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before) {
        // Queued edits of version 5 already have stopReason, so lookupCount is the one column
        // missing here; withStopReason would add a second stopReason.
        expected.append(row.startsWith(u"PendingTaskMutation "_s) ? row + u" lookupCount=0"_s
                                                                  : withUnlistedMark(row));
    }
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));
}

// A list the pull hid because Google left it out is known gone from the
// start, before any pull; every other list and value stays as stored.
void tst_StoreMigrations::versionSixListKnowsWhetherGoogleListsIt()
{
    copyOfFixture(6);
    QCOMPARE(storedVersion(m_path), 6);
    {
        SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READWRITE);
        // A list that the user ticked again after Google stopped listing it
        // was indistinguishable from a listed one: it stays so until a pull.
        database.exec("UPDATE \"TaskListRecord\" SET \"localDeletedAt\" = NULL");
    }
    const QStringList before = storedRows(m_path);
    QCOMPARE(before.size(), 13);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        QVERIFY(!context->fetchByKey<TaskListRecord>(u"list-1"_s)->isUnlistedOnGoogle());
        const auto gone = context->fetchByKey<TaskListRecord>(u"list-2"_s);
        // localDeletedAt was cleared on both lists, so the mark can only come from
        // shownBeforeUnlisted. That flag is set on list-2 and not on list-1.
        QVERIFY(gone->wasShownBeforeUnlisted());
        QVERIFY(gone->isUnlistedOnGoogle());
        // The new mark must also take effect: list-2 is known gone, so list-1 is the one list left
        // that can be written to.
        QCOMPARE(WritableTaskLists::of(context->fetch<TaskListRecord>()),
                 QList{context->fetchByKey<TaskListRecord>(u"list-1"_s)});
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before)
        expected.append(withUnlistedMark(row));
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(expected))));
}

// A create stored before its last send was kept knows its first send alone;
// every other value stays.
void tst_StoreMigrations::versionSevenCreateKnowsNoLastSend()
{
    copyOfFixture(7);
    const QStringList before = storedRows(m_path);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        const auto rows = context->fetch<PendingTaskMutation>();
        // At least one row must have a first send; otherwise the check below could not show that
        // lastSentAt is left empty and not filled from firstSentAt.
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                            [](const auto &row) { return row->firstSentAt().has_value(); }));
        for (const auto &row : rows)
            QVERIFY(!row->lastSentAt());
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    // Rows of version 7 already carry the unlisted mark, so the old rows go straight into the
    // three helpers for the columns added since.
    QCOMPARE(storedRows(m_path), withNoEventSend(withNoFoundCopy(withNoLastSend(before))));
}

// Rows stored before a pull kept the copy it told apart have found none,
// a move sent without an answer and one never sent alike; every other value
// stays, and the copy found from then on is kept.
void tst_StoreMigrations::versionEightMoveKnowsNoFoundCopy()
{
    copyOfFixture(8);
    {
        SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READWRITE);
        // AA was tried once and waits for its retry; 1765627260123 is the stamp plus 60 s. BB was
        // never tried and has no retry time. Columns not named here take their defaults.
        database.exec("INSERT INTO \"PendingTaskMutation\" (\"id\", \"kind\", \"taskID\", "
                      "\"taskListID\", \"destinationTaskListID\", \"title\", "
                      "\"attemptCount\", \"notBefore\") VALUES "
                      "('00000000-0000-0000-0000-0000000000AA', 'move', 'task-1', 'list-1', "
                      "'list-2', '牛乳を買う', 1, 1765627260123), "
                      "('00000000-0000-0000-0000-0000000000BB', 'move', 'task-2', 'list-1', "
                      "'list-2', '報告書', 0, NULL)");
    }
    const QStringList before = storedRows(m_path);
    // The stored text is in upper case without braces and this one is in lower case with them.
    // Both parse to the same QUuid, and the lookup has to find the row by that value.
    const QUuid sentMoveID(u"{00000000-0000-0000-0000-0000000000aa}"_s);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        const auto rows = context->fetch<PendingTaskMutation>();
        // The fixture's two queued edits plus the two moves inserted above.
        QCOMPARE(rows.size(), 4);
        for (const auto &row : rows)
            QCOMPARE(row->foundCopyRemoteID(), std::nullopt);
        const auto sentMove = context->fetchByKey<PendingTaskMutation>(sentMoveID);
        QCOMPARE(sentMove->attemptCount(), 1);
        QCOMPARE(sentMove->notBefore(), StoreFixtureRows::stamp.addSecs(60));
        sentMove->setFoundCopyRemoteID(u"task-1-moved"_s);
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before) {
        if (!row.startsWith(u"PendingTaskMutation "_s))
            expected.append(row);
        else if (row.contains(u"0000000000AA"_s))
            expected.append(row + u" foundCopyRemoteID='task-1-moved'"_s);
        else
            expected.append(row + u" foundCopyRemoteID=NULL"_s);
    }
    // Queued task rows of version 8 already have lastSentAt, and foundCopyRemoteID was appended
    // above, so only the event rows still need their column. The row AA must also keep its id in
    // the upper-case form it was inserted with, although the record was changed and saved.
    QCOMPARE(storedRows(m_path), withNoEventSend(expected));
    // A new context reads the value back from the file, which shows that the record maps the added
    // column when loading as well as when saving.
    QCOMPARE(ModelContext::openFile(m_path)
                 ->fetchByKey<PendingTaskMutation>(sentMoveID)
                 ->foundCopyRemoteID(),
             u"task-1-moved"_s);
}

// Queued event writes stored before their send time was kept know none,
// one sent without an answer and one never sent alike; every other value
// stays, and the send time stored from then on is kept.
void tst_StoreMigrations::versionNineEventWriteKnowsNoSend()
{
    copyOfFixture(9);
    {
        SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READWRITE);
        // The queued write has been tried twice and waits until 1765627290123, which is the stamp
        // plus 90 s. Its end lies 3600000 ms, one hour, after its start.
        database.exec("INSERT INTO \"PendingCalendarMutation\" (\"id\", \"kind\", "
                      "\"calendarID\", \"eventRemoteKey\", \"eventID\", \"title\", \"start\", "
                      "\"end\", \"isAllDay\", \"attemptCount\", \"createdAt\", \"notBefore\", "
                      "\"recurringEventID\") VALUES "
                      "('00000000-0000-0000-0000-0000000000CC', 'restoreInstance', "
                      "'primary@example.com', 'primary@example.com|series-1_20261214', "
                      "'series-1_20261214', '朝会', 1765627200123, 1765630800123, 0, 2, "
                      "1765627200123, 1765627290123, 'series-1')");
    }
    const QStringList before = storedRows(m_path);
    const QUuid restoreID(u"{00000000-0000-0000-0000-0000000000cc}"_s);
    // Used twice: as the retry time the inserted row must already have, and as the send time
    // stored in the new column, which is then expected as lastSentAt=1765627290123.
    const QDateTime sentAt = StoreFixtureRows::stamp.addSecs(90);
    {
        auto context = ModelContext::openFile(m_path);
        QVERIFY(!context->hasChanges());
        const auto rows = context->fetch<PendingCalendarMutation>();
        QCOMPARE(rows.size(), 3);
        // The inserted write has two attempts behind it and still gets no send time; a step must
        // not make one up from attemptCount or notBefore.
        for (const auto &row : rows)
            QCOMPARE(row->lastSentAt(), std::nullopt);
        const auto restore = context->fetchByKey<PendingCalendarMutation>(restoreID);
        QCOMPARE(restore->kind(), PendingCalendarKind::restoreInstance);
        QCOMPARE(restore->attemptCount(), 2);
        QCOMPARE(restore->notBefore(), sentAt);
        QCOMPARE(restore->recurringEventID(), u"series-1"_s);
        restore->setLastSentAt(sentAt);
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion);
    QStringList expected;
    for (const QString &row : before) {
        if (!row.startsWith(u"PendingCalendarMutation "_s))
            expected.append(row);
        else if (row.contains(u"0000000000CC"_s))
            expected.append(row + u" lastSentAt="_s + QString::number(sentAt.toMSecsSinceEpoch()));
        else
            expected.append(row + u" lastSentAt=NULL"_s);
    }
    // No helper is needed here: lastSentAt on the queued event writes is the last column added,
    // and the loop above has appended it already.
    QCOMPARE(storedRows(m_path), expected);
    QCOMPARE(ModelContext::openFile(m_path)
                 ->fetchByKey<PendingCalendarMutation>(restoreID)
                 ->lastSentAt(),
             sentAt);
}

// Checks the same data twice after the added step. Reading it through the records shows that each
// field still maps to its column; comparing the raw rows at the end shows that the storage itself
// did not change. The fixture gives neighbouring fields different values where it can, so that two
// swapped columns are noticed.
void tst_StoreMigrations::everyRowSurvivesAnAddedStep()
{
    copyOfFixture();
    const QStringList before = storedRows(m_path);
    QCOMPARE(before.size(), 13);
    {
        auto context = ModelContext::openFile(m_path, ladderWithNoteTable());
        QVERIFY(!context->hasChanges());
        const QDateTime stamp = StoreFixtureRows::stamp;

        QCOMPARE(context->count<TaskListRecord>(), 2);
        const auto personal = context->fetchByKey<TaskListRecord>(u"list-1"_s);
        QCOMPARE(personal->title(), u"個人"_s);
        QVERIFY(personal->isVisible());
        QCOMPARE(personal->updatedAtRaw(), u"2026-12-13T10:00:00.000Z"_s);
        QCOMPARE(personal->lastTasksSyncAt(), stamp);
        QVERIFY(!personal->wasShownBeforeUnlisted());
        // The opposite of list-1: hidden, deleted locally, shown before it was unlisted and marked
        // as gone, so a flag read from the wrong row or column would show.
        const auto work = context->fetchByKey<TaskListRecord>(u"list-2"_s);
        QVERIFY(!work->isVisible());
        QCOMPARE(work->localDeletedAt(), stamp);
        QVERIFY(work->wasShownBeforeUnlisted());
        QVERIFY(work->isUnlistedOnGoogle());
        QVERIFY(!personal->isUnlistedOnGoogle());

        QCOMPARE(context->count<TaskRecord>(), 3);
        const auto milk = context->fetchByKey<TaskRecord>(u"task-1"_s);
        QCOMPARE(milk->title(), u"牛乳を買う"_s);
        QCOMPARE(milk->notes(), u"低脂肪\n二本"_s);
        QCOMPARE(milk->dueDateKey(), u"2026-12-20"_s);
        QCOMPARE(milk->status(), TaskRecord::statusNeedsAction);
        const auto report = context->fetchByKey<TaskRecord>(u"task-2"_s);
        QCOMPARE(report->notes(), std::optional<QString>(u""_s));
        QCOMPARE(report->status(), TaskRecord::statusCompleted);
        QCOMPARE(report->parentTaskID(), u"task-1"_s);
        QCOMPARE(report->pendingError(), u"失敗"_s);
        QVERIFY(report->isHidden());
        const auto local = context->fetchByKey<TaskRecord>(u"local-task-3"_s);
        QVERIFY(!local->notes());
        QCOMPARE(local->taskListID(), u"list-2"_s);

        FetchDescriptor<PendingTaskMutation> byKind;
        // The kind is compared as text, so create comes before patch and the two indexes below are
        // fixed without relying on the order of storage.
        byKind.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
            return a.kind() < b.kind();
        };
        const auto taskEdits = context->fetch(byKind);
        QCOMPARE(taskEdits.size(), 2);
        QCOMPARE(taskEdits[0]->kind(), PendingTaskKind::create);
        QCOMPARE(taskEdits[0]->taskID(), u"local-task-3"_s);
        QCOMPARE(taskEdits[0]->title(), u"新しいタスク"_s);
        QCOMPARE(taskEdits[0]->createdAt(), stamp);
        // First and last send are one second apart, so the test would fail if the two columns were
        // mixed up. The patch below has neither.
        QCOMPARE(taskEdits[0]->firstSentAt(), stamp.addSecs(1));
        QCOMPARE(taskEdits[0]->lastSentAt(), stamp.addSecs(2));
        QCOMPARE(taskEdits[1]->kind(), PendingTaskKind::patch);
        QCOMPARE(taskEdits[1]->taskID(), u"task-1"_s);
        QCOMPARE(taskEdits[1]->notes(), u"低脂肪\n二本"_s);
        QVERIFY(taskEdits[1]->clearDueDate());
        QCOMPARE(taskEdits[1]->attemptCount(), 3);
        QCOMPARE(taskEdits[1]->lastError(), u"サーバーエラー"_s);
        QCOMPARE(taskEdits[1]->notBefore(), stamp.addSecs(30));
        QCOMPARE(taskEdits[1]->firstSentAt(), std::nullopt);
        QCOMPARE(taskEdits[1]->lastSentAt(), std::nullopt);
        // This compares the handles and not the fields: a lookup by key must give the same record
        // object that the fetch returned.
        QCOMPARE(context->fetchByKey<PendingTaskMutation>(taskEdits[1]->id()), taskEdits[1]);

        QCOMPARE(context->count<CalendarRecord>(), 2);
        const auto primary = context->fetchByKey<CalendarRecord>(u"primary@example.com"_s);
        QCOMPARE(primary->colorHex(), u"#3366ff"_s);
        QVERIFY(primary->isPrimary() && primary->isDefaultWriteTarget());
        QCOMPARE(primary->accessRole(), u"owner"_s);
        QCOMPARE(primary->syncToken(), u"sync-token-1"_s);
        QCOMPARE(primary->lastFullSyncAt(), stamp);
        QVERIFY(!primary->wasShownBeforeUnlisted() && !primary->wasWriteTargetBeforeUnlisted());
        const auto holidays = context->fetchByKey<CalendarRecord>(u"holidays@example.com"_s);
        QCOMPARE(holidays->accessRole(), u"reader"_s);
        QVERIFY(!holidays->isVisible() && !holidays->syncToken());
        QVERIFY(holidays->wasShownBeforeUnlisted() && holidays->wasWriteTargetBeforeUnlisted());

        QCOMPARE(context->count<CalendarEventRecord>(), 2);
        const auto meeting =
            context->fetchByKey<CalendarEventRecord>(u"primary@example.com|event-1"_s);
        QCOMPARE(meeting->startAt(), stamp);
        QCOMPARE(meeting->endAt(), stamp.addSecs(3600));
        QCOMPARE(meeting->notes(), u"議題"_s);
        QVERIFY(meeting->detailsSynced() && !meeting->optionsSynced());
        const auto holiday =
            context->fetchByKey<CalendarEventRecord>(u"primary@example.com|event-2"_s);
        // An all-day event has no start instant; its days are held in the two date keys instead.
        QVERIFY(holiday->isAllDay() && !holiday->startAt());
        QCOMPARE(holiday->startDateKey(), u"2026-12-24"_s);
        QCOMPARE(holiday->endDateKey(), u"2026-12-26"_s);
        QCOMPARE(holiday->colorHex(), u"#ff0000"_s);

        FetchDescriptor<PendingCalendarMutation> eventsByKind;
        // The remove sorts before the update by its text, which fixes the indexes used below.
        eventsByKind.sortBy = [](const PendingCalendarMutation &a,
                                 const PendingCalendarMutation &b) { return a.kind() < b.kind(); };
        const auto eventEdits = context->fetch(eventsByKind);
        QCOMPARE(eventEdits.size(), 2);
        QCOMPARE(eventEdits[0]->kind(), PendingCalendarKind::remove);
        QCOMPARE(eventEdits[0]->eventRemoteKey(), u"primary@example.com|event-2"_s);
        QCOMPARE(eventEdits[0]->attemptCount(), 1);
        QVERIFY(eventEdits[0]->isAllDay() && !eventEdits[0]->notBefore());
        QCOMPARE(eventEdits[0]->end(), stamp.addDays(2));
        QCOMPARE(eventEdits[0]->lastSentAt(), stamp.addSecs(3));
        QCOMPARE(eventEdits[1]->kind(), PendingCalendarKind::update);
        QCOMPARE(eventEdits[1]->eventID(), u"event-1"_s);
        QCOMPARE(eventEdits[1]->notBefore(), stamp.addSecs(60));
        QCOMPARE(eventEdits[1]->createdAt(), stamp);
        QCOMPARE(eventEdits[1]->lastSentAt(), std::nullopt);
        QCOMPARE(EventEditedFields::decode(eventEdits[1]->editedFieldsJSON()),
                 std::optional(EventEditedFields{.title = true}));
    }
    // The built-in steps end at schemaVersion and the appended one raises the number by one.
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion + 1);
    QVERIFY(hasTable(m_path, "StoreNote"));
    QVERIFY(hasTable(m_path, "TaskRecordByList"));
    // Every column of every row is stored as it was.
    QCOMPARE(storedRows(m_path), before);
}

// Edits a migrated store in the three ways a context offers, changing, inserting and removing a
// record, saves them together and reads them back after reopening the file.
void tst_StoreMigrations::migratedStoreKeepsWorking()
{
    copyOfFixture();
    // The lambda is called at once. Its context closes on return, before the file is opened a
    // second time, and only the id of the new edit leaves it.
    const QUuid queuedID = [&] {
        auto context = ModelContext::openFile(m_path, ladderWithNoteTable());
        context->fetchByKey<TaskRecord>(u"task-1"_s)->setTitle(u"豆乳を買う"_s);
        auto queued = std::make_shared<PendingTaskMutation>(
            PendingTaskKind::remove, u"task-2"_s, u"list-1"_s, std::nullopt, std::nullopt,
            std::nullopt, false, std::nullopt, std::nullopt);
        context->insert(queued);
        context->remove(context->fetchByKey<CalendarRecord>(u"holidays@example.com"_s));
        context->save();
        return queued->id();
    }();

    // The second open finds the latest version and runs no step again.
    auto context = ModelContext::openFile(m_path, ladderWithNoteTable());
    QCOMPARE(context->fetchByKey<TaskRecord>(u"task-1"_s)->title(), u"豆乳を買う"_s);
    QCOMPARE(context->fetchByKey<PendingTaskMutation>(queuedID)->kind(), PendingTaskKind::remove);
    // Two queued edits from the fixture plus the inserted one; of the two calendars one was
    // removed.
    QCOMPARE(context->count<PendingTaskMutation>(), 3);
    QCOMPARE(context->count<CalendarRecord>(), 1);
    // Running the added step again would have raised the version further, or failed on the
    // existing StoreNote table before that.
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion + 1);
}

void tst_StoreMigrations::failedStepLeavesTheFileUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<StoreErrorCase>("errorCase");
    QTest::newRow("SQLite fails") << u"sql"_s << StoreErrorCase::openFailed;
    QTest::newRow("the step raises") << u"raised"_s << StoreErrorCase::injectedForTesting;
    QTest::newRow("pages spilled before the failure") << u"large"_s << StoreErrorCase::openFailed;
    // The one row where the step itself succeeds; the error comes from comparing the tables with
    // the records afterwards.
    QTest::newRow("tables no longer match the records")
        << u"columns"_s << StoreErrorCase::schemaMismatch;
}

void tst_StoreMigrations::failedStepLeavesTheFileUntouched()
{
    QFETCH(QString, kind);
    QFETCH(StoreErrorCase, errorCase);
    copyOfFixture();
    const QByteArray before = fileDigest(m_path);

    try {
        ModelContext::openFile(m_path, ladderWith(failingStep(kind)));
        // Reached only if openFile returns normally. QFAIL records the failure and leaves the
        // function, so the checks below do not run on a migrated file.
        QFAIL("a failed step must fail the open");
    } catch (const StoreError &error) {
        QCOMPARE(error.errorCase(), errorCase);
        QVERIFY(!error.description().isEmpty());
    }
    // The bytes must be equal, not just the rows: the new table, the changed title and any spilled
    // pages have to be gone, and the version number must be the old one.
    QCOMPARE(fileDigest(m_path), before);
    // SQLite would apply a write-ahead log left beside the file at the next open, so an unchanged
    // main file alone would not prove that the step was undone.
    QVERIFY(!QFile::exists(m_path + u"-wal"_s));
    // Still the store it was, for this build and for a later, mended one.
    QCOMPARE(ModelContext::openFile(m_path)->count<TaskRecord>(), 3);
    // The note ladder creates StoreNote too and would fail here if the failed step had left its
    // own table behind.
    QCOMPARE(ModelContext::openFile(m_path, ladderWithNoteTable())->count<TaskRecord>(), 3);
}

void tst_StoreMigrations::storeNewerThanTheBuildIsRefusedUntouched()
{
    copyOfFixture();
    // Migrates the file one step past this build's version; the reset closes the context at once,
    // so the version and the digest are read from a closed file.
    ModelContext::openFile(m_path, ladderWithNoteTable()).reset();
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion + 1);
    const QByteArray before = fileDigest(m_path);

    try {
        // The default ladder ends one step lower than the file. The open must fail instead of
        // reading tables that a later version may have changed.
        ModelContext::openFile(m_path);
        QFAIL("a store of a newer version must be refused");
    } catch (const StoreError &error) {
        QCOMPARE(error.errorCase(), StoreErrorCase::newerVersion);
        QCOMPARE(error.description(),
                 u"保存ファイルは新しいバージョンのDorvikで作成されています。"_s);
    }
    // The version has to be checked before anything is written, or the refusal itself would change
    // the file.
    QCOMPARE(fileDigest(m_path), before);
}

void tst_StoreMigrations::newStoreTakesEveryStep()
{
    {
        // No fixture is copied here, so there is no file at m_path and openFile creates the store.
        // It has to go through the built-in steps and the added one, not just start at the latest
        // version.
        auto context = ModelContext::openFile(m_path, ladderWithNoteTable());
        StoreFixtureRows::insertAll(*context);
        context->save();
    }
    QCOMPARE(storedVersion(m_path), ModelContext::schemaVersion + 1);
    QVERIFY(hasTable(m_path, "StoreNote"));
    // Opening with the same ladder is required: the file is now at schemaVersion + 1, which the
    // default ladder refuses.
    QCOMPARE(ModelContext::openFile(m_path, ladderWithNoteTable())->count<CalendarEventRecord>(),
             2);
}

QTEST_GUILESS_MAIN(tst_StoreMigrations)
#include "tst_StoreMigrations.moc"
