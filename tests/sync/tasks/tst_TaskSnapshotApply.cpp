/*
 * Exercises the step that merges a pulled snapshot of Google task lists and tasks into the local
 * store. A test seeds an in-memory ModelContext and a temporary Settings, saves, builds remote
 * values, runs TaskSnapshotApplier and reads the rows back by ID. The times are built around
 * fetchedAt: by default a cached row was last updated at 08:00 and a remote one at 08:59, so
 * Google's copy wins unless a rule protects the local one. Titles "local" and "remote" show which
 * side won.
 */
#include "model/DistantPast.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Settings.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/TaskSnapshotApplier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The moment the pull began. Local changes at or after it may be missing from the snapshot, so
// several tests probe exactly this instant.
const QDateTime fetchedAt = QDateTime::fromString(u"2025-03-01T09:00:00Z"_s, Qt::ISODate);

RemoteTask remoteTask(const QString &id, const QString &listID, const QString &title = u"remote"_s)
{
    // Fields not set here keep the defaults of RemoteTask, so a test changes only the value it is
    // about.
    RemoteTask task;
    task.id = id;
    task.taskListID = listID;
    task.title = title;
    task.updated = u"2025-03-01T08:59:00.000Z"_s;
    return task;
}

RemoteTask decodedTask(const QByteArray &json, const QString &listID)
{
    // Goes through the real decoder, so tests using it also cover how absent JSON fields are read.
    // The list ID is set by hand because it is not part of the JSON passed in.
    RemoteTask task = RemoteTask::fromJson(QJsonDocument::fromJson(json).object());
    task.taskListID = listID;
    return task;
}

std::shared_ptr<TaskRecord> cachedTask(const QString &id, const QString &listID,
                                       const QString &title = u"local"_s)
{
    auto task = std::make_shared<TaskRecord>(
        id, listID, title, std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
        u"2025-03-01T08:00:00.000Z"_s, false, std::nullopt, std::nullopt);
    // A pull sets this flag, as remoteValuesMapOntoTheRow checks; starting with it set keeps it
    // from being a change of its own.
    task->setOrganizationMetadataSynced(true);
    return task;
}

std::shared_ptr<PendingTaskMutation> pending(const QString &kind, const QString &taskID,
                                             const QString &listID)
{
    // The time passed last is 08:50, ten minutes before the pull. Optional values stay unset;
    // createHoldsOnlyItsPossibleCopy fills in the title and send times it needs.
    return std::make_shared<PendingTaskMutation>(kind, taskID, listID, std::nullopt, std::nullopt,
                                                 std::nullopt, false, std::nullopt, std::nullopt,
                                                 fetchedAt.addSecs(-600));
}

// Seconds relative to fetchedAt; an invalid variant means "absent".
std::optional<QDateTime> relativeTime(const QVariant &offset)
{
    if (!offset.isValid())
        return std::nullopt;
    // An offset of -60 gives 08:59:00. A text would convert to 0 and so to fetchedAt, which is why
    // the "distant" marker must be handled before calling this.
    return fetchedAt.addSecs(offset.toInt());
}

} // namespace

// Fixture with helpers that run a pull and look up rows. The slots ending in _data supply rows to
// the slot of the same name, and each row runs as a test of its own.
class tst_TaskSnapshotApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void unchangedSnapshotWritesNothing();
    void listsAreUpsertedAndHiddenNeverDeleted();
    void listUpdatedTimeFollowsGoogle_data();
    void listUpdatedTimeFollowsGoogle();
    void localListChangesWinOverThePull_data();
    void localListChangesWinOverThePull();
    void createHoldsOnlyItsPossibleCopy_data();
    void createHoldsOnlyItsPossibleCopy();
    void placeholdersArePurgedOnlyWhenUnnamed();
    void taskDecisionTable_data();
    void taskDecisionTable();
    void liveCopyWinsOverDeletedCopy_data();
    void liveCopyWinsOverDeletedCopy();
    void fullReadYieldsOnlyToWritesAnsweredDuringIt_data();
    void fullReadYieldsOnlyToWritesAnsweredDuringIt();
    void remoteValuesMapOntoTheRow();
    void failedReadAppliesNothing_data();
    void failedReadAppliesNothing();

private:
    // Returns whether the pull changed something; the rest of the outcome is dropped.
    bool apply(const QList<RemoteTaskList> &lists, const QList<RemoteTask> &tasks);
    std::shared_ptr<TaskRecord> task(const QString &id) const;
    std::shared_ptr<TaskListRecord> list(const QString &id) const;
    void addList(const QString &id, const QString &title = u"List"_s);

    std::unique_ptr<QTemporaryDir> m_folder;
    // Carries the deleted-task keys that the applier consults besides the rows in the store.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ModelContext> m_context;
};

void tst_TaskSnapshotApply::init()
{
    // A new folder, settings file and store for each data row, which lets the rows reuse IDs such
    // as "t1" and "A".
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    m_context = ModelContext::openInMemory();
}

bool tst_TaskSnapshotApply::apply(const QList<RemoteTaskList> &lists,
                                  const QList<RemoteTask> &tasks)
{
    // Builds a new applier per call, so one pull can affect the next only through the store and
    // the settings. The snapshot names no fully listed list and has no answer time from Google, so
    // it counts as a read of changes; fullReadYieldsOnlyToWritesAnsweredDuringIt builds its own
    // snapshot for the other case.
    return TaskSnapshotApplier(*m_context, *m_settings).apply({lists, tasks, fetchedAt}).changed;
}

std::shared_ptr<TaskRecord> tst_TaskSnapshotApply::task(const QString &id) const
{
    // Gives null when there is no such row, which the tests use to check that a task was purged or
    // never inserted.
    return m_context->fetchByKey<TaskRecord>(id);
}

std::shared_ptr<TaskListRecord> tst_TaskSnapshotApply::list(const QString &id) const
{
    return m_context->fetchByKey<TaskListRecord>(id);
}

