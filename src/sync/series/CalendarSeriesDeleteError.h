#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesDeleteErrorCase {
    // Not a guest-free, ordinary series of the user's own in a writable calendar.
    unsafe,
    // The series or the account changed since the operation was planned.
    changed,
    // Unsent or unconfirmed work on the same series comes first.
    pending,
    // The outcome of a delete could not be read back.
    uncertain,
};

// Why a whole-series operation stopped; shared by every series operation.
class CalendarSeriesDeleteError
    : public CaseError<CalendarSeriesDeleteError, CalendarSeriesDeleteErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
