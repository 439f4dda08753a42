/*
 * Checks a store context that keeps live records in front of an SQLite database: identity,
 * queries, saving, rollback, change notices and the handling of damaged or read-only files. Many
 * tests save a known base, change the live records, then compare the context's own view with that
 * of a second context opened on the same path, which sees only what was committed. Failures come
 * from hooks on the context, which make a save or fetch raise, and from a fault layer installed
 * before the first test, which makes SQLite's own writes fail. A fresh temporary folder per test
 * run keeps the stores apart.
 */
#include "ReadOnlyFolder.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "storefaults/StoreWriteFaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Lets a data table hold the enum in a column and QFETCH hand it back. The macro specialises a Qt
// template, so it has to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(StoreErrorCase)

namespace {

// Builds a task that belongs to no context until it is inserted. Apart from key and title the
// tasks are alike, with their optional fields empty. setField and several expected values repeat
// the default title, so a change here has to be made there too.
std::shared_ptr<TaskRecord> makeTask(const QString &remoteID, const QString &title = u"買い物"_s)
{
    return std::make_shared<TaskRecord>(remoteID, u"list-1"_s, title, std::nullopt,
                                        TaskRecord::statusNeedsAction, std::nullopt, std::nullopt,
                                        false, std::nullopt, std::nullopt);
}

// Keeps the fetch order, so one comparison of the result checks which rows came back and in what
// order.
QStringList titles(const QList<std::shared_ptr<TaskRecord>> &tasks)
{
    QStringList result;
    for (const auto &task : tasks)
        result.append(task->title());
    return result;
}

// Tells whether another connection committed anything to the file in between.
class CommitWatch
{
public:
    // Takes the baseline at once through a connection of its own. A read-only open does not create
    // a file, so the store must already exist when a watch is made.
    explicit CommitWatch(const QString &path)
        : m_database(path.toStdString(), SQLite::OPEN_READONLY), m_version(dataVersion())
    {}
    // The baseline is not moved forward, so the answer covers the whole time since construction,
    // not the time since the last call.
    bool sawCommit() { return dataVersion() != m_version; }

private:
    // SQLite changes this number when a different connection commits, and leaves it alone for the
    // asking connection's own commits. That is why the watch cannot borrow the context's
    // connection.
    int dataVersion() { return m_database.execAndGet("PRAGMA data_version").getInt(); }

    // Has to stay declared before m_version: members are initialised in declaration order, and the
    // first version is read through this connection.
    SQLite::Database m_database;
    int m_version;
};

// A text field that the store reads through its shared texts, set on a new
// row and read from the row as a later open loads it.
struct SharedTextField
{
    // Inserts a row carrying the value under a fixed key but does not save it; that is left to the
    // caller.
    std::function<void(ModelContext &, const std::optional<QString> &)> store;
    // Expects the row that store inserted to be found under the same fixed key.
    std::function<std::optional<QString>(ModelContext &)> load;
};

// Turns a field name from the data table into a pair of closures. Setter and getter travel as
// member function pointers, so six fields need just two recipes, one for tasks and one for
// calendar events.
SharedTextField sharedTextField(const QString &name)
{
    using Set = void (TaskRecord::*)(const std::optional<QString> &);
    using Get = const std::optional<QString> &(TaskRecord::*)() const;
    using SetEvent = void (CalendarEventRecord::*)(const std::optional<QString> &);
    using GetEvent = const std::optional<QString> &(CalendarEventRecord::*)() const;
    const auto taskField = [](Set set, Get get) {
        // The member pointers are captured by value because the closures outlive this call.
        return SharedTextField{[set](ModelContext &context, const std::optional<QString> &value) {
                                   // The value is set before the insert, so it reaches the file
                                   // with the row's first write and not as a later update.
                                   auto task = makeTask(u"a"_s);
                                   (*task.*set)(value);
                                   context.insert(task);
                               },
                               [get](ModelContext &context) {
                                   return (*context.fetchByKey<TaskRecord>(u"a"_s).*get)();
                               }};
    };
    const auto eventField = [](SetEvent set, GetEvent get) {
        return SharedTextField{
            [set](ModelContext &context, const std::optional<QString> &value) {
                // The first argument is the unique key by which the loader below fetches the event
                // again.
                auto event = std::make_shared<CalendarEventRecord>(
                    u"c|e"_s, u"c"_s, u"e"_s, u"会議"_s, QDateTime::fromSecsSinceEpoch(0),
                    QDateTime::fromSecsSinceEpoch(3600), std::nullopt, std::nullopt, false, false,
                    std::nullopt, std::nullopt, std::nullopt);
                (*event.*set)(value);
                context.insert(event);
            },
            [get](ModelContext &context) {
                return (*context.fetchByKey<CalendarEventRecord>(u"c|e"_s).*get)();
            }};
    };
    if (name == u"dueDateKey")
        return taskField(&TaskRecord::setDueDateKey, &TaskRecord::dueDateKey);
    if (name == u"parentTaskID")
        return taskField(&TaskRecord::setParentTaskID, &TaskRecord::parentTaskID);
    if (name == u"startDateKey")
        return eventField(&CalendarEventRecord::setStartDateKey,
                          &CalendarEventRecord::startDateKey);
    if (name == u"endDateKey")
        return eventField(&CalendarEventRecord::setEndDateKey, &CalendarEventRecord::endDateKey);
    if (name == u"colorHex")
        return eventField(&CalendarEventRecord::setColorHex, &CalendarEventRecord::colorHex);
    // A name not matched above ends up here, so a new field in the data table needs a branch of
    // its own.
    return eventField(&CalendarEventRecord::setUpdatedAtRaw, &CalendarEventRecord::updatedAtRaw);
}

// Sets one field of a task made by makeTask to another value, or back.
void setField(TaskRecord &task, const QString &field, bool changed)
{
    // The values for "back" must equal what makeTask stores for the key a, since the test using
    // this expects the row to count as unchanged again. For localDeletedAt the current time will
    // do, because the stored value is absent and so differs from it. An unknown name aborts the
    // run.
    if (field == u"title"_s)
        task.setTitle(changed ? u"別の題名"_s : u"買い物"_s);
    else if (field == u"notes"_s)
        task.setNotes(changed ? std::optional<QString>(u"メモ"_s) : std::nullopt);
    else if (field == u"hidden"_s)
        task.setHidden(changed);
    else if (field == u"localDeletedAt"_s)
        task.setLocalDeletedAt(changed ? std::optional<QDateTime>(QDateTime::currentDateTimeUtc())
                                       : std::nullopt);
    else if (field == u"remoteID"_s)
        task.setRemoteID(changed ? u"renamed"_s : u"a"_s);
    else
        qFatal("unknown field");
}

// Writes down what a context tells its task observers, one line per call.
class TaskLog final : public RecordObserver<TaskRecord>
{
public:
    // Lines stay in call order and are compared as a whole, so a notification too many fails a
    // test just as a missing one does.
    QStringList lines;

