#pragma once

#include <QString>

class PendingTaskMutation;

// The words kept as the last error of a create stopped because no lookup
// could tell whether an earlier send of it made the task: Google may hold it.
inline const QString createOutcomeUnknownReason =
    QStringLiteral("作成されたかどうかをGoogleで確認できませんでした。");

// Whether `row` is a create that Google refused for good and that now waits
// for the user: Google made nothing of it, for a copy that an earlier send
// left would have been found before the refused one went out. A repeat
// occurrence stopped by its guard is no such create: its earlier send may
// have made it, and neither is one stopped with its outcome unknown.
bool isRefusedCreate(const PendingTaskMutation &row);

// Whether `row` is a create stopped because no read could tell whether an
// earlier send made the task (a repeat occurrence stopped by its guard is
// one): Google may hold the task.
bool isStoppedCreateOfUnknownOutcome(const PendingTaskMutation &row);
