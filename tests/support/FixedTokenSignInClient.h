#pragma once

#include "platform/GoogleSignInClient.h"

#include <optional>

// A sign-in client that is already signed in with a token issued by FakeGoogle,
// for tests and benchmarks of the code that uses a token rather than obtains
// one. signOut() forgets the account, as the real client does.
//
// Values are copied before co_return: QCoro 0.8 moves from an lvalue handed
// to co_return, which would empty the member.
class FixedTokenSignInClient final : public GoogleSignInClient
{
public:
    FixedTokenSignInClient(const QString &email, const QString &accessToken)
        : m_user(GoogleSignInUser{email, accessToken})
    {}

    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override { co_return m_user.has_value(); }
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        const std::optional<GoogleSignInUser> user = m_user;
        co_return user;
    }
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override
    {
        const GoogleSignInUser user = *m_user;
        co_return user;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return m_user; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        const GoogleSignInUser user = *m_user;
        co_return user;
    }
    // The token never expires at FakeGoogle: a refresh would give it again.
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    void signOut() override { m_user.reset(); }

private:
    std::optional<GoogleSignInUser> m_user;
};
