#pragma once

#include "model/CalendarSeriesDeletePreview.h"
#include "model/CalendarSeriesMetadataPlan.h"
#include "sync/series/CalendarSeriesController.h"

#include <memory>
#include <optional>

// Edits the title, notes and location of a whole series by one conditional
// PATCH of its master, after recording a "seriesUpdate" row. The cache changes
// only once a read-back shows the edit on Google; an edit of unknown outcome
// is never resent.
class CalendarSeriesMetadataController : public CalendarSeriesController
{
    Q_OBJECT
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY originalTitleChanged)
    Q_PROPERTY(QString originalNotes READ originalNotes NOTIFY originalNotesChanged)
    Q_PROPERTY(QString originalLocation READ originalLocation NOTIFY originalLocationChanged)

public:
    // What every failed result check shows, whatever the failure was.
    static QString uncertainText();

    using CalendarSeriesController::CalendarSeriesController;

    const std::optional<CalendarSeriesDeletePreview> &preview() const { return m_preview; }
    // The master's texts as loaded; empty for an absent one.
    const QString &originalTitle() const { return m_originalTitle; }
    const QString &originalNotes() const { return m_originalNotes; }
    const QString &originalLocation() const { return m_originalLocation; }

    QCoro::Task<> load(EventRow event, ModelContext &context, TokenProvider tokenProvider,
                       IsCurrent isCurrent);
    // Gives the series the sheet's texts, untrimmed. True when nothing had to
    // change, or when Google shows the edit and the cache was updated.
    QCoro::Task<bool> save(EventRow event, QString title, QString notes, QString location,
                           ModelContext &context, TokenProvider tokenProvider, IsCurrent isCurrent);
    // Read-only check of a recorded edit; true when it was found and applied.
    QCoro::Task<bool> confirmResult(EventRow event, ModelContext &context,
                                    TokenProvider tokenProvider, IsCurrent isCurrent);
    // Drops a recorded edit once Google's master still carries the previewed
    // entity tag, or moved on without showing the edit (an unreadable payload
    // needs only the user's confirmation).
    QCoro::Task<bool> discardRecordedOperation(EventRow event, ModelContext &context,
                                               TokenProvider tokenProvider, IsCurrent isCurrent);

    // The confirmed edit in the cache, with the row's removal, in one save.
    void applyConfirmedEdit(const std::shared_ptr<PendingCalendarMutation> &row,
                            const CalendarSeriesMetadataPlan &plan, ModelContext &context) const;

Q_SIGNALS:
    void previewChanged();
    void originalTitleChanged();
    void originalNotesChanged();
    void originalLocationChanged();

private:
    // Whether a failure of a recorded edit, raised before its PATCH was
    // answered, proves that the edit did not and will not take effect.
    static bool isRefusal(const std::exception_ptr &failure);

    void setPreview(const std::optional<CalendarSeriesDeletePreview> &value);
    void setOriginals(const QString &title, const QString &notes, const QString &location);
    QCoro::Task<CalendarSeriesMetadataPlan>
    plannedEdit(CalendarSeriesDeletePreview preview, std::optional<QString> title,
                std::optional<QString> notes, std::optional<QString> location, QString token);
    std::shared_ptr<PendingCalendarMutation> newRow(const CalendarEventRecord &event,
                                                    const CalendarSeriesMetadataPlan &plan) const;

    std::optional<CalendarSeriesDeletePreview> m_preview;
    QString m_originalTitle;
    QString m_originalNotes;
    QString m_originalLocation;
};
