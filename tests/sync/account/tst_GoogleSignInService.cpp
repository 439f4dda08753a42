/*
 * Checks the states, notifications and token handling of GoogleSignInService with no network,
 * browser or keyring behind it. ScriptedSignInClient takes the client's place: a test sets the
 * outcomes and the current user, calls the service, settles what is pending and compares the
 * state. Settling resumes the waiting coroutine within the same call, so most checks need no event
 * loop. Each test makes its own service over the client from init(), and the service must be gone
 * before cleanup() destroys that client. The later tests run whole passes through
 * runWithAccessToken() and count tokens, discards and paused seconds.
 */
#include "GoogleSignInTesting.h"

#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleSignInClient.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/HttpStatusError.h"
#include "platform/PendingResult.h"

#include <QJsonValue>
#include <QSignalSpy>
#include <QWindow>

#include <stdexcept>
#include <variant>

using namespace Qt::Literals::StringLiterals;

using State = GoogleSignInService::State;
using ClientError = GoogleSignInClientError;
using TokenError = GoogleSignInError::Case;

namespace {

// Has the ending that the service demands of a client ID; clientIDCheck_data() holds values that
// miss it in one way or another.
const QString validClientID = u"1234-abc.apps.googleusercontent.com"_s;
const QString account = u"a@example.com"_s;

// A sign-in client whose answers the test decides. Interactive sign-ins wait
// until the test settles them; everything else answers at once.
class ScriptedSignInClient final : public GoogleSignInClient
{
public:
    using UserOutcome = std::variant<GoogleSignInUser, ClientError>;
    using RestoreOutcome = std::variant<std::optional<GoogleSignInUser>, ClientError>;

    // Ends the coroutines still suspended on an answer, which would otherwise stay suspended with
    // their frames allocated. Entries a test has already settled are rejected as well, so
    // PendingResult has to tolerate a second settlement.
    ~ScriptedSignInClient() override
    {
        for (const auto &signIn : signIns)
            signIn->reject(ClientError(ClientError::Case::cancelled));
        for (const auto &restore : heldRestores)
            restore->reject(ClientError(ClientError::Case::cancelled));
    }

    // Keeps the ID alone. `configuredID` without a value therefore means that the service never
    // configured the client.
    void configure(const QString &clientID, const QString &) override { configuredID = clientID; }
    // Finishes without suspending, so a restore with nothing stored ends within the service's
    // call.
    QCoro::Task<bool> hasPreviousSignIn() override { co_return isStored; }
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        // Counted before any waiting or failing, so the count says how often the service asked,
        // whatever came of it.
        ++restoreCount;
        if (holdsRestores) {
            // Shared between this coroutine and `heldRestores`: the test settles it through the
            // list, and the coroutine keeps it alive while it waits.
            const auto pending = std::make_shared<PendingResult<std::optional<GoogleSignInUser>>>();
            heldRestores.append(pending);
            const std::optional<GoogleSignInUser> settled = co_await *pending;
            co_return settled;
        }
        if (const auto *error = std::get_if<ClientError>(&restoreOutcome))
            throw *error;
        // A copy: QCoro moves from an lvalue handed to co_return, which would
        // empty the scripted outcome for the next call.
        std::optional<GoogleSignInUser> user =
            std::get<std::optional<GoogleSignInUser>>(restoreOutcome);
        co_return user;
    }
    // The window and scopes are noted before the coroutine suspends, so a test can read them as
    // soon as the service's signIn() returns. A resolved sign-in does not set `current`; a test
    // that needs the account afterwards sets it itself.
    QCoro::Task<GoogleSignInUser> signIn(QWindow *window, QStringList scopes) override
    {
        presentingWindow = window;
        requestedScopes = scopes;
        const auto pending = std::make_shared<PendingResult<GoogleSignInUser>>();
        signIns.append(pending);
        co_return co_await *pending;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return current; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        if (const auto *error = std::get_if<ClientError>(&refreshOutcome))
            throw *error;
        // Copied for the same reason as in restorePreviousSignIn(): several refreshes in a row
        // must all find the scripted user intact.
        GoogleSignInUser user = std::get<GoogleSignInUser>(refreshOutcome);
        co_return user;
    }
    // Notes the token and, if the test has prepared one, switches to the outcome for refreshes
    // after a discard. That is how a refused token comes to be followed by a new one, or by a
    // refresh that fails. `current` is left alone.
    void discardAccessToken(const QString &rejected) override
    {
        discardedTokens.append(rejected);
        if (refreshOutcomeAfterDiscard)
            refreshOutcome = *refreshOutcomeAfterDiscard;
    }
    // Rejects sign-ins only. Held restores stay open, which cancelEndsOnlyABrowserSignIn() relies
    // on to see that a restore is not cancelled.
    void cancelSignIn() override
    {
        for (const auto &signIn : std::as_const(signIns))
            signIn->reject(ClientError(ClientError::Case::cancelled));
    }
    // Forgets the current user but not `isStored`, so a test that restores after a sign-out would
    // still find a stored sign-in.
    void signOut() override
    {
        ++signOutCount;
        current.reset();
    }

