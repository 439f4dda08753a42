#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QString>

#include <functional>

class CampaignOracle;
class CampaignWorld;

// Edits "as another client": made in FakeGoogle's stores directly, on items
// Google holds, which the oracle treats as the other client's from then on.
// Each keeps the item's number in its title.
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

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
};
