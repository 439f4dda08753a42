#pragma once

#include "platform/CaseError.h"

enum class EventOptionsErrorCase { invalid };

// Stored reminders that cannot be sent. The request they belong to is not sent.
class EventOptionsError : public CaseError<EventOptionsError, EventOptionsErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
