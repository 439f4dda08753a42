#pragma once

#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignStep.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CampaignWorld;
class PendingCalendarMutation;

// The user's whole-series operations (split, trim, whole edit, whole delete),
// each loaded and committed through the series sheet's controller on an
// occurrence of a series created here; the discard of a recorded row; and the
// result checks a user asks for on their recorded rows ("結果を確認", then the
// split's continuation). The oracle hears how each action left the row.
//
// A series takes one such operation: from its start the oracle's series check
// owns it, comparing Google's instances with those before and those meant.
class CampaignSeriesSteps
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignSeriesSteps(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    // Runs the operation; false when the controllers never settled.
    bool run(const CampaignStep &step, int stepIndex);
    // Checks every recorded series row once and continues a split where
    // offered. False when the controllers never settled.
    bool confirmRecordedRows();

private:
    std::shared_ptr<CalendarEventRecord> pickOccurrence(quint64 pick) const;
    std::shared_ptr<CalendarEventRecord> eventOf(const PendingCalendarMutation &row) const;
    // An operation's intent as it starts: Google's instances of the series now.
    CampaignOracle::SeriesIntent intentFor(const QString &kind, int number);
    bool split(const std::shared_ptr<CalendarEventRecord> &event, int stepIndex);
    bool trim(const std::shared_ptr<CalendarEventRecord> &event);
    bool editWhole(const std::shared_ptr<CalendarEventRecord> &event, int stepIndex);
    bool deleteWhole(const std::shared_ptr<CalendarEventRecord> &event);
    bool confirm(const PendingCalendarMutation &row);
    // The sheet's discard of a recorded row picked among the stored ones.
    bool discard(quint64 pick);
    template<typename Controller>
    bool discardWith(const std::shared_ptr<CalendarEventRecord> &event,
                     std::optional<QString> &message);
    void log(const QString &line) const;

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
};