void tst_TaskSnapshotApply::addList(const QString &id, const QString &title)
{
    // The list starts visible and without an update time from Google. It is not saved here: list()
    // finds the unsaved row, and the tests save once their seed is complete.
    m_context->insert(
        std::make_shared<TaskListRecord>(id, title, true, std::nullopt, std::nullopt));
}

void tst_TaskSnapshotApply::unchangedSnapshotWritesNothing()
{
    const QList<RemoteTaskList> lists{{u"L1"_s, u"仕事"_s, u"2025-03-01T08:00:00.000Z"_s}};
    // Links and assignment details are stored as JSON text, so encoding them must give the same
    // text every time or this task would count as changed on each pull. It has no "updated" value
    // either, so a comparison of times alone could not show that it is unchanged.
    RemoteTask full =
        decodedTask(R"({"id":"t1","title":"企画書","notes":"メモ","due":"2025-03-05T00:00:00.000Z",
        "links":[{"type":"email","link":"https://mail.example/1"}],
        "assignmentInfo":{"surfaceType":"DOCUMENT","linkToTask":"https://docs.example/d"}})",
                    u"L1"_s);
    const QList<RemoteTask> tasks{full, remoteTask(u"t2"_s, u"L1"_s)};
    QVERIFY(apply(lists, tasks));
    // Clears the changes of the first pull, so that hasChanges() below speaks only of the second.
    m_context->save();
    QVERIFY(!apply(lists, tasks));
    QVERIFY(!m_context->hasChanges());
}

// The list part of a snapshot is taken as the complete listing: a list missing from it is hidden,
// while its row and its tasks stay in the store.
void tst_TaskSnapshotApply::listsAreUpsertedAndHiddenNeverDeleted()
{
    addList(u"gone"_s);
    addList(u"kept"_s, u"old title"_s);
    addList(u"unticked"_s);
    list(u"unticked"_s)->setVisible(false); // by the user
    m_context->insert(cachedTask(u"t-gone"_s, u"gone"_s));
    m_context->save();

    // Leaves out "gone" and "unticked", one visible and one already hidden, to show that absence
    // treats the two differently.
    QVERIFY(apply({{u"kept"_s, u"new title"_s, std::nullopt},
                   {u"new"_s, u"新規"_s, u"2025-03-01T00:00:00.000Z"_s}},
                  {}));
    QCOMPARE(list(u"kept"_s)->title(), u"new title"_s);
    QVERIFY(list(u"kept"_s)->isVisible());
    const auto added = list(u"new"_s);
    QVERIFY(added->isVisible());
    QCOMPARE(added->updatedAtRaw(), u"2025-03-01T00:00:00.000Z"_s);
    // Being added by a pull does not count as having had its tasks synced.
    QVERIFY(!added->lastTasksSyncAt());
    // Hiding records that the list was visible until then. "unticked" was hidden before it
    // vanished, so it gets no such record and will not be shown again on its return.
    QVERIFY(!list(u"gone"_s)->isVisible());
    QVERIFY(list(u"gone"_s)->wasShownBeforeUnlisted());
    QVERIFY(task(u"t-gone"_s));
    QVERIFY(!list(u"unticked"_s)->isVisible());
    QVERIFY(!list(u"unticked"_s)->wasShownBeforeUnlisted());
    // Both are known gone from Google, ticked or not; the listed ones are not.
    QVERIFY(list(u"gone"_s)->isUnlistedOnGoogle());
    QVERIFY(list(u"unticked"_s)->isUnlistedOnGoogle());
    QVERIFY(!list(u"kept"_s)->isUnlistedOnGoogle() && !added->isUnlistedOnGoogle());

    // A list that comes back is ticked again when only its absence unticked
    // it; the one the user unticked stays unticked.
    QVERIFY(apply({{u"gone"_s, u"List"_s, std::nullopt}, {u"unticked"_s, u"List"_s, std::nullopt}},
                  {}));
    QVERIFY(list(u"gone"_s)->isVisible());
    // The record is used up by the return; left in place, it would describe an absence that is
    // over.
    QVERIFY(!list(u"gone"_s)->wasShownBeforeUnlisted());
    QVERIFY(!list(u"unticked"_s)->isVisible());
    QVERIFY(!list(u"gone"_s)->isUnlistedOnGoogle() && !list(u"unticked"_s)->isUnlistedOnGoogle());
    m_context->save();
    // "kept" and "new" are missing for the second time here; hiding a list that is already hidden
    // must not count as a change.
    QVERIFY(!apply({{u"gone"_s, u"List"_s, std::nullopt}, {u"unticked"_s, u"List"_s, std::nullopt}},
                   {}));
}

void tst_TaskSnapshotApply::listUpdatedTimeFollowsGoogle_data()
{
    QTest::addColumn<QVariant>("cached"); // invalid: absent
    QTest::addColumn<QVariant>("remote");
    QTest::addColumn<bool>("expectedChanged");

    const QVariant earlier(u"2025-03-01T08:00:00.000Z"_s);
    const QVariant later(u"2025-03-01T08:30:00.000Z"_s);
    QTest::newRow("newer on Google") << earlier << later << true;
    QTest::newRow("first time given") << QVariant() << later << true;
    // The time is copied, not weighed: when Google stops giving one, the cached value is cleared,
    // and that counts as a change.
    QTest::newRow("no longer given") << earlier << QVariant() << true;
    QTest::newRow("the same") << earlier << earlier << false;
}

void tst_TaskSnapshotApply::listUpdatedTimeFollowsGoogle()
{
    QFETCH(QVariant, cached);
    QFETCH(QVariant, remote);
    QFETCH(bool, expectedChanged);
    // An invalid variant becomes an absent value, which differs from a text that is merely empty.
    const auto optionalText = [](const QVariant &value) {
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    };
    m_context->insert(std::make_shared<TaskListRecord>(u"L"_s, u"List"_s, true,
                                                       optionalText(cached), std::nullopt));
    m_context->save();

    // Title and visibility are equal on both sides, so the result depends on the update time
    // alone.
    QCOMPARE(apply({{u"L"_s, u"List"_s, optionalText(remote)}}, {}), expectedChanged);
    QCOMPARE(list(u"L"_s)->updatedAtRaw(), optionalText(remote));
}