    void rowAdded(const std::shared_ptr<TaskRecord> &task) override
    {
        lines.append(u"added "_s + task->remoteID());
    }
    void rowRemoved(const std::shared_ptr<TaskRecord> &task) override
    {
        lines.append(u"removed "_s + task->remoteID());
    }
    void rowChanged(const std::shared_ptr<TaskRecord> &task) override
    {
        // Key and title are read at the moment of the call. A task renamed from a to renamed is
        // therefore logged under its new key, as "changed renamed 買い物".
        lines.append(u"changed "_s + task->remoteID() + u" "_s + task->title());
    }
};

// Hashes the whole file, so that a change of a single byte shows. A file that cannot be opened
// gives an empty array, and two of those would compare equal; the caller checks that its first
// digest is not empty.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// A slot ending in _data fills the table for the slot it is named after, and Qt runs that slot
// once per table row.
class tst_ModelContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once ahead of the tests, so the fault layer is in place before the first store is
    // opened.
    void initTestCase() { StoreWriteFaults::install(); }
    void init();

    void identityIsPerRowAndSurvivesSave();
    void fetchSeesUnsavedChanges();
    void fetchFiltersSortsAndPages();
    void failedSaveKeepsChangesForTheNextSave();
    void fullDiskFailsSavesUntilSpaceReturns_data();
    void fullDiskFailsSavesUntilSpaceReturns();
    void takesWritesAgainOnlyOnceAWriteLands();
    void rollbackRestoresSavedValues();
    void saveOrUndoTakesBackOnlyItsOwnChanges_data();
    void saveOrUndoTakesBackOnlyItsOwnChanges();
    void duplicateUniqueKeyNeverReachesTheFile();
    void changedNamesTheModelsOncePerSave();
    void observersHearOfEveryLiveRowChange_data();
    void observersHearOfEveryLiveRowChange();
    void fetchFailureHookRaises();
    void saveFailureHookFailsEverySaveWhileSet();
    void keysHandedOverInOneUnit_data();
    void keysHandedOverInOneUnit();
    void valueSetBackLeavesTheRowClean_data();
    void valueSetBackLeavesTheRowClean();
    void rowInsertedAndRemovedInOneUnitLeavesNothing();
    void recordsOutliveTheirContext();
    void saveFailuresSayWhatHappened();

    void newStoreIsPrivateAndVersioned();
    void unusableFileIsReportedAndLeftUntouched_data();
    void unusableFileIsReportedAndLeftUntouched();
    void inMemoryStoreWorks();
    void readOnlyFileReadsAndRefusesEverySave_data();
    void readOnlyFileReadsAndRefusesEverySave();
    void storeLeftMidWriteByAKilledProcessOpens();
    void sharedTextsReadBackAsStored_data();
    void sharedTextsReadBackAsStored();

private:
    std::unique_ptr<ModelContext> reopen();

    // Replaced before each test run; destroying the old object deletes its folder with the stores
    // in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Path that reopen() uses. The read-only test points it at a copy of the store for its crash
    // case.
    QString m_path;
};

// Qt calls this before each test function and again before each row of a data table, so rows of
// one table do not see each other's files.
void tst_ModelContext::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The store subfolder is not made here. Opening a store has to create it, and tests that write
    // the file by themselves call mkpath first.
    m_path = m_folder->filePath(u"store/Dorvik.sqlite"_s);
}

// Opens one more context on the current path. It may be called while another context is open,
// which is how tests look at the committed state behind a context with unsaved changes.
std::unique_ptr<ModelContext> tst_ModelContext::reopen()
{
    return ModelContext::openFile(m_path);
}

void tst_ModelContext::identityIsPerRowAndSurvivesSave()
{
    auto context = reopen();
    auto first = makeTask(u"a"_s);
    auto second = makeTask(u"b"_s);
    context->insert(first);
    context->insert(second);
    // The id is given out by the insert, before anything is saved, and must stay the same through
    // the save and a later reopening.
    const qint64 idBeforeSave = first->persistentID();
    QVERIFY(idBeforeSave != 0);
    QVERIFY(second->persistentID() != idBeforeSave);

    context->save();
    // Shared pointers compare by address, so this demands the very object that was inserted and
    // not an equal copy of the row.
    QCOMPARE(context->fetchByKey<TaskRecord>(u"a"_s), first);
    QCOMPARE(context->fetch<TaskRecord>(), (QList<std::shared_ptr<TaskRecord>>{first, second}));
    QCOMPARE(first->persistentID(), idBeforeSave);

    // Rows whose fields are all equal (a pending mutation's key is its own
    // fresh id) stay two records.
    auto patchA =
        std::make_shared<PendingTaskMutation>(u"patch"_s, u"a"_s, u"list-1"_s, u"x"_s, std::nullopt,
                                              std::nullopt, false, std::nullopt, std::nullopt);
    auto patchB =
        std::make_shared<PendingTaskMutation>(u"patch"_s, u"a"_s, u"list-1"_s, u"x"_s, std::nullopt,
                                              std::nullopt, false, std::nullopt, std::nullopt);
    context->insert(patchA);
    context->insert(patchB);
    context->save();
    QCOMPARE(context->fetch<PendingTaskMutation>().size(), 2);
    QVERIFY(patchA->id() != patchB->id());

    // Closing the first context makes sure that what follows is loaded from the file.
    context.reset();
    auto reopened = reopen();
    const auto loaded = reopened->fetchByKey<TaskRecord>(u"a"_s);
    QCOMPARE(loaded->persistentID(), idBeforeSave);
    // Two different queries must yield one object per row here as well, for rows that were loaded
    // and not inserted. Row a comes first because it was inserted first.
    QCOMPARE(reopened->fetch<TaskRecord>().first(), loaded);
    QCOMPARE(reopened->fetchByKey<PendingTaskMutation>(patchA->id())->id(), patchA->id());
}

void tst_ModelContext::fetchSeesUnsavedChanges()
{
    auto context = reopen();
    auto kept = makeTask(u"kept"_s, u"そのまま"_s);
    auto changed = makeTask(u"changed"_s, u"変更前"_s);
    auto removed = makeTask(u"removed"_s, u"削除"_s);
    for (const auto &task : {kept, changed, removed})
        context->insert(task);
    context->save();

    // Nothing is saved from here on, so the checks below can pass only if fetches take account of
    // the pending edit, removal and insert.
    changed->setTitle(u"変更後"_s);
    context->remove(removed);
    context->insert(makeTask(u"added"_s, u"追加"_s));

    // The edited row keeps its place, the removed one is gone and the new one comes last.
    QCOMPARE(titles(context->fetch<TaskRecord>()),
             (QStringList{u"そのまま"_s, u"変更後"_s, u"追加"_s}));
    QVERIFY(!context->fetchByKey<TaskRecord>(u"removed"_s));
    FetchDescriptor<TaskRecord> byTitle;
    // Matches the new title, which the file does not hold yet, so the predicate has to be applied
    // to the live record.
    byTitle.predicate = [](const TaskRecord &task) { return task.title() == u"変更後"_s; };
    QCOMPARE(context->fetch(byTitle), QList<std::shared_ptr<TaskRecord>>{changed});
}

