#pragma once

#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignStep.h"
#include "fault-campaign/CampaignTaskSteps.h"

#include "fakegoogle/FakeTask.h"

#include <QString>

#include <functional>

class CampaignWorld;
class FakeTaskStore;

// Edits "as another client": made in FakeGoogle's stores directly, on items
// Google holds, each told to the oracle field by field. A task is renamed,
// completed or deleted, an event renamed or deleted; a moved copy the
// application has not recognised yet (now and then of a move staged to lose
// its answer) is renamed or completed; once a run, the second task list is
// deleted under a create queued into it, now and then a subtask's just made.
// Another client also adds a task that the user then adds again with the
// same title, notes and due day. A rename keeps the item's number in its
// title.
class CampaignRemoteEdits
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignRemoteEdits(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    bool run(const CampaignStep &step, int stepIndex);

private:
    struct Candidate
    {
        QString listID;
        FakeTask task;
        int number;
    };

    bool editTask(const CampaignStep &step, int stepIndex);
    bool editEvent(const CampaignStep &step, int stepIndex);
    bool createLikeNamedTask(const CampaignStep &step);
    // Deletes the second list when a create waits to go into it; half the
    // time, when none waits, the user first adds a subtask in it.
    bool deleteListUnderCreate(const CampaignStep &step);
    // The tasks of ours Google holds that the application knows by their ID,
    // and the copies a lost move left under a new ID.
    QList<Candidate> editableTasks() const;
    // Whether a task of `listID` that no record holds is the copy Google
    // made of task `number`, whose move there still waits for its answer.
    bool isUnrecognisedMovedCopy(const QString &listID, int number) const;
    // Whether a clean read of the copy's list came after Google made the
    // copy, so that the application could tell it as the move left it.
    bool wasCopyReadable(const Candidate &copy) const;
    // For a copy not seen born: whether the application read `listID` since
    // the move of task `number` there was first sent (taken as so when no
    // such send is recorded).
    bool wasListReadSinceMove(const QString &listID, int number) const;
    // The user moves a task to another list (as the move step does) and
    // Google applies the move but its answer is lost. False when nothing moved.
    bool moveLosingItsAnswer(const CampaignStep &step, int stepIndex);
    // Another client's deletion takes the task's subtasks along.
    void deleteTask(FakeTaskStore &store, const Candidate &chosen);
    // Google's values of a task, as the oracle reads them.
    CampaignOracle::TaskIntent intentOf(FakeTaskStore &store, const QString &listID,
                                        const FakeTask &task) const;

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
    // The user's part of the steps that stage another client's change around it.
    CampaignTaskSteps m_userSteps;
};
