#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CampaignOracle;
class CampaignWorld;
class TaskRecord;

// The user's task operations, each through the task mutation controller call
// the window makes, on an item chosen among the cached tasks, and only what
// the window offers: a list the cache holds, a move or a parent the task
// editor's rules allow. After each accepted call the oracle takes the cached
// task (and its subtasks) as meant. Tasks another client made are theirs:
// the user leaves them alone.
class CampaignTaskSteps
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignTaskSteps(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    // Runs the operation; false when there was nothing to run it on.
    bool run(const CampaignStep &step, int stepIndex);

    // The user adds a subtask under a task of `listID` (any list when
    // empty) that the editor offers as a parent; null when it offers none.
    std::shared_ptr<TaskRecord> createSubtaskIn(const QString &listID, const CampaignStep &step);
    // The user adds a task with these values to the list, through the editor
    // (notes as typed, "" when none) or, without notes, the menu bar's capture.
    void createLike(const QString &title, const std::optional<QString> &notes,
                    const std::optional<QString> &dueDateKey, const QString &listID);

private:
    QList<std::shared_ptr<TaskRecord>> liveTasks() const;
    QList<std::shared_ptr<TaskRecord>> children(const TaskRecord &task) const;
    std::shared_ptr<TaskRecord> pick(quint64 pick,
                                     const std::function<bool(const TaskRecord &)> &fits) const;
    // The lists the editor offers for a task: those that take tasks.
    QStringList offeredLists() const;
    // The editor's parents for a task of `listID` (`task` null: a new one).
    QList<std::shared_ptr<TaskRecord>> offeredParents(const std::shared_ptr<TaskRecord> &task,
                                                      const QString &listID) const;
    void record(const std::shared_ptr<TaskRecord> &task);

    bool create(const CampaignStep &step, bool subtask, bool repeating);
    // Through a "dorvik://add-task" link, read as the application reads it.
    bool createFromLink(const QString &title, const QString &list, const QString &due, int variant);
    bool edit(const CampaignStep &step, int stepIndex);
    bool toggle(const CampaignStep &step);
    bool move(const CampaignStep &step);
    bool reparent(const CampaignStep &step);
    bool reorder(const CampaignStep &step);
    bool remove(const CampaignStep &step, bool undo);

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
    double m_tapTime = 1000;
};
