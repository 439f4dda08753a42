#pragma once

#include "platform/CaseError.h"

enum class CalendarSeriesSplitWriteErrorCase {
    // Google refused to create the future series; nothing was created.
    rejected,
    // A recorded split that cannot be continued safely; nothing is resent.
    uncertain,
};

// Why a series split stopped.
class CalendarSeriesSplitWriteError
    : public CaseError<CalendarSeriesSplitWriteError, CalendarSeriesSplitWriteErrorCase>
{
public:
    using CaseError::CaseError;
    // `rejected`, followed by a line break and `detail`.
    static CalendarSeriesSplitWriteError rejected(const QString &detail);

    const QString &detail() const { return m_detail; }

    static QString sentence(Case errorCase);

private:
    CalendarSeriesSplitWriteError(const QString &detail, const QString &description)
        : CaseError(Case::rejected, description), m_detail(detail)
    {}

    QString m_detail;
};
