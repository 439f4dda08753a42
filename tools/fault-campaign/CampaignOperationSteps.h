#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class CampaignOracle;
class CampaignWorld;
class PendingCalendarMutation;

// The event sheets' operations besides the edit: the move to the account's
// other calendar and the change of the stored time zones, each through its
// controller on a single event created here; and their result checks as a
// user asks for them ("結果を確認"). After each the oracle takes the cached
// event as meant, since a move or change that did not happen was told to
// the user.
class CampaignOperationSteps
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignOperationSteps(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    // Runs the operation; false when the controllers never settled.
    bool run(const CampaignStep &step);
    // Checks every recorded move and time-zone change once. False when the
    // controllers never settled.
    bool confirmRecordedRows();

private:
    std::shared_ptr<CalendarEventRecord> pickSingle(quint64 pick) const;
    bool move(const std::shared_ptr<CalendarEventRecord> &event);
    bool changeZones(const std::shared_ptr<CalendarEventRecord> &event, int variant);
    void record(const std::shared_ptr<CalendarEventRecord> &event);
    void log(const QString &line) const;

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
};