    std::optional<QString> configuredID;
    bool isStored = false;
    // A default-made variant holds its first alternative, here an empty optional: the restore ends
    // without an error and finds nobody.
    RestoreOutcome restoreOutcome;
    int restoreCount = 0;
    // Restores then wait until the test settles them, instead of restoreOutcome.
    bool holdsRestores = false;
    QList<std::shared_ptr<PendingResult<std::optional<GoogleSignInUser>>>> heldRestores;
    QWindow *presentingWindow = nullptr;
    QStringList requestedScopes;
    QList<std::shared_ptr<PendingResult<GoogleSignInUser>>> signIns;
    // What the service sees as the signed-in user when a token is requested. While it is empty, a
    // token request ends as not signed in, whatever `refreshOutcome` holds.
    std::optional<GoogleSignInUser> current;
    UserOutcome refreshOutcome = GoogleSignInUser{u"a@example.com"_s, u"token"_s};
    int signOutCount = 0;
    QStringList discardedTokens;
    // What refreshes give once a token was discarded; none: refreshOutcome still.
    std::optional<UserOutcome> refreshOutcomeAfterDiscard;
};

// Google's answer to a request, as the REST clients raise it.
class StatusError final : public std::runtime_error, public HttpStatusError
{
public:
    // The service does not know this type and can learn the status only through HttpStatusError;
    // std::runtime_error makes it an ordinary exception to throw and catch.
    explicit StatusError(int status) : std::runtime_error("HTTP error"), m_status(status) {}
    int httpStatus() const override { return m_status; }

private:
    int m_status;
};

// A pass that fails with the next of `statuses` (0: succeeds) and notes the
// token it was given.
struct ScriptedPass
{
    // One entry for each expected try, in order. A try beyond the end of the list succeeds.
    QList<int> statuses;
    QStringList tokens;
};

// Takes its arguments by value so that they live in the coroutine's frame and not with the caller.
QCoro::Task<> runScriptedPass(std::shared_ptr<ScriptedPass> pass, QString accessToken)
{
    pass->tokens.append(accessToken);
    // The token was appended first, so the size less one is the index of this try. With {401, 0}
    // the first try reads index 0 and throws, and the second reads index 1 and succeeds.
    // QList::value() gives 0 past the end.
    const int status = pass->statuses.value(pass->tokens.size() - 1);
    if (status != 0)
        throw StatusError(status);
    co_return;
}

// How runWithAccessToken() ended: "ok", "HTTP <status>" or the token error's case.
// The pause before a last try passes on `clock`, which ends at the instant the
// pass ended.
QString runOutcome(GoogleSignInService &service, std::shared_ptr<ScriptedPass> pass,
                   ManualClock &clock)
{
    // What the coroutine needs is passed as parameters, which its frame keeps; captures would
    // belong to the temporary lambda. It returns true because a void task has no value by which
    // the outcome could show success.
    const auto outcome = settleAdvancing(
        [](GoogleSignInService &runner, std::shared_ptr<ScriptedPass> script,
           ManualClock &paused) -> QCoro::Task<bool> {
            // The service may call this several times, once for each try. The tries share one
            // ScriptedPass, which is how the list of tokens builds up.
            const GoogleSignInService::TokenPass scriptedPass = [script](QString accessToken) {
                return runScriptedPass(script, std::move(accessToken));
            };
            co_await runner.runWithAccessToken(scriptedPass, paused);
            co_return true;
        }(service, std::move(pass), clock),
        clock);
    if (std::holds_alternative<bool>(outcome))
        return u"ok"_s;
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const StatusError &error) {
        return u"HTTP %1"_s.arg(error.httpStatus());
    } catch (const GoogleSignInError &error) {
        // Any token error other than notSignedIn is reported as tokenUnavailable.
        return error.errorCase() == TokenError::notSignedIn ? u"notSignedIn"_s
                                                            : u"tokenUnavailable"_s;
    } catch (...) {
        // Matches no expected outcome in the table, so an exception of an unforeseen type fails
        // the comparison.
        return u"?"_s;
    }
}

// Takes a QJsonValue and not a string, because the configuration must also be tried with an ID
// that is absent or not text.
GoogleClientConfiguration configurationWith(const QJsonValue &clientID)
{
    return {clientID, u"secret"_s};
}

// Builds the error that a refused token request leaves behind, with the endpoint's answer in the
// user info. The answer is a QVariant so that rows can give it the wrong shape.
GoogleSignInClientError tokenEndpointError(const QVariant &response)
{
    return ClientError(ClientError::tokenErrorDomain, 400,
                       {{ClientError::errorResponseKey, response}}, u"rejected"_s);
}

} // namespace