void tst_ModelContext::fetchFiltersSortsAndPages()
{
    auto context = ModelContext::openInMemory();
    // Inserted out of order, so that a sorted result cannot come about by chance.
    for (const QString &id : {u"5"_s, u"3"_s, u"9"_s, u"1"_s, u"7"_s})
        context->insert(makeTask(id, u"t"_s + id));
    FetchDescriptor<TaskRecord> descriptor;
    descriptor.predicate = [](const TaskRecord &task) { return task.remoteID() != u"9"_s; };
    descriptor.sortBy = [](const TaskRecord &a, const TaskRecord &b) {
        return a.remoteID() < b.remoteID();
    };
    // Leaving out 9 and sorting the rest gives 1, 3, 5, 7.
    QCOMPARE(titles(context->fetch(descriptor)), (QStringList{u"t1"_s, u"t3"_s, u"t5"_s, u"t7"_s}));
    // Paging is applied last. Skipping one of t1, t3, t5, t7 and taking two gives t3 and t5;
    // paging the filtered rows in insertion order 5, 3, 1, 7 would have picked 3 and 1.
    descriptor.offset = 1;
    descriptor.limit = 2;
    QCOMPARE(titles(context->fetch(descriptor)), (QStringList{u"t3"_s, u"t5"_s}));
    // Ten is past the four matching rows: the result is an empty list, not an error.
    descriptor.offset = 10;
    QVERIFY(context->fetch(descriptor).isEmpty());
}

void tst_ModelContext::failedSaveKeepsChangesForTheNextSave()
{
    auto context = reopen();
    auto task = makeTask(u"a"_s, u"前"_s);
    context->insert(task);
    context->save();

    // The unit mixes an edit, two inserts and a removal, and row a is both edited and removed. All
    // of it has to survive the failed save.
    task->setTitle(u"後"_s);
    context->insert(makeTask(u"b"_s));
    context->remove(context->fetchByKey<TaskRecord>(u"a"_s));
    context->insert(makeTask(u"a2"_s));
    // This hook lapses after one failed save, which is why the second save below succeeds without
    // a reset.
    context->failNextSaveForTesting(u"disk full"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    QVERIFY(context->hasChanges());
    {
        // The second context shows the last committed state: one row, with the title it had before
        // the edit.
        auto onDisk = reopen();
        QCOMPARE(onDisk->fetch<TaskRecord>().size(), 1);
        QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"a"_s)->title(), u"前"_s);
    }

    // No change is made again before this retry, so whatever it writes comes from what the context
    // kept.
    context->save();
    QVERIFY(!context->hasChanges());
    context.reset();
    auto onDisk = reopen();
    QVERIFY(!onDisk->fetchByKey<TaskRecord>(u"a"_s));
    QVERIFY(onDisk->fetchByKey<TaskRecord>(u"b"_s));
    QVERIFY(onDisk->fetchByKey<TaskRecord>(u"a2"_s));
}

void tst_ModelContext::fullDiskFailsSavesUntilSpaceReturns_data()
{
    QTest::addColumn<int>("newRows");
    QTest::newRow("one row: fails at the commit") << 1;
    // Enough pages that SQLite writes some before the commit.
    QTest::newRow("many rows: fails while writing") << 3000;
}

// SQLite itself refuses the writes here, as with a full disk: the context
// must come out of each refused save as it went in, and write everything
// once the disk takes writes again.
void tst_ModelContext::fullDiskFailsSavesUntilSpaceReturns()
{
    QFETCH(int, newRows);
    auto context = reopen();
    auto task = makeTask(u"a"_s, u"前"_s);
    context->insert(task);
    context->save();

    task->setTitle(u"後"_s);
    // Titles of 200 characters make the larger case heavy: 3000 rows carry 600,000 characters of
    // title text.
    for (int i = 0; i < newRows; ++i)
        context->insert(makeTask(u"new-%1"_s.arg(i), QString(200, u'x')));
    {
        // Writes are refused as long as this object lives, so the block marks the time during
        // which the disk is full.
        StoreWriteFaults::Scope fullDisk;
        QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
        // The second attempt checks that the first refusal left the context able to try again,
        // with its changes still pending.
        QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
        QVERIFY(context->hasChanges());
        // The count includes unsaved rows: the stored task plus the new ones, so 2 in the small
        // case and 3001 in the large one.
        QCOMPARE(context->count<TaskRecord>(), newRows + 1);
    }
    {
        // Nothing of the refused saves may show, even where pages were written before the failure.
        auto onDisk = reopen();
        QCOMPARE(onDisk->count<TaskRecord>(), 1);
        QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"a"_s)->title(), u"前"_s);
    }

    context->save();
    QVERIFY(!context->hasChanges());
    context.reset();
    auto onDisk = reopen();
    QCOMPARE(onDisk->count<TaskRecord>(), newRows + 1);
    QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"a"_s)->title(), u"後"_s);
}

// The window offers a retry only while the store takes writes. A save with
// nothing to write commits even on a full disk, so it proves nothing: only a
// save that wrote tells that the disk has room again.
void tst_ModelContext::takesWritesAgainOnlyOnceAWriteLands()
{
    auto context = reopen();
    auto task = makeTask(u"a"_s, u"前"_s);
    context->insert(task);
    context->save();
    QVERIFY(context->takesWrites());
    {
        StoreWriteFaults::Scope fullDisk;
        task->setTitle(u"後"_s);
        QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
        QVERIFY(!context->takesWrites());
        // Dropping the edit leaves the next save with nothing to write. That save succeeds in
        // spite of the fault, and must not turn takesWrites() back on.
        context->rollback();
        context->save();
        QVERIFY(!context->takesWrites());
    }
    // The fault is over, but this save still has nothing to write and so gives no proof either.
    context->save();
    QVERIFY(!context->takesWrites());
    // The rollback brought the title back to 前, so this is a real change again, and its save is
    // the first write to land since the failure.
    task->setTitle(u"後"_s);
    context->save();
    QVERIFY(context->takesWrites());
}

