#pragma once

#include "platform/CaseError.h"

enum class RepeatCreateStopErrorCase {
    // A create of a repeat occurrence may have reached Google, and neither the
    // cache nor Google's listing shows the task.
    outcomeUnsettled,
};

// Stops the create of a repeat occurrence whose outcome cannot be settled, so
// that it is never sent twice. Domain "Dorvik.Repeat", code 1.
class RepeatCreateStopError : public CaseError<RepeatCreateStopError, RepeatCreateStopErrorCase>
{
public:
    static inline const QString errorDomain = QStringLiteral("Dorvik.Repeat");

    RepeatCreateStopError() : CaseError(Case::outcomeUnsettled) {}

    const QString &domain() const { return errorDomain; }
    int code() const { return 1; }

    static QString sentence(Case errorCase);
};