using UserOutcome = ScriptedSignInClient::UserOutcome;
using RestoreOutcome = ScriptedSignInClient::RestoreOutcome;

// Lets the type be a column in revokedGrant_data(). The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and ahead of that use.
Q_DECLARE_METATYPE(GoogleSignInClientError)

class tst_GoogleSignInService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clientIDCheck_data();
    void clientIDCheck();
    void signInOutcome_data();
    void signInOutcome();
    void signInNeedsAWindow();
    void signInPresentsTheActiveWindowFirst();
    void latestAttemptDecides();
    void cancelEndsOnlyABrowserSignIn();
    void laterOfSignInAndRestoreWins_data();
    void laterOfSignInAndRestoreWins();
    void restoreOutcome_data();
    void restoreOutcome();
    void rejectedClientIDThenNothingStoredEndsSignedOut();
    void tokenFromTheRefresh_data();
    void tokenFromTheRefresh();
    void revokedGrant_data();
    void revokedGrant();
    void noCurrentUserSignsOutOnce();
    void rejectedTokenIsRefreshedForOneMorePass_data();
    void rejectedTokenIsRefreshedForOneMorePass();
    void signOutReasonOutlivesLaterTokenRequests();
    void sampleModeNeverTalksToGoogle();
    void notifiesOnlyRealChanges();

private:
    // The service refers to `m_client`. Tests keep it in a local variable, so it ends with the
    // test function, before cleanup().
    std::unique_ptr<GoogleSignInService> makeService(const QJsonValue &clientID = validClientID);

    std::unique_ptr<ScriptedSignInClient> m_client;
    std::unique_ptr<QWindow> m_window;
};

void tst_GoogleSignInService::init()
{
    m_client = std::make_unique<ScriptedSignInClient>();
    // Not shown here: a test whose sign-in should start calls show() first.
    m_window = std::make_unique<QWindow>();
}

void tst_GoogleSignInService::cleanup()
{
    m_window.reset();
    m_client.reset();
}

std::unique_ptr<GoogleSignInService>
tst_GoogleSignInService::makeService(const QJsonValue &clientID)
{
    return std::make_unique<GoogleSignInService>(*m_client, configurationWith(clientID));
}

// The placeholder row has the right ending and must still be refused, so checking the suffix is
// not enough. Undefined is what QJsonObject gives for a key that is not there.
void tst_GoogleSignInService::clientIDCheck_data()
{
    QTest::addColumn<QJsonValue>("clientID");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("not text") << QJsonValue(1234) << false;
    QTest::newRow("empty") << QJsonValue(u""_s) << false;
    QTest::newRow("wrong suffix") << QJsonValue(u"1234-abc.apps.example.com"_s) << false;
    QTest::newRow("template placeholder")
        << QJsonValue(u"YOUR_CLIENT_ID.apps.googleusercontent.com"_s) << false;
    QTest::newRow("valid") << QJsonValue(validClientID) << true;
}

void tst_GoogleSignInService::clientIDCheck()
{
    QFETCH(QJsonValue, clientID);
    QFETCH(bool, accepted);

    const auto service = makeService(clientID);
    if (accepted) {
        QCOMPARE(service->state(), State::restoring());
        QCOMPARE(m_client->configuredID, clientID.toString());
    } else {
        QCOMPARE(service->state(),
                 State::failed(u"Google OAuth Client IDが設定されていません。"_s));
        // A refused ID must not reach the client at all; the message in the state is the only
        // effect.
        QVERIFY(!m_client->configuredID);
    }
}

// The outcomes travel inside a QVariant, so the std::variant type needs no metatype declaration
// for a column of its own.
void tst_GoogleSignInService::signInOutcome_data()
{
    QTest::addColumn<QVariant>("outcome");
    QTest::addColumn<State>("expected");

    QTest::newRow("user with profile")
        << QVariant::fromValue(UserOutcome(GoogleSignInUser{u"a@example.com"_s, u"t"_s}))
        << State::signedIn(u"a@example.com"_s);
    // Without an address the account still counts as signed in, under a general label in place of
    // the address.
    QTest::newRow("user without profile")
        << QVariant::fromValue(UserOutcome(GoogleSignInUser{std::nullopt, u"t"_s}))
        << State::signedIn(u"Googleアカウント"_s);
    QTest::newRow("error") << QVariant::fromValue(
                                  UserOutcome(ClientError(ClientError::Case::authorizationDenied)))
                           << State::failed(u"Googleへのログインが許可されませんでした。"_s);
}

