#include "sync/account/GoogleSignInService.h"

#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleSignInClient.h"
#include "platform/GoogleSignInClientError.h"
#include "sync/account/GoogleSignInError.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcSignInService, "dorvik.signin.service")

// Every OAuth client ID that Google gives an installed application ends so.
const QString installedClientSuffix = u".apps.googleusercontent.com"_s;
// What an unfilled configuration template holds in place of the ID.
const QString templatePlaceholder = u"YOUR_"_s;
const QString noWindowText = u"ログイン画面を表示するウインドウを取得できませんでした。"_s;
const QString noResultText = u"Googleから認証結果を取得できませんでした。"_s;
const QString restoreFailedText = u"前回のGoogle接続を復元できませんでした。"_s;
const QString unnamedAccount = u"Googleアカウント"_s;

QString shownAddress(const GoogleSignInUser &user)
{
    return user.email.value_or(unnamedAccount);
}

} // namespace

const QStringList GoogleSignInService::requestedScopes = {
    u"https://www.googleapis.com/auth/tasks"_s,
    u"https://www.googleapis.com/auth/calendar.calendarlist.readonly"_s,
    u"https://www.googleapis.com/auth/calendar.events"_s,
};

const QString GoogleSignInService::sampleAddress = u"sample@example.com"_s;

const QString GoogleSignInService::refusedAccessText =
    u"Googleが更新したアクセストークンも受け付けなかったため、接続を解除しました。"
    u"未送信の変更は端末に保持しています。もう一度接続してください。"_s;

const QString GoogleSignInService::revokedGrantText =
    u"Googleがこのアプリへのアクセス許可を無効にしたため、接続を解除しました。"
    u"未送信の変更は端末に保持しています。もう一度接続してください。"_s;

GoogleSignInService::GoogleSignInService(GoogleSignInClient &client,
                                         const GoogleClientConfiguration &configuration,
                                         bool sampleMode, QObject *parent)
    : QObject(parent), m_client(client), m_sampleMode(sampleMode)
{
    if (m_sampleMode) {
        m_state = State::signedIn(sampleAddress);
        return;
    }
    if (!isClientIDAccepted(configuration.clientID)) {
        using ClientError = GoogleSignInClientError;
        m_state = State::failed(ClientError(ClientError::Case::notConfigured).description());
        return;
    }
    m_client.configure(configuration.clientID.toString(), configuration.clientSecret);
}

GoogleSignInService::~GoogleSignInService() = default;

bool GoogleSignInService::isClientIDAccepted(const QJsonValue &clientID)
{
    return clientID.isString() && clientID.toString().endsWith(installedClientSuffix) &&
           !clientID.toString().contains(templatePlaceholder);
}

bool GoogleSignInService::keepsSignInAfterQuit() const
{
    const std::optional<GoogleSignInUser> user = m_client.currentUser();
    return !user || user->isKept;
}

void GoogleSignInService::signIn()
{
    if (m_sampleMode)
        return;
    QWindow *window = presentingWindow();
    if (!window) {
        setState(State::failed(noWindowText));
        return;
    }
    const quint64 attempt = ++m_signInAttempt;
    m_browserSignIn = attempt;
    setState(State::signingIn());
    runSignIn(window, attempt);
}

bool GoogleSignInService::isSigningInThroughBrowser() const
{
    return m_browserSignIn != 0 && m_browserSignIn == m_signInAttempt &&
           m_state.kind() == State::Case::signingIn;
}

void GoogleSignInService::cancelSignIn()
{
    if (isSigningInThroughBrowser())
        m_client.cancelSignIn();
}

void GoogleSignInService::restorePreviousSignIn()
{
    if (m_sampleMode) {
        setState(State::signedIn(sampleAddress));
        return;
    }
    runRestore(++m_restoreAttempt);
}

void GoogleSignInService::signOut()
{
    forgetSignIn();
    setState(State::signedOut());
}

void GoogleSignInService::signOutRefusedAccess()
{
    signOutWithReason(refusedAccessText,
                      "signed out: Google refused a freshly refreshed access token (HTTP 401)");
}

void GoogleSignInService::signOutWithReason(const QString &reason, const char *logged)
{
    qCWarning(lcSignInService) << logged;
    forgetSignIn();
    setState(State::failed(reason));
}

void GoogleSignInService::forgetSignIn()
{
    ++m_signInAttempt;
    ++m_restoreAttempt;
    if (!m_sampleMode)
        m_client.signOut();
}

QCoro::Task<QString> GoogleSignInService::validAccessToken()
{
    using Error = GoogleSignInError;
    if (m_sampleMode)
        throw Error(Error::Case::sampleMode);
    if (!m_client.currentUser()) {
        // The reason of an earlier sign-out stays on the sign-in screen.
        if (m_state.kind() == State::Case::failed)
            forgetSignIn();
        else
            signOut();
        throw Error(Error::Case::notSignedIn);
    }

    const QPointer<GoogleSignInService> self(this);
    QString token;
    try {
        token = (co_await m_client.refreshTokensIfNeeded()).accessToken;
    } catch (const GoogleSignInClientError &error) {
        if (isAuthorizationRevoked(error)) {
            if (self)
                self->signOutWithReason(revokedGrantText,
                                        "signed out: Google refused the refresh (invalid_grant)");
            throw Error(Error::Case::notSignedIn);
        }
        // Any other failure leaves the account connected; the caller shows
        // the message and tries again on its own schedule.
    }
    if (token.isEmpty())
        throw Error(Error::Case::tokenUnavailable);
    co_return token;
}

