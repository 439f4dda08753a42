/*
 * Holds token refreshes open so that a test decides when, and how, they finish. Each
 * refreshTokensIfNeeded() call parks its coroutine on a new entry in refreshes; endRefreshes() or
 * the destructor then settles the entries. The other calls answer at once from m_user, which stays
 * unchanged.
 */
#pragma once

#include "platform/GoogleSignInClient.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/PendingResult.h"

#include <QList>

#include <memory>

// Signed in with a fixed token, but each refresh waits until the test lets it end.
class GatedTokenSignInClient final : public GoogleSignInClient
{
public:
    explicit GatedTokenSignInClient(const GoogleSignInUser &user) : m_user(user) {}
    ~GatedTokenSignInClient() override
    {
        // Refreshes still waiting end as cancelled, since nothing could settle them once the
        // client is gone.
        for (const auto &refresh : refreshes)
            refresh->reject(GoogleSignInClientError(GoogleSignInClientError::Case::cancelled));
    }

    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override { co_return true; }
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        // Copied first, because co_return would move from m_user and leave later calls an empty
        // account.
        const std::optional<GoogleSignInUser> user = m_user;
        co_return user;
    }
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override
    {
        const GoogleSignInUser user = m_user;
        co_return user;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return m_user; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        const auto pending = std::make_shared<PendingResult<GoogleSignInUser>>();
        // Listed before suspending, or endRefreshes() could not reach it; list and coroutine share
        // ownership.
        refreshes.append(pending);
        const GoogleSignInUser user = co_await *pending;
        co_return user;
    }
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    void signOut() override {}

    // Lets every refresh under way end with the fixed token, or fail.
    void endRefreshes(bool fail)
    {
        for (const auto &refresh : refreshes) {
            if (fail)
                refresh->reject(GoogleSignInClientError(GoogleSignInClientError::Case::network));
            else
                refresh->resolve(m_user);
        }
    }

    // Entries stay after being settled, so two refreshes leave a size of 2.
    QList<std::shared_ptr<PendingResult<GoogleSignInUser>>> refreshes;

private:
    GoogleSignInUser m_user;
};
