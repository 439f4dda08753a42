#pragma once

#include "model/CalendarSeriesDeletePreview.h"
#include "sync/series/CalendarSeriesController.h"

#include <memory>
#include <optional>

// Deletes a whole recurring series on Google by one DELETE of its master,
// conditional on the previewed entity tag, after recording a "seriesDelete"
// row. A delete of unknown outcome is never resent: the row stays until a
// result check proves the series gone, or a discard proves the delete never
// took effect.
class CalendarSeriesDeleteController : public CalendarSeriesController
{
    Q_OBJECT

public:
    using CalendarSeriesController::CalendarSeriesController;

    // The series snapshot the user confirms; absent until a load succeeds.
    const std::optional<CalendarSeriesDeletePreview> &preview() const { return m_preview; }

    // Takes the snapshot of the event's series, or sets errorMessage.
    QCoro::Task<> load(EventRow event, ModelContext &context, TokenProvider tokenProvider,
                       IsCurrent isCurrent);
    // Deletes the series the user confirmed as `confirmed`; true once Google
    // deleted it and the cache shows it. False at once, with no message, while
    // busy or when `confirmed` is not the loaded preview.
    QCoro::Task<bool> deleteSeries(EventRow event, CalendarSeriesDeletePreview confirmed,
                                   ModelContext &context, TokenProvider tokenProvider,
                                   IsCurrent isCurrent);
    // Read-only check of a recorded delete; true when Google shows the series
    // deleted and the cache was updated.
    QCoro::Task<bool> confirmResult(EventRow event, ModelContext &context,
                                    TokenProvider tokenProvider, IsCurrent isCurrent);
    // Drops a recorded delete once Google's master still carries the
    // previewed entity tag, or moved on with the series still there (an
    // unreadable payload needs only the user's confirmation). Nothing is
    // written to Google.
    QCoro::Task<bool> discardRecordedOperation(EventRow event, ModelContext &context,
                                               TokenProvider tokenProvider, IsCurrent isCurrent);

Q_SIGNALS:
    void previewChanged();

private:
    // Whether a failure of a recorded delete, raised before its DELETE was
    // answered, proves that the series was not and will not be deleted.
    static bool isRefusal(const std::exception_ptr &failure);

    void setPreview(const std::optional<CalendarSeriesDeletePreview> &value);
    void requireUnchanged(const CalendarEventRecord &event,
                          const CalendarSeriesDeletePreview &confirmed, const IsCurrent &isCurrent);
    std::shared_ptr<PendingCalendarMutation>
    newRow(const CalendarEventRecord &event, const CalendarSeriesDeletePreview &confirmed) const;

    std::optional<CalendarSeriesDeletePreview> m_preview;
};
