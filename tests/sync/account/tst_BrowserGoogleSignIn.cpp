/*
 * Runs the browser sign-in client and the service above it through complete sign-ins, restores,
 * refreshes and sign-outs against FakeGoogle on the loopback interface. A sign-in goes from the
 * service to the client, which opens a page in ScriptedBrowser; the redirect brings back a code,
 * and the client trades it for tokens at `oauth.token`. Counting the requests there tells a
 * refresh from a token that was still good. init() builds a new server, store, browser and clock,
 * and launch() puts a client and a service on top of them, so a second launch() in one test acts
 * as a restart over the same store. Answers arrive through the event loop, so most outcomes are
 * awaited with QTRY_COMPARE.
 */
#include "GoogleSignInTesting.h"
#include "ScriptedBrowser.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeWireClient.h"
#include "platform/BrowserGoogleSignInClient.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleOAuthEndpoints.h"
#include "platform/JsonReader.h"
#include "platform/ManualClock.h"
#include "platform/MemorySecretStore.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using State = GoogleSignInService::State;
using TokenError = GoogleSignInError::Case;

namespace {

const QString clientID = u"1234-abc.apps.googleusercontent.com"_s;
const QString clientSecret = u"GOCSPX-not+so/secret="_s;
const QString alice = u"alice@example.com"_s;
// The client's one keyring entry.
const QString storeKey = u"google-sign-in"_s;

// Returns the redirect with another `state` and everything else, such as the code, left as it was.
// A refusal can then be due to the state alone.
QUrl withState(const QUrl &redirect, const QString &state)
{
    QUrlQuery query(redirect);
    // addQueryItem() appends, so without this the genuine state would still stand first in the
    // query and be the one that queryItemValue() finds.
    query.removeAllQueryItems(u"state"_s);
    query.addQueryItem(u"state"_s, state);
    QUrl forged = redirect;
    forged.setQuery(query);
    return forged;
}

// One run of the application: a client and its service over the shared store.
struct Launch
{
    // Declared before the service so that it is destroyed after it: the service is built on a
    // reference to this client. Both live on the heap, so their addresses survive a move of the
    // Launch.
    std::unique_ptr<BrowserGoogleSignInClient> client;
    std::unique_ptr<GoogleSignInService> service;
};

// Lives outside the test class because qInstallMessageHandler() takes a plain function, which
// cannot carry a pointer to the test object.
QStringList capturedLog;

// Collects messages without passing them on. The category goes in front of the text, so it is
// searched for secrets as well.
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedLog.append(QString::fromLatin1(context.category) + u": "_s + message);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and again around each row of its
// data, so no row sees the accounts, faults or stored entries of another.
class tst_BrowserGoogleSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void signInEndsSignedInWithTheAccount();
    void signInFailure_data();
    void signInFailure();
    void foreignStateIsRefused_data();
    void foreignStateIsRefused();
    void restoreOnTheSameStore_data();
    void restoreOnTheSameStore();
    void withoutKeyringNothingIsKept();
    void signInSaysWhetherItIsKept_data();
    void signInSaysWhetherItIsKept();
    void tokenIsRefreshedWhenItExpiresWithinAMinute_data();
    void tokenIsRefreshedWhenItExpiresWithinAMinute();
    void refreshFailure_data();
    void refreshFailure();
    void concurrentCallersShareOneRefresh();
    void discardedTokenIsRefreshedOnce();
    void lostTokenAnswerIsNotResent_data();
    void lostTokenAnswerIsNotResent();
    void signOutForgetsTheSignIn();
    void noSecretInAnyTextOrLogLine();

private:
    // Starts a run of the application and returns its service.
    GoogleSignInService &launch(const QString &secret = clientSecret);
    // Needs an earlier launch() in the same test, since back() on an empty vector is undefined.
    // After a second launch() it gives the newer client.
    BrowserGoogleSignInClient &lastClient() { return *m_launches.back().client; }
    void signIn(GoogleSignInService &service);
    int statusWithToken(const QString &token) const;

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<MemorySecretStore> m_store;
    std::unique_ptr<ScriptedBrowser> m_browser;
    std::unique_ptr<QWindow> m_window;
    // Runs stay here until cleanup(), so an earlier service is still alive while a later one
    // restores from the same store.
    std::vector<Launch> m_launches;
};

