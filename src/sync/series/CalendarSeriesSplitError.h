#pragma once

#include "platform/CaseError.h"
#include "sync/series/CalendarSeriesTrimError.h"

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

    // The trim's checks run inside split planning; their refusal, `unsupported`
    // for the split, keeps the trim's own reason in an edit's words.
    static CalendarSeriesSplitError trimRefusal(CalendarSeriesTrimError::Case refusal);
    static QString trimRefusalSentence(CalendarSeriesTrimError::Case refusal);
};
