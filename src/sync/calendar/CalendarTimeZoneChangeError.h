#pragma once

#include "platform/CaseError.h"

enum class CalendarTimeZoneChangeErrorCase {
    // The event changed on either side, or is not one whose zones may change.
    changed,
    // The write may have happened; it is never sent again automatically.
    uncertain,
    // Other work of the event is still waiting to be sent or checked.
    pending,
    // It stopped before its write left: nothing changed on Google, so there
    // is no outcome to check and the user may simply try again.
    notSent,
};

// Why a change of an event's stored time zones stopped.
class CalendarTimeZoneChangeError
    : public CaseError<CalendarTimeZoneChangeError, CalendarTimeZoneChangeErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
    // `notSent`, followed by the message of the failure that stopped it.
    static CalendarTimeZoneChangeError notSentBecause(const QString &causeMessage);

private:
    CalendarTimeZoneChangeError(Case errorCase, const QString &description)
        : CaseError(errorCase, description)
    {}
};
