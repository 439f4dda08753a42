/*
 * Plays the user who answers what the two queues still ask at a campaign's end. It first lets the
 * queues run until they settle, then goes through rounds: check recorded operations, discard those
 * left unsettled, then keep, complete or discard what stopped. Each answer that changes what the
 * user means is passed to the oracle, so the final checks compare against it. After a round with
 * answers both sides sync and the queues drain again, since one answer may bring up the next
 * question.
 */
#include "fault-campaign/CampaignUserAnswers.h"

#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignOperationSteps.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignSeriesSteps.h"
#include "fault-campaign/CampaignWorld.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "sync/tasks/TaskSyncError.h"

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

constexpr std::chrono::seconds pastEveryBackoff{301};
// At 301 seconds a round, these 7200 seconds leave room for at most 24 rounds of drain.
constexpr qint64 drainSeconds = 2 * 3600;
// Rounds of answers: each may show the next question (the deleted list's
// dialog asks for one task at a time).
constexpr int answerRounds = 4;

bool isSeriesKind(const QString &kind)
{
    return kind == PendingCalendarKind::seriesSplit ||
           kind == PendingCalendarKind::archivedSeriesSplit ||
           kind == PendingCalendarKind::seriesTrim || kind == PendingCalendarKind::seriesUpdate ||
           kind == PendingCalendarKind::seriesDelete;
}

// A missing value prints as "-" and an empty one as nothing, so the two stay apart in the
// fingerprint.
QString optionalText(const std::optional<QString> &value)
{
    return value.value_or(u"-"_s);
}

} // namespace

CampaignUserAnswers::CampaignUserAnswers(CampaignWorld &world, CampaignOracle &oracle,
                                         CampaignOperationSteps &operations,
                                         CampaignSeriesSteps &series, Log log)
    : m_world(world), m_oracle(oracle), m_operations(operations), m_series(series),
      m_log(std::move(log))
{}

// False means that a call into the world or the steps failed, not that questions remain: after the
// last round the result is true even if that round still had answers.
bool CampaignUserAnswers::answerAll()
{
    if (!drain())
        return false;
    for (int round = 0; round < answerRounds; ++round) {
        int answers = 0;
        // The order matters: results are checked first, so that an operation which did go through
        // is settled by its check, and the discards meet just what is left. The first failure
        // skips the rest.
        if (!checkResults(answers) || !discardUnsettledOperations(answers) ||
            !discardUnsettledSeries(answers))
            return false;
        keepCreatesOfDeletedLists(answers);
        completeRefusedParents(answers);
        discardStoppedTasks(answers);
        discardRefusedEvents(answers);
        // Observed before the loop can end, so the oracle also sees the state after the last
        // round.
        m_oracle.observe(m_world.context());
        if (answers == 0)
            break;
        // The window pulls after a discard, so that Google's copy comes back.
        if (!m_world.syncBoth() || !drain())
            return false;
    }
    return true;
}

// Moves the clock and runs the queues until nothing more can happen within drainSeconds, or that
// time is up. False when the world could not do one of the two.
bool CampaignUserAnswers::drain()
{
    const QDateTime until = m_world.clock().now().addSecs(drainSeconds);
    QString before = rowsFingerprint();
    for (int round = 0; m_world.clock().now() < until; ++round) {
        log(u"    drain round %1: task queue says %2, calendar queue says %3"_s.arg(round).arg(
            optionalText(m_world.tasks().errorMessage()),
            optionalText(m_world.events().errorMessage())));
        if (!m_world.advanceClock(pastEveryBackoff) || !m_world.runQueues())
            return false;
        m_oracle.observe(m_world.context());
        const QString after = rowsFingerprint();
        const std::optional<QDateTime> next = m_world.clock().nextDeadline();
        // Unchanged rows alone do not end the drain. With a deadline ten minutes ahead a round may
        // change nothing, yet a later one will reach it, so the loop goes on while a deadline
        // falls inside the window.
        if (after == before && (!next || *next > until))
            break;
        before = after;
    }
    return true;
}

