/*
 * Plays an OAuth server from in-memory tables: authorize hands out a code, token trades it for a
 * refresh token and an access token, and API calls are checked against the access-token table. A
 * client must be registered and an account added before authorize can yield a code. Credentials
 * are looked up by their full text, so revoking one means removing its entry. Expiry is judged on
 * the stamper's clock, and the test setters change how later requests are answered.
 */
#include "fakegoogle/FakeOAuth.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeStamper.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// Scopes are compared as whole strings, so a broad scope does not imply a narrower one. A route
// that accepts several must pass them all to authenticate.
const QString FakeOAuth::tasksScope = u"https://www.googleapis.com/auth/tasks"_s;
const QString FakeOAuth::calendarListReadonlyScope =
    u"https://www.googleapis.com/auth/calendar.calendarlist.readonly"_s;
const QString FakeOAuth::calendarEventsScope = u"https://www.googleapis.com/auth/calendar.events"_s;
const QString FakeOAuth::tasksReadonlyScope = u"https://www.googleapis.com/auth/tasks.readonly"_s;
const QString FakeOAuth::calendarScope = u"https://www.googleapis.com/auth/calendar"_s;
const QString FakeOAuth::calendarReadonlyScope =
    u"https://www.googleapis.com/auth/calendar.readonly"_s;
const QString FakeOAuth::calendarEventsReadonlyScope =
    u"https://www.googleapis.com/auth/calendar.events.readonly"_s;

namespace {

// OAuth endpoints report errors as two flat strings in a returned response, while authenticate
// throws FakeGoogleError for API routes.
FakeHttpResponse oauthError(int status, const QString &error, const QString &description)
{
    FakeHttpResponse response = FakeHttpResponse::json(
        status, QJsonObject{{u"error"_s, error}, {u"error_description"_s, description}});
    response.setHeader("Cache-Control", "no-store");
    return response;
}

// Uses "-" and "_" and drops the "=" padding, as PKCE challenges and JWT parts require. A 32-byte
// SHA-256 hash becomes 43 characters instead of 44.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Accepts plain http to the local machine with an explicit port; QUrl reports -1 when the port is
// left out, which is refused here.
bool isLoopbackRedirect(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != "http"_L1 || url.port() < 0 || !url.userInfo().isEmpty())
        return false;
    // QUrl returns an IPv6 host without its brackets, so the comparison has none either.
    const QString host = url.host();
    return host == "127.0.0.1"_L1 || host == "::1"_L1 || host == "localhost"_L1;
}

// The parameters of a form-encoded body, decoded; the first of each name wins.
QHash<QString, QString> formFields(const FakeHttpRequest &request)
{
    QHash<QString, QString> fields;
    for (const auto &[name, value] : FakeHttpRequest::parseForm(request.body)) {
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    return fields;
}

} // namespace

QStringList FakeOAuth::allScopes()
{
    return {u"openid"_s, u"email"_s, tasksScope, calendarListReadonlyScope, calendarEventsScope};
}

FakeOAuth::FakeOAuth(FakeStamper &stamper) : m_stamper(stamper)
{}

// The first account added becomes the signed-in one unless one was already chosen. Adding the same
// e-mail again replaces its subject.
void FakeOAuth::addAccount(const QString &email, const QString &subject)
{
    m_subjects.insert(email, subject);
    if (m_signInAccount.isEmpty())
        m_signInAccount = email;
}

void FakeOAuth::registerClient(const QString &clientId, const QString &clientSecret)
{
    m_clients.insert(clientId, clientSecret);
}

// The e-mail is not checked here; authorize answers 400 if no such account was added.
void FakeOAuth::setSignInAccount(const QString &email)
{
    m_signInAccount = email;
}

void FakeOAuth::setConsentDenied(bool denied)
{
    m_consentDenied = denied;
}

// Affects tokens issued from now on; those already issued keep their expiry time.
void FakeOAuth::setAccessTokenLifetime(std::chrono::seconds lifetime)
{
    m_lifetime = lifetime;
}

// The next `count` token requests from a correctly authenticated client fail with this error, then
// normal answers resume. A new call replaces the error and the count, and a count of 0 ends the
// failures.
void FakeOAuth::failTokenRequests(const QString &oauthError, int count)
{
    m_forcedError = oauthError;
    m_forcedErrorCount = count;
}

