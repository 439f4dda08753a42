#pragma once

#include "platform/ApiRoot.h"

class Clock;
class GoogleSignInService;
class ModelContext;

// What a presenter hands every operation sheet: the shared cache, the
// sign-in that gives tokens and tells whether the account is still the same,
// the clock, where Google's Calendar answers, and the sample-mode flag.
// Everything referred to must outlive the sheet.
struct OperationSheetServices
{
    ModelContext &context;
    GoogleSignInService &signIn;
    const Clock &clock;
    ApiRoot calendarRoot;
    bool sampleMode = false;
};