void tst_BrowserGoogleSignIn::init()
{
    // A fixed start makes expiry and timeouts exact: the tests move time with advance() and do not
    // wait for it.
    m_clock = std::make_unique<ManualClock>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    // The server shares the clock with the client, so both sides agree on when a token has
    // expired.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    QVERIFY(m_fake->isListening());
    m_fake->addAccount(alice);
    m_fake->oauth().registerClient(clientID, clientSecret);
    m_store = std::make_unique<MemorySecretStore>();
    m_browser = std::make_unique<ScriptedBrowser>();
    // The service is not handed this window; it has to find one among the application's windows,
    // and a sign-in without any window fails before the browser opens.
    m_window = std::make_unique<QWindow>();
    m_window->show();
}

// Takes things down in the reverse order of their dependence: runs first, then the browser, store
// and server they refer to, and last the clock, which the server holds by pointer.
void tst_BrowserGoogleSignIn::cleanup()
{
    // Newest run first, and in each run the service before its client. clear() would leave the
    // order of the runs unspecified.
    while (!m_launches.empty()) {
        m_launches.back().service.reset();
        m_launches.pop_back();
    }
    m_window.reset();
    m_browser.reset();
    m_store.reset();
    m_fake.reset();
    m_clock.reset();
}

// Starts another run over the present store, server and clock. The returned reference stays valid
// when later runs make the vector grow, because the service itself does not move; it ends with
// cleanup(). An empty `secret` gives a run that is not fully configured.
GoogleSignInService &tst_BrowserGoogleSignIn::launch(const QString &secret)
{
    Launch launch;
    launch.client = std::make_unique<BrowserGoogleSignInClient>(
        *m_store, *m_clock, *GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
    // The browser is consulted when a page is opened, so a test may set `canOpen` or `visitsFor`
    // before or after launch().
    launch.client->setBrowserOpener(
        [this](const QUrl &url, const auto &) { return m_browser->open(url); });
    launch.service = std::make_unique<GoogleSignInService>(
        *launch.client, GoogleClientConfiguration{clientID, secret});
    m_launches.push_back(std::move(launch));
    return *m_launches.back().service;
}

// Signs in and waits for the end. This costs one request to `oauth.token`, the code exchange,
// which the request counts in the tests include.
void tst_BrowserGoogleSignIn::signIn(GoogleSignInService &service)
{
    service.signIn();
    QTRY_COMPARE(service.state(), State::signedIn(alice));
}

// Asks the server directly, past the client and the service, so that 200 shows the token itself is
// accepted.
int tst_BrowserGoogleSignIn::statusWithToken(const QString &token) const
{
    FakeWireClient wire(m_fake->port());
    wire.setBearer(token);
    return wire.get("/oauth2/v3/userinfo").status;
}

void tst_BrowserGoogleSignIn::signInEndsSignedInWithTheAccount()
{
    GoogleSignInService &service = launch();
    service.signIn();
    // Checked before the event loop runs again: the state must change within signIn() itself.
    QCOMPARE(service.state(), State::signingIn());
    QTRY_COMPARE(service.state(), State::signedIn(alice));

    QCOMPARE(m_browser->openedPages.size(), 1);
    const QUrlQuery page(m_browser->openedPages.first());
    // The service asks for the three API scopes; `openid` and `email` are added by the client,
    // which needs them to learn the account's address. Decoding is needed because the scopes are
    // joined by spaces.
    QCOMPARE(page.queryItemValue(u"scope"_s, QUrl::FullyDecoded),
             QStringList({FakeOAuth::tasksScope, FakeOAuth::calendarListReadonlyScope,
                          FakeOAuth::calendarEventsScope, u"openid"_s, u"email"_s})
                 .join(u' '));
    QCOMPARE(page.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    // An S256 challenge is a SHA-256 hash of 32 bytes in base64url without padding: 256 bits at 6
    // bits a character, rounded up, make 43 characters.
    QVERIFY(page.queryItemValue(u"code_challenge"_s).size() >= 43);
    QVERIFY(page.queryItemValue(u"state"_s).size() >= 43);
    const QUrl redirectUri(page.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    QCOMPARE(redirectUri.host(), u"127.0.0.1"_s);
    // QUrl::port() gives -1 when the address names no port, so this shows that the redirect
    // carries the port to answer on.
    QVERIFY(redirectUri.port() > 0);

    // FakeGoogle checked the PKCE verifier and the client secret before it answered.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 1);
    // The token from the code exchange is still good, so asking for it must not reach the token
    // endpoint again: the count stays at 1.
    const TokenOutcome token = requestToken(service);
    QVERIFY(!token.error);
    QCOMPARE(statusWithToken(token.token), 200);
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 1);
}

// `failure` names the one place where the sign-in breaks, and `message` is the whole text the user
// then sees.
void tst_BrowserGoogleSignIn::signInFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("consent denied")
        << u"consent"_s << u"Googleへのログインが許可されませんでした。"_s;
    QTest::newRow("code refused")
        << u"code"_s << u"Googleの認証サーバーが要求を拒否しました（invalid_grant）。"_s;
    QTest::newRow("token endpoint unreachable")
        << u"drop"_s << u"Googleの認証サーバーに接続できませんでした。"_s;
    QTest::newRow("no browser") << u"browser"_s << u"ログイン画面をブラウザで開けませんでした。"_s;
    QTest::newRow("no client secret")
        << u"secret"_s << u"Google OAuth Client Secretが設定されていません。"_s;
}

void tst_BrowserGoogleSignIn::signInFailure()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    if (failure == "consent"_L1)
        m_fake->oauth().setConsentDenied(true);
    else if (failure == "code"_L1)
        m_fake->oauth().failTokenRequests(u"invalid_grant"_s, 1);
    else if (failure == "drop"_L1) // on every hit, however often the client tries
        m_fake->injectFault(u"oauth.token"_s, FakeFault::dropBeforeApply(), 1, 0);
    else if (failure == "browser"_L1)
        m_browser->canOpen = false;
    // The missing secret is the one failure set up here; the others were arranged above, before
    // the run starts.
    GoogleSignInService &service = launch(failure == "secret"_L1 ? QString() : clientSecret);

    service.signIn();
    QTRY_COMPARE(service.state(), State::failed(message));
    // A sign-in that failed must leave nothing behind that a later run could restore, and asking
    // for a token must say that nobody is signed in.
    QVERIFY(!m_store->contains(storeKey));
    QCOMPARE(requestToken(service).error, TokenError::notSignedIn);
}

