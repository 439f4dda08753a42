/*
 * Runs trySave against a real store file for combinations of pending change and refused write,
 * then follows the same change until it is on disk. Each data row opens its own store in a
 * temporary folder, checks the first result, lifts the refusal and saves again.
 */
#include "model/ModelContext.h"
#include "model/StoreFailure.h"
#include "model/TaskRecord.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_StoreFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trySaveKeepsRefusedChangesPending_data();
    void trySaveKeepsRefusedChangesPending();
};

void tst_StoreFailure::trySaveKeepsRefusedChangesPending_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("refusing");
    QTest::addColumn<bool>("saved");

    // A queue asks before every row: a store that refuses writes must not
    // stop it while there is nothing to write.
    QTest::newRow("nothing pending, store refusing") << false << true << true;
    QTest::newRow("pending, store taking it") << true << false << true;
    QTest::newRow("pending, store refusing") << true << true << false;
}

void tst_StoreFailure::trySaveKeepsRefusedChangesPending()
{
    QFETCH(bool, pending);
    QFETCH(bool, refusing);
    QFETCH(bool, saved);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"store.sqlite"_s);
    auto context = ModelContext::openFile(path);
    if (pending) {
        context->insert(std::make_shared<TaskRecord>(
            u"task-1"_s, u"list-1"_s, u"買い物"_s, std::nullopt, TaskRecord::statusNeedsAction,
            std::nullopt, std::nullopt, false, std::nullopt, std::nullopt));
    }
    if (refusing)
        context->setSaveFailureForTesting(u"disk full"_s);

    QCOMPARE(trySave(*context), saved);

    // A refused insert must still be held by the context, so hasChanges is the opposite of the
    // result: refused gives saved = false and hasChanges = true.
    QCOMPARE(context->hasChanges(), !saved);
    // What was refused goes with the next save that the store takes.
    context->setSaveFailureForTesting(std::nullopt);
    QVERIFY(trySave(*context));
    // Closing the context first makes the count below come from the file and not from records held
    // in memory.
    context.reset();
    QCOMPARE(ModelContext::openFile(path)->count<TaskRecord>(), pending ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_StoreFailure)
#include "tst_StoreFailure.moc"
