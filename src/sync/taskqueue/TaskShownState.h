#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>

class Clock;
class TaskRecord;

// What the lists show of a task while a change settles: the tasks they
// hide (deleted or completed), and the completed ones they still show for a
// moment after the tap, so that the tick is seen before the row goes. Maps
// and sets of tasks are keyed by Record::persistentID().
class TaskShownState : public QObject
{
    Q_OBJECT

public:
    static constexpr double completionTapInterval = 0.3;
    static constexpr std::chrono::milliseconds completionFeedbackDuration{350};
    static constexpr int completionTapPruneThreshold = 512;

    // The clock must outlive the state.
    explicit TaskShownState(Clock &clock);

    const QSet<qint64> &hiddenTaskModelIDs() const { return m_hiddenTaskModelIDs; }
    const QHash<qint64, double> &completionTapTimes() const { return m_completionTapTimes; }
    const QHash<qint64, std::shared_ptr<TaskRecord>> &completionFeedbackTasks() const
    {
        return m_completionFeedbackTasks;
    }
    void updateHiddenState(const TaskRecord &task);

    // Whether a tap at `tapTime` (seconds of system uptime) may toggle the
    // task: not a quick second tap of the last accepted one.
    bool acceptsTap(const TaskRecord &task, double tapTime) const;
    // Shows the completed task for a moment, or stops showing the reopened
    // one, and records the accepted tap.
    void noteToggled(const std::shared_ptr<TaskRecord> &task, double tapTime);
    // Forgets every tap and feedback; a feedback wait running ends without effect.
    void reset();

    bool isShowingCompletionFeedback(const TaskRecord &task) const;
    bool isSettledCompleted(const TaskRecord &task) const;
    QList<std::shared_ptr<TaskRecord>>
    tasksIncludingCompletionFeedback(const QList<std::shared_ptr<TaskRecord>> &tasks) const;

Q_SIGNALS:
    void hiddenTaskModelIDsChanged();
    void completionTapTimesChanged();
    void completionFeedbackTasksChanged();

private:
    // A detached task takes a plain pointer and makes its own guard.
    static QCoro::Task<> endCompletionFeedbackAfterDelay(TaskShownState *state, qint64 generation,
                                                         qint64 taskModelID, double tapTime);
    void endCompletionFeedback(qint64 taskModelID, double tapTime);
    void recordCompletionTap(qint64 taskModelID, double tapTime);

    Clock &m_clock;
    // Raised by reset(): a feedback wait of an earlier one does nothing.
    qint64 m_generation = 0;
    QSet<qint64> m_hiddenTaskModelIDs;
    QHash<qint64, double> m_completionTapTimes;
    QHash<qint64, std::shared_ptr<TaskRecord>> m_completionFeedbackTasks;
};