void tst_BrowserGoogleSignIn::foreignStateIsRefused_data()
{
    QTest::addColumn<bool>("genuineRedirectFollows");
    QTest::newRow("then the sign-in times out") << false;
    QTest::newRow("then the genuine redirect completes it") << true;
}

void tst_BrowserGoogleSignIn::foreignStateIsRefused()
{
    QFETCH(bool, genuineRedirectFollows);
    // The first visit has the wrong state and the second has no state but reports an error.
    // Neither may end the attempt, not even as a refusal by the user; where the genuine redirect
    // follows, it must still succeed.
    m_browser->visitsFor = [genuineRedirectFollows](const QUrl &redirect) {
        QList<QUrl> visits{withState(redirect, u"forged"_s),
                           QUrl(redirect.toString(QUrl::RemoveQuery) + u"?error=access_denied"_s)};
        if (genuineRedirectFollows)
            visits.append(redirect);
        return visits;
    };
    GoogleSignInService &service = launch();

    service.signIn();
    // Waits until each scripted visit has been answered. Otherwise the checks below could pass
    // simply because the redirects had not arrived yet.
    QTRY_COMPARE(m_browser->answeredVisits, genuineRedirectFollows ? 3 : 2);
    if (genuineRedirectFollows) {
        QTRY_COMPARE(service.state(), State::signedIn(alice));
        return;
    }
    QCOMPARE(service.state(), State::signingIn());
    // The forged redirect carried a real code, so a count of 0 shows that the state is checked
    // before the code is used.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 0);

    // Stops one second short of the limit, then crosses it. QCOMPARE does not wait, so the timeout
    // has to take effect within advance().
    m_clock->advance(BrowserGoogleSignInClient::signInTimeout - 1s);
    QCOMPARE(service.state(), State::signingIn());
    m_clock->advance(1s);
    QCOMPARE(service.state(), State::failed(u"Googleへのログインが時間内に完了しませんでした。"_s));
}

