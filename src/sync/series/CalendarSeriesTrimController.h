#pragma once

#include "model/CalendarSeriesTrimPlan.h"
#include "sync/series/CalendarSeriesController.h"

#include <memory>
#include <optional>

// Deletes this and the following occurrences of a series by ending its rule
// before the selected occurrence: one conditional PATCH of the master, after
// recording a "seriesTrim" row. The cache changes only once a read-back shows
// the trim on Google; a trim of unknown outcome is never resent.
class CalendarSeriesTrimController : public CalendarSeriesController
{
    Q_OBJECT

public:
    using CalendarSeriesController::CalendarSeriesController;

    // The trim the sheet shows; absent until a load succeeds.
    const std::optional<CalendarSeriesTrimPlan> &plan() const { return m_plan; }

    QCoro::Task<> load(EventRow event, ModelContext &context, TokenProvider tokenProvider,
                       IsCurrent isCurrent);
    // Carries out `confirmed`, which must be the loaded plan (else false at
    // once, with no message); true once Google shows the trim and the cache
    // was updated.
    QCoro::Task<bool> commit(EventRow event, CalendarSeriesTrimPlan confirmed,
                             ModelContext &context, TokenProvider tokenProvider,
                             IsCurrent isCurrent);
    // Read-only check of a recorded trim; true when it was found and applied.
    QCoro::Task<bool> confirmResult(EventRow event, ModelContext &context,
                                    TokenProvider tokenProvider, IsCurrent isCurrent);
    // Drops a recorded trim once Google's master still carries the planned
    // entity tag, or moved on without showing the trim (an unreadable payload
    // needs only the user's confirmation).
    QCoro::Task<bool> discardRecordedOperation(EventRow event, ModelContext &context,
                                               TokenProvider tokenProvider, IsCurrent isCurrent);

    // The plan that sample mode makes from the cached occurrence alone.
    static CalendarSeriesTrimPlan samplePlan(const CalendarEventRecord &event);

Q_SIGNALS:
    void planChanged();

private:
    // Whether a failure of a recorded trim, raised before its PATCH was
    // answered, proves that the trim did not and will not take effect.
    static bool isRefusal(const std::exception_ptr &failure);

    void setPlan(const std::optional<CalendarSeriesTrimPlan> &value);
    QCoro::Task<CalendarSeriesTrimPlan> plannedTrim(EventRow event, TokenProvider tokenProvider);
    std::shared_ptr<PendingCalendarMutation> newRow(const CalendarSeriesTrimPlan &confirmed) const;

    std::optional<CalendarSeriesTrimPlan> m_plan;
};
