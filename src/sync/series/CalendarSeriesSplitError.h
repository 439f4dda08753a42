#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesSplitErrorCase {
    // The series cannot be copied into a future series safely.
    unsupported,
    // The series or the occurrence moved on since planning.
    changed,
    // Too many earlier occurrences or pages to count them safely.
    tooManyInstances,
};

// Why planning or checking a split stopped.
class CalendarSeriesSplitError
    : public CaseError<CalendarSeriesSplitError, CalendarSeriesSplitErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
