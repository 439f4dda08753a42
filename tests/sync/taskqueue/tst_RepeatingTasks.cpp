/*
 * Checks when a completed weekly task gets its next occurrence, and what a new rule does to the
 * rest of the series, against a real store file in a temporary folder. The cases save their tasks
 * through addTask, call RepeatingTasks::advance or setRule, then read back the records, the queued
 * PendingTaskMutation rows and the repeatAdvancedTo mark. The tested calls save their own work,
 * which the hasChanges() checks after them prove.
 */
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/RepeatingTasks.h"
#include "sync/taskqueue/TaskQueueLookups.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Later than both the due day 2025-03-01 and the next one, 2025-03-08, so the tests also show that
// advance takes the day one week after the due day, not the first one after now, which would be
// 2025-03-15.
const QDateTime now({2025, 3, 10}, {9, 0}, Qt::UTC);
// Written in lower case here; the identifier and the marker expected below carry it in upper case.
const QUuid series = QUuid::fromString(u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"_s);
const TaskRepeatRule weekly(TaskRepeatRule::Frequency::weekly, u"2025-03-01"_s, series);

} // namespace

// App-side repetition: when the next occurrence is prepared, and when not.
class tst_RepeatingTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void completedTaskGetsItsNextOccurrence();
    void tasksThatNeverAdvance_data();
    void tasksThatNeverAdvance();
    void laterOccurrenceOnlyMarksTheTask();
    void newRuleEndsTheOldSeriesEverywhere();

private:
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &status,
                                        const std::optional<QString> &due = u"2025-03-01"_s);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModelContext> m_context;
};

void tst_RepeatingTasks::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_context = ModelContext::openFile(m_folder->filePath(u"store.sqlite"_s));
}

std::shared_ptr<TaskRecord> tst_RepeatingTasks::addTask(const QString &id, const QString &status,
                                                        const std::optional<QString> &due)
{
    auto task = std::make_shared<TaskRecord>(id, u"L"_s, u"ゴミ出し"_s, u"燃える"_s, status, due,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    task->setRepeatRuleJSON(weekly.jsonString());
    m_context->insert(task);
    m_context->save();
    return task;
}

void tst_RepeatingTasks::completedTaskGetsItsNextOccurrence()
{
    const auto task = addTask(u"g1"_s, TaskRecord::statusCompleted);
    QVERIFY(RepeatingTasks::advance(*m_context, now));

    const QString nextID = TaskQueueLookups::repeatOccurrenceID(series, u"2025-03-08"_s);
    QCOMPARE(nextID, u"local-repeat-6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B-2025-03-08"_s);
    const auto next = m_context->fetchByKey<TaskRecord>(nextID);
    QVERIFY(next);
    QCOMPARE(next->notes(), u"燃える"_s);
    QCOMPARE(next->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(next->repeatRule(), weekly);
    QVERIFY(next->organizationMetadataSynced());
    const auto rows = m_context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0)->kind(), PendingTaskKind::create);
    // Only the notes to be sent end in the marker, after a blank line, with the series and the new
    // day; the local record's notes stay 燃える, as checked above.
    QCOMPARE(rows.at(0)->notes(),
             u"燃える\n\n[Dorvik-repeat:6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B:2025-03-08]"_s);
    QCOMPARE(rows.at(0)->createdAt(), now);
    QCOMPARE(task->repeatAdvancedTo(), u"2025-03-08"_s);
    QVERIFY(!m_context->hasChanges());
    // With the mark set, a second run finds nothing to do: it returns false and the row count
    // stays at one.
    QVERIFY(!RepeatingTasks::advance(*m_context, now));
    QCOMPARE(m_context->count<PendingTaskMutation>(), 1);
}

void tst_RepeatingTasks::tasksThatNeverAdvance_data()
{
    // Each row spoils one condition of the task that advances in the test above, so a failure
    // names the condition that was dropped.
    QTest::addColumn<QString>("reason");
    QTest::newRow("still open") << u"open"_s;
    QTest::newRow("a subtask") << u"subtask"_s;
    QTest::newRow("assigned") << u"assigned"_s;
    QTest::newRow("no due day") << u"undated"_s;
    QTest::newRow("not on Google yet") << u"local"_s;
    QTest::newRow("its completion still queued") << u"queued"_s;
}

void tst_RepeatingTasks::tasksThatNeverAdvance()
{
    QFETCH(QString, reason);
    // The local- prefix is what makes a task count as not yet on Google.
    const QString id = reason == u"local"_s ? u"local-1"_s : u"g1"_s;
    const auto task = addTask(
        id, reason == u"open"_s ? TaskRecord::statusNeedsAction : TaskRecord::statusCompleted,
        reason == u"undated"_s ? std::nullopt : std::optional<QString>(u"2025-03-01"_s));
    if (reason == u"subtask"_s)
        task->setParentTaskID(u"p"_s);
    if (reason == u"assigned"_s)
        task->setAssigned(true);
    if (reason == u"queued"_s) {
        // Same task identifier and list as the record, so this patch row is its own completion
        // still waiting to be sent.
        m_context->insert(std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, id, u"L"_s, std::nullopt, std::nullopt, std::nullopt, false,
            TaskRecord::statusCompleted, std::nullopt, now));
    }
    m_context->save();

    QVERIFY(!RepeatingTasks::advance(*m_context, now));
    QCOMPARE(m_context->count<TaskRecord>(), 1);
    QVERIFY(!task->repeatAdvancedTo());
}

void tst_RepeatingTasks::laterOccurrenceOnlyMarksTheTask()
{
    const auto task = addTask(u"g1"_s, TaskRecord::statusCompleted);
    // Due two weeks after g1 in the same series, so the series already reaches past 2025-03-08 and
    // no occurrence is made for that day.
    addTask(u"g2"_s, TaskRecord::statusNeedsAction, u"2025-03-15"_s);
    QVERIFY(!RepeatingTasks::advance(*m_context, now));
    // False means that no occurrence was made, not that nothing was written: the mark is still set
    // and saved.
    QCOMPARE(task->repeatAdvancedTo(), u"2025-03-08"_s);
    QCOMPARE(m_context->count<TaskRecord>(), 2);
    QCOMPARE(m_context->count<PendingTaskMutation>(), 0);
    QVERIFY(!m_context->hasChanges());
}

void tst_RepeatingTasks::newRuleEndsTheOldSeriesEverywhere()
{
    const auto earlier = addTask(u"g1"_s, TaskRecord::statusCompleted);
    const auto current = addTask(u"g2"_s, TaskRecord::statusNeedsAction, u"2025-03-08"_s);
    // Set beforehand so that its clearing by setRule can be seen.
    current->setRepeatAdvancedTo(u"2025-03-15"_s);
    const TaskRepeatRule daily(TaskRepeatRule::Frequency::daily, u"2025-03-08"_s);

    RepeatingTasks::setRule(daily, *current, *m_context);
    QVERIFY(!earlier->repeatRuleJSON());
    QCOMPARE(current->repeatRule(), daily);
    QVERIFY(!current->repeatAdvancedTo());
    QVERIFY(!m_context->hasChanges());

    // A completed task is refused: its rule stays as it is.
    earlier->setRepeatRuleJSON(weekly.jsonString());
    RepeatingTasks::setRule(daily, *earlier, *m_context);
    QCOMPARE(earlier->repeatRule(), weekly);
}

QTEST_GUILESS_MAIN(tst_RepeatingTasks)
#include "tst_RepeatingTasks.moc"