QCoro::Task<> GoogleSignInService::runWithAccessToken(TokenPass pass, Clock &clock)
{
    const QPointer<GoogleSignInService> self(this);
    const QString accessToken = co_await validAccessToken();
    const Refusal first = co_await unauthorizedFailureOf(pass, accessToken);
    std::exception_ptr failure = first.failure;
    if (!failure)
        co_return;
    if (!self)
        std::rethrow_exception(failure);
    qCInfo(lcSignInService) << "Google refused the access token (HTTP 401); refreshing it";
    const QString replacement = co_await self->replacementAccessToken(accessToken);
    const Refusal second = co_await unauthorizedFailureOf(pass, replacement);
    failure = second.failure;
    if (!failure)
        co_return;
    if (!self)
        std::rethrow_exception(failure);
    qCWarning(lcSignInService) << "Google refused the refreshed access token too (HTTP 401);"
                               << "trying once more in" << refusedTokenPause.count() << "s";
    ++m_pausedPasses;
    co_await clock.sleep(refusedTokenPause);
    if (!self)
        std::rethrow_exception(failure);
    --m_pausedPasses;
    const QString lastToken = co_await self->replacementAccessToken(replacement);
    co_await pass(lastToken);
}

// Runs `pass` once: nothing when it succeeds, its failure when Google
// answered 401; any other failure propagates.
QCoro::Task<GoogleSignInService::Refusal>
GoogleSignInService::unauthorizedFailureOf(const TokenPass &pass, QString accessToken)
{
    std::exception_ptr failure;
    try {
        co_await pass(accessToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && failureKind(failure) != FailureKind::unauthorized)
        std::rethrow_exception(failure);
    const Refusal refusal{failure};
    co_return refusal;
}

// A grant that Google still honours gives a new token; one it refuses is
// revoked and signs out, inside validAccessToken().
QCoro::Task<QString> GoogleSignInService::replacementAccessToken(QString rejected)
{
    discardRejectedAccessToken(rejected);
    const QString token = co_await validAccessToken();
    co_return token;
}

void GoogleSignInService::discardRejectedAccessToken(const QString &rejected)
{
    if (!m_sampleMode)
        m_client.discardAccessToken(rejected);
}

bool GoogleSignInService::isAuthorizationRevoked(const GoogleSignInClientError &error)
{
    if (error.domain() == GoogleSignInClientError::signInDomain)
        return error.errorCase() == GoogleSignInClientError::Case::authorizationLost;
    if (error.domain() != GoogleSignInClientError::tokenErrorDomain)
        return false;
    const QVariant response = error.userInfo().value(GoogleSignInClientError::errorResponseKey);
    if (response.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant oauthError = response.toMap().value(u"error"_s);
    // RFC 6749's answer to a refresh grant that was revoked or has expired.
    return oauthError.typeId() == QMetaType::QString && oauthError.toString() == "invalid_grant"_L1;
}

// The active window, else the first top-level window, else none.
QWindow *GoogleSignInService::presentingWindow()
{
    if (QWindow *active = QGuiApplication::focusWindow())
        return active;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return windows.isEmpty() ? nullptr : windows.first();
}

// Detached; only the latest sign-in may set the state, and only while the
// service exists.
QCoro::Task<> GoogleSignInService::runSignIn(QWindow *window, quint64 attempt)
{
    const QPointer<GoogleSignInService> self(this);
    State outcome = State::failed(noResultText);
    try {
        outcome = State::signedIn(shownAddress(co_await m_client.signIn(window, scopes())));
    } catch (const GoogleSignInClientError &error) {
        outcome = State::failed(error.description());
    } catch (...) {
        // No result, and no error that could be described.
    }
    if (!self || self->m_signInAttempt != attempt)
        co_return;
    self->m_browserSignIn = 0;
    self->setState(outcome);
}

// Detached, like runSignIn, but it answers to the latest restore instead: a
// browser sign-in that completes while a restore runs must not be dropped.
QCoro::Task<> GoogleSignInService::runRestore(quint64 attempt)
{
    const QPointer<GoogleSignInService> self(this);
    try {
        const bool isStored = co_await m_client.hasPreviousSignIn();
        if (!self || self->m_restoreAttempt != attempt)
            co_return;
        if (!isStored) {
            setState(restoredState(std::nullopt));
            co_return;
        }
        setState(State::signingIn());
        std::optional<State> failure;
        std::optional<GoogleSignInUser> user;
        try {
            const std::optional<GoogleSignInUser> restored =
                co_await m_client.restorePreviousSignIn();
            user = restored;
        } catch (const GoogleSignInClientError &error) {
            failure = State::failed(restoreFailedText + u"\n"_s + error.description());
        }
        if (self && self->m_restoreAttempt == attempt)
            self->setState(failure ? *failure : self->restoredState(user));
    } catch (...) {
        // The client went away; there is nothing left to tell.
    }
}

// The state a restore ends in when it gave `user`, or nothing and no error.
GoogleSignInService::State
GoogleSignInService::restoredState(const std::optional<GoogleSignInUser> &user) const
{
    if (user)
        return State::signedIn(shownAddress(*user));
    // A browser sign-in may have completed meanwhile; its account stands.
    if (const std::optional<GoogleSignInUser> current = m_client.currentUser())
        return State::signedIn(shownAddress(*current));
    return State::signedOut();
}

void GoogleSignInService::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
