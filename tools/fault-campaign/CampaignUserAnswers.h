#pragma once

#include <QString>

#include <functional>
#include <memory>

class CampaignOperationSteps;
class CampaignOracle;
class CampaignSeriesSteps;
class CampaignWorld;
class TaskRecord;

// The end of a run as a patient user ends it, once the faults stopped: the
// queues run their passes past every back-off; then the user answers all the
// window asks, through the calls its buttons make — the result checks
// (「結果を確認」) of recorded moves, time-zone changes and series operations,
// 「このリストに残す」 (the first list) for a task whose list Google deleted, a
// completion refused for an open subtask done again after the subtasks, and
// 破棄 where nothing else is offered: a stopped task change from its editor
// (ticking its hidden list first, as the side panel allows), a refused event
// edit, a time-zone change or series operation whose result check cannot
// settle. The queues run again after each round of answers.
//
// The rows' state is read only to know what the window asks. Every discard
// is counted and told to the oracle: it is the only excuse there is.
class CampaignUserAnswers
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignUserAnswers(CampaignWorld &world, CampaignOracle &oracle,
                        CampaignOperationSteps &operations, CampaignSeriesSteps &series, Log log);

    // False when the controllers never settled.
    bool answerAll();
    int discards() const { return m_discards; }

private:
    // The window's retries, past every back-off: up to two hours of clock,
    // ending early once a round moved no row and nothing waits for its time.
    bool drain();
    QString rowsFingerprint() const;
    bool checkResults(int &answers);
    bool discardUnsettledOperations(int &answers);
    bool discardUnsettledSeries(int &answers);
    void keepCreatesOfDeletedLists(int &answers);
    void completeRefusedParents(int &answers);
    // A tap on the task's tick, recorded when the window took it.
    void toggle(const std::shared_ptr<TaskRecord> &task);
    void discardStoppedTasks(int &answers);
    void discardRefusedEvents(int &answers);
    // Ticks the task's list in the side panel when it is hidden.
    void showListOf(const TaskRecord &task);
    QList<int> numbersWithSubtasks(const TaskRecord &task) const;
    void log(const QString &line) const;

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    CampaignOperationSteps &m_operations;
    CampaignSeriesSteps &m_series;
    Log m_log;
    int m_discards = 0;
    // Later than every step's tap, so that no tap counts as a double one.
    double m_tapTime = 1e9;
};