void tst_TaskSnapshotApply::localListChangesWinOverThePull_data()
{
    QTest::addColumn<QVariant>("changedAt");
    QTest::addColumn<QVariant>("deletedAt");
    QTest::addColumn<bool>("inSnapshot");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<bool>("expectedVisible");

    // One second before the pull, at 08:59:59, the rename is not protected and Google's title
    // replaces it.
    QTest::newRow("renamed before the pull began")
        << QVariant(-1) << QVariant() << true << u"remote"_s << true;
    // Exactly 09:00:00 counts as during the pull, since the listing may have been read before the
    // rename.
    QTest::newRow("renamed as the pull began")
        << QVariant(0) << QVariant() << true << u"local"_s << true;
    // A rename at 09:00:05 also keeps the list visible, although its absence from the listing
    // would otherwise hide it.
    QTest::newRow("renamed during the pull, gone on Google")
        << QVariant(5) << QVariant() << false << u"local"_s << true;
    // Deleted an hour before the pull but still listed by Google: the row keeps its own title, so
    // a deletion needs no recent time to win.
    QTest::newRow("deleted here") << QVariant() << QVariant(-3600) << true << u"local"_s << true;
}

void tst_TaskSnapshotApply::localListChangesWinOverThePull()
{
    QFETCH(QVariant, changedAt);
    QFETCH(QVariant, deletedAt);
    QFETCH(bool, inSnapshot);
    QFETCH(QString, expectedTitle);
    QFETCH(bool, expectedVisible);

    addList(u"L"_s, u"local"_s);
    list(u"L"_s)->setLastLocalChangeAt(relativeTime(changedAt));
    list(u"L"_s)->setLocalDeletedAt(relativeTime(deletedAt));
    m_context->insert(cachedTask(u"t1"_s, u"L"_s));
    m_context->save();

    QList<RemoteTaskList> lists;
    if (inSnapshot)
        lists.append({u"L"_s, u"remote"_s, std::nullopt});
    // The task is sent even in the row whose listing lacks the list, and it is still applied
    // there: what protects tasks is the local deletion of their list, not its absence.
    apply(lists, {remoteTask(u"t1"_s, u"L"_s)});
    QCOMPARE(list(u"L"_s)->title(), expectedTitle);
    QCOMPARE(list(u"L"_s)->isVisible(), expectedVisible);
    // The tasks of a list deleted here are left alone.
    QCOMPARE(task(u"t1"_s)->title(), deletedAt.isValid() ? u"local"_s : u"remote"_s);
}

void tst_TaskSnapshotApply::createHoldsOnlyItsPossibleCopy_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("held");
    // In these three states a send went out and its result is not known, so Google may hold a task
    // that the store does not yet connect with the placeholder.
    const QStringList sentStates{u"sent, answer unknown"_s, u"stopped, outcome unknown"_s,
                                 u"stopped by the repeat guard"_s};
    // Three states with six candidates each give 18 rows. Being held needs the same list, parent
    // and title and a write time after the first send; each row expecting false breaks just one of
    // these.
    for (const QString &state : sentStates) {
        const auto row = [&](const char *candidate, bool held) {
            QTest::addRow("%s: %s", qPrintable(state), candidate)
                << state << QString::fromLatin1(candidate) << held;
        };
        row("its values, written since the send", true);
        // A title that cannot be read cannot rule the task out, so it is held like a matching one.
        row("an unreadable title", true);
        row("another title", false);
        row("written before the first send", false);
        row("under another parent", false);
        row("in another list", false);
    }
    // Nothing of these can be on Google: a like task there is another's.
    QTest::newRow("never sent") << u"never sent"_s << u"its values, written since the send"_s
                                << false;
    QTest::newRow("refused for good")
        << u"refused for good"_s << u"its values, written since the send"_s << false;
}

