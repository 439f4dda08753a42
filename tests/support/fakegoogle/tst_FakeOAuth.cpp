/*
 * Exercises the OAuth endpoints of a fake Google server: the authorization redirect, code
 * exchange, refresh, expiry, the bearer check and revocation. A typical test gets a code from
 * authorize(), trades it in through exchangeCode() and then uses the tokens in the JSON answer.
 * The server takes its time from a manual clock, so a test can age a token without waiting. Most
 * checks go over HTTP; bearerCheck() calls authenticate() directly to reach the scope check.
 */
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeWireClient.h"
#include "platform/ManualClock.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Registered in init() and sent in each flow; the id token must also name it as its audience.
const QString clientId = u"123-abc.apps.googleusercontent.com"_s;
const QString clientSecret = u"GOCSPX-secret"_s;
// The exchange must repeat the address used for the authorization; codeExchangeRefusals() checks
// that another one is turned down.
const QString redirectUri = u"http://127.0.0.1:53682/"_s;
// The verifier and S256 challenge of RFC 7636, appendix B.
const QString verifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
// The challenge is the base64url form of the SHA-256 hash of the verifier, so the two can only be
// changed together. With a mismatched pair, exchangeCode() would get invalid_grant.
const QString challenge = u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s;

// Encodes names and values fully, so "4/0A" becomes "4%2F0A" and a "+" becomes "%2B". A bare "+"
// in a form body would be read as a space.
QByteArray form(const QList<std::pair<QString, QString>> &fields)
{
    QByteArrayList parts;
    for (const auto &[name, value] : fields)
        parts.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return parts.join('&');
}

// A JWT has three parts joined by dots, and section 1 is the middle one: "aa.bb.cc" gives "bb".
// The part uses the URL variant of base64, hence the option. The signature is not checked, and
// unreadable input yields an empty object.
QJsonObject jwtPayload(const QString &jwt)
{
    const QByteArray payload = jwt.section(u'.', 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding))
        .object();
}

} // namespace

// Each test function works on its own server, clock and client, created in init() and torn down in
// cleanup().
class tst_FakeOAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void authorizationCodeFlowGivesTokensForTheSignedInAccount();
    void authorizationRedirectCarriesStateBack_data();
    void authorizationRedirectCarriesStateBack();
    void authorizationRefusesForeignRedirects();
    void codeExchangeRefusals_data();
    void codeExchangeRefusals();
    void refreshGrantUntilRevoked();
    void forcedTokenErrorsThenRecovery();
    void accessTokensExpireOnTheFakeClock();
    void bearerCheck_data();
    void bearerCheck();
    void revokingARefreshTokenEndsItsAccessTokens();

private:
    // Holds refusals as well as tokens: on an error status, answer is the JSON with the "error"
    // field.
    struct Tokens
    {
        int status = 0;
        QJsonObject answer;
    };

    // A null state leaves the parameter out, while an empty one is sent as empty.
    QUrl authorizeUrl(const QString &state, const QString &method = u"S256"_s) const;
    // Returns the decoded code from the redirect, or an empty string when the answer carries none.
    QString authorize(const QString &state = u"st"_s);
    Tokens exchange(const QList<std::pair<QString, QString>> &fields);
    Tokens exchangeCode(const QString &code, const QString &codeVerifier = verifier);

    // The server keeps a plain pointer to this clock, so the clock is declared first and outlives
    // it.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FakeWireClient> m_client;
};

void tst_FakeOAuth::init()
{
    // Time starts at a fixed moment and moves only through advance(), so expiry does not depend on
    // how fast the test runs.
    m_clock = std::make_unique<ManualClock>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    QVERIFY(m_fake->isListening());
    // Tests that do not call setSignInAccount() sign in as alice, which refreshGrantUntilRevoked()
    // relies on.
    m_fake->addAccount(u"alice@example.com"_s);
    m_fake->addAccount(u"bob@example.com"_s);
    m_fake->oauth().registerClient(clientId, clientSecret);
    m_client = std::make_unique<FakeWireClient>(m_fake->port());
}