QString FakeOAuth::randomText(int length) const
{
    // 64 characters that need no escaping in a URL or a header.
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(
            QLatin1Char(alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())))));
    return text;
}

// Issues a token directly, without a code or a refresh token. With no lifetime given, the
// configured one applies; a zero or negative one yields a token that is already expired.
QString FakeOAuth::issueAccessToken(const QString &email, const QStringList &scopes,
                                    std::optional<std::chrono::seconds> lifetime)
{
    // Google's access tokens begin "ya29."; a client must not care, but may scrub logs by it.
    const QString token = u"ya29.fake-"_s + randomText(40);
    const std::chrono::seconds seconds = lifetime.value_or(m_lifetime);
    m_accessTokens.insert(
        token, IssuedToken{{email, scopes, m_stamper.now().addSecs(seconds.count())}, {}});
    return token;
}

// Registers a token text chosen by the caller, with all the application's scopes and no expiry. An
// existing entry for the same text is replaced.
void FakeOAuth::addAccessToken(const QString &email, const QString &token)
{
    m_accessTokens.insert(token, IssuedToken{{email, allScopes(), std::nullopt}, {}});
}

// Refresh tokens are left alone, so a client can recover by refreshing. Tokens that had no expiry
// get one too.
void FakeOAuth::expireAccessTokens(const QString &email)
{
    const QDateTime past = m_stamper.now().addSecs(-1);
    for (IssuedToken &issued : m_accessTokens) {
        if (issued.token.email == email)
            issued.token.expiresAt = past;
    }
}

void FakeOAuth::revokeAccessToken(const QString &token)
{
    m_accessTokens.remove(token);
}

// Removes refresh tokens as well as access tokens, so a refresh fails with invalid_grant and the
// user has to sign in again.
void FakeOAuth::revokeGrants(const QString &email)
{
    m_refreshTokens.removeIf([&](const auto &entry) { return entry.value().email == email; });
    m_accessTokens.removeIf([&](const auto &entry) { return entry.value().token.email == email; });
}

// The returned pointer refers to an entry of m_accessTokens, so it must not be kept across a
// change to that table.
const FakeOAuth::AccessToken *FakeOAuth::validToken(const FakeHttpRequest &request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.toLower().startsWith("bearer "))
        return nullptr;
    // 7 is the length of "bearer "; the scheme was matched without regard to case, but the token
    // itself is compared exactly.
    const auto found = m_accessTokens.constFind(QString::fromUtf8(authorization.mid(7).trimmed()));
    if (found == m_accessTokens.constEnd())
        return nullptr;
    // A token is already invalid at the very second it expires: with expiry at 100, it works at 99
    // and fails at 100.
    if (found->token.expiresAt && *found->token.expiresAt <= m_stamper.now())
        return nullptr;
    return &found->token;
}

QString FakeOAuth::authenticate(const FakeHttpRequest &request, const QStringList &scopes) const
{
    const AccessToken *token = validToken(request);
    if (!token) {
        throw FakeGoogleError(
            401, u"authError"_s,
            u"Request had invalid authentication credentials. Expected OAuth 2 access token, "
            "login cookie or other valid authentication credential."_s)
            .at(u"header"_s, u"Authorization"_s)
            .withHeader("WWW-Authenticate",
                        "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\"");
    }
    // One matching scope is enough. An empty list matches nothing and ends in the 403 below.
    const bool allowed = std::any_of(scopes.begin(), scopes.end(), [&](const QString &scope) {
        return token->scopes.contains(scope);
    });
    if (!allowed) {
        throw FakeGoogleError(403, u"insufficientPermissions"_s,
                              u"Request had insufficient authentication scopes."_s)
            .withHeader(
                "WWW-Authenticate",
                "Bearer realm=\"https://accounts.google.com/\", error=\"insufficient_scope\"");
    }
    return token->email;
}

