#include "fault-campaign/CampaignStepGenerator.h"

#include "fault-campaign/CampaignDice.h"

const QList<CampaignStepGenerator::Weight> &CampaignStepGenerator::defaultWeights()
{
    using Kind = CampaignStep::Kind;
    static const QList<Weight> weights = {
        {Kind::createTask, 8},
        {Kind::createSubtask, 4},
        {Kind::createRepeatingTask, 2},
        {Kind::editTask, 8},
        {Kind::toggleTask, 5},
        {Kind::moveTask, 3},
        {Kind::reparentTask, 3},
        {Kind::reorderTask, 3},
        {Kind::deleteTask, 3},
        {Kind::deleteTaskThenUndo, 2},
        {Kind::createEvent, 7},
        {Kind::createRecurringEvent, 2},
        {Kind::editEvent, 7},
        {Kind::deleteEvent, 3},
        {Kind::deleteEventThenUndo, 2},
        {Kind::editOccurrence, 3},
        {Kind::deleteOccurrence, 2},
        {Kind::restoreOccurrence, 2},
        {Kind::moveEvent, 2},
        {Kind::changeTimeZone, 2},
        {Kind::splitSeries, 2},
        {Kind::trimSeries, 2},
        {Kind::editSeries, 2},
        {Kind::deleteSeries, 1},
        {Kind::discardSeriesRecord, 2},
        {Kind::signOutAndIn, 3},
        {Kind::switchAccount, 2},
        {Kind::remoteTaskEdit, 3},
        {Kind::remoteEventEdit, 3},
        {Kind::advanceClock, 8},
        {Kind::runQueues, 6},
        {Kind::syncPasses, 6},
        {Kind::crash, 2},
        {Kind::storeWritesFail, 2},
        {Kind::createLikeNamedTask, 1},
    };
    return weights;
}

CampaignStepGenerator::CampaignStepGenerator(QList<Weight> weights) : m_weights(std::move(weights))
{
    for (const Weight &entry : m_weights)
        m_total += entry.weight;
}

QList<CampaignStep> CampaignStepGenerator::steps(CampaignDice &dice) const
{
    const int count = dice.between(minimumSteps, maximumSteps);
    QList<CampaignStep> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(step(dice));
    return result;
}

CampaignStep CampaignStepGenerator::step(CampaignDice &dice) const
{
    int draw = dice.below(m_total);
    CampaignStep result;
    for (const Weight &entry : m_weights) {
        if (draw < entry.weight) {
            result.kind = entry.kind;
            break;
        }
        draw -= entry.weight;
    }
    result.pick = dice.raw();
    result.otherPick = dice.raw();
    // Clock steps span a blink to well past the longest back-off.
    static constexpr int clockSteps[] = {1, 3, 5, 9, 30, 90, 301, 900};
    result.amount = result.kind == CampaignStep::Kind::advanceClock
                        ? clockSteps[dice.below(int(std::size(clockSteps)))]
                        : dice.below(1000);
    return result;
}