void tst_FakeOAuth::cleanup()
{
    // Reverse order of creation: the client before the server it talks to, and the clock last
    // because the server points to it.
    m_client.reset();
    m_fake.reset();
    m_clock.reset();
}

QUrl tst_FakeOAuth::authorizeUrl(const QString &state, const QString &method) const
{
    QUrl url = m_fake->baseUrl();
    url.setPath(u"/o/oauth2/v2/auth"_s);
    QUrlQuery query;
    query.addQueryItem(u"client_id"_s, clientId);
    query.addQueryItem(u"redirect_uri"_s, redirectUri);
    query.addQueryItem(u"response_type"_s, u"code"_s);
    // OAuth passes several scopes as one value, separated by spaces.
    query.addQueryItem(u"scope"_s, FakeOAuth::allScopes().join(u' '));
    // The state is encoded before it is added because QUrlQuery leaves a "+" as it is, and the
    // server would read that as a space. "a+b/c=d e" is sent as "a%2Bb%2Fc%3Dd%20e".
    if (!state.isNull())
        query.addQueryItem(u"state"_s, QString::fromLatin1(QUrl::toPercentEncoding(state)));
    query.addQueryItem(u"code_challenge"_s, challenge);
    query.addQueryItem(u"code_challenge_method"_s, method);
    url.setQuery(query);
    return url;
}

QString tst_FakeOAuth::authorize(const QString &state)
{
    // Dropping scheme and authority leaves "/o/oauth2/v2/auth?...", the form in which the wire
    // client takes its target.
    const auto reply =
        m_client->get(authorizeUrl(state).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    const QUrl location(QString::fromUtf8(reply.header("Location")));
    // Full decoding turns "4%2F" back into "4/"; form() encodes the code again for the exchange.
    return QUrlQuery(location).queryItemValue(u"code"_s, QUrl::FullyDecoded);
}

tst_FakeOAuth::Tokens tst_FakeOAuth::exchange(const QList<std::pair<QString, QString>> &fields)
{
    const auto reply = m_client->send("POST", "/token", form(fields),
                                      {{"Content-Type", "application/x-www-form-urlencoded"}});
    return {reply.status, reply.json()};
}

tst_FakeOAuth::Tokens tst_FakeOAuth::exchangeCode(const QString &code, const QString &codeVerifier)
{
    return exchange({{u"grant_type"_s, u"authorization_code"_s},
                     {u"code"_s, code},
                     {u"redirect_uri"_s, redirectUri},
                     {u"client_id"_s, clientId},
                     {u"client_secret"_s, clientSecret},
                     {u"code_verifier"_s, codeVerifier}});
}

void tst_FakeOAuth::authorizationCodeFlowGivesTokensForTheSignedInAccount()
{
    // Bob is not the default, so the test proves that the tokens follow the chosen account.
    m_fake->oauth().setSignInAccount(u"bob@example.com"_s);
    const QString code = authorize();
    QVERIFY(code.startsWith(u"4/"_s));

    const Tokens tokens = exchangeCode(code);
    QCOMPARE(tokens.status, 200);
    QCOMPARE(tokens.answer.value(u"token_type"_s).toString(), u"Bearer"_s);
    QCOMPARE(tokens.answer.value(u"expires_in"_s).toInt(), 3599);
    QVERIFY(!tokens.answer.value(u"refresh_token"_s).toString().isEmpty());
    // The account must be the same in the id token and, further down, in the userinfo answer
    // obtained with the access token.
    const QJsonObject idToken = jwtPayload(tokens.answer.value(u"id_token"_s).toString());
    QCOMPARE(idToken.value(u"email"_s).toString(), u"bob@example.com"_s);
    QCOMPARE(idToken.value(u"aud"_s).toString(), clientId);

    m_client->setBearer(tokens.answer.value(u"access_token"_s).toString());
    const auto userinfo = m_client->get("/oauth2/v3/userinfo");
    QCOMPARE(userinfo.status, 200);
    QCOMPARE(userinfo.json().value(u"email"_s).toString(), u"bob@example.com"_s);
}

void tst_FakeOAuth::authorizationRedirectCarriesStateBack_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("consentDenied");
    QTest::addColumn<QString>("expectedKey");

    QTest::newRow("plain state") << u"abc123"_s << false << u"code"_s;
    // These characters have a meaning of their own in a query, so the row fails if either
    // direction skips the encoding.
    QTest::newRow("state with + / = and space") << u"a+b/c=d e"_s << false << u"code"_s;
    // A refusal by the user also comes back as a redirect, with "error" in place of "code", and
    // must still carry the state.
    QTest::newRow("consent denied keeps state") << u"xyz"_s << true << u"error"_s;
}

