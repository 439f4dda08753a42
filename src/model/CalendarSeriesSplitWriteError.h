#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesSplitWriteErrorCase {
    // A recorded split that cannot be continued safely; nothing is resent.
    uncertain,
};

// Why a series split stopped.
class CalendarSeriesSplitWriteError
    : public CaseError<CalendarSeriesSplitWriteError, CalendarSeriesSplitWriteErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
