#pragma once

#include "platform/CaseError.h"

enum class MoveOutcomeUnknownErrorCase {
    // The task is in neither list under its identifier, and the destination
    // lists no single task that can be it.
    movedTaskNotIdentified,
};

// Keeps a move to another list, and every edit queued behind it, waiting when
// Google may have moved the task under a new identifier that cannot be told.
class MoveOutcomeUnknownError
    : public CaseError<MoveOutcomeUnknownError, MoveOutcomeUnknownErrorCase>
{
public:
    MoveOutcomeUnknownError() : CaseError(Case::movedTaskNotIdentified) {}

    static QString sentence(Case errorCase);
};
