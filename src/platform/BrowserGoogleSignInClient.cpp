#include "platform/BrowserGoogleSignInClient.h"

#include "platform/Clock.h"
#include "platform/JsonReader.h"
#include "platform/OAuthTokenRequest.h"
#include "platform/SecretStore.h"

#include <QDesktopServices>
#include <QLoggingCategory>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcSignIn, "dorvik.signin")

namespace {

using Error = GoogleSignInClientError;

// The one keyring entry: {"email": text, "refreshToken": text}.
const QString storeKey = u"google-sign-in"_s;

// Detached: a browser sign-in that has not come back in time fails.
QCoro::Task<> failWhenTimedOut(Clock &clock, QPointer<OAuthBrowserSignIn> signIn)
{
    co_await clock.sleep(BrowserGoogleSignInClient::signInTimeout);
    if (signIn)
        signIn->fail(Error(Error::Case::timedOut));
}

// When an access token received at `receivedAt` expires; invalid when the
// answer gave no lifetime.
QDateTime expiryOf(const OAuthTokenResponse &answer, const QDateTime &receivedAt)
{
    return answer.expiresInSeconds ? receivedAt.addSecs(*answer.expiresInSeconds) : QDateTime();
}

void logStoreFailure(const SecretStoreError &error)
{
    if (error.errorCase() == SecretStoreError::Case::unavailable)
        qCInfo(lcSignIn) << "no keyring: the Google sign-in is kept only until Dorvik quits";
    else
        qCWarning(lcSignIn) << "the keyring could not keep the Google sign-in, which lasts only"
                               " until Dorvik quits:"
                            << error.message();
}

} // namespace

const QStringList BrowserGoogleSignInClient::identityScopes = {u"openid"_s, u"email"_s};

BrowserGoogleSignInClient::BrowserGoogleSignInClient(SecretStore &store, Clock &clock,
                                                     GoogleOAuthEndpoints endpoints,
                                                     QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_endpoints(std::move(endpoints)),
      m_openBrowser([](const QUrl &url, const OAuthBrowserSignIn::VisitFailed &) {
          // The user sees what the browser shows and can cancel.
          return QDesktopServices::openUrl(url);
      })
{}

// Sign-ins under way are children: they settle as cancelled once this object
// is gone, and their waiters find it gone. Refresh waiters touch nothing of it.
BrowserGoogleSignInClient::~BrowserGoogleSignInClient()
{
    if (m_refreshed)
        m_refreshed->reject(Error(Error::Case::cancelled));
}

void BrowserGoogleSignInClient::setBrowserOpener(OAuthBrowserSignIn::BrowserOpener openBrowser)
{
    m_openBrowser = std::move(openBrowser);
}

void BrowserGoogleSignInClient::configure(const QString &clientID, const QString &clientSecret)
{
    m_configuration = Configuration{clientID, clientSecret};
}

QCoro::Task<bool> BrowserGoogleSignInClient::hasPreviousSignIn()
{
    // Without a keyring the sign-in of this run is the only one kept.
    if (m_session)
        co_return true;
    try {
        co_return (co_await readStoredSession(m_store)).has_value();
    } catch (const GoogleSignInClientError &) {
        // Something is there; the restore will say why it cannot be used.
        co_return true;
    }
}

QCoro::Task<std::optional<GoogleSignInUser>> BrowserGoogleSignInClient::restorePreviousSignIn()
{
    if (m_session)
        co_return m_session->user();
    const QPointer<BrowserGoogleSignInClient> self(this);
    const quint64 generation = m_generation;
    const std::optional<Session> stored = co_await readStoredSession(m_store);
    if (!self)
        throw Error(Error::Case::cancelled);
    if (m_generation != generation)
        co_return currentUser();
    if (!stored)
        co_return std::nullopt;
    requireConfiguration();
    beginSession(*stored);
    co_return m_session->user();
}

QCoro::Task<GoogleSignInUser> BrowserGoogleSignInClient::signIn(QWindow *presentingWindow,
                                                                QStringList additionalScopes)
{
    // A desktop browser opens on its own; nothing is drawn in the window.
    Q_UNUSED(presentingWindow);
    const Configuration &configuration = requireConfiguration();
    abandonSignIn();
    auto *signIn =
        new OAuthBrowserSignIn({m_endpoints, configuration.clientID, configuration.clientSecret,
                                additionalScopes + identityScopes},
                               this);
    m_pendingSignIn = signIn;
    const auto outcome = signIn->outcome();
    signIn->start(m_openBrowser);
    failWhenTimedOut(m_clock, signIn);

    const QPointer<BrowserGoogleSignInClient> self(this);
    const OAuthTokenResponse answer = co_await *outcome;
    if (!self)
        throw Error(Error::Case::cancelled);
    Session session = sessionFrom(answer, m_clock.now());
    beginSession(session);
    const quint64 generation = m_generation;
    const bool kept = co_await keepStoredSession(m_store, session);
    session.isKept = kept;
    if (self && m_generation == generation)
        m_session->isKept = kept;
    co_return session.user();
}

std::optional<GoogleSignInUser> BrowserGoogleSignInClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user();
}

