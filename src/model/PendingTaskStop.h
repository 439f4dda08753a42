#pragma once

#include <QString>

#include <optional>

// Why a PendingTaskMutation waits for the user, as stored in its
// `stopReason`. A row without one goes by itself; a row with one is never
// sent again until the user answers it in the window.
namespace PendingTaskStop {
// A create into a list that Google no longer has: the user keeps the task in
// another list or discards it.
inline const QString listDeleted = QStringLiteral("listDeleted");
// A subtask's create that Google refused, its parent gone or closed there.
inline const QString parentRefused = QStringLiteral("parentRefused");
// A nesting or reorder whose task or neighbour Google could not find.
inline const QString hierarchyUnavailable = QStringLiteral("hierarchyUnavailable");
// A write that Google refuses for good, whatever resends it.
inline const QString refused = QStringLiteral("refused");
// A create or move that may have reached Google, and that no read could tell.
inline const QString outcomeUnknown = QStringLiteral("outcomeUnknown");
// A repeat occurrence whose one send may have made it, stopped by its guard.
inline const QString repeatGuard = QStringLiteral("repeatGuard");

// Whether a row stopped for `reason` because no read could tell what an
// earlier send of it did on Google. A fresh read may tell it yet, so 再試行
// looks again; every other stop is a refusal that the same request would meet
// again, and waits for the user's change or discard.
inline bool isOutcomeUntold(const std::optional<QString> &reason)
{
    return reason == outcomeUnknown || reason == repeatGuard;
}
} // namespace PendingTaskStop
