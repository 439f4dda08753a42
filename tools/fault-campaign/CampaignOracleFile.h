#pragma once

#include "fault-campaign/CampaignOracle.h"

#include <QString>

#include <optional>

// The oracle's model and the number of steps started, kept in the run's
// folder before and after every step by an application side that may be
// killed at any moment (in the middle of the last step started).
// A write is whole or absent: the reader finds the last complete one.
class CampaignOracleFile
{
public:
    struct State
    {
        CampaignOracle oracle;
        int steps = 0;
    };

    static void write(const QString &folder, const CampaignOracle &oracle, int steps);
    // Nothing when no state was written yet.
    static std::optional<State> read(const QString &folder);
};