// Performs the browser step at once, with no page to click through. Until the client and the
// redirect URI are accepted, errors are shown as text, because an unchecked address must not
// receive a redirect. After that, errors in the request and a denied consent go back to the client
// through the redirect.
FakeHttpResponse FakeOAuth::authorize(const FakeHttpRequest &request)
{
    const QString clientId = request.queryValue(u"client_id"_s).value_or(QString());
    if (!m_clients.contains(clientId))
        return FakeHttpResponse::text(401,
                                      "Error 401: invalid_client\nThe OAuth client was not found.");

    const QString redirectText = request.queryValue(u"redirect_uri"_s).value_or(QString());
    // Strict mode makes a malformed URI invalid instead of repairing it, so it is refused below.
    const QUrl redirect(redirectText, QUrl::StrictMode);
    if (!isLoopbackRedirect(redirect))
        return FakeHttpResponse::text(400, "Error 400: redirect_uri_mismatch");

    const QString state = request.queryValue(u"state"_s).value_or(QString());
    // Every value fully percent-encoded, "+" included, as Google writes them.
    auto redirectWith = [&](const QList<std::pair<QString, QString>> &items) {
        QByteArrayList parts;
        // The state is returned whenever it was sent, even if empty. A state of "a+b" with a
        // denied consent gives "state=a%2Bb&error=access_denied".
        if (request.queryValue(u"state"_s))
            parts.append("state=" + QUrl::toPercentEncoding(state));
        for (const auto &[name, value] : items)
            parts.append(name.toLatin1() + '=' + QUrl::toPercentEncoding(value));
        QUrl target = redirect;
        target.setQuery(QString::fromLatin1(parts.join('&')), QUrl::StrictMode);
        return FakeHttpResponse::redirect(target.toEncoded());
    };

    // A missing response_type compares unequal to "code" and is refused as well.
    if (request.queryValue(u"response_type"_s) != u"code"_s)
        return redirectWith({{u"error"_s, u"unsupported_response_type"_s}});
    const QString scope = request.queryValue(u"scope"_s).value_or(QString());
    if (scope.trimmed().isEmpty())
        return redirectWith({{u"error"_s, u"invalid_request"_s}});
    const QString challenge = request.queryValue(u"code_challenge"_s).value_or(QString());
    // PKCE defines "plain" as the method when the client names none. The method is checked only if
    // a challenge was sent.
    const QString method = request.queryValue(u"code_challenge_method"_s).value_or(u"plain"_s);
    if (!challenge.isEmpty() && method != "S256"_L1 && method != "plain"_L1)
        return redirectWith({{u"error"_s, u"invalid_request"_s}});
    // This is a gap in the test's setup and not an answer for the client, so it is shown as text
    // instead of being redirected.
    if (m_signInAccount.isEmpty() || !m_subjects.contains(m_signInAccount))
        return FakeHttpResponse::text(400, "No account is signed in to the fake browser.");
    if (m_consentDenied)
        return redirectWith({{u"error"_s, u"access_denied"_s}});

    // Google's codes begin "4/0A" and carry a "/", which a client must carry through unchanged.
    const QString code = u"4/0A"_s + randomText(60);
    const QStringList scopes = scope.split(u' ', Qt::SkipEmptyParts);
    // Stores what the exchange must compare later, including the redirect URI as received. The
    // code expires after 600 seconds on the stamper's clock.
    m_codes.insert(code, Code{clientId, m_signInAccount, redirectText, challenge, method, scopes,
                              request.queryValue(u"nonce"_s).value_or(QString()),
                              m_stamper.now().addSecs(600)});
    return redirectWith({{u"code"_s, code}, {u"scope"_s, scopes.join(u' ')}});
}