void tst_GoogleSignInService::signInOutcome()
{
    QFETCH(QVariant, outcome);
    QFETCH(State, expected);
    m_window->show();
    const auto service = makeService();

    service->signIn();
    QCOMPARE(service->state(), State::signingIn());
    QCOMPARE(m_client->presentingWindow, m_window.get());
    // Just the three API scopes. The service leaves the identity scopes to the client, which is
    // where tst_BrowserGoogleSignIn sees them added.
    QCOMPARE(m_client->requestedScopes,
             QStringList({u"https://www.googleapis.com/auth/tasks"_s,
                          u"https://www.googleapis.com/auth/calendar.calendarlist.readonly"_s,
                          u"https://www.googleapis.com/auth/calendar.events"_s}));

    const auto result = outcome.value<UserOutcome>();
    // Settling resumes the service's coroutine at once, so the final state can be compared on the
    // next line without waiting.
    if (const auto *user = std::get_if<GoogleSignInUser>(&result))
        m_client->signIns.last()->resolve(*user);
    else
        m_client->signIns.last()->reject(std::get<ClientError>(result));
    QCOMPARE(service->state(), expected);
}

void tst_GoogleSignInService::signInNeedsAWindow()
{
    // With its only window destroyed the application has nothing to present a sign-in from. The
    // service must report that itself and not call the client with a null window.
    m_window.reset();
    const auto service = makeService();
    service->signIn();
    QCOMPARE(service->state(),
             State::failed(u"ログイン画面を表示するウインドウを取得できませんでした。"_s));
    QVERIFY(m_client->signIns.isEmpty());
}

void tst_GoogleSignInService::signInPresentsTheActiveWindowFirst()
{
    QWindow later;
    m_window->show();
    later.show();
    // A precondition of the test: `m_window` comes first in the list, so choosing `later` further
    // down can only be due to its being active.
    QCOMPARE(QGuiApplication::topLevelWindows().first(), m_window.get());
    const auto service = makeService();

    // Shown windows are not active until asked to be.
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);
    service->signIn();
    QCOMPARE(m_client->presentingWindow, m_window.get());
    // Activation is a request to the window system and takes effect through the event loop, hence
    // the wait. The second sign-in must then prefer the focused window to the first in the list.
    later.requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &later);
    service->signIn();
    QCOMPARE(m_client->presentingWindow, &later);
}

void tst_GoogleSignInService::latestAttemptDecides()
{
    m_window->show();
    const auto service = makeService();

    // A second sign-in supersedes the first; the first one's late answer is dropped.
    service->signIn();
    service->signIn();
    // The answers come in the reverse order of the attempts. If the service took whatever arrived
    // last, it would end up with the first account.
    m_client->signIns[1]->resolve({u"second@example.com"_s, u"t2"_s});
    m_client->signIns[0]->resolve({u"first@example.com"_s, u"t1"_s});
    QCOMPARE(service->state(), State::signedIn(u"second@example.com"_s));

    // A sign-out during a sign-in is not undone by the sign-in's answer.
    service->signIn();
    service->signOut();
    // Index 2 is the third sign-in of this test. Its late rejection must not turn signedOut into a
    // failure.
    m_client->signIns[2]->reject(ClientError(ClientError::Case::cancelled));
    QCOMPARE(service->state(), State::signedOut());
}

// Only a browser sign-in under way can be cancelled; it then fails as a
// browser closed by the user does, and the account signed in before stays
// with the client.
void tst_GoogleSignInService::cancelEndsOnlyABrowserSignIn()
{
    m_window->show();
    const auto service = makeService();
    m_client->isStored = true;
    // Holding the restore keeps the service in signingIn with no browser involved, the one
    // situation in which the state alone does not say whether cancelling is possible.
    m_client->holdsRestores = true;
    service->restorePreviousSignIn();
    QTRY_COMPARE(service->state(), State::signingIn());
    QVERIFY(!service->isSigningInThroughBrowser());
    service->cancelSignIn();
    QCOMPARE(m_client->heldRestores.size(), 1);
    // The cancel had no effect on the restore: it is still open and can complete normally below.
    QVERIFY(!m_client->heldRestores.first()->isSettled());
    m_client->heldRestores.first()->resolve(GoogleSignInUser{u"a@example.com"_s, u"t"_s});
    // The scripted client does not update its current user when a restore is settled, so the test
    // does it. The check at the end needs it, to see that a cancelled sign-in leaves this account
    // in place.
    m_client->current = GoogleSignInUser{u"a@example.com"_s, u"t"_s};
    QTRY_COMPARE(service->state(), State::signedIn(u"a@example.com"_s));

    service->signIn();
    QVERIFY(service->isSigningInThroughBrowser());
    service->cancelSignIn();
    const QString cancelled = ClientError(ClientError::Case::cancelled).description();
    QTRY_COMPARE(service->state(), State::failed(cancelled));
    QVERIFY(!service->isSigningInThroughBrowser());
    QVERIFY(m_client->current);
    // Cancelling must not go through a sign-out, which would cost the user the account connected
    // before.
    QCOMPARE(m_client->signOutCount, 0);
}

