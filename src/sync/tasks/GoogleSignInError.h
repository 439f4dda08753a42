#pragma once

#include <QString>

#include <stdexcept>

// Why GoogleSignInService::validAccessToken() gave no token. Callers show
// description() as their message line.
class GoogleSignInError : public std::runtime_error
{
public:
    enum class Case {
        notSignedIn,      // nobody is signed in, or Google revoked the grant
        tokenUnavailable, // any other failure to obtain a token; the sign-in stays
        sampleMode,       // the sample mode never talks to Google
    };

    explicit GoogleSignInError(Case kind);

    Case kind() const { return m_kind; }
    QString description() const;

private:
    Case m_kind;
};