// Authenticates the client first, then applies any forced failure, then dispatches on the grant
// type. A request with wrong client credentials therefore gets its 401 without using up a forced
// failure.
FakeHttpResponse FakeOAuth::token(const FakeHttpRequest &request)
{
    QHash<QString, QString> fields = formFields(request);
    const QByteArray authorization = request.header("Authorization");
    if (authorization.toLower().startsWith("basic ")) {
        const QByteArray pair = QByteArray::fromBase64(authorization.mid(6).trimmed());
        const qsizetype colon = pair.indexOf(':');
        // Requires a non-empty client id before the colon. Credentials from the header override
        // those in the form, while a malformed header leaves the form's in place. Splitting
        // precedes decoding, so an encoded colon in the id survives.
        if (colon > 0) {
            fields.insert(u"client_id"_s, QUrl::fromPercentEncoding(pair.left(colon)));
            fields.insert(u"client_secret"_s, QUrl::fromPercentEncoding(pair.mid(colon + 1)));
        }
    }

    const QString clientId = fields.value(u"client_id"_s);
    if (!m_clients.contains(clientId))
        return oauthError(401, u"invalid_client"_s, u"The OAuth client was not found."_s);
    if (m_clients.value(clientId) != fields.value(u"client_secret"_s))
        return oauthError(401, u"invalid_client"_s, u"Unauthorized"_s);
    if (m_forcedErrorCount > 0) {
        --m_forcedErrorCount;
        return oauthError(400, m_forcedError, u"Bad Request"_s);
    }

    const QString grantType = fields.value(u"grant_type"_s);
    if (grantType == "authorization_code"_L1)
        return exchangeCode(clientId, fields);
    if (grantType == "refresh_token"_L1)
        return refresh(clientId, fields);
    return oauthError(400, u"unsupported_grant_type"_s, u"Invalid grant_type: "_s + grantType);
}

// Checks the code, its client and age, the redirect URI and the PKCE verifier in that order, then
// creates the grant. A retry after a failed check needs a fresh code from authorize.
FakeHttpResponse FakeOAuth::exchangeCode(const QString &clientId,
                                         const QHash<QString, QString> &fields)
{
    const QString codeText = fields.value(u"code"_s);
    if (codeText.isEmpty())
        return oauthError(400, u"invalid_request"_s, u"Missing required parameter: code"_s);
    const auto found = m_codes.constFind(codeText);
    if (found == m_codes.constEnd())
        return oauthError(400, u"invalid_grant"_s, u"Malformed auth code."_s);
    // Copied because the erase below invalidates the iterator, and the fields are still needed.
    const Code code = found.value();
    m_codes.erase(found); // single use, also when the exchange fails below
    if (code.clientId != clientId || code.expiresAt <= m_stamper.now())
        return oauthError(400, u"invalid_grant"_s, u"Bad Request"_s);
    if (fields.value(u"redirect_uri"_s) != code.redirectUri)
        return oauthError(400, u"redirect_uri_mismatch"_s, u"Bad Request"_s);
    // The verifier is demanded only when authorize was given a challenge.
    if (!code.challenge.isEmpty()) {
        const QString verifier = fields.value(u"code_verifier"_s);
        if (verifier.isEmpty())
            return oauthError(400, u"invalid_grant"_s, u"Missing code verifier."_s);
        // For S256 the verifier is hashed and encoded the way the client made its challenge; for
        // plain the two texts must be equal.
        const QString computed = code.challengeMethod == "S256"_L1
                                     ? QString::fromLatin1(base64Url(QCryptographicHash::hash(
                                           verifier.toUtf8(), QCryptographicHash::Sha256)))
                                     : verifier;
        if (computed != code.challenge)
            return oauthError(400, u"invalid_grant"_s, u"Invalid code verifier."_s);
    }
    const QString refreshToken = u"1//0e"_s + randomText(50);
    const Grant grant{clientId, code.email, code.scopes};
    // Stored before the answer is built, so the client can use the refresh token as soon as it
    // receives it.
    m_refreshTokens.insert(refreshToken, grant);
    return tokenAnswer(clientId, grant, refreshToken, true, code.nonce);
}

// The token must belong to the client that asks; an unknown token and another client's token get
// the same error. The refresh token is not replaced, so the client keeps using the one it has.
FakeHttpResponse FakeOAuth::refresh(const QString &clientId, const QHash<QString, QString> &fields)
{
    const QString refreshToken = fields.value(u"refresh_token"_s);
    const auto found = m_refreshTokens.constFind(refreshToken);
    if (found == m_refreshTokens.constEnd() || found->clientId != clientId)
        return oauthError(400, u"invalid_grant"_s, u"Token has been expired or revoked."_s);
    return tokenAnswer(clientId, found.value(), refreshToken, false, QString());
}

