#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class CampaignOracle;
class CampaignWorld;

// The user's event operations, each through the calendar mutation controller
// call the window makes, on an event chosen among the cached ones. After each
// accepted call the oracle takes the cached event as meant.
class CampaignEventSteps
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignEventSteps(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    // Runs the operation; false when there was nothing to run it on.
    bool run(const CampaignStep &step, int stepIndex);

private:
    std::shared_ptr<CalendarEventRecord>
    pick(quint64 pick, const std::function<bool(const CalendarEventRecord &)> &fits) const;
    void log(const CalendarEventRecord &event) const;

    bool create(const CampaignStep &step, bool recurring);
    bool edit(const CampaignStep &step, int stepIndex, bool occurrence);
    bool remove(const CampaignStep &step, bool undo, bool occurrence);
    bool restore(const CampaignStep &step);

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
};