void tst_ModelContext::rollbackRestoresSavedValues()
{
    auto context = reopen();
    auto edited = makeTask(u"edited"_s, u"元の題名"_s);
    auto deleted = makeTask(u"deleted"_s);
    context->insert(edited);
    context->insert(deleted);
    context->save();

    // One row changes both an ordinary field and its unique key, so the rollback has to restore
    // the lookup by key along with the values.
    edited->setTitle(u"新しい題名"_s);
    edited->setRemoteID(u"renamed"_s);
    context->remove(deleted);
    auto inserted = makeTask(u"inserted"_s);
    context->insert(inserted);
    context->rollback();

    QCOMPARE(edited->title(), u"元の題名"_s);
    // The same object is expected, not an equal one: code that holds a record across a rollback
    // can go on using it.
    QCOMPARE(context->fetchByKey<TaskRecord>(u"edited"_s), edited);
    QVERIFY(!context->fetchByKey<TaskRecord>(u"renamed"_s));
    QCOMPARE(context->fetchByKey<TaskRecord>(u"deleted"_s), deleted);
    QVERIFY(!context->fetchByKey<TaskRecord>(u"inserted"_s));
    // A record inserted since the last save leaves the context altogether, and the caller's
    // pointer to it stays usable.
    QVERIFY(!inserted->isInContext());
    QVERIFY(!context->hasChanges());
    // The dropped insert can be inserted again as a new row.
    context->insert(inserted);
    context->save();
    // The edited row, the row whose removal was undone, and the one inserted again.
    QCOMPARE(context->fetch<TaskRecord>().size(), 3);
}

void tst_ModelContext::saveOrUndoTakesBackOnlyItsOwnChanges_data()
{
    // The two expected outcomes are kept apart, since saveOrUndo stores what was already pending,
    // then runs the given changes and saves those. "earlier" fails the first of these saves, "own"
    // the second, and "raise" throws from within the changes.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("earlierStored");
    QTest::addColumn<bool>("ownStored");
    QTest::newRow("nothing fails: both stored") << u""_s << true << true;
    QTest::newRow("earlier changes fail to store: own never made")
        << u"earlier"_s << false << false;
    QTest::newRow("own save fails") << u"own"_s << true << false;
    QTest::newRow("own changes raise half way") << u"raise"_s << true << false;
}

// An edit whose save failed waits in the context for the next save; a later
// unit that fails must not take it with its own changes.
void tst_ModelContext::saveOrUndoTakesBackOnlyItsOwnChanges()
{
    QFETCH(QString, failure);
    QFETCH(bool, earlierStored);
    QFETCH(bool, ownStored);
    auto context = reopen();
    auto earlier = makeTask(u"earlier"_s, u"前"_s);
    auto own = makeTask(u"own"_s, u"前"_s);
    auto removed = makeTask(u"removed"_s);
    for (const auto &task : {earlier, own, removed})
        context->insert(task);
    context->save();
    // Edit and failed save together leave one change waiting in the context and use up the hook,
    // which is the state the unit below starts from.
    earlier->setTitle(u"先の編集"_s);
    context->failNextSaveForTesting(u"disk full"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());

    // Arms the hook for the first save inside saveOrUndo, the one that stores the waiting edit.
    if (failure == u"earlier"_s)
        context->failNextSaveForTesting(u"disk full"_s);
    if (failure == u"own"_s) {
        // The changed signal tells that the waiting edit has been stored. Arming the hook at that
        // moment makes the following save fail, the one for the unit's own changes. The connection
        // fires once, so later signals do not arm it again.
        connect(
            context.get(), &ModelContext::changed, this,
            [&] { context->failNextSaveForTesting(u"disk full"_s); }, Qt::SingleShotConnection);
    }
    bool made = false;
    const auto changes = [&] {
        made = true;
        own->setTitle(u"後"_s);
        context->remove(removed);
        context->insert(makeTask(u"inserted"_s));
        // Thrown after an edit, a removal and an insert, so each of the three kinds of change has
        // to be undone.
        if (failure == u"raise"_s)
            throw StoreError(StoreError::Case::saveFailed, u"unreadable"_s);
    };
    if (failure.isEmpty())
        context->saveOrUndo(changes);
    else
        QVERIFY_THROWS_EXCEPTION(StoreError, context->saveOrUndo(changes));

    // When the earlier changes cannot be stored, the unit's own changes must not even be started.
    QCOMPARE(made, failure != u"earlier"_s);
    QCOMPARE(earlier->title(), u"先の編集"_s);
    // The earlier edit is the one thing that may still be pending afterwards; the unit's own
    // changes are either stored or undone.
    QCOMPARE(context->hasChanges(), !earlierStored);
    QCOMPARE(own->title(), ownStored ? u"後"_s : u"前"_s);
    QCOMPARE(context->fetchByKey<TaskRecord>(u"removed"_s) == nullptr, ownStored);
    QCOMPARE(context->fetchByKey<TaskRecord>(u"inserted"_s) != nullptr, ownStored);
    auto onDisk = reopen();
    QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"earlier"_s)->title(),
             earlierStored ? u"先の編集"_s : u"前"_s);
    QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"own"_s)->title(), ownStored ? u"後"_s : u"前"_s);
    // Three in all cases: either the inserted row has replaced the removed one, or the original
    // rows are still there.
    QCOMPARE(onDisk->fetch<TaskRecord>().size(), 3);
}

void tst_ModelContext::duplicateUniqueKeyNeverReachesTheFile()
{
    auto context = reopen();
    context->insert(makeTask(u"same"_s));
    // This clash is with a row not yet saved, the one after the save with a stored row. Both are
    // refused by the insert itself, and the refusal does not spoil the row already there.
    QVERIFY_THROWS_EXCEPTION(StoreError, context->insert(makeTask(u"same"_s)));
    context->save();
    QVERIFY_THROWS_EXCEPTION(StoreError, context->insert(makeTask(u"same"_s)));

    // A key taken over by a setter is caught by the store's constraint.
    auto other = makeTask(u"other"_s);
    context->insert(other);
    context->save();
    // The setter accepts the taken key; the clash surfaces in the save.
    other->setRemoteID(u"same"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    // Gives the row its old key back. Otherwise the clash would stay pending and fail the saves
    // that follow.
    context->rollback();

    // Deleting a row frees its key for a new row in the same save.
    context->remove(context->fetchByKey<TaskRecord>(u"same"_s));
    auto replacement = makeTask(u"same"_s, u"置き換え"_s);
    context->insert(replacement);
    context->save();

    context.reset();
    auto onDisk = reopen();
    FetchDescriptor<TaskRecord> same;
    // Scans the rows with a predicate instead of asking by key, because a lookup by key returns
    // one row and could not show a duplicate.
    same.predicate = [](const TaskRecord &task) { return task.remoteID() == u"same"_s; };
    const auto rows = onDisk->fetch(same);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->title(), u"置き換え"_s);
}

