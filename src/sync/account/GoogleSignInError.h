#pragma once

#include "platform/CaseError.h"

enum class GoogleSignInErrorCase {
    notSignedIn,      // nobody is signed in, or Google revoked the grant
    tokenUnavailable, // any other failure to obtain a token; the sign-in stays
    sampleMode,       // the sample mode never talks to Google
};

// Why GoogleSignInService::validAccessToken() gave no token. Callers show
// description() as their message line.
class GoogleSignInError : public CaseError<GoogleSignInError, GoogleSignInErrorCase>
{
public:
    using CaseError::CaseError;
    static QString sentence(Case errorCase);
};
