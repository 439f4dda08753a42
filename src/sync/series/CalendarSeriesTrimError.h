#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesTrimErrorCase {
    // Google refused the trim write; nothing was changed.
    rejected,
    // A rule or a series that the trim does not handle.
    unsupported,
    // The first occurrence was selected: that is a whole-series delete.
    firstOccurrence,
    // The outcome of a trim write could not be established.
    uncertain,
};

// Why deleting this and the following occurrences stopped.
class CalendarSeriesTrimError
    : public CaseError<CalendarSeriesTrimError, CalendarSeriesTrimErrorCase>
{
public:
    using CaseError::CaseError;
    // `rejected`, followed by a line break and `detail`.
    static CalendarSeriesTrimError rejected(const QString &detail);

    const QString &detail() const { return m_detail; }

    static QString sentence(Case errorCase);

private:
    CalendarSeriesTrimError(const QString &detail, const QString &description)
        : CaseError(Case::rejected, description), m_detail(detail)
    {}

    QString m_detail;
};
