#pragma once

#include "platform/CaseError.h"

enum class CalendarEventMoveErrorCase {
    // Only a plain, single event that the account organizes may move.
    unsupported,
    // The move was sent, and whether Google made it cannot be known; it is
    // never sent again automatically.
    outcomeUnknown,
};

class CalendarEventMoveError : public CaseError<CalendarEventMoveError, CalendarEventMoveErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