// One line for each queued row, with the fields that show progress. The attempt count is among
// them for tasks, so a retry that fails with the same error still counts as a change.
QString CampaignUserAnswers::rowsFingerprint() const
{
    QStringList rows;
    for (const auto &row : m_world.context().fetch<PendingTaskMutation>())
        rows.append(u"%1 %2 %3 %4 %5"_s.arg(row->id().toString(), row->kind())
                        .arg(row->attemptCount())
                        .arg(row->requiresAttention())
                        .arg(optionalText(row->lastError())));
    for (const auto &row : m_world.context().fetch<PendingCalendarMutation>())
        rows.append(u"%1 %2 %3 %4"_s.arg(row->id().toString(), row->kind(),
                                         optionalText(row->lastError()),
                                         optionalText(row->seriesOperationState())));
    // The fetches ask for no order, so the lines are sorted; otherwise the same rows in another
    // order would look like a change.
    rows.sort();
    return rows.join(u'\n');
}

bool CampaignUserAnswers::checkResults(int &answers)
{
    // Counted before the checks run, because a row that is confirmed may be gone afterwards. A row
    // that stays is counted again in the next round.
    for (const auto &row : m_world.context().fetch<PendingCalendarMutation>()) {
        if (row->kind() == PendingCalendarKind::move ||
            row->kind() == PendingCalendarKind::timeZoneChange || isSeriesKind(row->kind()))
            ++answers;
    }
    return m_operations.confirmRecordedRows() && m_series.confirmRecordedRows() &&
           m_world.runQueues();
}

bool CampaignUserAnswers::discardUnsettledOperations(int &answers)
{
    ModelContext &context = m_world.context();
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->kind() != PendingCalendarKind::timeZoneChange)
            continue;
        const auto event = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey());
        // A row whose event is not cached, or whose discard is refused, stays as it is and adds no
        // answer, so it cannot keep the rounds going by itself.
        if (!event || !m_world.zoneChanger().discardPendingChange(event, context))
            continue;
        ++answers;
        ++m_discards;
        log(u"    discarded the time-zone change of \"%1\""_s.arg(event->title()));
        if (const auto number = CampaignOracle::numberIn(event->title(), u'e'))
            m_oracle.noteEventDiscard(m_world.fake(), CampaignWorld::account, *number);
    }
    return m_world.runQueues();
}

bool CampaignUserAnswers::discardUnsettledSeries(int &answers)
{
    // The sheet's discard takes the first recorded row as the stored order
    // has it; a row it cannot discard stays, and so ends the loop.
    FetchDescriptor<PendingCalendarMutation> recorded;
    recorded.predicate = [](const PendingCalendarMutation &row) {
        return isSeriesKind(row.kind());
    };
    recorded.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
        return a.persistentID() < b.persistentID();
    };
    // Fetched anew on each pass, since a discard may change which row comes first. The limit of 16
    // bounds the passes.
    for (int tries = 0; tries < 16; ++tries) {
        const auto rows = m_world.context().fetch(recorded);
        if (rows.isEmpty())
            break;
        // The number and the ID are read while the row is still there; after the discard they are
        // needed to tell whether it went and whose series it was.
        const std::optional<int> number = CampaignOracle::seriesNumberOf(*rows.first());
        const QUuid id = rows.first()->id();
        CampaignStep discard;
        discard.kind = CampaignStep::Kind::discardSeriesRecord;
        // The discard belongs to no step of the campaign, hence the index -1.
        if (!m_series.run(discard, -1))
            return false;
        // The result of run does not say whether the row went, so the row itself is looked up. If
        // it is still there, another pass would take the same one again.
        if (m_world.context().fetchByKey<PendingCalendarMutation>(id))
            break;
        ++answers;
        ++m_discards;
        if (number)
            m_oracle.noteSeriesDiscard(*number);
    }
    return m_world.runQueues();
}