QCoro::Task<GoogleSignInUser> BrowserGoogleSignInClient::refreshTokensIfNeeded()
{
    if (!m_session)
        throw Error(Error::Case::authorizationLost);
    if (!needsRefresh(*m_session))
        co_return m_session->user();
    if (!m_refreshed)
        startRefresh();
    // Only the shared result is used after the wait: this object may be gone.
    const auto refreshed = m_refreshed;
    co_return co_await *refreshed;
}

void BrowserGoogleSignInClient::discardAccessToken(const QString &rejected)
{
    // An unknown expiry is refreshed before use; the refresh token stays.
    if (m_session && m_session->accessToken == rejected)
        m_session->accessTokenExpiresAt = QDateTime();
}

void BrowserGoogleSignInClient::cancelSignIn()
{
    abandonSignIn();
}

void BrowserGoogleSignInClient::signOut()
{
    m_session.reset();
    ++m_generation;
    abandonSignIn();
    abandonRefresh();
    forgetStoredSession(m_store);
}

const BrowserGoogleSignInClient::Configuration &
BrowserGoogleSignInClient::requireConfiguration() const
{
    if (!m_configuration || m_configuration->clientID.isEmpty())
        throw Error(Error::Case::notConfigured);
    if (m_configuration->clientSecret.isEmpty())
        throw Error(Error::Case::missingClientSecret);
    return *m_configuration;
}

bool BrowserGoogleSignInClient::needsRefresh(const Session &session) const
{
    return session.accessToken.isEmpty() || !session.accessTokenExpiresAt.isValid() ||
           session.accessTokenExpiresAt <=
               m_clock.now().addSecs(
                   std::chrono::duration_cast<std::chrono::seconds>(refreshMargin).count());
}

BrowserGoogleSignInClient::Session
BrowserGoogleSignInClient::sessionFrom(const OAuthTokenResponse &answer,
                                       const QDateTime &receivedAt) const
{
    return {.email = answer.email,
            .refreshToken = answer.refreshToken,
            .accessToken = answer.accessToken,
            .accessTokenExpiresAt = expiryOf(answer, receivedAt)};
}

QCoro::Task<std::optional<BrowserGoogleSignInClient::Session>>
BrowserGoogleSignInClient::readStoredSession(SecretStore &store)
{
    std::optional<QByteArray> stored;
    try {
        stored = co_await store.read(storeKey);
    } catch (const SecretStoreError &error) {
        logStoreFailure(error);
        if (error.errorCase() == SecretStoreError::Case::unavailable)
            co_return std::nullopt;
        throw Error(Error::Case::storeUnreadable);
    }
    if (!stored)
        co_return std::nullopt;
    try {
        const JsonReader reader = JsonReader::parse(*stored);
        Session session;
        session.email = reader.optionalString(u"email"_s);
        session.refreshToken = reader.string(u"refreshToken"_s);
        if (session.refreshToken.isEmpty())
            throw Error(Error::Case::storeUnreadable);
        co_return session;
    } catch (const JsonDecodeError &) {
        throw Error(Error::Case::storeUnreadable);
    }
}

