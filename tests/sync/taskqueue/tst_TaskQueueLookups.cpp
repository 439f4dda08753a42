/*
 * Checks the queue's lookup predicates one row at a time, with no store, network or running queue
 * behind them. Two helpers build an unsaved row and an unsaved task in memory, and each test
 * passes them straight to a predicate and compares the answer. The data-driven tests put the
 * expected answer in the last column, and their rows mostly differ from a neighbour in one value,
 * so a failure points to the condition that broke. No state is shared between tests, so they can
 * run in any order.
 */
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/HttpTransportError.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/tasks/TaskSyncError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace Lookups = TaskQueueLookups;

namespace {

// One fixed UTC time for every row, so no result depends on the machine's clock or time zone.
const QDateTime now({2025, 3, 1}, {9, 0}, Qt::UTC);

// Records cannot be copied; the tests hold them by pointer.
std::shared_ptr<PendingTaskMutation> row(const QString &kind, const QString &taskID,
                                         const QString &listID,
                                         const std::optional<QString> &destination = std::nullopt)
{
    auto mutation =
        std::make_shared<PendingTaskMutation>(kind, taskID, listID, std::nullopt, std::nullopt,
                                              std::nullopt, false, std::nullopt, std::nullopt, now);
    // Set after construction because the constructor call above has no place for it; without a
    // destination the row holds nullopt.
    mutation->setDestinationTaskListID(destination);
    return mutation;
}

std::shared_ptr<TaskRecord> task(const QString &id, const QString &listID)
{
    return std::make_shared<TaskRecord>(id, listID, u"題"_s, std::nullopt,
                                        TaskRecord::statusNeedsAction, std::nullopt, std::nullopt,
                                        false, std::nullopt, std::nullopt);
}

} // namespace

// The questions an edit asks of the queue before it changes a task.
class tst_TaskQueueLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unsentChangesOfTheListBlockReordering_data();
    void unsentChangesOfTheListBlockReordering();
    void moveOrDeleteOfTaskOrNewParentBlocksReparenting_data();
    void moveOrDeleteOfTaskOrNewParentBlocksReparenting();
    void rowInFlightIsNeverTheOneToChange();
    void permanentErrors_data();
    void permanentErrors();
};

void tst_TaskQueueLookups::unsentChangesOfTheListBlockReordering_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("taskID");
    QTest::addColumn<QString>("listID");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("blocks");

    // The task under test is always "t" in list "L". This row and the next differ only in the task
    // ID, which alone turns the answer from false to true.
    QTest::newRow("the task's own reorder")
        << PendingTaskKind::reorder << u"t"_s << u"L"_s << QString() << false;
    QTest::newRow("another task's reorder")
        << PendingTaskKind::reorder << u"u"_s << u"L"_s << QString() << true;
    // Same task and list as the first row: here the kind alone makes it block.
    QTest::newRow("the task's own patch")
        << PendingTaskKind::patch << u"t"_s << u"L"_s << QString() << true;
    // The row's own list is "M", so only its destination "L" ties it to the list being reordered.
    QTest::newRow("a move into the list")
        << PendingTaskKind::move << u"u"_s << u"M"_s << u"L"_s << true;
    QTest::newRow("a change in another list")
        << PendingTaskKind::create << u"u"_s << u"M"_s << QString() << false;
}

void tst_TaskQueueLookups::unsentChangesOfTheListBlockReordering()
{
    QFETCH(QString, kind);
    QFETCH(QString, taskID);
    QFETCH(QString, listID);
    QFETCH(QString, destination);
    QFETCH(bool, blocks);
    // An empty column stands for no destination and must become nullopt, or the row would carry an
    // empty list ID.
    const auto queued =
        row(kind, taskID, listID,
            destination.isEmpty() ? std::nullopt : std::optional<QString>(destination));
    QCOMPARE(Lookups::blocksReorder(*queued, *task(u"t"_s, u"L"_s)), blocks);
}

void tst_TaskQueueLookups::moveOrDeleteOfTaskOrNewParentBlocksReparenting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("taskID");
    QTest::addColumn<QString>("newParent"); // empty: to the top level
    QTest::addColumn<bool>("blocks");

    // The task is again "t" and the new parent "p", so this row matches through the parent and the
    // next through the task itself.
    QTest::newRow("delete of the new parent")
        << PendingTaskKind::remove << u"p"_s << u"p"_s << true;
    QTest::newRow("move of the task, to the top level")
        << PendingTaskKind::move << u"t"_s << QString() << true;
    // Differs from the first row only in its kind: a patch of the parent leaves the reparenting
    // free.
    QTest::newRow("patch of the new parent") << PendingTaskKind::patch << u"p"_s << u"p"_s << false;
    QTest::newRow("delete of another task") << PendingTaskKind::remove << u"x"_s << u"p"_s << false;
}

