#pragma once

#include "platform/GoogleOAuthEndpoints.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/OAuthTokenResponse.h"
#include "platform/PendingResult.h"

#include <QAbstractOAuth>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class OAuthLoopbackReplyHandler;
class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;

// One browser sign-in of an installed application: the authorisation-code flow
// with PKCE (S256) and a random `state`, the redirect received on a loopback
// listener, and the code exchanged at the token endpoint.
//
// The outcome settles exactly once: with the token answer, or with a
// GoogleSignInClientError. The sign-in then deletes itself later. Destroying
// it earlier settles it with Case::cancelled, so that nobody waits forever.
class OAuthBrowserSignIn final : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        GoogleOAuthEndpoints endpoints;
        QString clientID;
        QString clientSecret;
        QStringList scopes;
    };
    // Ends the sign-in with `error`; harmless once it has ended or gone.
    using VisitFailed = std::function<void(const GoogleSignInClientError &error)>;
    // Opens `url` in the user's browser; false when no browser could be
    // started. A browser that learns only later that the page cannot be
    // reached, and that the user would not see, calls `failed`.
    using BrowserOpener = std::function<bool(const QUrl &url, const VisitFailed &failed)>;

    OAuthBrowserSignIn(Request request, QObject *parent = nullptr);
    ~OAuthBrowserSignIn() override;

    // Starts listening and sends the browser to Google. A failure to do either
    // settles the outcome at once.
    void start(const BrowserOpener &openBrowser);
    // Ends the sign-in with `error` unless it has already ended.
    void fail(const GoogleSignInClientError &error);

    const std::shared_ptr<PendingResult<OAuthTokenResponse>> &outcome() const { return m_outcome; }

private:
    void addParameters(QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> &parameters) const;
    void finishTokenExchange(QNetworkReply *reply);
    void failFromRedirect(const QString &oauthError);

    Request m_request;
    // Created first so that it, and the token request it owns, goes first.
    // Single delivery: a resent code exchange could only be refused.
    QNetworkAccessManager *m_network;
    OAuthLoopbackReplyHandler *m_replyHandler;
    QOAuth2AuthorizationCodeFlow *m_flow;
    QByteArray m_codeVerifier;
    std::shared_ptr<PendingResult<OAuthTokenResponse>> m_outcome;
};
