#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesMetadataWriteErrorCase {
    // Google refused the edit of the whole series; nothing was changed.
    rejected,
};

// Why an edit of a whole series' title, notes and location was refused.
class CalendarSeriesMetadataWriteError
    : public CaseError<CalendarSeriesMetadataWriteError, CalendarSeriesMetadataWriteErrorCase>
{
public:
    using CaseError::CaseError;
    // `rejected`, followed by a line break and `detail`.
    static CalendarSeriesMetadataWriteError rejected(const QString &detail);

    const QString &detail() const { return m_detail; }

    static QString sentence(Case errorCase);

private:
    CalendarSeriesMetadataWriteError(const QString &detail, const QString &description)
        : CaseError(Case::rejected, description), m_detail(detail)
    {}

    QString m_detail;
};
