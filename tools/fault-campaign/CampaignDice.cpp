#include "fault-campaign/CampaignDice.h"

int CampaignDice::below(int count)
{
    if (count <= 0)
        return 0;
    return int(m_engine() % quint64(count));
}

int CampaignDice::between(int low, int high)
{
    return low + below(high - low + 1);
}

bool CampaignDice::chance(double probability)
{
    // 53 random bits give every double in [0, 1) the same chance.
    const double draw = double(m_engine() >> 11) / double(quint64(1) << 53);
    return draw < probability;
}
