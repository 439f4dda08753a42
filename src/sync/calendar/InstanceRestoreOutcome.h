#pragma once

#include "platform/CaseError.h"

enum class InstanceRestoreOutcomeCase {
    // The occurrence to restore is already confirmed on Google.
    alreadyConfirmed,
};

// Not a failure to show: the status check raises it so that the pending
// queue can settle a restore that Google already shows. It has no text.
class InstanceRestoreOutcome : public CaseError<InstanceRestoreOutcome, InstanceRestoreOutcomeCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case) { return {}; }
};