// A create whose answer is not known holds back only the listed tasks that
// can be the copy its send made; every other task of its list comes in, and
// a held one is listed again by a later pull.
void tst_TaskSnapshotApply::createHoldsOnlyItsPossibleCopy()
{
    QFETCH(QString, state);
    QFETCH(QString, candidate);
    QFETCH(bool, held);
    addList(u"L"_s);
    addList(u"M"_s);
    m_context->insert(cachedTask(u"t1"_s, u"L"_s));
    m_context->insert(cachedTask(u"local-new"_s, u"L"_s, u"牛乳"_s));
    auto create = pending(PendingTaskKind::create, u"local-new"_s, u"L"_s);
    create->setTitle(u"牛乳"_s);
    // Set in every state, even "never sent", where only the missing last send time tells that
    // nothing went out.
    create->setFirstSentAt(fetchedAt.addSecs(-300));
    // The last send is at 08:59, later than the copy's 08:58. The copy is still held, so the time
    // is measured from the first send at 08:55, not from the latest.
    if (state != u"never sent"_s)
        create->setLastSentAt(fetchedAt.addSecs(-60));
    if (state == u"stopped, outcome unknown"_s)
        create->setStopReason(PendingTaskStop::outcomeUnknown);
    if (state == u"stopped by the repeat guard"_s) {
        create->setStopReason(PendingTaskStop::repeatGuard);
        create->setRepeatCreateAttempted(true);
    }
    // This state has both send times as well, so only the stop reason separates it from a send
    // with an unknown answer.
    if (state == u"refused for good"_s)
        create->setStopReason(PendingTaskStop::refused);
    m_context->insert(create);
    m_context->save();

    // By default the copy matches the queued create in title and list and has no parent; the
    // branches below each spoil or blur one of those points.
    RemoteTask copy = remoteTask(u"g-copy"_s, u"L"_s, u"牛乳"_s);
    copy.updated = u"2025-03-01T08:58:00.000Z"_s;
    if (candidate == u"an unreadable title"_s) {
        copy.title = std::nullopt;
        // A missing title alone would read as an empty one, so the field must also be named as
        // unreadable.
        copy.unreadableFields = {u"title"_s};
    }
    if (candidate == u"another title"_s)
        copy.title = u"パン"_s;
    // 08:54 is one minute before the first send at 08:55, so that send cannot have made this task.
    if (candidate == u"written before the first send"_s)
        copy.updated = u"2025-03-01T08:54:00.000Z"_s;
    if (candidate == u"under another parent"_s)
        copy.parent = u"t1"_s;
    if (candidate == u"in another list"_s)
        copy.taskListID = u"M"_s;

    // Calls the applier directly because the apply() helper returns only the changed flag, and
    // this test needs pullAgainFrom.
    const TaskSnapshotApplier::Outcome outcome =
        TaskSnapshotApplier(*m_context, *m_settings)
            .apply({{{u"L"_s, u"List"_s, std::nullopt}, {u"M"_s, u"Other"_s, std::nullopt}},
                    {remoteTask(u"t1"_s, u"L"_s), copy, remoteTask(u"t2"_s, u"L"_s)},
                    fetchedAt});
    QCOMPARE(task(u"t1"_s)->title(), u"remote"_s);
    QVERIFY(task(u"t2"_s));
    // The placeholder survives in every state, because the queued create still names it.
    QVERIFY(task(u"local-new"_s));
    QCOMPARE(task(u"g-copy"_s) == nullptr, held);
    const QDateTime copyTime = QDateTime::fromString(*copy.updated, Qt::ISODateWithMs);
    // For a list with a held task the outcome gives that task's update time, here 08:58, as the
    // point to pull again from. For a list without one, value() yields an invalid QDateTime.
    QCOMPARE(outcome.pullAgainFrom.value(copy.taskListID), held ? copyTime : QDateTime());
}

void tst_TaskSnapshotApply::placeholdersArePurgedOnlyWhenUnnamed()
{
    addList(u"L"_s);
    m_context->insert(cachedTask(u"local-orphan"_s, u"L"_s));
    m_context->insert(cachedTask(u"local-patched"_s, u"L"_s));
    // A queued patch protects its placeholder just as a queued create would; what counts is that
    // some pending change names the row.
    m_context->insert(pending(PendingTaskKind::patch, u"local-patched"_s, u"L"_s));
    m_context->save();

    // An empty pull is no reason to touch tasks at all.
    QVERIFY(!apply({{u"L"_s, u"List"_s, std::nullopt}}, {}));
    QVERIFY(task(u"local-orphan"_s));

    // A single remote task is enough to start the task phase, and with it the purge of "local-"
    // rows that nothing in the queue refers to.
    QVERIFY(apply({{u"L"_s, u"List"_s, std::nullopt}}, {remoteTask(u"t1"_s, u"L"_s)}));
    QVERIFY(!task(u"local-orphan"_s));
    QVERIFY(task(u"local-patched"_s));
    m_context->save();
    // The two rows are the patched placeholder and the newly inserted "t1".
    QCOMPARE(m_context->count<TaskRecord>(), 2);
}