void tst_BrowserGoogleSignIn::restoreOnTheSameStore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<State>("expected");

    const QString restoreFailed = u"前回のGoogle接続を復元できませんでした。\n"_s;
    QTest::newRow("signed in before") << u"sign-in"_s << State::signedIn(alice);
    QTest::newRow("nothing stored") << u"nothing"_s << State::signedOut();
    QTest::newRow("unreadable entry")
        << u"garbage"_s
        << State::failed(restoreFailed + u"保存されたGoogle接続情報を読み取れませんでした。"_s);
    QTest::newRow("keyring refuses")
        << u"refusal"_s
        << State::failed(restoreFailed + u"保存されたGoogle接続情報を読み取れませんでした。"_s);
}

void tst_BrowserGoogleSignIn::restoreOnTheSameStore()
{
    QFETCH(QString, stored);
    QFETCH(State, expected);
    if (stored == "sign-in"_L1) {
        // A real sign-in by a first run, which writes the entry that the second run restores.
        signIn(launch());
    } else if (stored == "garbage"_L1) {
        // Valid JSON, but the email is a number and there is no refresh token, so parsing succeeds
        // and reading the entry must not.
        m_store->setValue(storeKey, "{\"email\": 7}");
    } else if (stored == "refusal"_L1) {
        // An entry is put in place before the store starts to refuse, so the failure cannot be
        // mistaken for an empty store.
        m_store->setValue(storeKey, "{}");
        m_store->setFailure(SecretStoreError(SecretStoreError::Case::failed, u"denied"_s));
    }

    GoogleSignInService &service = launch();
    QCOMPARE(service.state(), State::restoring());
    service.restorePreviousSignIn();
    QTRY_COMPARE(service.state(), expected);

    // Showing the account is not enough: the restored sign-in must also yield a token that the
    // server accepts.
    if (expected.kind() == State::Case::signedIn) {
        const TokenOutcome token = requestToken(service);
        QVERIFY(!token.error);
        QCOMPARE(statusWithToken(token.token), 200);
    }
}

void tst_BrowserGoogleSignIn::withoutKeyringNothingIsKept()
{
    m_store->setFailure(SecretStoreError(SecretStoreError::Case::unavailable, u"no keyring"_s));
    GoogleSignInService &first = launch();
    signIn(first);
    QVERIFY(!requestToken(first).error);
    // Within the run the sign-in stands, also when the window asks to restore it again.
    first.restorePreviousSignIn();
    QTRY_COMPARE(first.state(), State::signedIn(alice));

    // With the store working again the test can look inside: the sign-in was not written, and the
    // next run finds nothing to restore.
    m_store->setFailure(std::nullopt);
    QVERIFY(!m_store->contains(storeKey));
    GoogleSignInService &next = launch();
    next.restorePreviousSignIn();
    QTRY_COMPARE(next.state(), State::signedOut());
}

void tst_BrowserGoogleSignIn::signInSaysWhetherItIsKept_data()
{
    QTest::addColumn<std::optional<SecretStoreError::Case>>("failure");
    QTest::addColumn<bool>("kept");
    QTest::newRow("keyring stores") << std::optional<SecretStoreError::Case>() << true;
    QTest::newRow("keyring cannot store") << std::optional(SecretStoreError::Case::failed) << false;
    QTest::newRow("no keyring") << std::optional(SecretStoreError::Case::unavailable) << false;
}

void tst_BrowserGoogleSignIn::signInSaysWhetherItIsKept()
{
    QFETCH(std::optional<SecretStoreError::Case>, failure);
    QFETCH(bool, kept);
    if (failure)
        m_store->setFailure(SecretStoreError(*failure, u"collection is locked"_s));
    GoogleSignInService &service = launch();
    // True before any sign-in, even with a failing store: the answer changes only once a sign-in
    // could not be stored.
    QVERIFY(service.keepsSignInAfterQuit());
    signIn(service);
    QCOMPARE(service.state(), State::signedIn(alice));
    QCOMPARE(service.keepsSignInAfterQuit(), kept);
}

void tst_BrowserGoogleSignIn::tokenIsRefreshedWhenItExpiresWithinAMinute_data()
{
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("refreshed");

    // FakeGoogle's tokens live 3599 seconds.
    QTest::newRow("more than a minute left") << 3538 << false;
    // The limit is inclusive. After 3538 seconds 3599 - 3538 = 61 are left and the token is kept;
    // after 3539 exactly 60 are left and it is replaced.
    QTest::newRow("a minute left") << 3539 << true;
    QTest::newRow("expired") << 7200 << true;
}