// Both operations start together and the one that ends later decides, with one exception: a
// restore that found nobody does not undo a sign-in that already succeeded.
void tst_GoogleSignInService::laterOfSignInAndRestoreWins_data()
{
    QTest::addColumn<bool>("isStored");
    QTest::addColumn<bool>("restoreEndsFirst");
    QTest::addColumn<QString>("restored"); // the restored account; empty: none
    QTest::addColumn<State>("expected");

    const State browserAccount = State::signedIn(u"browser@example.com"_s);
    const State storedAccount = State::signedIn(u"stored@example.com"_s);
    QTest::newRow("sign-in after a restore with nothing stored")
        << false << true << QString() << browserAccount;
    QTest::newRow("sign-in after a restore that found nobody")
        << true << true << QString() << browserAccount;
    QTest::newRow("sign-in after a restored account")
        << true << true << u"stored@example.com"_s << browserAccount;
    QTest::newRow("restored account after the sign-in")
        << true << false << u"stored@example.com"_s << storedAccount;
    // Never signedOut while the client holds a user.
    QTest::newRow("restore that found nobody after the sign-in")
        << true << false << QString() << browserAccount;
}

// The window restores whenever it is shown, also while a browser sign-in runs.
void tst_GoogleSignInService::laterOfSignInAndRestoreWins()
{
    QFETCH(bool, isStored);
    QFETCH(bool, restoreEndsFirst);
    QFETCH(QString, restored);
    QFETCH(State, expected);
    m_window->show();
    m_client->isStored = isStored;
    // Both operations stay open until the test ends them, so `restoreEndsFirst` alone fixes their
    // order.
    m_client->holdsRestores = true;
    const auto service = makeService();

    service->signIn();
    service->restorePreviousSignIn();
    const GoogleSignInUser browserUser{u"browser@example.com"_s, u"browser-token"_s};
    const std::optional<GoogleSignInUser> restoredUser =
        restored.isEmpty() ? std::nullopt
                           : std::optional(GoogleSignInUser{restored, u"stored-token"_s});
    // Ends the held restore. The current user is set before the answer is delivered, because the
    // service may look at it as soon as it resumes. When nobody was found, the user from the
    // browser sign-in stays.
    const auto endRestore = [&] {
        if (!isStored)
            return; // nothing to wait for: it ended at once
        if (restoredUser)
            m_client->current = restoredUser;
        m_client->heldRestores.first()->resolve(restoredUser);
    };
    // Runs in both orders, so `current` always has a value by the time it is dereferenced below.
    const auto endSignIn = [&] {
        m_client->current = browserUser;
        m_client->signIns.first()->resolve(browserUser);
    };
    if (restoreEndsFirst) {
        endRestore();
        endSignIn();
    } else {
        endSignIn();
        endRestore();
    }

    QCOMPARE(service->state(), expected);
    // Makes the refresh return the account the client now holds. Asking for a token must then
    // succeed and leave the state alone, which shows that the service and the client agree on who
    // is signed in.
    m_client->refreshOutcome = *m_client->current;
    const TokenOutcome token = requestToken(*service);
    QVERIFY(!token.error);
    QCOMPARE(service->state(), expected);
}

void tst_GoogleSignInService::restoreOutcome_data()
{
    QTest::addColumn<bool>("isStored");
    QTest::addColumn<QVariant>("outcome");
    QTest::addColumn<State>("expected");

    QTest::newRow("nothing stored")
        << false << QVariant::fromValue(RestoreOutcome(std::nullopt)) << State::signedOut();
    QTest::newRow("user") << true
                          << QVariant::fromValue(
                                 RestoreOutcome(GoogleSignInUser{u"a@example.com"_s, {}}))
                          << State::signedIn(u"a@example.com"_s);
    QTest::newRow("user without profile")
        << true << QVariant::fromValue(RestoreOutcome(GoogleSignInUser{std::nullopt, {}}))
        << State::signedIn(u"Googleアカウント"_s);
    // Something was stored, yet the client answers with nobody and no error. That counts as signed
    // out and not as a failure.
    QTest::newRow("neither user nor error")
        << true << QVariant::fromValue(RestoreOutcome(std::nullopt)) << State::signedOut();
    QTest::newRow("error") << true
                           << QVariant::fromValue(
                                  RestoreOutcome(ClientError(ClientError::Case::storeUnreadable)))
                           << State::failed(u"前回のGoogle接続を復元できませんでした。\n"
                                            u"保存されたGoogle接続情報を読み取れませんでした。"_s);
}

void tst_GoogleSignInService::restoreOutcome()
{
    QFETCH(bool, isStored);
    QFETCH(QVariant, outcome);
    QFETCH(State, expected);
    m_client->isStored = isStored;
    m_client->restoreOutcome = outcome.value<RestoreOutcome>();
    const auto service = makeService();
    // Attached after construction, so the initial restoring state is not counted.
    QSignalSpy changes(service.get(), &GoogleSignInService::stateChanged);

    service->restorePreviousSignIn();
    QCOMPARE(service->state(), expected);
    // The service asks first whether anything is stored and does not start a restore when there is
    // nothing. In that case there is one change, restoring to signedOut.
    QCOMPARE(m_client->restoreCount, isStored ? 1 : 0);
    // A stored sign-in passes through signingIn on its way.
    QCOMPARE(changes.count(), isStored ? 2 : 1);
}

