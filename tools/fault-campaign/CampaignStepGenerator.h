#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QList>

class CampaignDice;

// Draws the steps of a run from weights: mostly user operations, with time,
// queue runs, syncs, sign-outs, account switches, another client's edits and
// now and then a crash or a full disk. A new kind of operation joins by adding its weight
// here and its executor.
class CampaignStepGenerator
{
public:
    struct Weight
    {
        CampaignStep::Kind kind;
        int weight;
    };

    static constexpr int minimumSteps = 50;
    static constexpr int maximumSteps = 300;

    // The default mix.
    static const QList<Weight> &defaultWeights();

    explicit CampaignStepGenerator(QList<Weight> weights = defaultWeights());

    // A run's steps: between minimumSteps and maximumSteps of them.
    QList<CampaignStep> steps(CampaignDice &dice) const;
    CampaignStep step(CampaignDice &dice) const;

private:
    QList<Weight> m_weights;
    int m_total = 0;
};
