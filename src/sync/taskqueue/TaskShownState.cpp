/*
 * Keeps, beside the stored tasks, which ones are hidden, when each was last toggled by tap, and
 * which completed ones stay in view. acceptsTap has to be asked before noteToggled, which records
 * a tap without checking it. A completion also starts a timed wait, and when that ends the task
 * leaves the feedback only if its tap is still the latest. List building then adds back the tasks
 * still in feedback.
 */
#include "sync/taskqueue/TaskShownState.h"

#include "model/TaskRecord.h"
#include "platform/Clock.h"

#include <QPointer>

TaskShownState::TaskShownState(Clock &clock) : m_clock(clock)
{}

void TaskShownState::updateHiddenState(const TaskRecord &task)
{
    if (task.isDeleted() || task.status() == TaskRecord::statusCompleted)
        m_hiddenTaskModelIDs.insert(task.persistentID());
    else
        m_hiddenTaskModelIDs.remove(task.persistentID());
    // Emitted even when the set already held the right answer.
    Q_EMIT hiddenTaskModelIDsChanged();
}

bool TaskShownState::acceptsTap(const TaskRecord &task, double tapTime) const
{
    // No entry means no earlier tap, so the tap counts. After one accepted at 10.0, a tap at 10.1
    // is refused and one at 10.5 accepted.
    const auto lastTap = m_completionTapTimes.constFind(task.persistentID());
    // A tap earlier than the last accepted one counts as a quick second tap.
    return lastTap == m_completionTapTimes.cend() || tapTime - *lastTap >= completionTapInterval;
}

void TaskShownState::noteToggled(const std::shared_ptr<TaskRecord> &task, double tapTime)
{
    const qint64 modelID = task->persistentID();
    // The status must already be the new one here: it decides between starting and ending the
    // feedback.
    if (task->status() == TaskRecord::statusCompleted) {
        m_completionFeedbackTasks.insert(modelID, task);
        Q_EMIT completionFeedbackTasksChanged();
        endCompletionFeedbackAfterDelay(this, m_generation, modelID, tapTime);
    } else if (m_completionFeedbackTasks.remove(modelID)) {
        Q_EMIT completionFeedbackTasksChanged();
    }
    // Reopening is recorded too. Completed at 10.0 and reopened at 10.32, the task has 10.32 on
    // record when the first wait ends near 10.35, so that wait does nothing.
    recordCompletionTap(modelID, tapTime);
}

void TaskShownState::reset()
{
    m_completionTapTimes.clear();
    Q_EMIT completionTapTimesChanged();
    m_completionFeedbackTasks.clear();
    Q_EMIT completionFeedbackTasksChanged();
    // Hidden IDs stay as they are; only taps and feedback are forgotten.
    ++m_generation;
}

void TaskShownState::recordCompletionTap(qint64 taskModelID, double tapTime)
{
    // Entries a second old are well past the 0.3 s tap interval, so dropping them changes no later
    // answer of acceptsTap. The table can still outgrow the threshold while its taps are recent.
    if (m_completionTapTimes.size() >= completionTapPruneThreshold) {
        m_completionTapTimes.removeIf(
            [tapTime](const auto &entry) { return tapTime - entry.value() >= 1.0; });
    }
    m_completionTapTimes.insert(taskModelID, tapTime);
    Q_EMIT completionTapTimesChanged();
}

QCoro::Task<> TaskShownState::endCompletionFeedbackAfterDelay(TaskShownState *state,
                                                              qint64 generation, qint64 taskModelID,
                                                              double tapTime)
{
    // The state may be destroyed during the wait; the guard is then null and nothing is touched.
    const QPointer<TaskShownState> self(state);
    Clock &clock = state->m_clock;
    try {
        co_await clock.sleep(completionFeedbackDuration);
        if (self && self->m_generation == generation)
            self->endCompletionFeedback(taskModelID, tapTime);
    } catch (...) {
        // Nothing may escape a detached task.
    }
}

void TaskShownState::endCompletionFeedback(qint64 taskModelID, double tapTime)
{
    // Only the wait of the last accepted toggle ends the feedback.
    const auto lastTap = m_completionTapTimes.constFind(taskModelID);
    // Exact comparison of doubles works here, as both are copies of the same tap time, never
    // recomputed.
    if (lastTap == m_completionTapTimes.cend() || *lastTap != tapTime)
        return;
    if (m_completionFeedbackTasks.remove(taskModelID))
        Q_EMIT completionFeedbackTasksChanged();
}

bool TaskShownState::isShowingCompletionFeedback(const TaskRecord &task) const
{
    // An entry alone is not enough: a task reopened or deleted by other means stops showing at
    // once, though its wait still runs.
    return m_completionFeedbackTasks.contains(task.persistentID()) &&
           task.status() == TaskRecord::statusCompleted && !task.localDeletedAt();
}

bool TaskShownState::isSettledCompleted(const TaskRecord &task) const
{
    return task.status() == TaskRecord::statusCompleted && !isShowingCompletionFeedback(task);
}

QList<std::shared_ptr<TaskRecord>> TaskShownState::tasksIncludingCompletionFeedback(
    const QList<std::shared_ptr<TaskRecord>> &tasks) const
{
    // A handful of tasks show their completion at once, among thousands
    // listed: look the few up in the list rather than index the whole list,
    // which the window does on every refresh.
    QSet<qint64> unlisted;
    for (const auto &task : m_completionFeedbackTasks) {
        if (isShowingCompletionFeedback(*task))
            unlisted.insert(task->persistentID());
    }
    // With 7 and 9 in feedback and 3, 7, 5 listed, 7 is struck out and 9 appended, giving 3, 7, 5,
    // 9. Appended tasks come in no fixed order.
    for (auto task = tasks.cbegin(); task != tasks.cend() && !unlisted.isEmpty(); ++task)
        unlisted.remove((*task)->persistentID());
    if (unlisted.isEmpty())
        return tasks;
    QList<std::shared_ptr<TaskRecord>> result = tasks;
    for (const auto &task : m_completionFeedbackTasks) {
        if (unlisted.contains(task->persistentID()))
            result.append(task);
    }
    return result;
}