void CampaignUserAnswers::keepCreatesOfDeletedLists(int &answers)
{
    ModelContext &context = m_world.context();
    QList<std::shared_ptr<PendingTaskMutation>> rows = context.fetch<PendingTaskMutation>();
    // The dialog asks for the first waiting task, then for the next.
    TaskQueueLookups::sortQueued(rows);
    for (const auto &row : std::as_const(rows)) {
        // Null for any other kind of row, for one without a task ID and for a task no longer
        // cached; all three are skipped below.
        const auto task = TaskQueueFailureRules::isCreateIntoDeletedList(*row) && row->taskID()
                              ? context.fetchByKey<TaskRecord>(*row->taskID())
                              : nullptr;
        if (!task || !m_world.tasks().keepStoppedCreateInList(task, m_world.firstListID(),
                                                              m_world.signIn(), context))
            continue;
        ++answers;
        log(u"    kept \"%1\" in the first list"_s.arg(task->title()));
        // Recorded after the controller accepted the new list, so the oracle takes the task where
        // it now is. The subtasks cached under it follow for the same reason.
        m_oracle.recordKeptTask(*task, context);
        for (const auto &subtask : context.fetch<TaskRecord>()) {
            if (subtask->parentTaskID() == task->remoteID())
                m_oracle.recordTask(*subtask, context);
        }
    }
}

// The refusal asks the user to complete the subtasks first: a user who meant
// the task completed does so, then ticks it again.
void CampaignUserAnswers::completeRefusedParents(int &answers)
{
    ModelContext &context = m_world.context();
    // The refusal is recognised by its sentence inside the task's error text, so this depends on
    // the error being stored with the same wording.
    const QString refusal = TaskSyncError::sentence(TaskSyncError::Case::parentHasOpenChildren);
    const QList<std::shared_ptr<TaskRecord>> tasks = context.fetch<TaskRecord>();
    for (const auto &task : tasks) {
        const std::optional<int> number = CampaignOracle::taskNumberIn(task->title());
        const auto intent = number ? m_oracle.tasks().constFind(*number) : m_oracle.tasks().cend();
        // The intent is read last, after the test that it was found: for a title without a number
        // it is cend, which must not be dereferenced. An open task qualifies if the oracle holds
        // that the user meant it completed.
        if (!isLive(*task) || task->status() == TaskRecord::statusCompleted ||
            !task->pendingError().value_or(QString()).contains(refusal) ||
            intent == m_oracle.tasks().cend() || intent->status != TaskRecord::statusCompleted)
            continue;
        // Subtasks come before their parent, because an open one would bring the same refusal
        // again.
        for (const auto &subtask : tasks) {
            if (subtask->parentTaskID() == task->remoteID() && isLive(*subtask) &&
                subtask->status() != TaskRecord::statusCompleted)
                toggle(subtask);
        }
        toggle(task);
        ++answers;
        log(u"    completed \"%1\" again after its subtasks"_s.arg(task->title()));
    }
}

void CampaignUserAnswers::toggle(const std::shared_ptr<TaskRecord> &task)
{
    // Ten more than the last tap, so that a subtask and its parent ticked right after each other
    // are not taken for a double tap.
    m_tapTime += 10;
    if (m_world.tasks().toggleCompletion(task, m_world.signIn(), m_world.context(), nullptr,
                                         m_tapTime))
        m_oracle.recordTask(*task, m_world.context());
}