void tst_FakeOAuth::authorizationRedirectCarriesStateBack()
{
    QFETCH(QString, state);
    QFETCH(bool, consentDenied);
    QFETCH(QString, expectedKey);
    m_fake->oauth().setConsentDenied(consentDenied);

    const auto reply =
        m_client->get(authorizeUrl(state).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    QCOMPARE(reply.status, 302);
    // In strict mode a badly encoded header gives an invalid URL, whose text is empty, so the next
    // check fails instead of the parser quietly repairing it.
    const QUrl location(QString::fromUtf8(reply.header("Location")), QUrl::StrictMode);
    QVERIFY(location.toString().startsWith(redirectUri));
    const QUrlQuery query(location);
    QCOMPARE(query.queryItemValue(u"state"_s, QUrl::FullyDecoded), state);
    QVERIFY(query.hasQueryItem(expectedKey));
    if (consentDenied)
        QCOMPARE(query.queryItemValue(u"error"_s), u"access_denied"_s);
}

void tst_FakeOAuth::authorizationRefusesForeignRedirects()
{
    QUrl url = authorizeUrl(u"s"_s);
    QUrlQuery query(url);
    // addQueryItem() appends and does not replace, so without the removal the query would carry
    // two redirect addresses.
    query.removeQueryItem(u"redirect_uri"_s);
    query.addQueryItem(u"redirect_uri"_s, u"http://evil.example.com:8080/"_s);
    url.setQuery(query);
    const auto reply = m_client->get(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    QCOMPARE(reply.status, 400);
    // The refusal must be shown directly: a Location header would send the browser to an address
    // the client may not use.
    QVERIFY(reply.header("Location").isEmpty());
}

// Each row names one form field and the value to put in it; the remaining fields stay valid, so
// the refusal can only come from that one.
void tst_FakeOAuth::codeExchangeRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // 43 characters is the shortest verifier PKCE allows, so it is refused for its content and not
    // its length.
    QTest::newRow("wrong verifier")
        << u"code_verifier"_s << u"x"_s.repeated(43) << 400 << u"invalid_grant"_s;
    // The field is still sent, as "code_verifier=" with nothing after it.
    QTest::newRow("verifier missing")
        << u"code_verifier"_s << QString() << 400 << u"invalid_grant"_s;
    QTest::newRow("other redirect_uri")
        << u"redirect_uri"_s << u"http://127.0.0.1:1/"_s << 400 << u"redirect_uri_mismatch"_s;
    // A failed client login is the one row with 401; the others are faults of the grant and give
    // 400.
    QTest::newRow("wrong client secret")
        << u"client_secret"_s << u"nope"_s << 401 << u"invalid_client"_s;
    QTest::newRow("unknown code") << u"code"_s << u"4/0Aunknown"_s << 400 << u"invalid_grant"_s;
}

void tst_FakeOAuth::codeExchangeRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(QString, error);

    // A new code is fetched for each row, so an earlier refusal cannot influence this one.
    QList<std::pair<QString, QString>> fields{
        {u"grant_type"_s, u"authorization_code"_s}, {u"code"_s, authorize()},
        {u"redirect_uri"_s, redirectUri},           {u"client_id"_s, clientId},
        {u"client_secret"_s, clientSecret},         {u"code_verifier"_s, verifier}};
    for (auto &entry : fields) {
        if (entry.first == field)
            entry.second = value;
    }
    const Tokens refused = exchange(fields);
    QCOMPARE(refused.status, status);
    QCOMPARE(refused.answer.value(u"error"_s).toString(), error);
    QVERIFY(!refused.answer.contains(u"access_token"_s));
}

