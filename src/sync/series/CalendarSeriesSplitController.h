#pragma once

#include "model/CalendarSeriesSplitPlan.h"
#include "sync/series/CalendarSeriesController.h"
#include "sync/series/CalendarSeriesSplitStatus.h"

#include <QJsonObject>

#include <memory>
#include <optional>

// Edits this and the following occurrences of a series by splitting it: a
// new future series from the selected occurrence on (one POST), then the
// source series ended before it (one conditional PATCH). The split is
// recorded as a "seriesSplit" row in the state "prepared" before any write
// and advances one saved state at a time (creatingFuture, futureConfirmed,
// trimmingSource, complete); each write is proven by reading Google's state
// back. Nothing is resent on its own: an interrupted split is checked with
// confirmResult and resumed with continueSplit.
//
// `account` is the address the sheet acts for, in lower case ("sample" in
// sample mode, empty when signed out); a recorded split belongs to it.
class CalendarSeriesSplitController : public CalendarSeriesController
{
    Q_OBJECT
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY originalTitleChanged)
    Q_PROPERTY(QString originalNotes READ originalNotes NOTIFY originalNotesChanged)
    Q_PROPERTY(QString originalLocation READ originalLocation NOTIFY originalLocationChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY hasPendingChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY canContinueChanged)

public:
    // What a result check shows when the split can be resumed.
    static QString continuationText();

    using CalendarSeriesController::CalendarSeriesController;

    const std::optional<CalendarSeriesSplitPlan> &plan() const { return m_plan; }
    // The future body's title, notes and location as planned; empty when absent.
    const QString &originalTitle() const { return m_originalTitle; }
    const QString &originalNotes() const { return m_originalNotes; }
    const QString &originalLocation() const { return m_originalLocation; }
    // A recorded split of this series exists and `plan` is its plan.
    bool hasPending() const { return m_hasPending; }
    // The last result check found the recorded split resumable.
    bool canContinue() const { return m_canContinue; }

    // Shows the recorded split of the series, or plans a new one.
    QCoro::Task<> load(EventRow event, QString account, ModelContext &context,
                       TokenProvider tokenProvider, IsCurrent isCurrent);
    // Plans again with the edited texts, records the split and carries it
    // out. True when the whole split went through.
    QCoro::Task<bool> save(EventRow event, QString title, QString notes, QString location,
                           QString account, ModelContext &context, TokenProvider tokenProvider,
                           IsCurrent isCurrent);
    // Read-only check of a recorded split; true when both writes were found
    // and the cache was updated. Otherwise it says whether the split can go on.
    QCoro::Task<bool> confirmResult(EventRow event, QString account, ModelContext &context,
                                    TokenProvider tokenProvider, IsCurrent isCurrent);
    // Resumes the split at the step Google's state shows to be next; only
    // right after a check that offered it. True when the split was completed.
    QCoro::Task<bool> continueSplit(EventRow event, QString account, ModelContext &context,
                                    TokenProvider tokenProvider, IsCurrent isCurrent);
    // Drops a recorded split once Google shows neither of its writes (a
    // payload that cannot be read needs only the user's confirmation).
    QCoro::Task<bool> discardRecordedOperation(EventRow event, ModelContext &context,
                                               TokenProvider tokenProvider, IsCurrent isCurrent);

    // The two write steps, on a recorded split. Each saves its state before
    // its request and raises whatever stops it; both end with the split
    // applied and the row gone.
    QCoro::Task<> createFuture(PendingRow pending, QString account, ModelContext &context,
                               QString accessToken, IsCurrent isCurrent);
    QCoro::Task<> trimSource(PendingRow pending, QString account, ModelContext &context,
                             QString accessToken, IsCurrent isCurrent);

    // The completed split in the cache, with the row's removal, in one save.
    void applyCompletedSplit(const PendingRow &pending, ModelContext &context) const;

    // The plan sample mode builds from the cached occurrence alone.
    static CalendarSeriesSplitPlan sampleSplitPlan(const CalendarEventRecord &event,
                                                   const std::optional<QString> &title,
                                                   const std::optional<QString> &notes,
                                                   const std::optional<QString> &location);

Q_SIGNALS:
    void planChanged();
    void originalTitleChanged();
    void originalNotesChanged();
    void originalLocationChanged();
    void hasPendingChanged();
    void canContinueChanged();

private:
    void setPlan(const std::optional<CalendarSeriesSplitPlan> &value);
    void setOriginals(const QJsonObject &futureBody);
    void setHasPending(bool value);
    void setCanContinue(bool value);

    QCoro::Task<CalendarSeriesSplitPlan>
    plannedSplit(const CalendarEventRecord &event, QString calendarID, QString seriesID,
                 QString selectedID, std::optional<QString> title, std::optional<QString> notes,
                 std::optional<QString> location, QString token);
    // The recorded row of the event's series with its intent, checked
    // against `account` and `isCurrent`.
    PendingRow recordedSplit(const CalendarEventRecord &event, const QString &account,
                             const ModelContext &context, const IsCurrent &isCurrent) const;
    PendingRow newRow(const CalendarEventRecord &event, const QString &account,
                      const CalendarSeriesSplitPlan &plan) const;
    // Saves the row's next state; on failure the row keeps its stored state.
    static void advance(const PendingRow &pending, const QString &state, ModelContext &context);
    // Whether Google shows neither the future series nor this split's trim.
    QCoro::Task<bool> neitherWriteVisible(CalendarSeriesSplitPlan plan, QString accessToken);
    QCoro::Task<bool> nothingOfSplitOnGoogle(CalendarSeriesSplitPlan plan, QString accessToken);

    std::optional<CalendarSeriesSplitPlan> m_plan;
    QString m_originalTitle;
    QString m_originalNotes;
    QString m_originalLocation;
    bool m_hasPending = false;
    bool m_canContinue = false;
};