void tst_TaskQueueLookups::moveOrDeleteOfTaskOrNewParentBlocksReparenting()
{
    QFETCH(QString, kind);
    QFETCH(QString, taskID);
    QFETCH(QString, newParent);
    QFETCH(bool, blocks);
    const std::optional<QString> parent =
        newParent.isEmpty() ? std::nullopt : std::optional<QString>(newParent);
    QCOMPARE(Lookups::isMoveOrDeleteOfTaskOrParent(*row(kind, taskID, u"L"_s),
                                                   *task(u"t"_s, u"L"_s), parent),
             blocks);
}

// The last argument of each lookup is the ID of the row in flight, or nullopt for none. Each
// lookup is asked twice about one matching row, and its own ID must turn the answer from true to
// false.
void tst_TaskQueueLookups::rowInFlightIsNeverTheOneToChange()
{
    const auto repeating = task(u"local-repeat-X-2025-03-01"_s, u"L"_s);
    const auto create = row(PendingTaskKind::create, repeating->remoteID(), u"L"_s);
    // Marks the create as possibly sent already, which is what leaves its outcome unsettled.
    create->setRepeatCreateAttempted(true);
    const auto remove = row(PendingTaskKind::remove, repeating->remoteID(), u"L"_s);

    QVERIFY(Lookups::isUnsettledRepeatCreate(*create, *repeating, std::nullopt));
    QVERIFY(!Lookups::isUnsettledRepeatCreate(*create, *repeating, create->id()));
    // Another row's ID is passed here, so the create must still be found: the exclusion goes by
    // ID, not by whether anything is in flight.
    QVERIFY(Lookups::isQueuedCreate(*create, *repeating, remove->id()));
    QVERIFY(!Lookups::isQueuedCreate(*create, *repeating, create->id()));
    QVERIFY(Lookups::isQueuedDelete(*remove, *repeating, std::nullopt));
    QVERIFY(!Lookups::isQueuedDelete(*remove, *repeating, remove->id()));
}

void tst_TaskQueueLookups::permanentErrors_data()
{
    QTest::addColumn<int>("status"); // 0: the named case
    QTest::addColumn<int>("errorCase");
    QTest::addColumn<bool>("rateLimited");
    QTest::addColumn<bool>("permanent");

    // Error cases travel through the table as int and are cast back in permanentErrors().
    const int http = int(TaskSyncError::Case::http);
    for (int status : {400, 403, 404, 409, 410, 422})
        QTest::addRow("HTTP %d", status) << status << http << false << true;
    // -1 is no HTTP status at all, and must not count as a permanent refusal either.
    for (int status : {401, 429, 500, 503, -1})
        QTest::addRow("HTTP %d", status) << status << http << false << false;
    // The flag outweighs the status: a plain 403 is permanent above, but a rate-limited one is
    // not. 429 stays temporary with or without the flag.
    QTest::newRow("HTTP 403 rate limit") << 403 << http << true << false;
    QTest::newRow("HTTP 429 rate limit") << 429 << http << true << false;
    const auto named = [](const char *name, TaskSyncError::Case errorCase, bool permanent) {
        QTest::newRow(name) << 0 << int(errorCase) << false << permanent;
    };
    named("moveUnavailable", TaskSyncError::Case::moveUnavailable, true);
    named("moveHierarchy", TaskSyncError::Case::moveHierarchy, true);
    named("parentHasChildren", TaskSyncError::Case::parentHasChildren, false);
    named("invalidURL", TaskSyncError::Case::invalidURL, false);
}

void tst_TaskQueueLookups::permanentErrors()
{
    QFETCH(int, status);
    QFETCH(int, errorCase);
    QFETCH(bool, rateLimited);
    QFETCH(bool, permanent);
    // The status and the flag reach the error only in the http case; for a named case the table's
    // 0 and false go unused.
    const auto error = errorCase == int(TaskSyncError::Case::http)
                           ? TaskSyncError::http(status, rateLimited)
                           : TaskSyncError(TaskSyncError::Case(errorCase));
    // The lookup takes an exception_ptr, so the error is wrapped directly, without a throw and
    // catch.
    QCOMPARE(Lookups::isPermanentTaskSyncError(std::make_exception_ptr(error)), permanent);
    // Does not depend on the data row: an error of another type, here a cancelled transport, must
    // never be taken for a permanent one.
    QVERIFY(!Lookups::isPermanentTaskSyncError(
        std::make_exception_ptr(HttpTransportError(HttpTransportError::Case::cancelled))));
}

QTEST_GUILESS_MAIN(tst_TaskQueueLookups)
#include "tst_TaskQueueLookups.moc"