void tst_ModelContext::changedNamesTheModelsOncePerSave()
{
    auto context = ModelContext::openInMemory();
    QSignalSpy spy(context.get(), &ModelContext::changed);
    context->insert(makeTask(u"a"_s));
    context->insert(makeTask(u"b"_s));
    context->insert(std::make_shared<CalendarRecord>(u"cal"_s, u"仕事"_s, std::nullopt, true, true,
                                                     u"owner"_s, false, true, std::nullopt,
                                                     std::nullopt));
    // Inserts alone emit nothing; the signal waits for the save.
    QCOMPARE(spy.size(), 0);
    context->save();
    QCOMPARE(spy.size(), 1);
    // Three new rows of two kinds give one signal whose argument combines both kinds as flags.
    QCOMPARE(spy[0][0].value<ModelKinds>(), ModelKinds(ModelKind::task | ModelKind::calendar));

    // A save without changes stays silent.
    context->save();
    QCOMPARE(spy.size(), 1);

    context->fetchByKey<TaskRecord>(u"a"_s)->setTitle(u"x"_s);
    context->rollback();
    // Rollback emits too, since the values that listeners may have read have gone back.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[1][0].value<ModelKinds>(), ModelKinds(ModelKind::task));

    // Setting a title to the value it already has does not count as a change.
    context->fetchByKey<TaskRecord>(u"a"_s)->setTitle(
        context->fetchByKey<TaskRecord>(u"a"_s)->title());
    QVERIFY(!context->hasChanges());
}

void tst_ModelContext::observersHearOfEveryLiveRowChange_data()
{
    // Steps run in order on a store holding the saved rows a and b. The second column is the
    // complete log expected, so a row also states what must not be heard.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("insert") << QStringList{u"insert c"_s} << QStringList{u"added c"_s};
    QTest::newRow("edit") << QStringList{u"retitle a"_s} << QStringList{u"changed a 変更後"_s};
    QTest::newRow("edit set back") << QStringList{u"retitle a"_s, u"title back a"_s}
                                   << QStringList{u"changed a 変更後"_s, u"changed a 買い物"_s};
    QTest::newRow("new key") << QStringList{u"rename a"_s}
                             << QStringList{u"changed renamed 買い物"_s};
    QTest::newRow("remove") << QStringList{u"remove a"_s} << QStringList{u"removed a"_s};
    // Once removed, the row is no longer live, and editing the record still held by the caller
    // tells observers nothing.
    QTest::newRow("edit of a removed row")
        << QStringList{u"remove a"_s, u"retitle a"_s} << QStringList{u"removed a"_s};
    // Observers hear of an edit when it is made, so a save, whether it works or fails, has nothing
    // to add.
    QTest::newRow("save tells nothing more")
        << QStringList{u"retitle a"_s, u"save"_s} << QStringList{u"changed a 変更後"_s};
    QTest::newRow("failed save tells nothing more")
        << QStringList{u"retitle a"_s, u"failing save"_s} << QStringList{u"changed a 変更後"_s};
    QTest::newRow("rollback of an insert")
        << QStringList{u"insert c"_s, u"rollback"_s} << QStringList{u"added c"_s, u"removed c"_s};
    QTest::newRow("rollback of a removal")
        << QStringList{u"remove a"_s, u"rollback"_s} << QStringList{u"removed a"_s, u"added a"_s};
    QTest::newRow("rollback of an edit")
        << QStringList{u"retitle a"_s, u"rollback"_s}
        << QStringList{u"changed a 変更後"_s, u"changed a 買い物"_s};
    // The row is announced as added before its restored title is reported, so an observer hears of
    // a change only for a row it knows.
    QTest::newRow("rollback of an edited removal")
        << QStringList{u"retitle a"_s, u"remove a"_s, u"rollback"_s}
        << QStringList{u"changed a 変更後"_s, u"removed a"_s, u"added a"_s, u"changed a 買い物"_s};
    QTest::newRow("removed observer")
        << QStringList{u"stop listening"_s, u"retitle a"_s} << QStringList{};
}

void tst_ModelContext::observersHearOfEveryLiveRowChange()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, heard);

    auto context = reopen();
    auto a = makeTask(u"a"_s);
    context->insert(a);
    context->insert(makeTask(u"b"_s));
    context->save();
    TaskLog log;
    // Registered after the base rows are saved, which keeps their inserts out of the log.
    context->addObserver(log);

    for (const QString &step : steps) {
        if (step == u"insert c"_s) {
            context->insert(makeTask(u"c"_s));
        } else if (step == u"retitle a"_s) {
            a->setTitle(u"変更後"_s);
        } else if (step == u"title back a"_s) {
            a->setTitle(u"買い物"_s);
        } else if (step == u"rename a"_s) {
            a->setRemoteID(u"renamed"_s);
        } else if (step == u"remove a"_s) {
            context->remove(a);
        } else if (step == u"save"_s) {
            context->save();
        } else if (step == u"failing save"_s) {
            context->failNextSaveForTesting(u"full disk"_s);
            QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
        } else if (step == u"rollback"_s) {
            context->rollback();
        } else if (step == u"stop listening"_s) {
            context->removeObserver(log);
        } else {
            // A step name without a branch fails the test instead of being skipped unnoticed.
            QFAIL("unknown step");
        }
    }
    QCOMPARE(log.lines, heard);
}

void tst_ModelContext::fetchFailureHookRaises()
{
    auto context = ModelContext::openInMemory();
    // Stays in force until it is cleared, so both kinds of fetch below raise without setting it
    // again.
    context->setFetchFailureForTesting(u"読み込み失敗"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, context->fetch<TaskRecord>());
    QVERIFY_THROWS_EXCEPTION(StoreError, context->fetchByKey<TaskRecord>(u"a"_s));
    context->setFetchFailureForTesting(std::nullopt);
    QVERIFY(context->fetch<TaskRecord>().isEmpty());
}

void tst_ModelContext::saveFailureHookFailsEverySaveWhileSet()
{
    auto context = reopen();
    // Unlike failNextSaveForTesting, which lapses after one save, this failure lasts until it is
    // set to nullopt. Two refused saves in a row show the difference.
    context->setSaveFailureForTesting(u"disk full"_s);
    context->insert(makeTask(u"a"_s));
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    QVERIFY(context->hasChanges());
    context->setSaveFailureForTesting(std::nullopt);
    context->save();
    QVERIFY(!context->hasChanges());
    QVERIFY(reopen()->fetchByKey<TaskRecord>(u"a"_s));
}