void tst_FakeOAuth::refreshGrantUntilRevoked()
{
    const QString code = authorize();
    // The first exchange spends the code. Replaying it is refused, but the refresh token from the
    // first answer keeps working, as the next steps show.
    const Tokens first = exchangeCode(code);
    const QString refreshToken = first.answer.value(u"refresh_token"_s).toString();
    QCOMPARE(exchangeCode(code).answer.value(u"error"_s).toString(),
             u"invalid_grant"_s); // codes are single-use

    const auto refresh = [&](const QString &token) {
        return exchange({{u"grant_type"_s, u"refresh_token"_s},
                         {u"refresh_token"_s, token},
                         {u"client_id"_s, clientId},
                         {u"client_secret"_s, clientSecret}});
    };
    const Tokens refreshed = refresh(refreshToken);
    QCOMPARE(refreshed.status, 200);
    QVERIFY(refreshed.answer.value(u"access_token"_s).toString() !=
            first.answer.value(u"access_token"_s).toString());
    // A refresh gives no new refresh token, so a client has to keep the one from the code
    // exchange.
    QVERIFY(!refreshed.answer.contains(u"refresh_token"_s));
    QCOMPARE(
        jwtPayload(refreshed.answer.value(u"id_token"_s).toString()).value(u"email"_s).toString(),
        u"alice@example.com"_s);

    QCOMPARE(refresh(u"1//0eunknown"_s).answer.value(u"error"_s).toString(), u"invalid_grant"_s);
    // Ends the grant on the server side; the same refresh token that worked above is now refused.
    m_fake->oauth().revokeGrants(u"alice@example.com"_s);
    const Tokens revoked = refresh(refreshToken);
    QCOMPARE(revoked.status, 400);
    QCOMPARE(revoked.answer.value(u"error"_s).toString(), u"invalid_grant"_s);
}

void tst_FakeOAuth::forcedTokenErrorsThenRecovery()
{
    const QString refreshToken =
        exchangeCode(authorize()).answer.value(u"refresh_token"_s).toString();
    // Set only after the exchange above, which is a token request too and would otherwise use up
    // the single forced failure.
    m_fake->oauth().failTokenRequests(u"invalid_grant"_s, 1);
    const auto refresh = [&] {
        return exchange({{u"grant_type"_s, u"refresh_token"_s},
                         {u"refresh_token"_s, refreshToken},
                         {u"client_id"_s, clientId},
                         {u"client_secret"_s, clientSecret}});
    };
    QCOMPARE(refresh().answer.value(u"error"_s).toString(), u"invalid_grant"_s);
    // The forced invalid_grant did not harm the grant: the same refresh token works on the next
    // try.
    QCOMPARE(refresh().status, 200);
}

void tst_FakeOAuth::accessTokensExpireOnTheFakeClock()
{
    // Must come before the exchange, so that the token is issued with the short lifetime.
    m_fake->oauth().setAccessTokenLifetime(60s);
    const Tokens tokens = exchangeCode(authorize());
    QCOMPARE(tokens.answer.value(u"expires_in"_s).toInt(), 60);
    m_client->setBearer(tokens.answer.value(u"access_token"_s).toString());

    m_clock->advance(59s);
    QCOMPARE(m_client->get("/oauth2/v3/userinfo").status, 200);
    // 59 s plus 1 s is exactly the 60 s lifetime, so a token is already expired at its last second
    // and not one second later.
    m_clock->advance(1s);
    QCOMPARE(m_client->get("/oauth2/v3/userinfo").status, 401);
}

