#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QString>

#include <functional>

class CampaignOracle;
class CampaignWorld;

// Edits "as another client": made in FakeGoogle's stores directly, on items
// Google holds, which the oracle treats as the other client's from then on.
// A task is renamed, completed or deleted, an event renamed or deleted; once
// a run, the second task list is deleted under a create queued into it. A
// rename keeps the item's number in its title.
class CampaignRemoteEdits
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignRemoteEdits(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    bool run(const CampaignStep &step, int stepIndex);

private:
    bool editTask(const CampaignStep &step, int stepIndex);
    bool editEvent(const CampaignStep &step, int stepIndex);
    // Deletes the second list when a create waits to go into it.
    bool deleteListUnderCreate();

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
};
