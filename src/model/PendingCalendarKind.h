#pragma once

#include <QString>

// The `kind` texts of a PendingCalendarMutation, exactly as stored.
namespace PendingCalendarKind {
inline const QString create = QStringLiteral("create");
inline const QString update = QStringLiteral("update");
inline const QString remove = QStringLiteral("delete");
inline const QString restoreInstance = QStringLiteral("restoreInstance");
inline const QString timeZoneChange = QStringLiteral("timeZoneChange");
inline const QString move = QStringLiteral("move");
inline const QString seriesSplit = QStringLiteral("seriesSplit");
inline const QString archivedSeriesSplit = QStringLiteral("archivedSeriesSplit");
inline const QString seriesTrim = QStringLiteral("seriesTrim");
inline const QString seriesUpdate = QStringLiteral("seriesUpdate");
inline const QString seriesDelete = QStringLiteral("seriesDelete");
inline const QString accessReview = QStringLiteral("accessReview");
// A create, update or restore that Google refused for good, waiting for the user.
inline const QString refusedWrite = QStringLiteral("refusedWrite");
} // namespace PendingCalendarKind

// Progress of a move ("moveState").
namespace MoveState {
inline const QString sent = QStringLiteral("sent");
inline const QString response = QStringLiteral("response");
} // namespace MoveState

// Progress of a series operation ("seriesOperationState"). A split walks
// prepared → creatingFuture → futureConfirmed → trimmingSource → complete;
// trims, whole-series edits and deletes go sending → confirmed, or unknown.
namespace SeriesOperationState {
inline const QString prepared = QStringLiteral("prepared");
inline const QString creatingFuture = QStringLiteral("creatingFuture");
inline const QString futureConfirmed = QStringLiteral("futureConfirmed");
inline const QString trimmingSource = QStringLiteral("trimmingSource");
inline const QString complete = QStringLiteral("complete");
inline const QString sending = QStringLiteral("sending");
inline const QString confirmed = QStringLiteral("confirmed");
inline const QString unknown = QStringLiteral("unknown");
} // namespace SeriesOperationState
