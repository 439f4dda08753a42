#pragma once

#include "platform/GoogleOAuthEndpoints.h"
#include "platform/GoogleSignInClient.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/OAuthBrowserSignIn.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>

class Clock;
class OAuthTokenRequest;
class SecretStore;

// The Google sign-in client of this application, for an installed desktop
// application: the browser sign-in with PKCE and a loopback redirect, the
// refresh token kept only in the SecretStore, access tokens refreshed when
// they expire within a minute.
//
// Endpoints are Google's unless the caller gives loopback ones (FakeGoogle or
// the local emulator). No token, code, secret or redirect query ever reaches a
// log line or an error text.
class BrowserGoogleSignInClient final : public QObject, public GoogleSignInClient
{
    Q_OBJECT

public:
    // How long a browser sign-in may take before it fails with Case::timedOut.
    static constexpr std::chrono::minutes signInTimeout{10};
    // An access token that expires sooner than this is refreshed before use.
    static constexpr std::chrono::minutes refreshMargin{1};
    // The scopes the client asks for itself, after the caller's: the account
    // address comes with the ID token.
    static const QStringList identityScopes;

    // `store` and `clock` must outlive the client.
    BrowserGoogleSignInClient(SecretStore &store, Clock &clock,
                              GoogleOAuthEndpoints endpoints = GoogleOAuthEndpoints::google(),
                              QObject *parent = nullptr);
    ~BrowserGoogleSignInClient() override;

    // Replaces the function that opens the browser (QDesktopServices by default).
    void setBrowserOpener(OAuthBrowserSignIn::BrowserOpener openBrowser);

    void configure(const QString &clientID, const QString &clientSecret) override;
    QCoro::Task<bool> hasPreviousSignIn() override;
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override;
    QCoro::Task<GoogleSignInUser> signIn(QWindow *presentingWindow,
                                         QStringList additionalScopes) override;
    std::optional<GoogleSignInUser> currentUser() const override;
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override;
    void discardAccessToken(const QString &rejected) override;
    void cancelSignIn() override;
    void signOut() override;

private:
    struct Session
    {
        std::optional<QString> email;
        QString refreshToken;
        QString accessToken;
        QDateTime accessTokenExpiresAt; // invalid: unknown, so refreshed before use
        bool isKept = true;             // false: the keyring could not keep it

        GoogleSignInUser user() const { return {email, accessToken, isKept}; }
    };
    struct Configuration
    {
        QString clientID;
        QString clientSecret;
    };

    const Configuration &requireConfiguration() const;
    bool needsRefresh(const Session &session) const;
    Session sessionFrom(const OAuthTokenResponse &answer, const QDateTime &receivedAt) const;
    static QCoro::Task<std::optional<Session>> readStoredSession(SecretStore &store);
    // Whether the keyring now holds the session.
    static QCoro::Task<bool> keepStoredSession(SecretStore &store, Session session);
    static QCoro::Task<> forgetStoredSession(SecretStore &store);
    void beginSession(Session session);
    void startRefresh();
    void finishRefresh(const QDateTime &sentAt);
    void abandonSignIn();
    void abandonRefresh();

    SecretStore &m_store;
    Clock &m_clock;
    GoogleOAuthEndpoints m_endpoints;
    OAuthBrowserSignIn::BrowserOpener m_openBrowser;
    std::optional<Configuration> m_configuration;
    std::optional<Session> m_session;
    // Moves on whenever the current session is replaced or forgotten, so that
    // a stored sign-in read meanwhile does not bring back an earlier one.
    quint64 m_generation = 0;
    QPointer<OAuthBrowserSignIn> m_pendingSignIn;
    // The refresh under way and what its callers wait for; settled in every
    // case, also when the session changes first.
    QPointer<OAuthTokenRequest> m_pendingRefresh;
    std::shared_ptr<PendingResult<GoogleSignInUser>> m_refreshed;
};
