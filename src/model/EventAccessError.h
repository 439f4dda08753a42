#pragma once

#include "platform/CaseError.h"

enum class EventAccessErrorCase { invalid, unsupported };

// Access settings (visibility, free/busy) that cannot be sent, or an event whose
// kind does not allow changing them. The request they belong to is not sent.
class EventAccessError : public CaseError<EventAccessError, EventAccessErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