// A service refused for its ID starts out failed. Restoring with nothing stored still ends in the
// ordinary signed-out state, so the configuration message does not stay for good.
void tst_GoogleSignInService::rejectedClientIDThenNothingStoredEndsSignedOut()
{
    const auto service = makeService(u"YOUR_CLIENT_ID"_s);
    QCOMPARE(service->state().kind(), State::Case::failed);
    service->restorePreviousSignIn();
    QCOMPARE(service->state(), State::signedOut());
}

void tst_GoogleSignInService::tokenFromTheRefresh_data()
{
    QTest::addColumn<QString>("refreshedToken");
    QTest::addColumn<QString>("expectedToken");
    QTest::addColumn<std::optional<TokenError>>("expectedError");

    QTest::newRow("token") << u"fresh"_s << u"fresh"_s << std::optional<TokenError>();
    // A refresh that succeeds with an empty token is an error for the caller, not a token to send.
    // The expected null string compares equal to an empty one.
    QTest::newRow("empty token") << u""_s << QString()
                                 << std::optional(TokenError::tokenUnavailable);
}

void tst_GoogleSignInService::tokenFromTheRefresh()
{
    QFETCH(QString, refreshedToken);
    QFETCH(QString, expectedToken);
    QFETCH(std::optional<TokenError>, expectedError);
    // The old token differs from the refreshed one, so the result shows which was used. A current
    // user is needed to get as far as the refresh.
    m_client->current = GoogleSignInUser{u"a@example.com"_s, u"old"_s};
    m_client->refreshOutcome = GoogleSignInUser{u"a@example.com"_s, refreshedToken};
    const auto service = makeService();
    QSignalSpy changes(service.get(), &GoogleSignInService::stateChanged);

    const TokenOutcome outcome = requestToken(*service);
    QCOMPARE(outcome.token, expectedToken);
    QCOMPARE(outcome.error, expectedError);
    // Getting or missing a token is no change of sign-in: the service stays in restoring, where it
    // began, and nobody is signed out.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(m_client->signOutCount, 0);
}

// An error counts as a revoked grant in two forms: the client's own authorizationLost, or an
// answer from the token endpoint that is a map whose `error` is the text `invalid_grant`. The
// remaining rows each miss one part of that: the domain, the shape of the answer, the type of the
// member or its value.
void tst_GoogleSignInService::revokedGrant_data()
{
    QTest::addColumn<GoogleSignInClientError>("error");
    QTest::addColumn<bool>("revoked");

    const QVariantMap invalidGrant{{u"error"_s, u"invalid_grant"_s}};
    QTest::newRow("client's lost authorisation")
        << ClientError(ClientError::Case::authorizationLost) << true;
    QTest::newRow("client's network failure") << ClientError(ClientError::Case::network) << false;
    QTest::newRow("invalid_grant from the token endpoint")
        << tokenEndpointError(invalidGrant) << true;
    QTest::newRow("other OAuth error from the token endpoint")
        << tokenEndpointError(QVariantMap{{u"error"_s, u"invalid_client"_s}}) << false;
    QTest::newRow("invalid_grant as plain text") << tokenEndpointError(u"invalid_grant"_s) << false;
    QTest::newRow("error member not text")
        << tokenEndpointError(QVariantMap{{u"error"_s, 400}}) << false;
    QTest::newRow("code -11 in another domain")
        << ClientError(u"Elsewhere"_s, -11, {}, u"x"_s) << false;
    QTest::newRow("invalid_grant in another domain")
        << ClientError(u"Elsewhere"_s, 400, {{ClientError::errorResponseKey, invalidGrant}}, u"x"_s)
        << false;
}

void tst_GoogleSignInService::revokedGrant()
{
    QFETCH(GoogleSignInClientError, error);
    QFETCH(bool, revoked);
    m_client->isStored = true;
    m_client->restoreOutcome = GoogleSignInUser{u"a@example.com"_s, {}};
    m_client->current = GoogleSignInUser{u"a@example.com"_s, {}};
    m_client->refreshOutcome = error;
    const auto service = makeService();
    // Brings the service to signedIn first, so that an error that does not revoke the grant can be
    // seen to leave the account connected.
    service->restorePreviousSignIn();

    // Tests the classification by itself, then its effect through a token request, so a failure
    // shows which of the two went wrong.
    QCOMPARE(GoogleSignInService::isAuthorizationRevoked(error), revoked);
    const TokenOutcome outcome = requestToken(*service);
    if (revoked) {
        QCOMPARE(outcome.error, TokenError::notSignedIn);
        // The sign-in screen says why the account was disconnected.
        QCOMPARE(service->state(), State::failed(GoogleSignInService::revokedGrantText));
        // The service has to sign the client out as well; otherwise it would still hold a user
        // whose grant is gone.
        QCOMPARE(m_client->signOutCount, 1);
    } else {
        QCOMPARE(outcome.error, TokenError::tokenUnavailable);
        QCOMPARE(service->state(), State::signedIn(u"a@example.com"_s));
        QCOMPARE(m_client->signOutCount, 0);
    }
}

