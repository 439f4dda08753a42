/*
 * Checks the equality of the preview values and the texts and codes of the error values used by
 * task list operations. The values are built directly, with no store or network behind them.
 */
#include "sync/tasks/CompletedCleanupPreview.h"
#include "sync/tasks/TaskListDeletionPreview.h"
#include "sync/tasks/TaskListManagementError.h"
#include "sync/tasks/TaskSyncError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_TaskListOperationValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewsCompareFingerprintsAsSets();
    void httpErrorTextCarriesTheStatus_data();
    void httpErrorTextCarriesTheStatus();
    void errorsAreTheirOwnDescription();
};

void tst_TaskListOperationValues::previewsCompareFingerprintsAsSets()
{
    // The two fingerprints appear here and in the next value in opposite order; equality must
    // ignore that, yet notice a count going from 1 to 2 or "u2" turning into "u3".
    const TaskListDeletionPreview shown{
        u"L"_s, u"買い物"_s, 1, 1, {u"a|u1|needsAction"_s, u"b|u2|completed"_s}};
    TaskListDeletionPreview fresh{
        u"L"_s, u"買い物"_s, 1, 1, {u"b|u2|completed"_s, u"a|u1|needsAction"_s}};
    QCOMPARE(fresh, shown);
    fresh.openCount = 2;
    QVERIFY(fresh != shown);
    // Undoes the count change, so the next inequality can come from the fingerprint alone.
    fresh = shown;
    fresh.fingerprint = {u"a|u1|needsAction"_s, u"b|u3|completed"_s};
    QVERIFY(fresh != shown);

    const CompletedCleanupPreview cleanup{u"L"_s, u"買い物"_s, {u"b"_s, u"c"_s}, {u"x"_s}};
    QCOMPARE((CompletedCleanupPreview{u"L"_s, u"買い物"_s, {u"c"_s, u"b"_s}, {u"x"_s}}), cleanup);
    QVERIFY((CompletedCleanupPreview{u"L"_s, u"買い物"_s, {u"c"_s}, {u"x"_s}}) != cleanup);
}

void tst_TaskListOperationValues::httpErrorTextCarriesTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("409") << 409 << u"Google Tasks API エラー (HTTP 409)"_s;
    // A missing response is carried as status -1 and printed like any other number.
    QTest::newRow("no HTTP response") << -1 << u"Google Tasks API エラー (HTTP -1)"_s;
}

void tst_TaskListOperationValues::httpErrorTextCarriesTheStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    const TaskSyncError error = TaskSyncError::http(status);
    QCOMPARE(error.description(), text);
    // The status must be kept as a number besides being part of the text.
    QVERIFY(error.isHttp(status));
    QCOMPARE(error.errorCase(), TaskSyncError::Case::http);
}

void tst_TaskListOperationValues::errorsAreTheirOwnDescription()
{
    // Callers show what() of any failure; it must be the fixed sentence, intact in UTF-8.
    const TaskListManagementError invalidName(TaskListManagementError::Case::invalidName);
    QCOMPARE(QString::fromUtf8(invalidName.what()),
             u"リスト名は1〜1,024文字で入力してください。"_s);
    QCOMPARE(invalidName, TaskListManagementError(TaskListManagementError::Case::invalidName));
    // Same type but another case, so equality must look at the case.
    QVERIFY(!(invalidName == TaskListManagementError(TaskListManagementError::Case::lastList)));
    const TaskSyncError refused(TaskSyncError::Case::moveHierarchy);
    QCOMPARE(QString::fromUtf8(refused.what()), refused.description());
    // An error not made by http() reports 0, distinct from the -1 used for a missing response.
    QCOMPARE(refused.httpStatus(), 0);
}

QTEST_GUILESS_MAIN(tst_TaskListOperationValues)
#include "tst_TaskListOperationValues.moc"