QCoro::Task<bool> BrowserGoogleSignInClient::keepStoredSession(SecretStore &store, Session session)
{
    // Without a refresh token there is nothing to restore from; an older entry
    // must not come back in its place.
    if (session.refreshToken.isEmpty()) {
        co_await forgetStoredSession(store);
        co_return false;
    }
    QJsonObject entry{{u"refreshToken"_s, session.refreshToken}};
    if (session.email)
        entry.insert(u"email"_s, *session.email);
    try {
        co_await store.write(storeKey, toJsonText(entry).toUtf8());
    } catch (const SecretStoreError &error) {
        logStoreFailure(error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> BrowserGoogleSignInClient::forgetStoredSession(SecretStore &store)
{
    try {
        co_await store.remove(storeKey);
    } catch (const SecretStoreError &error) {
        logStoreFailure(error);
    }
}

void BrowserGoogleSignInClient::beginSession(Session session)
{
    m_session = std::move(session);
    ++m_generation;
    // Whoever waits for a refresh wants the current user's token: this one's.
    abandonRefresh();
}

void BrowserGoogleSignInClient::startRefresh()
{
    const Configuration &configuration = requireConfiguration();
    if (m_session->refreshToken.isEmpty())
        throw Error(Error::Case::authorizationLost);
    const QDateTime sentAt = m_clock.now();
    m_pendingRefresh = new OAuthTokenRequest(m_endpoints.token(),
                                             {{u"grant_type"_s, u"refresh_token"_s},
                                              {u"refresh_token"_s, m_session->refreshToken},
                                              {u"client_id"_s, configuration.clientID},
                                              {u"client_secret"_s, configuration.clientSecret}},
                                             this);
    m_refreshed = std::make_shared<PendingResult<GoogleSignInUser>>();
    connect(m_pendingRefresh, &OAuthTokenRequest::finished, this,
            [this, sentAt] { finishRefresh(sentAt); });
}

// Runs only for the refresh of the current session: a change of session
// abandons the refresh first.
void BrowserGoogleSignInClient::finishRefresh(const QDateTime &sentAt)
{
    OAuthTokenRequest *request = m_pendingRefresh;
    m_pendingRefresh = nullptr;
    request->deleteLater();
    const auto refreshed = std::exchange(m_refreshed, {});
    try {
        const OAuthTokenResponse answer = request->takeAnswer();
        m_session->accessToken = answer.accessToken;
        m_session->accessTokenExpiresAt = expiryOf(answer, sentAt);
        if (!answer.refreshToken.isEmpty() && answer.refreshToken != m_session->refreshToken) {
            m_session->refreshToken = answer.refreshToken;
            keepStoredSession(m_store, *m_session);
        }
        refreshed->resolve(m_session->user());
    } catch (const GoogleSignInClientError &error) {
        refreshed->reject(error);
    }
}

void BrowserGoogleSignInClient::abandonSignIn()
{
    if (m_pendingSignIn)
        m_pendingSignIn->fail(Error(Error::Case::cancelled));
    m_pendingSignIn = nullptr;
}

void BrowserGoogleSignInClient::abandonRefresh()
{
    if (m_pendingRefresh) {
        m_pendingRefresh->disconnect(this);
        m_pendingRefresh->deleteLater();
        m_pendingRefresh = nullptr;
    }
    if (const auto refreshed = std::exchange(m_refreshed, {})) {
        if (m_session)
            refreshed->resolve(m_session->user());
        else
            refreshed->reject(Error(Error::Case::authorizationLost));
    }
}
