#include "platform/OAuthBrowserSignIn.h"

#include "platform/OAuthLoopbackReplyHandler.h"
#include "platform/OAuthTokenRequest.h"
#include "platform/SingleDeliveryNetwork.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QPointer>
#include <QRandomGenerator>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// 256 bits from the system's secure source, as 43 URL-safe characters: enough
// for both the PKCE verifier (RFC 7636 asks for 43 to 128) and `state`.
QByteArray randomToken()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words))
        .toBase64(base64Url);
}

} // namespace

OAuthBrowserSignIn::OAuthBrowserSignIn(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_network(new SingleDeliveryNetwork(this)),
      m_replyHandler(new OAuthLoopbackReplyHandler(this)),
      m_flow(new QOAuth2AuthorizationCodeFlow(m_network, this)), m_codeVerifier(randomToken()),
      m_outcome(std::make_shared<PendingResult<OAuthTokenResponse>>())
{
    OAuthTokenRequest::prepareNetwork(*m_network);

    const QString state = QString::fromLatin1(randomToken());
    m_replyHandler->setExpectedState(state);

    m_flow->setAuthorizationUrl(m_request.endpoints.authorization());
    m_flow->setAccessTokenUrl(m_request.endpoints.token());
    m_flow->setClientIdentifier(m_request.clientID);
    m_flow->setClientIdentifierSharedKey(m_request.clientSecret);
    m_flow->setScope(m_request.scopes.join(u' '));
    m_flow->setState(state);
    m_flow->setReplyHandler(m_replyHandler);

    m_flow->setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            addParameters(stage, *parameters);
        });

    connect(m_replyHandler, &OAuthLoopbackReplyHandler::tokenReplyFinished, this,
            &OAuthBrowserSignIn::finishTokenExchange);
    connect(m_flow, &QAbstractOAuth2::error, this,
            [this](const QString &oauthError) { failFromRedirect(oauthError); });
}

// PKCE (RFC 7636, S256) on both legs, and a repair of Qt's token request.
void OAuthBrowserSignIn::addParameters(QAbstractOAuth::Stage stage,
                                       QMultiMap<QString, QVariant> &parameters) const
{
    if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
        const QByteArray challenge =
            QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256)
                .toBase64(base64Url);
        parameters.insert(u"code_challenge"_s, QString::fromLatin1(challenge));
        parameters.insert(u"code_challenge_method"_s, u"S256"_s);
    } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
        parameters.insert(u"code_verifier"_s, QString::fromLatin1(m_codeVerifier));
        // Qt encodes the other members of the form, but sends the secret as
        // it is: a "+" in it would arrive as a space.
        parameters.replace(u"client_secret"_s,
                           QString::fromLatin1(QUrl::toPercentEncoding(m_request.clientSecret)));
    }
}

OAuthBrowserSignIn::~OAuthBrowserSignIn()
{
    m_outcome->reject(GoogleSignInClientError(GoogleSignInClientError::Case::cancelled));
}

void OAuthBrowserSignIn::start(const BrowserOpener &openBrowser)
{
    using Error = GoogleSignInClientError;
    if (!m_replyHandler->isListening()) {
        fail(Error(Error::Case::listenerUnavailable));
        return;
    }
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this,
            [this, openBrowser](const QUrl &url) {
                const VisitFailed failed = [self = QPointer(this)](const Error &error) {
                    if (self)
                        self->fail(error);
                };
                if (!openBrowser(url, failed))
                    fail(Error(Error::Case::browserUnavailable));
            });
    m_flow->grant();
}

// A sign-in that has ended closes its listener; it goes before the waiters
// resume, since they may start the next one.
void OAuthBrowserSignIn::fail(const GoogleSignInClientError &error)
{
    if (m_outcome->isSettled())
        return;
    deleteLater();
    m_outcome->reject(error);
}

void OAuthBrowserSignIn::finishTokenExchange(QNetworkReply *reply)
{
    if (m_outcome->isSettled())
        return;
    try {
        const OAuthTokenResponse answer = OAuthTokenResponse::fromReply(*reply);
        deleteLater();
        m_outcome->resolve(answer);
    } catch (const GoogleSignInClientError &error) {
        fail(error);
    }
}

// An error redirect from the authorisation endpoint; its `state` was checked.
void OAuthBrowserSignIn::failFromRedirect(const QString &oauthError)
{
    using Error = GoogleSignInClientError;
    fail(Error(oauthError == "access_denied"_L1 ? Error::Case::authorizationDenied
                                                : Error::Case::serverError));
}
