#include "fault-campaign/CampaignSignInClient.h"

#include "platform/GoogleSignInClientError.h"

using namespace Qt::Literals::StringLiterals;

CampaignSignInClient::CampaignSignInClient(QString email) : m_email(std::move(email))
{}

QString CampaignSignInClient::tokenFor(const QString &email)
{
    return u"campaign-token-"_s + email;
}

void CampaignSignInClient::signInAs(const QString &email)
{
    m_email = email;
    m_signedIn = true;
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
    return GoogleSignInUser{m_email, tokenFor(m_email)};
}
