#pragma once

#include "platform/GoogleSignInUser.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class Clock;
class GoogleSignInClient;
class GoogleSignInClientError;
class QJsonValue;
class QWindow;
struct GoogleClientConfiguration;

// The one Google account connection of the application. It checks the OAuth
// client configuration at start, runs the browser sign-in, restores the
// sign-in at launch, signs out, publishes the connection state for the views,
// and is the only source of access tokens: everything that talks to Google
// asks validAccessToken() right before its requests.
//
// One instance per process, on the GUI thread. The OAuth work is the
// GoogleSignInClient's; the service keeps nothing across launches itself.
class GoogleSignInService : public QObject
{
    Q_OBJECT

public:
    class State
    {
    public:
        enum class Case {
            signedIn,  // connected; email() is the account, or "Googleアカウント"
            failed,    // the last attempt failed; message() is shown to the user
            restoring, // before the launch-time restore has decided anything
            signedOut,
            signingIn, // a browser sign-in or a restore is under way
        };

        static State signedIn(const QString &email) { return {Case::signedIn, email}; }
        static State failed(const QString &message) { return {Case::failed, message}; }
        static State restoring() { return {Case::restoring, {}}; }
        static State signedOut() { return {Case::signedOut, {}}; }
        static State signingIn() { return {Case::signingIn, {}}; }

        Case kind() const { return m_kind; }
        // The address of signedIn; empty in every other case.
        QString email() const { return m_kind == Case::signedIn ? m_text : QString(); }
        // The message of failed; empty in every other case.
        QString message() const { return m_kind == Case::failed ? m_text : QString(); }

        friend bool operator==(const State &, const State &) = default;

    private:
        State(Case kind, const QString &text) : m_kind(kind), m_text(text) {}

        Case m_kind;
        QString m_text;
    };

    // Google's scope identifiers for Tasks, the calendar list (read-only) and
    // calendar events, in the order in which they are requested.
    static const QStringList requestedScopes;
    // The account shown while in sample mode.
    static const QString sampleAddress;
    // Why signOutRefusedAccess() signed out, as the failed state shows it.
    static const QString refusedAccessText;
    // Why a refresh that Google answered invalid_grant signed out.
    static const QString revokedGrantText;
    // How long a pass waits before its last try when Google refused even a
    // freshly refreshed token: a new token can take a moment to be honoured
    // everywhere.
    static constexpr std::chrono::seconds refusedTokenPause{10};

    // Checks the client ID of `configuration` and, when it is usable, configures
    // `client` with it; otherwise the state is failed. In sample mode nothing
    // is checked and the state is signedIn with the sample address.
    // `client` must outlive the service.
    GoogleSignInService(GoogleSignInClient &client, const GoogleClientConfiguration &configuration,
                        bool sampleMode = false, QObject *parent = nullptr);
    ~GoogleSignInService() override;

    const QStringList &scopes() const { return requestedScopes; }
    bool sampleMode() const { return m_sampleMode; }
    const State &state() const { return m_state; }
    // False while the signed-in account could not be kept in the keyring: the
    // sign-in then lasts only until the application quits. Known once state()
    // is signedIn.
    bool keepsSignInAfterQuit() const;

    // Starts the browser sign-in for the active window (else the first
    // top-level window) and returns at once; the outcome arrives in state().
    // A later signIn() or signOut() supersedes one still under way, whose
    // outcome is then dropped.
    void signIn();
    // Whether the state shows a browser sign-in that cancelSignIn() can end.
    bool isSigningInThroughBrowser() const;
    // Ends the browser sign-in under way as the user closing the browser
    // would: it fails with the client's "cancelled" description. The account
    // signed in before, if any, stays with the client.
    void cancelSignIn();
    // Restores the sign-in kept from an earlier run; the outcome arrives in
    // state(). A later restore or signOut() supersedes one still under way.
    // A restore and a sign-in running side by side both report, and the later
    // outcome stands; a restore that finds nothing never shows signedOut while
    // the client has a current user.
    void restorePreviousSignIn();
    // The one sign-out of the application: the client forgets the sign-in.
    void signOut();
    // Signs out as signOut() does, because Google refused even a freshly
    // refreshed token; the state is failed with refusedAccessText, so that
    // the sign-in screen says why. Nothing of the cache is touched: unsent
    // edits wait for the next sign-in.
    void signOutRefusedAccess();
    // The bearer token for Google's APIs, refreshed first when needed.
    // Throws GoogleSignInError, and nothing else. A refresh that Google
    // answers invalid_grant signs out with revokedGrantText; without an
    // account it throws notSignedIn and leaves a failed state's reason shown.
    QCoro::Task<QString> validAccessToken();
    // Runs `pass` with validAccessToken(). When Google refuses that token with
    // HTTP 401 before it expired (revoked early, clocks apart), the client
    // refreshes it and `pass` runs once more with the new one; when that one
    // is refused too, `pass` runs a last time after refusedTokenPause on
    // `clock` with yet another. A refused refresh signs out, as a revoked
    // grant does, and throws notSignedIn; a third 401 reaches the caller as
    // it came (signOutRefusedAccess() is then the caller's). `pass` must
    // check at its start that its owner still wants it: the refresh and the
    // pause suspend in between.
    // Hand in a named TokenPass: GCC 12 destroys a lambda converted in place
    // inside a co_await expression twice.
    using TokenPass = std::function<QCoro::Task<>(QString accessToken)>;
    QCoro::Task<> runWithAccessToken(TokenPass pass, Clock &clock);

    // How many passes of runWithAccessToken() wait out refusedTokenPause
    // right now; whoever drives a manual clock advances it while they wait.
    int pausedPasses() const { return m_pausedPasses; }

    // Forgets `rejected`, an access token Google answered with 401 before it
    // expired, so that the next validAccessToken() refreshes it. The queues
    // call it and retry later; only a refused refresh signs out.
    void discardRejectedAccessToken(const QString &rejected);

    // Whether `error` means that Google no longer honours the stored grant.
    static bool isAuthorizationRevoked(const GoogleSignInClientError &error);
    // Whether `clientID` is a filled-in OAuth client ID of an installed application.
    static bool isClientIDAccepted(const QJsonValue &clientID);

Q_SIGNALS:
    // Emitted only when state() really changes.
    void stateChanged();

private:
    static QWindow *presentingWindow();
    QCoro::Task<> runSignIn(QWindow *window, quint64 attempt);
    QCoro::Task<> runRestore(quint64 attempt);
    State restoredState(const std::optional<GoogleSignInUser> &user) const;
    // Supersedes every sign-in and restore under way; the client forgets the sign-in.
    void forgetSignIn();
    // Signs out as signOut() does, with `reason` as the failed state's
    // message, and logs `logged`.
    void signOutWithReason(const QString &reason, const char *logged);
    // Google's 401 to one run of a pass; empty when the run succeeded.
    struct Refusal
    {
        std::exception_ptr failure;
    };
    QCoro::Task<QString> replacementAccessToken(QString rejected);
    static QCoro::Task<Refusal> unauthorizedFailureOf(const TokenPass &pass, QString accessToken);
    void setState(const State &state);

    GoogleSignInClient &m_client;
    const bool m_sampleMode;
    State m_state = State::restoring();
    // Count the sign-ins and the restores started; a sign-out raises both. A
    // completion sets the state only while its count is the latest of its kind.
    quint64 m_signInAttempt = 0;
    // The attempt of the browser sign-in under way, 0 when none is.
    quint64 m_browserSignIn = 0;
    quint64 m_restoreAttempt = 0;
    int m_pausedPasses = 0;
};
