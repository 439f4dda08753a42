#pragma once

#include <QString>

// The `kind` texts of a PendingTaskMutation, exactly as stored.
namespace PendingTaskKind {
inline const QString create = QStringLiteral("create");
inline const QString patch = QStringLiteral("patch");
inline const QString remove = QStringLiteral("delete");
inline const QString move = QStringLiteral("move");
inline const QString reorder = QStringLiteral("reorder");
inline const QString reparent = QStringLiteral("reparent");
} // namespace PendingTaskKind