// The number that opens a row name is the rule that decides it. Rules are tried in that order and
// the first match settles the task, so reordering them changes results, as the "7 before 8" row
// shows.
void tst_TaskSnapshotApply::taskDecisionTable_data()
{
    QTest::addColumn<QString>("cachedList"); // empty: no cached row
    QTest::addColumn<bool>("cachedDeleted");
    // This and the move time are seconds from fetchedAt, turned into times by relativeTime(); an
    // invalid variant leaves the field absent.
    QTest::addColumn<QVariant>("localDeletedAt");
    QTest::addColumn<QVariant>("localMoveAt");
    QTest::addColumn<QString>("pendingKind"); // empty: none
    QTest::addColumn<bool>("deletedKey");
    QTest::addColumn<bool>("listDeletedHere");
    QTest::addColumn<QString>("remoteList");
    QTest::addColumn<QVariant>("remoteDeleted");
    QTest::addColumn<QString>("remoteUpdated");
    QTest::addColumn<QString>("expectedTitle"); // empty: no row
    QTest::addColumn<QString>("expectedList");
    QTest::addColumn<bool>("expectedDeleted");
    QTest::addColumn<QString>("expectedLocalDeletedAt"); // "none", "distant", "kept"

    // The two times lie on either side of the cached 08:00: 59 minutes after it and one hour
    // before it.
    const QString newer = u"2025-03-01T08:59:00.000Z"_s;
    const QString older = u"2025-03-01T07:00:00.000Z"_s;
    const QVariant none;
    // clang-format off
    QTest::newRow("1 list deleted here: skipped, not even inserted")
        << QString() << false << none << none << QString() << false << true
        << u"A"_s << none << newer << QString() << QString() << false << u"none"_s;
    // The key in the settings is enough to delete a live row. It carries no time, so the row gets
    // the distant past as its deletion time.
    QTest::newRow("2 deleted here: live row becomes deleted")
        << u"A"_s << false << none << none << QString() << true << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << true << u"distant"_s;
    // Without a row there is nothing to mark, and inserting Google's copy would bring back a task
    // the user had deleted.
    QTest::newRow("2 deleted here: never inserted")
        << QString() << false << none << none << QString() << true << false
        << u"A"_s << none << newer << QString() << QString() << false << u"none"_s;
    // Its missing deletion time is not filled in, unlike under rule 8, which gives such a row the
    // distant past.
    QTest::newRow("2 deleted here: row already deleted is left alone")
        << u"A"_s << true << none << none << QString() << true << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << true << u"none"_s;
    // The known time, 08:59:00, must not be overwritten with the distant past.
    QTest::newRow("2 deleted here: local deletion time kept")
        << u"A"_s << false << QVariant(-60) << none << QString() << true << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << true << u"kept"_s;
    QTest::newRow("3 new task inserted")
        << QString() << false << none << none << QString() << false << false
        << u"A"_s << none << newer << u"remote"_s << u"A"_s << false << u"none"_s;
    // The row is deleted but has no local deletion time, because the deletion was not made here.
    QTest::newRow("3 new task deleted on Google is inserted deleted")
        << QString() << false << none << none << QString() << false << false
        << u"A"_s << QVariant(true) << newer << u"remote"_s << u"A"_s << true << u"none"_s;
    // A move at exactly 09:00:00 counts as made during the pull, so the row stays in B even though
    // Google's update time is later than the cached one.
    QTest::newRow("4 moved here as the pull began")
        << u"B"_s << false << none << QVariant(0) << QString() << false << false
        << u"A"_s << none << newer << u"local"_s << u"B"_s << false << u"none"_s;
    // The deleted copy's time equals the cached 08:00, so it tells of nothing later than the row
    // already knows, and the live row in B stays.
    QTest::newRow("5 deleted copy under another list, left there by a move")
        << u"B"_s << false << none << none << QString() << false << false
        << u"A"_s << QVariant(true) << u"2025-03-01T08:00:00.000Z"_s << u"local"_s << u"B"_s
        << false << u"none"_s;
    // At 08:59 the deletion is later than the cached 08:00, so it is taken as real, and the row
    // takes over the other list as well.
    QTest::newRow("5 deleted under another list after the cached change")
        << u"B"_s << false << none << none << QString() << false << false
        << u"A"_s << QVariant(true) << newer << u"remote"_s << u"A"_s << true << u"none"_s;
    // The move was at 08:59, before the pull, so it no longer wins by itself; the update times
    // decide, and 07:00 loses to the cached 08:00.
    QTest::newRow("6 earlier move, Google not newer")
        << u"B"_s << false << none << QVariant(-60) << QString() << false << false
        << u"A"_s << none << older << u"local"_s << u"B"_s << false << u"none"_s;
    QTest::newRow("6 earlier move, Google newer")
        << u"B"_s << false << none << QVariant(-60) << QString() << false << false
        << u"A"_s << none << newer << u"remote"_s << u"A"_s << false << u"none"_s;
    // A tie keeps the moved row. Rule 9 settles the same tie the other way when the list has not
    // changed.
    QTest::newRow("6 earlier move, Google's time equal")
        << u"B"_s << false << none << QVariant(-60) << QString() << false << false
        << u"A"_s << none << u"2025-03-01T08:00:00.000Z"_s << u"local"_s << u"B"_s << false
        << u"none"_s;
    // An unsent edit outranks even a newer remote copy; overwriting the row would show the user's
    // change as lost while it is still queued.
    QTest::newRow("7 pending edit protects the row")
        << u"A"_s << false << none << none << PendingTaskKind::patch << false << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << false << u"none"_s;
    // The move is queued under B, the row's own list, while the snapshot still has the task in A;
    // the protection must not depend on the two lists agreeing.
    QTest::newRow("7 pending move protects the row")
        << u"B"_s << false << none << none << PendingTaskKind::move << false << false
        << u"A"_s << none << newer << u"local"_s << u"B"_s << false << u"none"_s;
    // The deletion time stays absent. Had rule 8 run first, it would have been set to the distant
    // past.
    QTest::newRow("7 before 8: pending edit of a deleted row")
        << u"A"_s << true << none << none << PendingTaskKind::patch << false << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << true << u"none"_s;
    // The row is not flagged as deleted but has a local deletion time, and that alone makes it
    // count as deleted here; the pull then sets the flag.
    QTest::newRow("8 deleted here is not revived by Google")
        << u"A"_s << false << QVariant(-60) << none << QString() << false << false
        << u"A"_s << QVariant(false) << newer << u"local"_s << u"A"_s << true << u"kept"_s;
    QTest::newRow("8 deleted without a time gets the distant past")
        << u"A"_s << true << none << none << QString() << false << false
        << u"A"_s << none << newer << u"local"_s << u"A"_s << true << u"distant"_s;
    QTest::newRow("9 remote values applied")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << QVariant(false) << newer << u"remote"_s << u"A"_s << false << u"none"_s;
    // No local deletion time is written, which later lets a full read tell this deletion from one
    // made by the user.
    QTest::newRow("9 deleted on Google")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << QVariant(true) << newer << u"remote"_s << u"A"_s << true << u"none"_s;
    // The snapshot says 07:00 and the row 08:00, so the row already holds something later than
    // what was read.
    QTest::newRow("9 older than the cached copy: pulled before our write's answer")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << none << older << u"local"_s << u"A"_s << false << u"none"_s;
    // 07:59:59.999 against 08:00:00.000: the comparison must keep milliseconds, or this would pass
    // as a tie and Google's values would be applied.
    QTest::newRow("9 older by a millisecond")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << none << u"2025-03-01T07:59:59.999Z"_s << u"local"_s << u"A"_s << false
        << u"none"_s;
    // The age check covers deletions too; an outdated one must not remove a row with a later
    // state.
    QTest::newRow("9 older, deleted on Google meanwhile")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << QVariant(true) << older << u"local"_s << u"A"_s << false << u"none"_s;
    // 17:00 at +09:00 is 08:00 UTC, the same instant as the cached time. On a tie within the same
    // list, Google's values are applied.
    QTest::newRow("9 the cached instant written with an offset")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << none << u"2025-03-01T17:00:00+09:00"_s << u"remote"_s << u"A"_s << false
        << u"none"_s;
    // Only a time that can be read and is earlier holds Google's values back; "soon" cannot be
    // parsed, so they are applied.
    QTest::newRow("9 an unreadable time from Google proves nothing")
        << u"A"_s << false << none << none << QString() << false << false
        << u"A"_s << none << u"soon"_s << u"remote"_s << u"A"_s << false << u"none"_s;
    // clang-format on
}

