#include "platform/GoogleOAuthEndpoints.h"

#include "platform/ApiRoot.h"

using namespace Qt::Literals::StringLiterals;

GoogleOAuthEndpoints::GoogleOAuthEndpoints(QUrl authorization, QUrl token)
    : m_authorization(std::move(authorization)), m_token(std::move(token))
{}

GoogleOAuthEndpoints GoogleOAuthEndpoints::google()
{
    return GoogleOAuthEndpoints(QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s),
                                QUrl(u"https://oauth2.googleapis.com/token"_s));
}

std::optional<GoogleOAuthEndpoints> GoogleOAuthEndpoints::loopback(const QUrl &root)
{
    QUrl origin = root;
    if (origin.path() == "/"_L1)
        origin.setPath({});
    const std::optional<ApiRoot> apiRoot = ApiRoot::loopback(origin);
    if (!apiRoot)
        return std::nullopt;
    const QString base = apiRoot->origin().toString();
    return GoogleOAuthEndpoints(QUrl(base + u"/o/oauth2/v2/auth"_s), QUrl(base + u"/token"_s));
}
