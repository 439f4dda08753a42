#pragma once

#include "platform/GoogleSignInClient.h"

#include <optional>

// The accounts of a run, as the keyring and the browser would give them: one
// token per account that the server honours for ever, a sign-out forgets the
// account (a 401 in a pass and again in its
// repeat makes the controllers sign out), and a sign-in brings back
// the last one or the one the user picks in the browser.
// It outlives crashes, as a keyring entry outlives the process.
class CampaignSignInClient final : public GoogleSignInClient
{
public:
    // The token the server honours for `email`.
    static QString tokenFor(const QString &email);

    explicit CampaignSignInClient(QString email);

    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override;
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override;
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override;
    std::optional<GoogleSignInUser> currentUser() const override;
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override;
    // The one token stays honoured: a refresh would give it again.
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    void signOut() override { m_signedIn = false; }
    // The user signs in again after a sign-out: the next restore finds the account.
    void signInAgain() { m_signedIn = true; }
    // The user signs in with `email` in the browser: the next restore finds it.
    void signInAs(const QString &email);

private:
    GoogleSignInUser freshUser() const;

    QString m_email;
    bool m_signedIn = true;
};
