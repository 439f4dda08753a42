#include "fault-campaign/CampaignSignInClient.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "platform/GoogleSignInClientError.h"

using namespace Qt::Literals::StringLiterals;

CampaignSignInClient::CampaignSignInClient(FakeGoogle &fake, QString email)
    : m_email(std::move(email)), m_token(u"campaign-token"_s)
{
    // A token without expiry: runs span hours of the manual clock.
    fake.oauth().addAccessToken(m_email, m_token);
}

QCoro::Task<bool> CampaignSignInClient::hasPreviousSignIn()
{
    const bool stored = m_signedIn;
    co_return stored;
}

QCoro::Task<std::optional<GoogleSignInUser>> CampaignSignInClient::restorePreviousSignIn()
{
    const std::optional<GoogleSignInUser> user = currentUser();
    co_return user;
}

QCoro::Task<GoogleSignInUser> CampaignSignInClient::signIn(QWindow *, QStringList)
{
    m_signedIn = true;
    const GoogleSignInUser user = freshUser();
    co_return user;
}

std::optional<GoogleSignInUser> CampaignSignInClient::currentUser() const
{
    if (!m_signedIn)
        return std::nullopt;
    return freshUser();
}

QCoro::Task<GoogleSignInUser> CampaignSignInClient::refreshTokensIfNeeded()
{
    if (!m_signedIn)
        throw GoogleSignInClientError(GoogleSignInClientError::Case::authorizationLost);
    const GoogleSignInUser user = freshUser();
    co_return user;
}

GoogleSignInUser CampaignSignInClient::freshUser() const
{
    return GoogleSignInUser{m_email, m_token};
}