void tst_TaskSnapshotApply::taskDecisionTable()
{
    QFETCH(QString, cachedList);
    QFETCH(bool, cachedDeleted);
    QFETCH(QVariant, localDeletedAt);
    QFETCH(QVariant, localMoveAt);
    QFETCH(QString, pendingKind);
    QFETCH(bool, deletedKey);
    QFETCH(bool, listDeletedHere);
    QFETCH(QString, remoteList);
    QFETCH(QVariant, remoteDeleted);
    QFETCH(QString, remoteUpdated);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedList);
    QFETCH(bool, expectedDeleted);
    QFETCH(QString, expectedLocalDeletedAt);

    addList(u"A"_s);
    addList(u"B"_s);
    // Deleting A a day earlier covers the snapshot's task, which the row using this flag places in
    // A.
    if (listDeletedHere)
        list(u"A"_s)->setLocalDeletedAt(fetchedAt.addDays(-1));
    if (!cachedList.isEmpty()) {
        auto row = cachedTask(u"t1"_s, cachedList);
        row->setDeleted(cachedDeleted);
        row->setLocalDeletedAt(relativeTime(localDeletedAt));
        row->setLastLocalMoveAt(relativeTime(localMoveAt));
        m_context->insert(row);
    }
    // Filed under the list the row is cached in, not the one the snapshot names.
    if (!pendingKind.isEmpty())
        m_context->insert(pending(pendingKind, u"t1"_s, cachedList));
    // Uses the list named by the snapshot, because the stored key is made of list and task
    // together.
    if (deletedKey)
        addDeletedGoogleTaskKey(*m_settings, u"t1"_s, remoteList);
    m_context->save();

    RemoteTask remote = remoteTask(u"t1"_s, remoteList);
    remote.updated = remoteUpdated;
    // An invalid value leaves the field as RemoteTask starts out, which covers Google not sending
    // it.
    if (remoteDeleted.isValid())
        remote.deleted = remoteDeleted.toBool();
    // A second, untouched task keeps the task phase running in every row.
    apply({{u"A"_s, u"List"_s, std::nullopt}, {u"B"_s, u"List"_s, std::nullopt}},
          {remote, remoteTask(u"other"_s, u"B"_s)});

    const auto row = task(u"t1"_s);
    // An empty expected title means that no row may exist; the remaining columns then have nothing
    // to check.
    if (expectedTitle.isEmpty()) {
        QVERIFY(!row);
        return;
    }
    QVERIFY(row);
    QCOMPARE(row->title(), expectedTitle);
    QCOMPARE(row->taskListID(), expectedList);
    QCOMPARE(row->isDeleted(), expectedDeleted);
    if (expectedLocalDeletedAt == "none"_L1)
        QVERIFY(!row->localDeletedAt());
    else if (expectedLocalDeletedAt == "distant"_L1)
        QCOMPARE(row->localDeletedAt(), distantPast());
    else
        QCOMPARE(row->localDeletedAt(), relativeTime(localDeletedAt));
    // Moves and pending errors are the queue's; a pull never writes them.
    QCOMPARE(row->lastLocalMoveAt(), relativeTime(localMoveAt));
}

void tst_TaskSnapshotApply::fullReadYieldsOnlyToWritesAnsweredDuringIt_data()
{
    QTest::addColumn<bool>("fullRead");
    QTest::addColumn<QString>("listsAnsweredAt"); // empty: Google gave no time
    // The remote copy is fixed at 08:00 in this table, so 08:30 is a later cached time and 07:00
    // an older one.
    QTest::addColumn<QString>("cachedUpdated");
    QTest::addColumn<bool>("cachedDeleted");
    QTest::addColumn<QVariant>("localDeletedAt"); // seconds from fetchedAt, or "distant"
    QTest::addColumn<bool>("pendingEdit");
    QTest::addColumn<bool>("expectGoogles");

    // Google lists the task as changed at 08:00; it listed the lists at 09:00.
    const QString googleTime = u"2025-03-01T09:00:00Z"_s;
    const QString beforeTheRead = u"2025-03-01T08:30:00.000Z"_s;
    const QString older = u"2025-03-01T07:00:00.000Z"_s;
    const QVariant none;
    // clang-format off
    QTest::newRow("read of changes keeps a later cached time")
        << false << googleTime << beforeTheRead << false << none << false << false;
    // The cached 08:30 lies before Google's 09:00 answer, so a full read begun after it should
    // already reflect that state; Google's 08:00 copy replaces the row although it is older.
    QTest::newRow("full read mends a later cached time from before it began")
        << true << googleTime << beforeTheRead << false << none << false << true;
    // Half a second after Google's answer, the write may be missing from the listing, so the row
    // is kept.
    QTest::newRow("full read keeps a write answered after it began")
        << true << googleTime << u"2025-03-01T09:00:00.500Z"_s << false << none << false << false;
    // Google's time is given in whole seconds, so a write at 09:00:00 may have come before or
    // after the answer; the doubt goes in favour of the row.
    QTest::newRow("full read keeps a write answered in the second Google's time names")
        << true << googleTime << u"2025-03-01T09:00:00.000Z"_s << false << none << false << false;
    // With no time from Google, nothing shows whether 08:30 came before the read. The snapshot's
    // own fetchedAt is also 09:00 and is not used in its place.
    QTest::newRow("full read without Google's time keeps a later cached time")
        << true << QString() << beforeTheRead << false << none << false << false;
    QTest::newRow("full read leaves a task with an unsent edit")
        << true << googleTime << beforeTheRead << false << none << true << false;
    // The row is deleted without a local deletion time, so the deletion came from Google, and a
    // full listing that shows the task alive overrules it.
    QTest::newRow("full read revives a task only Google's word deleted")
        << true << googleTime << older << true << none << false << true;
    QTest::newRow("read of changes keeps a task Google deleted")
        << false << googleTime << older << true << none << false << false;
    // The distant past is what a pull writes when it knows no deletion time, so it does not prove
    // a deletion by the user and gives way to the full read.
    QTest::newRow("full read revives a task an earlier pull kept deleted")
        << true << googleTime << older << true << QVariant(u"distant"_s) << false << true;
    // A real time, here 08:59:00, marks the user's own deletion, which a full read must respect.
    QTest::newRow("full read leaves a task deleted here")
        << true << googleTime << older << true << QVariant(-60) << false << false;
    // clang-format on
}

