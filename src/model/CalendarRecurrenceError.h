#pragma once

#include "platform/CaseError.h"

enum class CalendarRecurrenceErrorCase { invalidScope };

// An operation on a recurring event whose target could not be confirmed; the
// series was left as it was.
class CalendarRecurrenceError
    : public CaseError<CalendarRecurrenceError, CalendarRecurrenceErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
