#include "platform/ApiRoot.h"

using namespace Qt::Literals::StringLiterals;

ApiRoot::ApiRoot(QUrl origin) : m_origin(std::move(origin))
{}

ApiRoot ApiRoot::googleTasks()
{
    return ApiRoot(QUrl(u"https://tasks.googleapis.com"_s, QUrl::StrictMode));
}

ApiRoot ApiRoot::googleCalendar()
{
    return ApiRoot(QUrl(u"https://www.googleapis.com"_s, QUrl::StrictMode));
}

std::optional<ApiRoot> ApiRoot::loopback(const QUrl &origin)
{
    const bool isBareLoopbackOrigin = origin.isValid() && origin.scheme() == "http"_L1 &&
                                      origin.host() == "127.0.0.1"_L1 && origin.port() > 0 &&
                                      origin.userInfo().isEmpty() && origin.path().isEmpty() &&
                                      !origin.hasQuery() && !origin.hasFragment();
    if (!isBareLoopbackOrigin)
        return std::nullopt;
    return ApiRoot(origin);
}