void tst_TaskSnapshotApply::fullReadYieldsOnlyToWritesAnsweredDuringIt()
{
    QFETCH(bool, fullRead);
    QFETCH(QString, listsAnsweredAt);
    QFETCH(QString, cachedUpdated);
    QFETCH(bool, cachedDeleted);
    QFETCH(QVariant, localDeletedAt);
    QFETCH(bool, pendingEdit);
    QFETCH(bool, expectGoogles);

    addList(u"A"_s);
    auto row = cachedTask(u"t1"_s, u"A"_s);
    row->setUpdatedAtRaw(cachedUpdated);
    row->setDeleted(cachedDeleted);
    // The marker is tested first, since relativeTime() would turn the text into an offset of 0.
    const std::optional<QDateTime> deletedAt = localDeletedAt == u"distant"_s
                                                   ? std::optional(distantPast())
                                                   : relativeTime(localDeletedAt);
    row->setLocalDeletedAt(deletedAt);
    m_context->insert(row);
    if (pendingEdit)
        m_context->insert(pending(PendingTaskKind::patch, u"t1"_s, u"A"_s));
    m_context->save();

    RemoteTask remote = remoteTask(u"t1"_s, u"A"_s);
    remote.updated = u"2025-03-01T08:00:00.000Z"_s;
    TaskSyncSnapshot snapshot{{{u"A"_s, u"List"_s, std::nullopt}}, {remote}, fetchedAt};
    // Completeness is recorded per list, by ID, not for the snapshot as a whole.
    if (fullRead)
        snapshot.fullyListedListIDs.insert(u"A"_s);
    if (!listsAnsweredAt.isEmpty())
        snapshot.listsAnsweredAt = QDateTime::fromString(listsAnsweredAt, Qt::ISODate);
    TaskSnapshotApplier(*m_context, *m_settings).apply(snapshot);

    const auto after = task(u"t1"_s);
    QVERIFY(after);
    // Title, update time and deleted flag must come from the same side; a mix of the two would
    // leave a row that matches neither copy.
    QCOMPARE(after->title(), expectGoogles ? u"remote"_s : u"local"_s);
    QCOMPARE(after->updatedAtRaw(), expectGoogles ? remote.updated : cachedUpdated);
    QCOMPARE(after->isDeleted(), expectGoogles ? false : cachedDeleted);
    // The deletion time must go together with the flag: rule 8 treats a row with a leftover time
    // as deleted here and would delete it again on the next pull.
    if (expectGoogles)
        QVERIFY(!after->localDeletedAt());
}

void tst_TaskSnapshotApply::liveCopyWinsOverDeletedCopy_data()
{
    QTest::addColumn<bool>("liveFirst");
    QTest::addColumn<bool>("cached");
    QTest::newRow("live copy first, cached") << true << true;
    QTest::newRow("deleted copy first, cached") << false << true;
    // With no cached row, the outcome must still be one live row and not an insert of the deleted
    // copy.
    QTest::newRow("deleted copy first, new") << false << false;
}

void tst_TaskSnapshotApply::liveCopyWinsOverDeletedCopy()
{
    QFETCH(bool, liveFirst);
    QFETCH(bool, cached);
    addList(u"A"_s);
    addList(u"B"_s);
    if (cached)
        m_context->insert(cachedTask(u"t1"_s, u"A"_s));
    m_context->save();

    // Both copies share the ID and the update time 08:59, so neither time can decide between them;
    // the deleted flag must, in whichever order the copies arrive.
    RemoteTask deletedCopy = remoteTask(u"t1"_s, u"A"_s, u"old"_s);
    deletedCopy.deleted = true;
    const RemoteTask liveCopy = remoteTask(u"t1"_s, u"B"_s, u"moved"_s);
    QList<RemoteTask> tasks{deletedCopy, liveCopy};
    if (liveFirst)
        std::swap(tasks[0], tasks[1]);
    apply({{u"A"_s, u"List"_s, std::nullopt}, {u"B"_s, u"List"_s, std::nullopt}}, tasks);

    const auto row = task(u"t1"_s);
    // The cached row sat in A, so the live copy has to move it to B as well as keep it alive.
    QCOMPARE(row->taskListID(), u"B"_s);
    QCOMPARE(row->title(), u"moved"_s);
    QVERIFY(!row->isDeleted());
    QVERIFY(!row->localDeletedAt());
}

