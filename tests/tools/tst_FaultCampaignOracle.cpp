// The campaign's oracle must be able to fail: each planted fault is reported
// by the check that watches for it, and a clean run by none.

#include "fault-campaign/CampaignRun.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "sync/tasks/TaskSyncController.h"

#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Plant {
    nothing,
    duplicateTask,
    lostEdit,
    cacheChanged,
    trimmedInstanceMissing,
    trimRecordRemoved,
    remoteDescriptionOverwritten,
    staleAfterPull,
    rowLeftWaiting,
    taskShownTwice,
    hiddenListDiffers,
    likeNamedMerged,
    refusedInputMade,
    // The user deleted task 1; a copy of it stays live in the second list.
    deletedTaskCopyLeft,
    // The same copy, which another client changed before any read of its
    // list after a lost move made it: nothing could tell it was task 1.
    deletedTaskUnprovableCopyLeft,
    // That copy, pulled and shown as a task of its own, which the user moved
    // to the first list before deleting task 1: Google gave the moved copy a
    // new ID, which no read could tell either.
    deletedTaskUnprovableCopyMovedLeft
};

CampaignStep step(CampaignStep::Kind kind, quint64 pick = 0, int amount = 1)
{
    CampaignStep made;
    made.kind = kind;
    made.pick = pick;
    made.otherPick = 1;
    made.amount = amount;
    return made;
}

QString seriesTitled(FakeCalendarStore &calendar, const QString &prefix)
{
    for (const QJsonObject &event : calendar.listEvents(CampaignWorld::account, {})) {
        if (event.value(u"summary"_s).toString().startsWith(prefix))
            return event.value(u"id"_s).toString();
    }
    return {};
}

FakeTask taskTitled(CampaignRun &run, const QString &prefix)
{
    FakeTaskStore &google = run.world().fake().tasks(CampaignWorld::account);
    for (const FakeTask &task : google.tasks(run.world().firstListID())) {
        if (task.title.value_or(QString()).startsWith(prefix))
            return task;
    }
    return FakeTask();
}

std::shared_ptr<TaskRecord> cachedTask(CampaignRun &run, const QString &prefix)
{
    return run.world().context().fetchByKey<TaskRecord>(taskTitled(run, prefix).id);
}

// Another client renames task 1; the next pull dates itself, but the cache
// keeps the old title, as if the pull had skipped it.
QMetaObject::Connection plantStalePull(CampaignRun &run)
{
    const FakeTask before = taskTitled(run, u"t1:"_s);
    const QString list = run.world().firstListID();
    FakeTaskStore &google = run.world().fake().tasks(CampaignWorld::account);
    const FakeTask after = google.patchTask(list, before.id, {{u"title"_s, u"t1:remote"_s}});
    run.oracle().noteRemoteTaskEdit(1, CampaignOracle::intentOf(before, list),
                                    CampaignOracle::intentOf(after, list));
    TaskSyncController &sync = run.world().taskSync();
    return QObject::connect(&sync, &TaskSyncController::lastSyncedAtChanged, &sync, [&run, before] {
        if (const auto cached = run.world().context().fetchByKey<TaskRecord>(before.id)) {
            cached->setTitle(*before.title);
            run.world().context().save();
        }
    });
}

// A lost move's copy of task 1 in the second list, renamed by another client
// before any read; the next pull shows it, and the user moves it to the first
// list, where Google gives it a new ID.
bool moveUnprovableCopy(CampaignRun &run, int stepIndex)
{
    FakeTaskStore &google = run.world().fake().tasks(CampaignWorld::account);
    google.setCrossListMoveGivesNewId(true);
    const QString second = run.world().secondListID();
    const FakeTask copy = google.insertTask(second, {{u"title"_s, u"t1:remote"_s}});
    run.oracle().noteUnprovableMovedCopy(1, copy.id);
    if (!run.execute(step(CampaignStep::Kind::syncPasses), stepIndex) ||
        !run.world().context().fetchByKey<TaskRecord>(copy.id))
        return false;
    // The tasks in the order they were cached: t1, t2, then the copy.
    if (!run.execute(step(CampaignStep::Kind::moveTask, 2), stepIndex + 1) ||
        !run.execute(step(CampaignStep::Kind::runQueues), stepIndex + 2))
        return false;
    const QList<FakeTask> left = google.tasks(second);
    return std::none_of(left.cbegin(), left.cend(),
                        [&](const FakeTask &task) { return task.id == copy.id && !task.deleted; });
}

