#pragma once

#include <QtGlobal>

#include <random>

// The one source of chance of a run: every draw comes from the seed, so a
// seed replays exactly.
class CampaignDice
{
public:
    explicit CampaignDice(quint64 seed) : m_engine(seed) {}

    // A number from 0 to count - 1; 0 when count is 0.
    int below(int count);
    // A number from low to high, both included.
    int between(int low, int high);
    // True with the given probability.
    bool chance(double probability);
    quint64 raw() { return m_engine(); }

private:
    std::mt19937_64 m_engine;
};