// Shared by the code exchange and the refresh. Each call adds a new access token and leaves
// earlier ones of the same grant valid until they expire or are revoked.
FakeHttpResponse FakeOAuth::tokenAnswer(const QString &clientId, const Grant &grant,
                                        const QString &refreshToken, bool includeRefreshToken,
                                        const QString &nonce)
{
    const QString accessToken = u"ya29.fake-"_s + randomText(40);
    // The refresh token is recorded with the access token so that revoke can find everything that
    // came from the grant.
    m_accessTokens.insert(accessToken, IssuedToken{{grant.email, grant.scopes,
                                                    m_stamper.now().addSecs(m_lifetime.count())},
                                                   refreshToken});
    QJsonObject answer{
        {u"access_token"_s, accessToken},
        {u"expires_in"_s, qint64(m_lifetime.count())},
        {u"scope"_s, grant.scopes.join(u' ')},
        {u"token_type"_s, u"Bearer"_s},
    };
    // Sent on the code exchange but not on a refresh, so a client must keep its stored one when
    // the field is absent.
    if (includeRefreshToken)
        answer.insert(u"refresh_token"_s, refreshToken);
    // An ID token is part of the answer only if the openid scope was granted; a refresh passes an
    // empty nonce, which leaves that claim out.
    if (grant.scopes.contains(u"openid"_s))
        answer.insert(u"id_token"_s, idToken(clientId, grant.email, nonce));
    FakeHttpResponse response = FakeHttpResponse::json(200, answer);
    response.setHeader("Cache-Control", "no-cache, no-store, max-age=0, must-revalidate");
    return response;
}

// Its validity is a fixed 3600 seconds from now, whatever the access token's lifetime. The subject
// is empty for an e-mail that was never added as an account.
QString FakeOAuth::idToken(const QString &clientId, const QString &email,
                           const QString &nonce) const
{
    const qint64 issued = m_stamper.now().toSecsSinceEpoch();
    const QJsonObject header{
        {u"alg"_s, u"RS256"_s}, {u"kid"_s, u"fakegoogle"_s}, {u"typ"_s, u"JWT"_s}};
    QJsonObject payload{
        {u"iss"_s, u"https://accounts.google.com"_s},
        {u"azp"_s, clientId},
        {u"aud"_s, clientId},
        {u"sub"_s, m_subjects.value(email)},
        {u"email"_s, email},
        {u"email_verified"_s, true},
        {u"iat"_s, issued},
        {u"exp"_s, issued + 3600},
    };
    // The nonce is echoed so that the client can match the token to its own sign-in request.
    if (!nonce.isEmpty())
        payload.insert(u"nonce"_s, nonce);
    // Three dot-separated base64url parts, as in a signed JWT; the last is fixed text, so
    // verifying it as RS256 fails.
    const QByteArray text = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                            base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.' +
                            base64Url("fakegoogle-unsigned");
    return QString::fromLatin1(text);
}

// Needs a valid token but checks no scope, and reports failure in the OAuth error form instead of
// throwing.
FakeHttpResponse FakeOAuth::userinfo(const FakeHttpRequest &request) const
{
    const AccessToken *token = validToken(request);
    if (!token)
        return oauthError(401, u"invalid_request"_s, u"Invalid Credentials"_s);
    const QString email = token->email;
    return FakeHttpResponse::json(200, QJsonObject{{u"sub"_s, m_subjects.value(email)},
                                                   {u"email"_s, email},
                                                   {u"email_verified"_s, true}});
}

FakeHttpResponse FakeOAuth::revoke(const FakeHttpRequest &request)
{
    // The token may come in the query or in the form body.
    QString token = request.queryValue(u"token"_s).value_or(QString());
    if (token.isEmpty())
        token = formFields(request).value(u"token"_s);
    // Refresh tokens are tried first, since removing one must also take the access tokens recorded
    // under it.
    if (m_refreshTokens.remove(token) > 0) {
        m_accessTokens.removeIf(
            [&](const auto &entry) { return entry.value().refreshToken == token; });
        return FakeHttpResponse::json(200, {});
    }
    // Only this access token goes; its refresh token can still obtain another. Revoking the same
    // token again finds nothing and gets the 400 below.
    if (m_accessTokens.remove(token) > 0)
        return FakeHttpResponse::json(200, {});
    return oauthError(400, u"invalid_token"_s, u"Token expired or revoked"_s);
}