// Before the ending: what its last pull then brings into the cache.
void plantBeforeEnding(CampaignRun &run, Plant plant)
{
    FakeTaskStore &google = run.world().fake().tasks(CampaignWorld::account);
    const QString list = run.world().firstListID();
    if (plant == Plant::refusedInputMade) {
        // A link with an impossible due day took number 3, and something made it.
        const int number = run.oracle().newTaskNumber();
        run.oracle().noteRefusedInput(number);
        google.insertTask(list, {{u"title"_s, CampaignOracle::taggedTitle(u't', number, u"v0"_s)}});
    } else if (plant == Plant::likeNamedMerged) {
        const FakeTask theirs = google.insertTask(list, {{u"title"_s, u"会議"_s}});
        run.oracle().noteOtherClientsTask(theirs.id, list, CampaignOracle::intentOf(theirs, list));
        // Our task 2 went onto theirs, and its own copy is gone.
        const FakeTask ours = taskTitled(run, u"t2:"_s);
        google.patchTask(list, theirs.id, {{u"title"_s, *ours.title}});
        google.deleteTask(list, ours.id);
    }
}

void plantAfterEnding(CampaignRun &run, Plant plant)
{
    ModelContext &context = run.world().context();
    if (plant == Plant::rowLeftWaiting) {
        const auto task = cachedTask(run, u"t1:"_s);
        context.insert(std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, task->remoteID(), task->taskListID(), std::nullopt,
            u"置き去り"_s, std::nullopt, false, std::nullopt, std::nullopt));
    } else if (plant == Plant::taskShownTwice) {
        context.insert(
            std::make_shared<TaskRecord>(u"shown-twice"_s, run.world().firstListID(), u"t2:v0"_s,
                                         std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
                                         std::nullopt, false, std::nullopt, std::nullopt));
    } else if (plant == Plant::hiddenListDiffers) {
        const auto task = cachedTask(run, u"t2:"_s);
        context.fetchByKey<TaskListRecord>(task->taskListID())->setVisible(false);
        task->setTitle(u"t2:hidden"_s);
    }
    context.save();
}

} // namespace

class tst_FaultCampaignOracle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }
    void plantedFaultIsReported_data();
    void plantedFaultIsReported();
};

void tst_FaultCampaignOracle::plantedFaultIsReported_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("cacheMismatches");
    QTest::addColumn<int>("seriesBroken");
    QTest::addColumn<int>("seriesRecordLost");
    QTest::addColumn<int>("remoteFieldsOverwritten");
    QTest::addColumn<int>("staleShown");
    QTest::addColumn<int>("refusedInputQueued");
    QTest::addColumn<int>("leftAfterAnswers");
    QTest::addColumn<QString>("firstBroken");

    QTest::newRow("clean run") << Plant::nothing << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0
                               << QString();
    // The planted copy is also a Google task the cache lacks.
    QTest::newRow("duplicate task on the server")
        << Plant::duplicateTask << 1 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"duplicates: task 1 exists twice on Google"_s;
    QTest::newRow("server keeps an old title")
        << Plant::lostEdit << 0 << 1 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"lost: task 1 title is \"t1:v0\" on Google, \"t1:e2\" intended"_s;
    QTest::newRow("cache row changed behind the back")
        << Plant::cacheChanged << 0 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"cache: task \"t2:altered\" title is \"t2:v0\" on Google, \"t2:altered\" cached"_s;
    // The daily series of four, trimmed before its third day, loses its
    // second day too; the cache, not told, still shows it.
    QTest::newRow("trimmed series missing one instance")
        << Plant::trimmedInstanceMissing << 0 << 0 << 1 << 1 << 0 << 0 << 0 << 0 << 0
        << u"cache: event \"e2:v0\" is cached but not on Google"_s;
    // The trim reaches Google and its answer is lost; then its recovery row
    // goes without the trim being confirmed, as when a failure after the
    // write is taken for a refusal.
    QTest::newRow("trim's record removed while Google holds the trim")
        << Plant::trimRecordRemoved << 0 << 0 << 0 << 0 << 1 << 0 << 0 << 0 << 0
        << u"series record: the trim of event 2 lost its record while Google holds its change"_s;
    // Another client wrote the event's description; then a save here wrote over it.
    QTest::newRow("another client's description overwritten")
        << Plant::remoteDescriptionOverwritten << 0 << 0 << 0 << 0 << 0 << 1 << 0 << 0 << 0
        << u"overwritten: event 1 description is \"\" on Google, \"別の端末のメモ\" written "
           u"by another client"_s;
    QTest::newRow("task shown stale after a pull")
        << Plant::staleAfterPull << 0 << 0 << 0 << 0 << 0 << 0 << 1 << 0 << 0
        << u"stale: task \"t1:remote\" is shown otherwise: title is \"t1:remote\" on Google, "
           u"\"t1:e2\" cached"_s;
    QTest::newRow("row left waiting")
        << Plant::rowLeftWaiting << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 1
        << u"left: task/patch row of \"t1:e2\" waits after the answers: (none) / (none)"_s;
    // The copy is also a task the cache holds and Google lacks.
    QTest::newRow("task shown twice")
        << Plant::taskShownTwice << 1 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"cache: task \"t2:v0\" is cached but not on Google"_s;
    QTest::newRow("hidden list differs from Google")
        << Plant::hiddenListDiffers << 0 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"cache: task \"t2:hidden\" (hidden list) title is \"t2:v0\" on Google, "
           u"\"t2:hidden\" cached"_s;
    // Another client's task now bears ours: it is changed, and ours is gone.
    QTest::newRow("like-named task merged into another client's")
        << Plant::likeNamedMerged << 0 << 2 << 0 << 0 << 0 << 0 << 0 << 0 << 0
        << u"lost: task 2 merged into another client's task \"会議\""_s;
    // Both copies are also Google tasks the cache lacks.
    QTest::newRow("deleted task's copy left on Google")
        << Plant::deletedTaskCopyLeft << 0 << 1 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"lost: deleted task 1 is live on Google"_s;
    QTest::newRow("deleted task's copy no read could tell left on Google")
        << Plant::deletedTaskUnprovableCopyLeft << 0 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0
        << u"cache: task \"t1:remote\" is on Google but not cached"_s;
    QTest::newRow("deleted task's copy no read could tell left on Google, moved by the user")
        << Plant::deletedTaskUnprovableCopyMovedLeft << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0
        << QString();
    QTest::newRow("task made of a refused link")
        << Plant::refusedInputMade << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 1 << 0
        << u"refused input: task 3 of a link with an impossible due day was made"_s;
}

