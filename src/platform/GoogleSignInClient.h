#pragma once

#include "platform/GoogleSignInUser.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWindow;

// The OAuth 2.0 client for the one Google account of the application: it signs
// in through the browser, keeps the sign-in across launches, refreshes tokens
// and hands out the access token.
//
// Every failure is thrown as a GoogleSignInClientError. Operations run on the
// GUI thread; a coroutine whose client is destroyed while it waits ends with
// GoogleSignInClientError::Case::cancelled.
class GoogleSignInClient
{
public:
    virtual ~GoogleSignInClient() = default;

    // Later sign-ins and refreshes use this OAuth client. Until it is called,
    // they fail with Case::notConfigured.
    virtual void configure(const QString &clientID, const QString &clientSecret) = 0;

    // Whether a sign-in from an earlier run is stored.
    virtual QCoro::Task<bool> hasPreviousSignIn() = 0;
    // Makes the stored sign-in current again: the user, or none when nothing is
    // stored. Needs no network; the first refresh fetches an access token.
    virtual QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() = 0;
    // Signs in through the browser, for `presentingWindow`, asking for
    // `additionalScopes` besides the ones the client needs itself. The user
    // that results becomes current and is stored. A new sign-in abandons one
    // still under way, which then ends with Case::cancelled.
    virtual QCoro::Task<GoogleSignInUser> signIn(QWindow *presentingWindow,
                                                 QStringList additionalScopes) = 0;

    // The signed-in user, or none when nobody is signed in.
    virtual std::optional<GoogleSignInUser> currentUser() const = 0;
    // The current user with an access token that is good for at least a while,
    // refreshed first when needed. Concurrent callers share one refresh.
    virtual QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() = 0;
    // Google refused `rejected` before it expired (revoked early, clocks
    // apart): while it is still the current user's token, the next
    // refreshTokensIfNeeded() fetches a new one. A token already replaced is
    // left alone, so callers that met the same refusal share one refresh.
    virtual void discardAccessToken(const QString &rejected) = 0;

    // Abandons a browser sign-in still under way, which then ends with
    // Case::cancelled; the current and the stored sign-in stay as they are.
    virtual void cancelSignIn() = 0;

    // Forgets the current and the stored sign-in at once, and abandons a
    // sign-in still under way.
    virtual void signOut() = 0;
};
