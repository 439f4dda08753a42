#pragma once

#include "sync/events/OperationSheetClosures.h"

class GoogleSignInService;

// The two closures every controller call of a sheet receives.
class SignInClosures
{
public:
    // validAccessToken() of `signIn`; raises once the service is gone.
    static AccessTokenProvider tokenProvider(GoogleSignInService &signIn);
    // True while the state of `signIn` equals the one it has now: take it at
    // the press, not when the sheet opened.
    static SameAccountCheck unchangedFromNow(GoogleSignInService &signIn);
};