void CampaignUserAnswers::discardStoppedTasks(int &answers)
{
    ModelContext &context = m_world.context();
    // Holds each task ID looked at, whether or not its discard worked, so a task that cannot be
    // discarded is not picked again and the loop moves on to the next.
    QSet<QString> tried;
    for (int tries = 0; tries < 64; ++tries) {
        std::shared_ptr<TaskRecord> task;
        for (const auto &row : context.fetch<PendingTaskMutation>()) {
            // Creates into a deleted list are left out, as keepCreatesOfDeletedLists answers them
            // by keeping the task.
            if (!row->requiresAttention() || !row->taskID() || tried.contains(*row->taskID()) ||
                TaskQueueFailureRules::isCreateIntoDeletedList(*row))
                continue;
            task = context.fetchByKey<TaskRecord>(*row->taskID());
            tried.insert(*row->taskID());
            // Only a task the window shows has an editor to discard from.
            if (task && isLive(*task))
                break;
            // Without this a task that is not live would still be set when the rows run out, and
            // would be taken for the one to discard.
            task.reset();
        }
        if (!task)
            return;
        showListOf(*task);
        // Read before the discard, which may change or remove the cached records that the numbers
        // come from.
        const QList<int> numbers = numbersWithSubtasks(*task);
        if (!m_world.tasks().discardStoppedChanges(task, context))
            continue;
        ++answers;
        ++m_discards;
        log(u"    discarded the stopped changes of \"%1\""_s.arg(task->title()));
        m_oracle.noteTaskDiscard(m_world.fake(), CampaignWorld::account, numbers);
    }
}

void CampaignUserAnswers::discardRefusedEvents(int &answers)
{
    ModelContext &context = m_world.context();
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        // These two kinds stand for edits that stopped; the other calendar rows are left to the
        // steps before this one.
        if (row->kind() != PendingCalendarKind::refusedWrite &&
            row->kind() != PendingCalendarKind::accessReview)
            continue;
        const auto event = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey());
        if (!event || !m_world.events().discardStoppedEdits(event, context))
            continue;
        ++answers;
        ++m_discards;
        log(u"    discarded the stopped edits of \"%1\""_s.arg(event->title()));
        if (const auto number = CampaignOracle::numberIn(event->title(), u'e'))
            m_oracle.noteEventDiscard(m_world.fake(), CampaignWorld::account, *number);
    }
}

// A stopped task in a hidden list has no editor on screen, so its list is shown first. A list that
// is not cached or is already visible needs nothing.
void CampaignUserAnswers::showListOf(const TaskRecord &task)
{
    ModelContext &context = m_world.context();
    const auto list = context.fetchByKey<TaskListRecord>(task.taskListID());
    if (!list || list->isVisible())
        return;
    list->setVisible(true);
    // The user's tick replaces the pull's choice, as the side panel's does.
    list->setShownBeforeUnlisted(false);
    try {
        context.save();
    } catch (...) {
        // The record keeps the tick; the next save carries it.
    }
    log(u"    ticked the hidden list %1"_s.arg(task.taskListID()));
}

QList<int> CampaignUserAnswers::numbersWithSubtasks(const TaskRecord &task) const
{
    QList<int> numbers;
    for (const auto &cached : m_world.context().fetch<TaskRecord>()) {
        // Takes the task itself and its direct subtasks, whatever their state in the cache.
        if (cached->remoteID() != task.remoteID() && cached->parentTaskID() != task.remoteID())
            continue;
        const auto number = CampaignOracle::taskNumberIn(cached->title());
        if (!number)
            continue;
        // The discard ends this occurrence's changes only: another occurrence
        // the user means (one kept in another list after this one's list was
        // deleted) stays meant.
        const auto meant = m_oracle.tasks().constFind(*number);
        // If the oracle means the occurrence due 2025-03-08 and the cached one is due 2025-03-01,
        // the number is left out. A task that does not repeat, or that the oracle does not know,
        // keeps its number in the list.
        if (meant != m_oracle.tasks().cend() && meant->repeating &&
            meant->dueDateKey != cached->dueDateKey())
            continue;
        numbers.append(*number);
    }
    return numbers;
}

void CampaignUserAnswers::log(const QString &line) const
{
    // Calling an empty std::function throws, so a missing log callback is checked for here, once
    // for all callers.
    if (m_log)
        m_log(line);
}
