#include "platform/GoogleOAuthEndpoints.h"

using namespace Qt::Literals::StringLiterals;

GoogleOAuthEndpoints::GoogleOAuthEndpoints(QUrl authorization, QUrl token)
    : m_authorization(std::move(authorization)), m_token(std::move(token))
{
}

GoogleOAuthEndpoints GoogleOAuthEndpoints::google()
{
    return GoogleOAuthEndpoints(QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s),
                                QUrl(u"https://oauth2.googleapis.com/token"_s));
}

std::optional<GoogleOAuthEndpoints> GoogleOAuthEndpoints::loopback(const QUrl &root)
{
    const bool isLoopbackRoot = root.isValid() && root.scheme() == "http"_L1
                                && root.host() == "127.0.0.1"_L1 && root.port() > 0
                                && root.userInfo().isEmpty() && !root.hasQuery()
                                && !root.hasFragment()
                                && (root.path().isEmpty() || root.path() == "/"_L1);
    if (!isLoopbackRoot)
        return std::nullopt;
    const QString base = u"http://127.0.0.1:"_s + QString::number(root.port());
    return GoogleOAuthEndpoints(QUrl(base + u"/o/oauth2/v2/auth"_s), QUrl(base + u"/token"_s));
}