void tst_TaskSnapshotApply::remoteValuesMapOntoTheRow()
{
    addList(u"L"_s);
    auto stale = cachedTask(u"t1"_s, u"L"_s);
    // Fills in values that the bare task below does not mention, to show that absent fields clear
    // old ones instead of leaving them.
    stale->setOrganizationMetadataSynced(false);
    stale->setAssignmentLink(u"https://docs.example/old"_s);
    stale->setAssignmentSurface(u"DOCUMENT"_s);
    stale->setAssignmentDetailsJSON(u"{}"_s);
    stale->setAssigned(true);
    // Nothing in the remote tasks supplies a rule in this form, so the pull must leave this value
    // as it is.
    stale->setRepeatRuleJSON(u"{\"kept\":true}"_s);
    m_context->insert(stale);
    m_context->save();

    // Has only an ID and notes made up of nothing but a repeat marker, so almost every field takes
    // its value for "not given".
    const RemoteTask bare = decodedTask(
        R"({"id":"t1","notes":"[Dorvik-repeat:0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0:2025-03-05]"})",
        u"L"_s);
    // The marker follows real notes after a blank line, and its identifier is in lower case where
    // the one above is in upper case; both spellings must be recognised.
    const RemoteTask full = decodedTask(R"({"id":"t2","title":"企画書","status":"completed",
        "notes":"下書き\n\n[Dorvik-repeat:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0:2025-03-05]",
        "due":"2025-03-05T00:00:00.000Z","updated":"2025-03-01T08:59:00.000Z","parent":"p","position":"00000000000000000001",
        "webViewLink":"https://tasks.example/t2","hidden":true,
        "links":[{"type":"email","description":"件名","link":"https://mail.example/1"}],
        "assignmentInfo":{"surfaceType":"DOCUMENT","linkToTask":"https://docs.example/d","driveResourceInfo":{"driveFileId":"f"}}})",
                                        u"L"_s);
    QVERIFY(apply({{u"L"_s, u"List"_s, std::nullopt}}, {bare, full}));

    const auto t1 = task(u"t1"_s);
    // A missing title becomes an empty text; it does not leave the old "local" in place.
    QCOMPARE(t1->title(), QString());
    // Once the marker is removed nothing is left, so the notes are absent and not an empty text.
    QVERIFY(!t1->notes());
    QCOMPARE(t1->status(), TaskRecord::statusNeedsAction);
    QVERIFY(!t1->dueDateKey());
    // The cached 08:00 is cleared. A remote task without a time cannot be shown to be older, so
    // its values are applied.
    QVERIFY(!t1->updatedAtRaw());
    // No links are stored as an empty JSON array, not as an absent value.
    QCOMPARE(t1->relatedLinksJSON(), u"[]"_s);
    QVERIFY(!t1->isAssigned());
    QVERIFY(!t1->assignmentLink());
    QVERIFY(!t1->assignmentSurface());
    QVERIFY(!t1->assignmentDetailsJSON());
    QVERIFY(t1->organizationMetadataSynced());
    QCOMPARE(t1->repeatRuleJSON(), u"{\"kept\":true}"_s);

    const auto t2 = task(u"t2"_s);
    QCOMPARE(t2->title(), u"企画書"_s);
    // The marker and the blank line before it are both cut from the visible notes.
    QCOMPARE(t2->notes(), u"下書き"_s);
    QCOMPARE(t2->status(), TaskRecord::statusCompleted);
    // Only the date part of the remote timestamp is kept.
    QCOMPARE(t2->dueDateKey(), u"2025-03-05"_s);
    QCOMPARE(t2->updatedAtRaw(), u"2025-03-01T08:59:00.000Z"_s);
    QCOMPARE(t2->parentTaskID(), u"p"_s);
    QCOMPARE(t2->remotePosition(), u"00000000000000000001"_s);
    QCOMPARE(t2->webViewLink(), u"https://tasks.example/t2"_s);
    QVERIFY(t2->isHidden());
    QVERIFY(t2->isAssigned());
    QCOMPARE(t2->assignmentLink(), u"https://docs.example/d"_s);
    QCOMPARE(t2->assignmentSurface(), u"DOCUMENT"_s);
    // The keys come out in alphabetical order although the input began with surfaceType.
    // QJsonObject sorts its keys, which keeps the text the same from one pull to the next.
    QCOMPARE(
        t2->assignmentDetailsJSON(),
        u"{\"driveResourceInfo\":{\"driveFileId\":\"f\"},\"linkToTask\":\"https://docs.example/d\",\"surfaceType\":\"DOCUMENT\"}"_s);
    // Parsed before checking, so the test ties itself to the link's values and not to the exact
    // text.
    const QJsonArray links = QJsonDocument::fromJson(t2->relatedLinksJSON()->toUtf8()).array();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first()[u"link"_s].toString(), u"https://mail.example/1"_s);
    QCOMPARE(links.first()[u"description"_s].toString(), u"件名"_s);
    QVERIFY(t2->organizationMetadataSynced());
    // Local deletion and move times belong to actions taken here, so a row inserted from Google
    // starts without them.
    QVERIFY(!t2->localDeletedAt());
    QVERIFY(!t2->lastLocalMoveAt());
}

void tst_TaskSnapshotApply::failedReadAppliesNothing_data()
{
    QTest::addColumn<bool>("withTasks");
    // An empty task list skips the task phase, so this row checks that list changes alone are also
    // held back by the failure.
    QTest::newRow("lists only") << false;
    QTest::newRow("lists and tasks") << true;
}

void tst_TaskSnapshotApply::failedReadAppliesNothing()
{
    QFETCH(bool, withTasks);
    addList(u"L"_s);
    m_context->insert(cachedTask(u"local-queued"_s, u"L"_s));
    m_context->insert(pending(PendingTaskKind::create, u"local-queued"_s, u"L"_s));
    m_context->save();

    // An unreadable queue must not look like an empty one: that would purge the
    // queued placeholder and lift the create gate.
    m_context->setFetchFailureForTesting(u"disk I/O error"_s);
    QList<RemoteTask> tasks;
    if (withTasks)
        tasks.append(remoteTask(u"t1"_s, u"L"_s));
    // The listing would rename "L" and add "M". The exception must come before either is written,
    // or a half-applied pull would be waiting for the next save.
    QVERIFY_THROWS_EXCEPTION(
        StoreError,
        apply({{u"L"_s, u"renamed"_s, std::nullopt}, {u"M"_s, u"new"_s, std::nullopt}}, tasks));
    QVERIFY(!m_context->hasChanges());
    // Must be lifted first, because task() and list() read through the same context and would fail
    // too.
    m_context->setFetchFailureForTesting(std::nullopt);
    QVERIFY(task(u"local-queued"_s));
    QCOMPARE(list(u"L"_s)->title(), u"List"_s);
}

// Runs with a core application and no GUI; the moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TaskSnapshotApply)
#include "tst_TaskSnapshotApply.moc"