void tst_FaultCampaignOracle::plantedFaultIsReported()
{
    QFETCH(Plant, plant);
    QFETCH(int, duplicates);
    QFETCH(int, lost);
    QFETCH(int, cacheMismatches);
    QFETCH(int, seriesBroken);
    QFETCH(int, seriesRecordLost);
    QFETCH(int, remoteFieldsOverwritten);
    QFETCH(int, staleShown);
    QFETCH(int, refusedInputQueued);
    QFETCH(int, leftAfterAnswers);
    QFETCH(QString, firstBroken);

    using Kind = CampaignStep::Kind;
    CampaignRun run(1, 0.0);
    QVERIFY(run.start());
    const QList<CampaignStep> steps = {step(Kind::createTask),
                                       step(Kind::createTask),
                                       step(Kind::editTask, 0, 0),
                                       step(Kind::createEvent),
                                       step(Kind::createRecurringEvent, 0, 2),
                                       step(Kind::runQueues),
                                       step(Kind::syncPasses),
                                       step(Kind::trimSeries, 2)};
    FakeGoogle &fake = run.world().fake();
    for (qsizetype index = 0; index < steps.size(); ++index) {
        if (plant == Plant::trimRecordRemoved && steps.at(index).kind == Kind::trimSeries)
            fake.injectFault(u"calendar.events.patch"_s, FakeFault::applyThenDrop());
        QMetaObject::Connection stale;
        if (plant == Plant::staleAfterPull && steps.at(index).kind == Kind::syncPasses)
            stale = plantStalePull(run);
        QVERIFY(run.execute(steps.at(index), int(index)));
        QObject::disconnect(stale);
    }
    if (plant == Plant::deletedTaskUnprovableCopyMovedLeft)
        QVERIFY(moveUnprovableCopy(run, int(steps.size())));
    if (plant == Plant::deletedTaskCopyLeft || plant == Plant::deletedTaskUnprovableCopyLeft ||
        plant == Plant::deletedTaskUnprovableCopyMovedLeft)
        QVERIFY(run.execute(step(Kind::deleteTask, 0), int(steps.size()) + 3));
    if (plant == Plant::trimRecordRemoved) {
        fake.clearFaults();
        ModelContext &context = run.world().context();
        FetchDescriptor<PendingCalendarMutation> trimRows;
        trimRows.predicate = [](const PendingCalendarMutation &row) {
            return row.kind() == PendingCalendarKind::seriesTrim;
        };
        const auto trims = context.fetch(trimRows);
        QCOMPARE(trims.size(), 1);
        context.remove(trims.first());
        context.save();
    }
    plantBeforeEnding(run, plant);
    QVERIFY(run.quiesce());
    plantAfterEnding(run, plant);

    FakeTaskStore &google = run.world().fake().tasks(CampaignWorld::account);
    const QString list = run.world().firstListID();
    const auto taskTitled = [&](const QString &prefix) {
        for (const FakeTask &task : google.tasks(list)) {
            if (task.title.value_or(QString()).startsWith(prefix))
                return task;
        }
        return FakeTask();
    };
    switch (plant) {
    case Plant::nothing:
    case Plant::trimRecordRemoved:
    case Plant::staleAfterPull:
    case Plant::rowLeftWaiting:
    case Plant::taskShownTwice:
    case Plant::hiddenListDiffers:
    case Plant::likeNamedMerged:
    case Plant::refusedInputMade:
        break;
    case Plant::deletedTaskUnprovableCopyMovedLeft:
        // Task 1 is gone; the copy the user moved lives on under its new ID.
        QVERIFY(taskTitled(u"t1:e"_s).deleted);
        QVERIFY(!taskTitled(u"t1:remote"_s).id.isEmpty() && !taskTitled(u"t1:remote"_s).deleted);
        break;
    case Plant::deletedTaskCopyLeft:
    case Plant::deletedTaskUnprovableCopyLeft: {
        QVERIFY(!taskTitled(u"t1:"_s).id.isEmpty() && taskTitled(u"t1:"_s).deleted);
        const FakeTask copy =
            google.insertTask(run.world().secondListID(), {{u"title"_s, u"t1:remote"_s}});
        if (plant == Plant::deletedTaskUnprovableCopyLeft)
            run.oracle().noteUnprovableMovedCopy(1, copy.id);
        break;
    }
    case Plant::remoteDescriptionOverwritten:
        run.oracle().markEventDescriptionRemote(1, u"別の端末のメモ"_s);
        break;
    case Plant::duplicateTask:
        google.insertTask(list, {{u"title"_s, *taskTitled(u"t1:"_s).title}});
        break;
    case Plant::lostEdit:
        google.patchTask(list, taskTitled(u"t1:"_s).id, {{u"title"_s, u"t1:v0"_s}});
        break;
    case Plant::cacheChanged: {
        const auto cached = run.world().context().fetchByKey<TaskRecord>(taskTitled(u"t2:"_s).id);
        QVERIFY(cached);
        cached->setTitle(u"t2:altered"_s);
        run.world().context().save();
        break;
    }
    case Plant::trimmedInstanceMissing: {
        FakeCalendarStore &calendar = run.world().fake().calendar(CampaignWorld::account);
        const QString seriesID = seriesTitled(calendar, u"e2:"_s);
        const auto instances = calendar.instances(CampaignWorld::account, seriesID, {});
        QCOMPARE(instances.size(), 2);
        calendar.deleteEvent(CampaignWorld::account, instances.at(1).value(u"id"_s).toString());
        break;
    }
    }

    const CampaignVerdict verdict = run.check();
    QCOMPARE(verdict.duplicates, duplicates);
    QCOMPARE(verdict.lost, lost);
    QCOMPARE(verdict.cacheMismatches, cacheMismatches);
    QCOMPARE(verdict.seriesBroken, seriesBroken);
    QCOMPARE(verdict.seriesRecordLost, seriesRecordLost);
    QCOMPARE(verdict.remoteFieldsOverwritten, remoteFieldsOverwritten);
    QCOMPARE(verdict.staleShown, staleShown);
    QCOMPARE(verdict.refusedInputQueued, refusedInputQueued);
    int left = 0;
    for (const int count : verdict.leftAfterAnswers)
        left += count;
    QCOMPARE(left, leftAfterAnswers);
    QCOMPARE(verdict.firstBroken, firstBroken);

    // The model a killed process leaves behind judges the same.
    const CampaignOracle carried = CampaignOracle::fromJson(run.oracle().toJson());
    const CampaignVerdict carriedVerdict =
        carried.check(run.world().fake(), CampaignWorld::account, run.world().context());
    QCOMPARE(carriedVerdict.findings, verdict.findings);
    QCOMPARE(carried.toJson(), run.oracle().toJson());
}

QTEST_GUILESS_MAIN(tst_FaultCampaignOracle)
#include "tst_FaultCampaignOracle.moc"