void tst_FakeOAuth::bearerCheck_data()
{
    // Qt Test builds these rows before init() runs, when no token exists yet, so {token} and
    // {narrow} stand in until the test replaces them.
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QStringList>("scopes");
    QTest::addColumn<int>("status");

    QTest::newRow("valid") << QByteArray("Bearer {token}") << QStringList{FakeOAuth::tasksScope}
                           << 200;
    QTest::newRow("scheme in lower case")
        << QByteArray("bearer {token}") << QStringList{FakeOAuth::tasksScope} << 200;
    // A null value means no header at all, while the next row sends the header with nothing after
    // the scheme.
    QTest::newRow("missing") << QByteArray() << QStringList{FakeOAuth::tasksScope} << 401;
    QTest::newRow("empty token") << QByteArray("Bearer ") << QStringList{FakeOAuth::tasksScope}
                                 << 401;
    QTest::newRow("unknown") << QByteArray("Bearer ya29.unknown")
                             << QStringList{FakeOAuth::tasksScope} << 401;
    // The token itself is valid but lacks the scope asked for, so the answer is 403 and not 401.
    QTest::newRow("scope not granted")
        << QByteArray("Bearer {narrow}") << QStringList{FakeOAuth::tasksScope} << 403;
}

void tst_FakeOAuth::bearerCheck()
{
    QFETCH(QByteArray, authorization);
    QFETCH(QStringList, scopes);
    QFETCH(int, status);

    const QString token = m_fake->issueAccessToken(u"alice@example.com"_s);
    // Granted the calendar events scope only, while each row asks for the tasks scope.
    const QString narrow = m_fake->oauth().issueAccessToken(
        u"alice@example.com"_s, {FakeOAuth::calendarEventsScope}, std::nullopt);
    authorization.replace("{token}", token.toUtf8()).replace("{narrow}", narrow.toUtf8());
    FakeHttpRequest request;
    // The replacements above leave a null value null, so the "missing" row really sends no header.
    if (!authorization.isNull())
        request.headers.emplaceBack("Authorization", authorization);

    // authenticate() returns the account on success and throws on refusal. Both paths compare the
    // status, so a token accepted by mistake fails on the comparison with 200.
    try {
        QCOMPARE(m_fake->oauth().authenticate(request, scopes), u"alice@example.com"_s);
        QCOMPARE(status, 200);
    } catch (const FakeGoogleError &error) {
        QCOMPARE(error.status(), status);
        // Only a 401 is checked for the challenge header that tells a client its token is no good;
        // the 403 row skips this.
        if (status == 401)
            QVERIFY(error.toResponse().header("WWW-Authenticate").contains("invalid_token"));
    }
}

void tst_FakeOAuth::revokingARefreshTokenEndsItsAccessTokens()
{
    const Tokens tokens = exchangeCode(authorize());
    // Issued directly and not through the refresh token, so it must survive the revocation; it
    // shows that only the tokens of that grant end.
    const QString other = m_fake->issueAccessToken(u"alice@example.com"_s);
    const auto revoke = m_client->send(
        "POST", "/revoke", form({{u"token"_s, tokens.answer.value(u"refresh_token"_s).toString()}}),
        {{"Content-Type", "application/x-www-form-urlencoded"}});
    QCOMPARE(revoke.status, 200);

    // The access token was never revoked by name and the clock has not moved, so the 401 can only
    // come from revoking its refresh token.
    m_client->setBearer(tokens.answer.value(u"access_token"_s).toString());
    QCOMPARE(m_client->get("/oauth2/v3/userinfo").status, 401);
    m_client->setBearer(other);
    QCOMPARE(m_client->get("/oauth2/v3/userinfo").status, 200);
}

QTEST_GUILESS_MAIN(tst_FakeOAuth)
#include "tst_FakeOAuth.moc"
