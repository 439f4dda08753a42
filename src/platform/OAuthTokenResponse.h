#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QNetworkReply;

// A successful answer of the OAuth token endpoint, to an authorisation-code
// exchange or a refresh.
struct OAuthTokenResponse
{
    QString accessToken;                    // never empty
    std::optional<qint64> expiresInSeconds; // none when the answer gave no lifetime
    QString refreshToken;                   // empty when the answer carried none
    std::optional<QString> email;           // the account address from the ID token

    // Reads a finished reply of the token endpoint. Throws GoogleSignInClientError:
    // - no HTTP answer: Case::network;
    // - an HTTP error with an OAuth error object ({"error": text, ...}): the
    //   token-endpoint domain with that object;
    // - any other HTTP error: Case::serverError;
    // - a success whose body is not a token answer: Case::invalidResponse.
    static OAuthTokenResponse fromReply(QNetworkReply &reply);
    // The same, from the status (none when no HTTP answer arrived) and the body.
    static OAuthTokenResponse fromAnswer(std::optional<int> httpStatus, const QByteArray &body);

    // The "email" claim of an OpenID Connect ID token, read without checking its
    // signature: the token came straight from the token endpoint, so its
    // transport vouches for it. None when the token is malformed or has no address.
    static std::optional<QString> emailOfIdToken(const QString &idToken);
};
