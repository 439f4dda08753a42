#pragma once

#include "platform/CaseError.h"

enum class CreateOutcomeUnknownErrorCase {
    // No listed task is the new one for certain, yet one whose values cannot
    // all be read may be.
    copyUnreadable,
};

// Keeps a create that an earlier send may have made, and every edit queued
// behind it, waiting while Google's listing cannot tell whether it did: sent
// again, it could be made twice.
class CreateOutcomeUnknownError
    : public CaseError<CreateOutcomeUnknownError, CreateOutcomeUnknownErrorCase>
{
public:
    CreateOutcomeUnknownError() : CaseError(Case::copyUnreadable) {}

    static QString sentence(Case errorCase);
};
