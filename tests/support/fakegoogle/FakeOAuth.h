#pragma once

#include "fakegoogle/FakeHttpResponse.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class FakeStamper;

// Google's OAuth 2.0 side for an installed application: the authorization
// endpoint (browser step), the token endpoint and userinfo, plus the bearer
// check of every API call.
// - Authorization codes are single-use and remember the redirect URI and the
//   PKCE challenge ("S256" or "plain"); the token exchange checks both.
// - Refresh tokens stay valid until the account's grants are revoked.
// - Access tokens expire `accessTokenLifetime` after issue, measured on the
//   fake's clock, or when a test expires or revokes them.
// - The ID token is a JWT whose payload carries the e-mail address; its
//   signature is a placeholder (it arrives straight from the token endpoint,
//   which is what a client may rely on instead of checking the signature).
class FakeOAuth
{
public:
    static const QString tasksScope;
    static const QString calendarListReadonlyScope;
    static const QString calendarEventsScope;
    // Further scopes Google accepts on the same routes.
    static const QString tasksReadonlyScope;
    static const QString calendarScope;
    static const QString calendarReadonlyScope;
    static const QString calendarEventsReadonlyScope;
    // Every scope the application asks for, "openid" and "email" included.
    static QStringList allScopes();

    struct AccessToken
    {
        QString email;
        QStringList scopes;
        std::optional<QDateTime> expiresAt; // no value: never expires
    };

    explicit FakeOAuth(FakeStamper &stamper);

    void addAccount(const QString &email, const QString &subject);
    void registerClient(const QString &clientId, const QString &clientSecret);
    void setSignInAccount(const QString &email);
    void setConsentDenied(bool denied);
    void setAccessTokenLifetime(std::chrono::seconds lifetime);
    void failTokenRequests(const QString &oauthError, int count);

    QString issueAccessToken(const QString &email, const QStringList &scopes,
                             std::optional<std::chrono::seconds> lifetime);
    void addAccessToken(const QString &email, const QString &token);
    void expireAccessTokens(const QString &email);
    void revokeAccessToken(const QString &token);
    void revokeGrants(const QString &email);

    // The account behind the request's bearer token when it is valid and holds
    // one of `scopes`; throws FakeGoogleError 401 or 403 otherwise.
    QString authenticate(const FakeHttpRequest &request, const QStringList &scopes) const;

    FakeHttpResponse authorize(const FakeHttpRequest &request);
    FakeHttpResponse token(const FakeHttpRequest &request);
    FakeHttpResponse userinfo(const FakeHttpRequest &request) const;
    // Google's revocation endpoint: a refresh token takes its grant (and the
    // grant's access tokens) with it; an access token goes alone.
    FakeHttpResponse revoke(const FakeHttpRequest &request);

private:
    struct Code
    {
        QString clientId;
        QString email;
        QString redirectUri;
        QString challenge;
        QString challengeMethod;
        QStringList scopes;
        QString nonce;
        QDateTime expiresAt;
    };
    struct Grant
    {
        QString clientId;
        QString email;
        QStringList scopes;
    };
    struct IssuedToken
    {
        AccessToken token;
        QString refreshToken; // the grant it came from; empty for tokens a test issued
    };

    FakeHttpResponse exchangeCode(const QString &clientId, const QHash<QString, QString> &fields);
    FakeHttpResponse refresh(const QString &clientId, const QHash<QString, QString> &fields);
    FakeHttpResponse tokenAnswer(const QString &clientId, const Grant &grant,
                                 const QString &refreshToken, bool includeRefreshToken,
                                 const QString &nonce);
    QString idToken(const QString &clientId, const QString &email, const QString &nonce) const;
    // The token of the request's bearer header when it is known and unexpired, else nullptr.
    const AccessToken *validToken(const FakeHttpRequest &request) const;
    QString randomText(int length) const;

    FakeStamper &m_stamper;
    QHash<QString, QString> m_subjects; // email -> subject
    QHash<QString, QString> m_clients;  // client id -> secret
    QHash<QString, Code> m_codes;
    QHash<QString, Grant> m_refreshTokens;
    QHash<QString, IssuedToken> m_accessTokens;
    QString m_signInAccount;
    bool m_consentDenied = false;
    std::chrono::seconds m_lifetime{3599};
    QString m_forcedError;
    int m_forcedErrorCount = 0;
};
