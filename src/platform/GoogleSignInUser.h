#pragma once

#include <QString>

#include <optional>

// The signed-in Google account as the sign-in client hands it out.
struct GoogleSignInUser
{
    // The account's e-mail address; none when Google gave no profile.
    std::optional<QString> email;
    // The bearer token for Google's APIs; empty when the client holds none yet
    // (a restored sign-in before its first refresh).
    QString accessToken;
    // Whether the sign-in is kept for the next launch; false when the keyring
    // could not keep it, so that it lasts only until the application quits.
    bool isKept = true;
};
