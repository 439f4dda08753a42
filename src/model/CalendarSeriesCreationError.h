#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesCreationErrorCase {
    // The draft, the creation identifier or the event's days do not make a series.
    invalid,
    // Google already holds another event under the planned identifier.
    conflict,
};

// Why a new recurring series was not created.
class CalendarSeriesCreationError
    : public CaseError<CalendarSeriesCreationError, CalendarSeriesCreationErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