void tst_ModelContext::keysHandedOverInOneUnit_data()
{
    // Rows titled a, b and c hold the keys A, B and C. "b:A" gives row b the
    // key A; "-b" removes row b. `holders` lists the rows by key afterwards.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("holders");
    // Row a takes B while row b still holds it. The two clash for a moment, but by the time of the
    // save b is gone, so the unit as a whole is valid.
    QTest::newRow("takes the key of a row removed after")
        << QStringList{u"a:B"_s, u"-b"_s} << QStringList{u"B:a"_s, u"C:c"_s};
    QTest::newRow("takes the key of a row removed before")
        << QStringList{u"-b"_s, u"a:B"_s} << QStringList{u"B:a"_s, u"C:c"_s};
    // Writing the rows one after the other cannot work here: a cannot become B before b has left
    // it, and b cannot become A before a has. The save has to get past the unique constraint in
    // some other way than by choosing an order.
    QTest::newRow("two rows swap keys")
        << QStringList{u"a:B"_s, u"b:A"_s} << QStringList{u"A:b"_s, u"B:a"_s, u"C:c"_s};
    QTest::newRow("three rows rotate keys")
        << QStringList{u"a:B"_s, u"b:C"_s, u"c:A"_s} << QStringList{u"A:c"_s, u"B:a"_s, u"C:b"_s};
    // Moving a to X frees A for b, and that in turn frees B for c.
    QTest::newRow("a key passed on twice")
        << QStringList{u"a:X"_s, u"b:A"_s, u"c:B"_s} << QStringList{u"A:b"_s, u"B:c"_s, u"X:a"_s};
}

void tst_ModelContext::keysHandedOverInOneUnit()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, holders);
    auto context = reopen();
    // Looked up by title, which stays fixed during the steps while the keys move between rows.
    QHash<QString, std::shared_ptr<TaskRecord>> rows;
    for (const QString &title : {u"a"_s, u"b"_s, u"c"_s}) {
        rows.insert(title, makeTask(title.toUpper(), title));
        context->insert(rows[title]);
    }
    context->save();

    for (const QString &step : steps) {
        // "-b" without its first character names row b; "a:B" splits at the colon into row a and
        // its new key B.
        if (step.startsWith(u'-'))
            context->remove(rows[step.mid(1)]);
        else
            rows[step.section(u':', 0, 0)]->setRemoteID(step.section(u':', 1));
    }

    // Runs both before and after the save, because lookups and key checks have to follow the moves
    // while they are still pending. A holder such as "B:a" reads as key first, title second.
    const auto checkHolders = [&](ModelContext &store) {
        QCOMPARE(store.count<TaskRecord>(), holders.size());
        for (const QString &holder : holders) {
            const auto row = store.fetchByKey<TaskRecord>(holder.section(u':', 0, 0));
            QVERIFY2(row, qPrintable(holder));
            QCOMPARE(row->title(), holder.section(u':', 1));
            // A key in use must refuse another insert, even if its present holder has just taken
            // it over. The refused record must leave nothing behind, or the count in the next run
            // would be off.
            QVERIFY_THROWS_EXCEPTION(StoreError,
                                     store.insert(makeTask(holder.section(u':', 0, 0))));
        }
    };
    checkHolders(*context);
    // A failing check inside the lambda returns from the lambda alone, so the test has to ask for
    // the result and stop by itself.
    if (QTest::currentTestFailed())
        return;
    context->save();
    QVERIFY(!context->hasChanges());
    checkHolders(*context);
    if (QTest::currentTestFailed())
        return;

    // Later saves still work: edits, a new row, and another move.
    const auto first = context->fetchByKey<TaskRecord>(holders[0].section(u':', 0, 0));
    first->setTitle(u"later"_s);
    first->setRemoteID(u"moved"_s);
    context->insert(makeTask(holders[0].section(u':', 0, 0), u"new"_s));
    context->save();
    context.reset();
    auto onDisk = reopen();
    QCOMPARE(onDisk->fetchByKey<TaskRecord>(u"moved"_s)->title(), u"later"_s);
    QCOMPARE(onDisk->fetchByKey<TaskRecord>(holders[0].section(u':', 0, 0))->title(), u"new"_s);
    // The other holders were not touched by the last unit and must still be stored as the steps
    // left them.
    for (const QString &holder : holders.mid(1))
        QCOMPARE(onDisk->fetchByKey<TaskRecord>(holder.section(u':', 0, 0))->title(),
                 holder.section(u':', 1));
}

void tst_ModelContext::valueSetBackLeavesTheRowClean_data()
{
    // The rows cover different kinds of value, because each has to be compared with its stored
    // counterpart. The last one changes three fields before setting any of them back.
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("text") << QStringList{u"title"_s};
    QTest::newRow("optional text") << QStringList{u"notes"_s};
    QTest::newRow("flag") << QStringList{u"hidden"_s};
    QTest::newRow("optional instant") << QStringList{u"localDeletedAt"_s};
    QTest::newRow("unique key") << QStringList{u"remoteID"_s};
    QTest::newRow("several fields") << QStringList{u"title"_s, u"remoteID"_s, u"hidden"_s};
}

void tst_ModelContext::valueSetBackLeavesTheRowClean()
{
    QFETCH(QStringList, fields);
    auto context = reopen();
    auto task = makeTask(u"a"_s);
    context->insert(task);
    context->save();
    QSignalSpy spy(context.get(), &ModelContext::changed);
    // Made after the base save, so that commit is already part of its baseline.
    CommitWatch commits(m_path);

    for (const QString &field : fields) {
        setField(*task, field, true);
        QVERIFY(context->hasChanges());
    }
    for (const QString &field : fields)
        setField(*task, field, false);
    QVERIFY(!context->hasChanges());
    // Must do nothing at all: no signal to listeners and no commit that another connection could
    // notice.
    context->save();
    QCOMPARE(spy.size(), 0);
    QVERIFY(!commits.sawCommit());
    // Matters most where the unique key went away and came back: the lookup has to find the row
    // under a again.
    QCOMPARE(context->fetchByKey<TaskRecord>(u"a"_s), task);

    // A real change afterwards is still saved.
    setField(*task, fields.first(), true);
    context->save();
    QCOMPARE(spy.size(), 1);
    QVERIFY(commits.sawCommit());
}

void tst_ModelContext::rowInsertedAndRemovedInOneUnitLeavesNothing()
{
    auto context = reopen();
    context->insert(makeTask(u"kept"_s));
    context->save();
    QSignalSpy spy(context.get(), &ModelContext::changed);
    CommitWatch commits(m_path);

    auto task = makeTask(u"brief"_s);
    // Insert, edit and removal cancel each other out before any save, leaving nothing to write.
    context->insert(task);
    task->setTitle(u"変更"_s);
    context->remove(task);
    // A second record type, whose key is its own generated id, goes through the same cycle.
    auto mutation = std::make_shared<PendingTaskMutation>(u"create"_s, u"brief"_s, u"list-1"_s,
                                                          u"x"_s, std::nullopt, std::nullopt, false,
                                                          std::nullopt, std::nullopt);
    context->insert(mutation);
    context->remove(mutation);

    QVERIFY(!context->hasChanges());
    QVERIFY(!task->isInContext() && !mutation->isInContext());
    // The id given out by the insert is taken back; 0 stands for a record without a row.
    QCOMPARE(task->persistentID(), 0);
    QVERIFY(!context->fetchByKey<TaskRecord>(u"brief"_s));
    QVERIFY(!context->fetchByKey<PendingTaskMutation>(mutation->id()));
    QCOMPARE(context->count<TaskRecord>(), 1);
    QCOMPARE(context->count<PendingTaskMutation>(), 0);
    context->save();
    QCOMPARE(spy.size(), 0);
    QVERIFY(!commits.sawCommit());

    // Untracked, the record's setters reach nothing, and it can come back as a new row.
    task->setTitle(u"戻す"_s);
    QVERIFY(!context->hasChanges());
    context->insert(task);
    context->save();
    context.reset();
    QCOMPARE(reopen()->fetchByKey<TaskRecord>(u"brief"_s)->title(), u"戻す"_s);
}