void tst_BrowserGoogleSignIn::tokenIsRefreshedWhenItExpiresWithinAMinute()
{
    QFETCH(int, secondsLater);
    QFETCH(bool, refreshed);
    GoogleSignInService &service = launch();
    signIn(service);
    const QString first = requestToken(service).token;

    m_clock->advance(std::chrono::seconds(secondsLater));
    const TokenOutcome later = requestToken(service);
    QVERIFY(!later.error);
    QCOMPARE(later.token != first, refreshed);
    // One request is the code exchange, and a second is the refresh.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), refreshed ? 2 : 1);
    QCOMPARE(statusWithToken(later.token), 200);
    QCOMPARE(service.state(), State::signedIn(alice));
}

// Only a lost grant ends the sign-in. In the other rows the grant may still be good, so the caller
// just gets no token this time.
void tst_BrowserGoogleSignIn::refreshFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<TokenError>("error");

    QTest::newRow("grant revoked at Google") << u"revoked"_s << TokenError::notSignedIn;
    QTest::newRow("invalid_grant answer") << u"invalid_grant"_s << TokenError::notSignedIn;
    QTest::newRow("connection dropped") << u"drop"_s << TokenError::tokenUnavailable;
    QTest::newRow("other OAuth error") << u"invalid_client"_s << TokenError::tokenUnavailable;
    QTest::newRow("server error") << u"500"_s << TokenError::tokenUnavailable;
    QTest::newRow("malformed answer") << u"malformed"_s << TokenError::tokenUnavailable;
    QTest::newRow("empty access token") << u"empty"_s << TokenError::tokenUnavailable;
}

void tst_BrowserGoogleSignIn::refreshFailure()
{
    QFETCH(QString, failure);
    QFETCH(TokenError, error);
    GoogleSignInService &service = launch();
    signIn(service);
    // 3600 seconds exceed the token's life of 3599, so the next request has to refresh.
    m_clock->advance(1h);

    // For the two OAuth errors the row's key is itself the error code sent. The last branch
    // answers 200 with a well-formed body whose token is empty, which must not be handed out as a
    // token.
    if (failure == "revoked"_L1)
        m_fake->oauth().revokeGrants(alice);
    else if (failure == "invalid_grant"_L1 || failure == "invalid_client"_L1)
        m_fake->oauth().failTokenRequests(failure, 1);
    else if (failure == "drop"_L1) // on every hit, however often the client tries
        m_fake->injectFault(u"oauth.token"_s, FakeFault::dropBeforeApply(), 1, 0);
    else if (failure == "500"_L1)
        m_fake->injectFault(u"oauth.token"_s, FakeFault::textBody(500, "oops"));
    else if (failure == "malformed"_L1)
        m_fake->injectFault(u"oauth.token"_s, FakeFault::malformedJson());
    else if (failure == "empty"_L1)
        m_fake->injectFault(u"oauth.token"_s,
                            FakeFault::jsonBody(200, {{u"access_token"_s, u""_s},
                                                      {u"expires_in"_s, 3599},
                                                      {u"token_type"_s, u"Bearer"_s}}));

    QCOMPARE(requestToken(service).error, error);
    if (error == TokenError::notSignedIn) {
        QCOMPARE(service.state(), State::failed(GoogleSignInService::revokedGrantText));
        QVERIFY(!m_store->contains(storeKey));
        // The client must forget the account too, or a later token request would try the dead
        // grant again.
        QVERIFY(!lastClient().currentUser());
        return;
    }
    // The account stays connected, and the next call gets a token.
    QCOMPARE(service.state(), State::signedIn(alice));
    QVERIFY(m_store->contains(storeKey));
    // The dropped connection applies to every hit, so it would break the retry as well.
    m_fake->clearFaults();
    const TokenOutcome retry = requestToken(service);
    QVERIFY(!retry.error);
    QCOMPARE(statusWithToken(retry.token), 200);
}