// The service believes a sign-in may exist while the client has no user. The first request settles
// this by signing out, one change from restoring; the second finds signedOut already set and
// notifies nobody.
void tst_GoogleSignInService::noCurrentUserSignsOutOnce()
{
    const auto service = makeService();
    QSignalSpy changes(service.get(), &GoogleSignInService::stateChanged);

    QCOMPARE(requestToken(*service).error, TokenError::notSignedIn);
    QCOMPARE(service->state(), State::signedOut());
    QCOMPARE(m_client->signOutCount, 1);
    QCOMPARE(changes.count(), 1);

    QCOMPARE(requestToken(*service).error, TokenError::notSignedIn);
    QCOMPARE(changes.count(), 1);
}

void tst_GoogleSignInService::sampleModeNeverTalksToGoogle()
{
    m_window->show();
    // A usable account is there on purpose: sample mode must ignore it, and not merely fail to
    // find one.
    m_client->current = GoogleSignInUser{u"a@example.com"_s, u"t"_s};
    GoogleSignInService service(*m_client, configurationWith(validClientID), true);
    QVERIFY(service.sampleMode());
    const State sample = State::signedIn(GoogleSignInService::sampleAddress);
    QCOMPARE(service.state(), sample);
    QVERIFY(!m_client->configuredID);

    service.signIn();
    QCOMPARE(service.state(), sample);
    QVERIFY(m_client->signIns.isEmpty());

    const TokenOutcome outcome = requestToken(service);
    // The request gets an error of its own, so callers can tell sample mode from a missing
    // sign-in, and the state stays as it is.
    QCOMPARE(outcome.error, TokenError::sampleMode);
    QCOMPARE(service.state(), sample);

    // Signing out changes the service's state only. The client keeps its user, and restoring
    // brings the sample account back without asking the client.
    service.signOut();
    QCOMPARE(m_client->signOutCount, 0);
    QCOMPARE(service.state(), State::signedOut());
    service.restorePreviousSignIn();
    QCOMPARE(service.state(), sample);
    QCOMPARE(m_client->restoreCount, 0);
}

void tst_GoogleSignInService::notifiesOnlyRealChanges()
{
    m_window->show();
    const auto service = makeService();
    QSignalSpy changes(service.get(), &GoogleSignInService::stateChanged);

    service->signOut();
    service->signOut();
    service->restorePreviousSignIn(); // nothing stored: signedOut again
    // The first call goes from restoring to signedOut. The other two end in the state already
    // reached and add nothing.
    QCOMPARE(changes.count(), 1);

    service->signIn();
    service->signIn(); // still signingIn
    QCOMPARE(changes.count(), 2);
    m_client->signIns.last()->resolve({u"a@example.com"_s, u"t"_s});
    // The count runs on: 2 at signingIn, 3 at signedIn. Only the later of the two attempts is
    // settled, since the earlier one no longer matters.
    QCOMPARE(changes.count(), 3);

    // The same account signed in again ends where it started, through signingIn.
    service->signIn();
    m_client->signIns.last()->resolve({u"a@example.com"_s, u"t"_s});
    // 4 for signingIn and 5 for signedIn. The state compares equal to the one before the attempt,
    // yet both steps on the way are real changes.
    QCOMPARE(changes.count(), 5);
    QCOMPARE(service->state(), State::signedIn(u"a@example.com"_s));
}