void tst_ModelContext::recordsOutliveTheirContext()
{
    auto context = reopen();
    auto stored = makeTask(u"stored"_s);
    auto removed = makeTask(u"removed"_s);
    context->insert(stored);
    context->insert(removed);
    context->save();
    auto unsaved = makeTask(u"unsaved"_s);
    context->insert(unsaved);
    // Gives the context three different states to let go of: a stored row with an unsaved edit, a
    // removal not yet saved, and an insert never saved.
    stored->setTitle(u"編集中"_s);
    context->remove(removed);
    // The test still holds the records, so they survive this and have to be detached from the
    // context.
    context.reset();

    // An undo step or a view may still hold them; their setters touch no freed table.
    for (const auto &task : {stored, removed, unsaved}) {
        QVERIFY(!task->isInContext());
        task->setTitle(u"あとから"_s);
        // The key setter is tried as well, since inside a context a key change also has to be
        // reflected in lookups.
        task->setRemoteID(task->remoteID() + u"-later"_s);
        QCOMPARE(task->title(), u"あとから"_s);
    }
    // The unsaved edit died with its context.
    QCOMPARE(reopen()->fetchByKey<TaskRecord>(u"stored"_s)->title(), u"買い物"_s);
}

void tst_ModelContext::saveFailuresSayWhatHappened()
{
    auto context = reopen();
    context->insert(makeTask(u"a"_s));
    context->failNextSaveForTesting(u"disk full"_s);
    // Caught by hand because the error's contents are checked. QFAIL reports and returns instead
    // of throwing, so the handler below does not swallow it.
    try {
        context->save();
        QFAIL("the save must fail");
    } catch (const StoreError &error) {
        // An injected failure has a case of its own and passes on the hook's text unchanged, which
        // tells it apart from a failure reported by SQLite.
        QCOMPARE(error.errorCase(), StoreErrorCase::injectedForTesting);
        QCOMPARE(error.description(), u"disk full"_s);
    }
    // The hook has lapsed, so this stores row a, which the clash below needs.
    context->save();

    auto other = makeTask(u"b"_s);
    context->insert(other);
    context->save();
    other->setRemoteID(u"a"_s);
    try {
        context->save();
        QFAIL("a key held twice must fail the save");
    } catch (const StoreError &error) {
        QCOMPARE(error.errorCase(), StoreErrorCase::saveFailed);
        // SQLite's own English words go on a line below the sentence the user reads.
        const QStringList lines = error.description().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), u"ローカルデータを保存できませんでした。"_s);
        QVERIFY(lines.at(1).contains(u"UNIQUE"_s));
    }
    QVERIFY(context->hasChanges());
}

void tst_ModelContext::newStoreIsPrivateAndVersioned()
{
    {
        // The block closes the context before the file and its folder are examined.
        auto context = reopen();
        context->insert(makeTask(u"a"_s));
        context->save();
    }
    // The mask keeps the group's and others' read and execute bits of the store's folder, and none
    // of them may be set.
    QCOMPARE(QFile::permissions(QFileInfo(m_path).absolutePath()) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    // Qt reports the owner's rights a second time as those of the current user, so both pairs
    // appear although the file has just the owner's two bits.
    QCOMPARE(QFile::permissions(m_path), QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadUser | QFile::WriteUser));

    // Reads the file through plain SQLite, so the checks do not depend on the context's own
    // account of it.
    SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READONLY);
    // The schema version lives in SQLite's user_version field, the one the test for newer stores
    // overwrites with 99.
    QCOMPARE(database.execAndGet("PRAGMA user_version").getInt(), ModelContext::schemaVersion);
    QCOMPARE(QString::fromStdString(database.execAndGet("PRAGMA journal_mode").getString()),
             u"wal"_s);
    // Joining the names in rowid order lets one string check that the tables exist, that there are
    // no others, and in which order they stand.
    const std::string tables =
        database
            .execAndGet("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                        "WHERE type = 'table' ORDER BY rowid)")
            .getString();
    QCOMPARE(QString::fromStdString(tables),
             u"TaskListRecord,TaskRecord,PendingTaskMutation,CalendarRecord,CalendarEventRecord,"
             "PendingCalendarMutation"_s);
}

void tst_ModelContext::unusableFileIsReportedAndLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<StoreErrorCase>("errorCase");
    // The reasons to refuse lie at different depths: not a database at all, a database without the
    // store's tables, a store with a higher version number, and one with the right version but an
    // extra column. Each needs its own error case.
    QTest::newRow("random bytes") << u"garbage"_s << StoreErrorCase::openFailed;
    QTest::newRow("another program's database") << u"foreign"_s << StoreErrorCase::notDorvikFile;
    QTest::newRow("store of a newer version") << u"newer"_s << StoreErrorCase::newerVersion;
    QTest::newRow("store with a changed table") << u"mismatch"_s << StoreErrorCase::schemaMismatch;
}

void tst_ModelContext::unusableFileIsReportedAndLeftUntouched()
{
    QFETCH(QString, kind);
    QFETCH(StoreErrorCase, errorCase);
    // SQLite would create the file but not the folder around it.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (kind == u"garbage"_s) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else if (kind == u"foreign"_s) {
        SQLite::Database database(m_path.toStdString(),
                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        database.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello')");
    } else {
        // A genuine store is made first. The temporary context is destroyed at the end of this
        // statement, before the plain connection alters the file.
        reopen()->save();
        SQLite::Database database(m_path.toStdString(), SQLite::OPEN_READWRITE);
        if (kind == u"newer"_s)
            database.exec("PRAGMA user_version = 99");
        else
            database.exec("ALTER TABLE TaskRecord ADD COLUMN surprise TEXT");
    }
    // The connections above were closed with their blocks, and closing the last one brings a
    // write-ahead log back into the main file. The digest therefore covers the altered content.
    const QByteArray before = fileDigest(m_path);
    QVERIFY(!before.isEmpty());

    try {
        reopen();
        QFAIL("opening an unusable file must fail");
    } catch (const StoreError &error) {
        QVERIFY(!error.description().isEmpty());
        QCOMPARE(error.errorCase(), errorCase);
        // The fixed sentence for the case comes first, and further detail may follow it.
        QVERIFY(error.description().startsWith(StoreError::sentence(errorCase)));
    }
    QCOMPARE(fileDigest(m_path), before);
}