void tst_BrowserGoogleSignIn::concurrentCallersShareOneRefresh()
{
    GoogleSignInService &service = launch();
    signIn(service);
    m_clock->advance(1h);
    // Set after the sign-in, whose code exchange uses the same endpoint and would be held too.
    // Holding the answer keeps the refresh under way while both callers ask.
    m_fake->injectFault(u"oauth.token"_s, FakeFault::hold());

    const auto tokens = std::make_shared<QStringList>();
    // The coroutine gets the list as a shared pointer by value, so its frame keeps the list alive
    // even if a failed check ends the test while an answer is outstanding.
    auto ask = [](GoogleSignInService &asker,
                  std::shared_ptr<QStringList> received) -> QCoro::Task<> {
        received->append(co_await asker.validAccessToken());
    };
    ask(service, tokens);
    ask(service, tokens);
    QTRY_COMPARE(m_fake->heldCount(), 1);
    m_fake->releaseHeld();
    QTRY_COMPARE(tokens->size(), 2);
    QCOMPARE(tokens->at(0), tokens->at(1));
    // The code exchange and one refresh; a refresh for each caller would make 3.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 2);
}

// A token Google refused before its time is replaced once: a caller that met
// the same refusal later gets the replacement without another refresh.
void tst_BrowserGoogleSignIn::discardedTokenIsRefreshedOnce()
{
    GoogleSignInService &service = launch();
    signIn(service);
    const QString refused = requestToken(service).token;
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 1);

    // The clock has not moved, so the token is still good by its expiry time and only the discard
    // can cause the refresh.
    lastClient().discardAccessToken(refused);
    const TokenOutcome replaced = requestToken(service);
    QVERIFY(!replaced.error);
    QVERIFY(replaced.token != refused);
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 2);
    QCOMPARE(statusWithToken(replaced.token), 200);

    // The client now holds the replacement. Discarding must compare tokens, or this late report
    // would throw away a good one.
    lastClient().discardAccessToken(refused);
    QCOMPARE(requestToken(service).token, replaced.token);
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), 2);
    QCOMPARE(service.state(), State::signedIn(alice));
    QVERIFY(m_store->contains(storeKey));
}

void tst_BrowserGoogleSignIn::lostTokenAnswerIsNotResent_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("code exchange") << false;
    QTest::newRow("refresh") << true;
}

// Google acts on the request, then the connection drops before the answer.
// A second copy of a code exchange would only be refused (the code is spent),
// and would hide why the first one failed.
void tst_BrowserGoogleSignIn::lostTokenAnswerIsNotResent()
{
    QFETCH(bool, refresh);
    const QString lost = u"Googleの認証サーバーに接続できませんでした。"_s;
    GoogleSignInService &service = launch();
    // Signing in uses the endpoint that is about to fail, so it comes before the fault. The final
    // count is then 2 for a refresh (exchange and lost refresh) and 1 for a lost exchange; a
    // resend would add one.
    if (refresh) {
        signIn(service);
        m_clock->advance(1h);
    }
    m_fake->injectFault(u"oauth.token"_s, FakeFault::applyThenDrop());

    if (refresh) {
        QCOMPARE(requestToken(service).error, TokenError::tokenUnavailable);
        QCOMPARE(service.state(), State::signedIn(alice));
    } else {
        service.signIn();
        QTRY_COMPARE(service.state(), State::failed(lost));
        QVERIFY(!m_store->contains(storeKey));
    }
    // Qt resends before it reports the request's end, so this count is final.
    QCOMPARE(m_fake->requestCount(u"oauth.token"_s), refresh ? 2 : 1);
}

void tst_BrowserGoogleSignIn::signOutForgetsTheSignIn()
{
    GoogleSignInService &service = launch();
    signIn(service);
    QVERIFY(m_store->contains(storeKey));

    service.signOut();
    // State and store are both checked without waiting, so signOut() has to finish both before it
    // returns.
    QCOMPARE(service.state(), State::signedOut());
    QVERIFY(!m_store->contains(storeKey));
    QCOMPARE(requestToken(service).error, TokenError::notSignedIn);

    GoogleSignInService &next = launch();
    next.restorePreviousSignIn();
    QTRY_COMPARE(next.state(), State::signedOut());
}