// Each row scripts the answers to the tries and lists what must follow from them: the tokens used,
// the tokens discarded and the time waited. A 401 leads to another try with a refreshed token, up
// to three in all, and any other status ends the run at once.
void tst_GoogleSignInService::rejectedTokenIsRefreshedForOneMorePass_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QVariant>("refreshAfterDiscard");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("discarded");
    // How long the pass waited on the clock in all.
    QTest::addColumn<int>("pausedSeconds");
    QTest::addColumn<State>("state");

    const QVariant fresh = QVariant::fromValue(UserOutcome(GoogleSignInUser{account, u"new"_s}));
    const State signedIn = State::signedIn(account);
    // The pause is compared with a number of seconds from secsTo(). It is expected once at most,
    // before the third try; the second follows the first without delay.
    const int pause = int(GoogleSignInService::refusedTokenPause.count());
    const QStringList old{u"old"_s};
    const QStringList oldAndNew{u"old"_s, u"new"_s};
    // The new token appears twice because the scripted client gives the same outcome after each
    // discard.
    const QStringList threeTries{u"old"_s, u"new"_s, u"new"_s};
    QTest::newRow("token accepted")
        << QList<int>{0} << fresh << u"ok"_s << old << QStringList() << 0 << signedIn;
    QTest::newRow("one 401, then accepted")
        << QList<int>{401, 0} << fresh << u"ok"_s << oldAndNew << old << 0 << signedIn;
    // The old token is refused and discarded, the new one is refused and discarded too, and after
    // the pause the third try passes: three tokens used, two discarded.
    QTest::newRow("401 twice, then accepted after the pause")
        << QList<int>{401, 401, 0} << fresh << u"ok"_s << threeTries << oldAndNew << pause
        << signedIn;
    // The caller decides what a token refused three times means.
    QTest::newRow("401 three times") << QList<int>{401, 401, 401} << fresh << u"HTTP 401"_s
                                     << threeTries << oldAndNew << pause << signedIn;
    // 403 does not mean that the token is bad, so the new token is neither discarded nor tried
    // again.
    QTest::newRow("another refusal after a 401")
        << QList<int>{401, 403} << fresh << u"HTTP 403"_s << oldAndNew << old << 0 << signedIn;
    QTest::newRow("another refusal")
        << QList<int>{403} << fresh << u"HTTP 403"_s << old << QStringList() << 0 << signedIn;
    // The refresh after the first refusal finds the grant gone. There is no second try, the caller
    // gets the token error and not the 401, and the account is signed out.
    QTest::newRow("refresh refused: invalid_grant")
        << QList<int>{401}
        << QVariant::fromValue(
               UserOutcome(tokenEndpointError(QVariantMap{{u"error"_s, u"invalid_grant"_s}})))
        << u"notSignedIn"_s << old << old << 0
        << State::failed(GoogleSignInService::revokedGrantText);
    QTest::newRow("refresh fails on the network")
        << QList<int>{401}
        << QVariant::fromValue(UserOutcome(ClientError(ClientError::Case::network)))
        << u"tokenUnavailable"_s << old << old << 0 << signedIn;
}

void tst_GoogleSignInService::rejectedTokenIsRefreshedForOneMorePass()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QVariant, refreshAfterDiscard);
    QFETCH(QString, outcome);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, discarded);
    QFETCH(int, pausedSeconds);
    QFETCH(State, state);
    m_client->isStored = true;
    m_client->restoreOutcome = GoogleSignInUser{account, u"old"_s};
    m_client->current = GoogleSignInUser{account, u"old"_s};
    // The first try gets the old token from this refresh; once it is discarded, the client
    // switches to the row's outcome.
    m_client->refreshOutcome = GoogleSignInUser{account, u"old"_s};
    m_client->refreshOutcomeAfterDiscard = refreshAfterDiscard.value<UserOutcome>();
    const auto service = makeService();
    service->restorePreviousSignIn();
    const auto pass = std::make_shared<ScriptedPass>(ScriptedPass{statuses, {}});
    const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);
    ManualClock clock(start);

    QCOMPARE(runOutcome(*service, pass, clock), outcome);
    QCOMPARE(pass->tokens, tokens);
    // Only the tokens Google refused are discarded, and only after a 401.
    QCOMPARE(m_client->discardedTokens, discarded);
    // Time on this clock moves only while the run waits on it, so the difference is exactly the
    // pause.
    QCOMPARE(start.secsTo(clock.now()), pausedSeconds);
    QCOMPARE(service->state(), state);
    // Only the revoked grant signs the client out. Repeated refusals of a token do not, even when
    // the last try fails.
    QCOMPARE(m_client->signOutCount, state.kind() == State::Case::failed ? 1 : 0);
}

// A reason shown after a sign-out stays while other passes, still running,
// find no account.
void tst_GoogleSignInService::signOutReasonOutlivesLaterTokenRequests()
{
    m_client->isStored = true;
    m_client->restoreOutcome = GoogleSignInUser{account, u"old"_s};
    m_client->current = GoogleSignInUser{account, u"old"_s};
    const auto service = makeService();
    service->restorePreviousSignIn();
    // The account has to be connected first, so that the sign-out below has something to end and a
    // reason to show.
    QTRY_COMPARE(service->state(), State::signedIn(account));

    service->signOutRefusedAccess();
    const TokenOutcome later = requestToken(*service);

    QCOMPARE(later.error, std::optional(TokenError::notSignedIn));
    // From restoring, the same request would end in signedOut, as noCurrentUserSignsOutOnce()
    // shows. From this failed state it must not, or the reason would vanish before the user could
    // read it.
    QCOMPARE(service->state(), State::failed(GoogleSignInService::refusedAccessText));
}

QTEST_MAIN(tst_GoogleSignInService)
#include "tst_GoogleSignInService.moc"