void tst_ModelContext::inMemoryStoreWorks()
{
    auto context = ModelContext::openInMemory();
    QVERIFY(context->isInMemory());
    context->insert(makeTask(u"a"_s));
    context->save();
    QCOMPARE(context->count<TaskRecord>(), 1);
}

void tst_ModelContext::storeLeftMidWriteByAKilledProcessOpens()
{
    // Another process dies in the middle of the store's first write, with
    // pages already in the file: its journal is left behind, to be rolled back.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The child works on the file through plain SQLite and ends by a signal, so it does not run on
    // into the rest of the test.
    const pid_t writer = fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        SQLite::Database database(m_path.toStdString(),
                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // With room for one page, SQLite has to push changed pages into the file before the
        // commit. Fifty rows of 10,000 bytes, about 500,000 in all, go far beyond that.
        database.exec("PRAGMA cache_size = 1");
        database.exec("BEGIN IMMEDIATE");
        database.exec("CREATE TABLE half (body BLOB)");
        for (int row = 0; row < 50; ++row)
            database.exec("INSERT INTO half VALUES (randomblob(10000))");
        ::raise(SIGKILL);
    }
    int status = 0;
    // Waits for the child to be gone, so that its locks are released before the store is opened.
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    QVERIFY(WIFSIGNALED(status));
    // Confirms the starting point: without a journal left behind, the opening below would have
    // nothing to recover from.
    QVERIFY(QFileInfo::exists(m_path + u"-journal"_s));

    {
        // Rolling back the journal removes the half-made table, so the file counts as new and the
        // store can be set up in it.
        auto context = reopen();
        context->insert(makeTask(u"a"_s));
        context->save();
    }
    QCOMPARE(reopen()->count<TaskRecord>(), 1);
    QVERIFY(!QFileInfo::exists(m_path + u"-journal"_s));
}

void tst_ModelContext::readOnlyFileReadsAndRefusesEverySave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened for reading") << u"api"_s;
    QTest::newRow("file without write permission") << u"permission"_s;
    // Closed cleanly, the store has no log or index beside it, and none can be made.
    QTest::newRow("read-only folder after a normal quit") << u"folder"_s;
    QTest::newRow("read-only folder after a crash") << u"crashed"_s;
}

// A read-only folder, file or file system: what was stored shows, and each
// save fails and says so, rather than seeming to succeed.
void tst_ModelContext::readOnlyFileReadsAndRefusesEverySave()
{
    QFETCH(QString, how);
    const QString crashed = m_folder->filePath(u"crashed"_s);
    {
        auto context = reopen();
        QVERIFY(!context->isReadOnly());
        context->insert(makeTask(u"a"_s, u"前"_s));
        context->save();
        if (how == u"crashed") {
            // The files as a process killed now would leave them.
            QVERIFY(QDir().mkpath(crashed));
            // Copied while the context is still open, because closing it would fold the log into
            // the main file. The three files belong together: the committed row may so far be in
            // the log alone.
            for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QVERIFY(QFile::copy(m_path + suffix, crashed + u"/Dorvik.sqlite"_s + suffix));
            // An empty log would make this case no different from a normal quit.
            QVERIFY(QFileInfo(crashed + u"/Dorvik.sqlite-wal"_s).size() > 0);
        }
    }
    if (how == u"crashed")
        m_path = crashed + u"/Dorvik.sqlite"_s;
    // Created after m_path has its final value, and opened again at the end to compare the
    // contents with this digest.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    // Declared ahead of the context, so that the context is destroyed first on all ways out of the
    // test.
    std::optional<ReadOnlyFolder> folder;
    std::unique_ptr<ModelContext> context;
    if (how == u"api") {
        context = ModelContext::openFileReadOnly(m_path);
    } else if (how == u"folder" || how == u"crashed") {
        // After a normal close no log may remain; the crash case is the one that brings its own.
        QVERIFY(!QFileInfo::exists(m_path + u"-wal"_s) || how == u"crashed");
        folder.emplace(QFileInfo(m_path).path());
        SKIP_UNLESS_READ_ONLY(*folder);
        context = ModelContext::openFileReadOnly(folder->filePath(u"Dorvik.sqlite"_s));
    } else {
        // The superuser can write to the file whatever its permission bits say, so the case would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
        // Uses the ordinary opening call, which has to notice by itself that the file cannot be
        // written and settle for reading.
        context = reopen();
    }

    QVERIFY(context->isReadOnly());
    const auto task = context->fetchByKey<TaskRecord>(u"a"_s);
    QVERIFY(task);
    QCOMPARE(task->title(), u"前"_s);
    // Editing a live record is still allowed; the refusal comes with the save.
    task->setTitle(u"後"_s);
    QCOMPARE(context->failedSaveCount(), quint64(0));
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    QVERIFY_THROWS_EXCEPTION(StoreError, context->save());
    // Each refused save is counted, while the edit before them left the counter at 0.
    QCOMPARE(context->failedSaveCount(), quint64(2));
    // Closed before the last comparison, so that a write made while closing would show as well.
    context.reset();

    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), digest);
}

void tst_ModelContext::sharedTextsReadBackAsStored_data()
{
    QTest::addColumn<QString>("field");
    // The optional is what tells absent from empty, since a null QString and an empty one compare
    // equal.
    QTest::addColumn<std::optional<QString>>("value");
    // Six fields with three values each give 18 rows.
    for (const QString &field : {u"dueDateKey"_s, u"parentTaskID"_s, u"startDateKey"_s,
                                 u"endDateKey"_s, u"colorHex"_s, u"updatedAtRaw"_s}) {
        QTest::addRow("%s absent", qPrintable(field)) << field << std::optional<QString>();
        QTest::addRow("%s empty", qPrintable(field)) << field << std::optional(u""_s);
        QTest::addRow("%s set", qPrintable(field)) << field << std::optional(u"2025-03-01"_s);
    }
}

// A text that many rows repeat is read once and shared; an absent one
// (no due day, no day key) must still read back absent, not as an empty
// text that says something else.
void tst_ModelContext::sharedTextsReadBackAsStored()
{
    QFETCH(QString, field);
    QFETCH(std::optional<QString>, value);
    const SharedTextField shared = sharedTextField(field);
    {
        // The block closes this context, so the text below is loaded from the file and not taken
        // from the record just inserted.
        auto context = reopen();
        shared.store(*context, value);
        context->save();
    }
    auto context = reopen();
    QCOMPARE(shared.load(*context), value);
}

// Runs with a core application, without needing a display. The generated moc code is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ModelContext)
#include "tst_ModelContext.moc"