void tst_BrowserGoogleSignIn::noSecretInAnyTextOrLogLine()
{
    capturedLog.clear();
    // Turns on debug messages in the categories, so that lines normally hidden are searched too.
    QLoggingCategory::setFilterRules(u"*.debug=true"_s);
    const QtMessageHandler previousHandler = qInstallMessageHandler(captureMessage);
    // Runs on each way out, including a failed check, which returns early. Without it later tests
    // would log into `capturedLog`.
    const auto restoreLogging = qScopeGuard([previousHandler] {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
    });

    QStringList texts;
    GoogleSignInService &service = launch();
    BrowserGoogleSignInClient &client = lastClient();
    connect(&service, &GoogleSignInService::stateChanged, this,
            [&] { texts.append(service.state().message()); });

    // A refused redirect, then the sign-in, then refreshes that fail in
    // different ways, then one that finds the grant revoked.
    m_browser->visitsFor = [](const QUrl &redirect) {
        return QList<QUrl>{withState(redirect, u"forged"_s), redirect};
    };
    signIn(service);
    QList<QString> accessTokens{requestToken(service).token};
    // These refreshes are asked of the client, not the service, which would sign out on
    // `invalid_grant` and remove the entry read below. std::get throws if a refresh unexpectedly
    // succeeds, so that cannot pass unnoticed.
    for (const QString &oauthError : {u"invalid_client"_s, u"invalid_grant"_s}) {
        m_clock->advance(1h);
        m_fake->oauth().failTokenRequests(oauthError, 1);
        try {
            std::rethrow_exception(
                std::get<std::exception_ptr>(settle(client.refreshTokensIfNeeded())));
        } catch (const GoogleSignInClientError &error) {
            texts.append(error.description());
            texts.append(QString::fromUtf8(QJsonDocument::fromVariant(error.userInfo()).toJson()));
        }
    }
    // Read before the grant is revoked, because the sign-out that follows removes the entry.
    const QByteArray storedEntry = m_store->value(storeKey);
    accessTokens.append(requestToken(service).token);
    m_fake->oauth().revokeGrants(alice);
    m_clock->advance(1h);
    QCOMPARE(requestToken(service).error, TokenError::notSignedIn);
    QCOMPARE(service.state(), State::failed(GoogleSignInService::revokedGrantText));

    // Everything secret that passed between the browser, Dorvik and FakeGoogle.
    // (`state` is not: the address that carries it to the browser is public.)
    QStringList secrets{clientSecret, QString::fromLatin1(QUrl::toPercentEncoding(clientSecret))};
    secrets += accessTokens;
    secrets.append(JsonReader::parse(storedEntry).string(u"refreshToken"_s));
    const QUrl redirect = m_browser->redirects.first();
    secrets.append(redirect.query());
    secrets.append(QUrlQuery(redirect).queryItemValue(u"code"_s, QUrl::FullyDecoded));
    secrets.append(QUrlQuery(redirect).queryItemValue(u"code"_s, QUrl::FullyEncoded));
    // The first request to the endpoint is the code exchange, the one that carries the PKCE
    // verifier.
    const QByteArray exchange = m_fake->requests(u"oauth.token"_s).first().body();
    for (const QByteArray &field : exchange.split('&')) {
        if (field.startsWith("code_verifier="))
            secrets.append(QString::fromLatin1(field.mid(int(qstrlen("code_verifier=")))));
    }
    // Two spellings of the client secret, two access tokens, the refresh token, the redirect's
    // query, two spellings of the code, and the verifier: 2 + 2 + 1 + 1 + 2 + 1 = 9. A verifier
    // that the loop did not find would make 8.
    QCOMPARE(secrets.size(), 9);

    // Shows that the capture works; with an empty log the search below would pass without checking
    // anything.
    QVERIFY2(capturedLog.join(u'\n').contains(u"refused a sign-in redirect"_s),
             "the refused redirect is logged");
    for (const QString &secret : std::as_const(secrets)) {
        // An empty entry would mean that a secret was not found above, and contains() is true of
        // any text for an empty one.
        QVERIFY(!secret.isEmpty());
        for (const QString &line : std::as_const(capturedLog))
            QVERIFY2(!line.contains(secret), qPrintable(u"log line: "_s + line));
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!text.contains(secret), qPrintable(u"text: "_s + text));
    }
}

// The application object this macro creates is needed for QWindow and the event loop. The moc file
// is included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_BrowserGoogleSignIn)
#include "tst_BrowserGoogleSignIn.moc"
