#include "platform/EmulatorBrowser.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcEmulatorBrowser, "dorvik.signin.emulator")

namespace {

bool isSameEndpoint(const QUrl &page, const QUrl &endpoint)
{
    return page.scheme() == endpoint.scheme() && page.host() == endpoint.host() &&
           page.port() == endpoint.port() && page.path() == endpoint.path() &&
           page.userInfo().isEmpty() && !page.hasFragment();
}

} // namespace

EmulatorBrowser::EmulatorBrowser(GoogleOAuthEndpoints endpoints, QObject *parent)
    : QObject(parent), m_endpoints(std::move(endpoints)), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

EmulatorBrowser::~EmulatorBrowser() = default;

QUrl EmulatorBrowser::listenerOf(const QUrl &authorizationPage)
{
    const QString text =
        QUrlQuery(authorizationPage).queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded);
    const QUrl listener(text, QUrl::StrictMode);
    const bool isLoopback = listener.isValid() && listener.scheme() == "http"_L1 &&
                            listener.host() == "127.0.0.1"_L1 && listener.port() > 0 &&
                            listener.userInfo().isEmpty() && !listener.hasQuery() &&
                            !listener.hasFragment();
    return isLoopback ? listener : QUrl();
}

bool EmulatorBrowser::isRedirectTo(const QUrl &redirect, const QUrl &listener)
{
    return redirect.isValid() && !listener.isEmpty() && redirect.scheme() == listener.scheme() &&
           redirect.host() == listener.host() && redirect.port() == listener.port() &&
           redirect.path() == listener.path() && redirect.userInfo().isEmpty();
}

bool EmulatorBrowser::open(const QUrl &authorizationPage,
                           const OAuthBrowserSignIn::VisitFailed &failed)
{
    const QUrl listener = listenerOf(authorizationPage);
    if (!isSameEndpoint(authorizationPage, m_endpoints.authorization()) || listener.isEmpty()) {
        qCWarning(lcEmulatorBrowser) << "refused to open a page outside the emulator";
        return false;
    }
    QNetworkReply *reply = m_network->get(QNetworkRequest(authorizationPage));
    connect(reply, &QNetworkReply::finished, this, [this, reply, listener, failed] {
        reply->deleteLater();
        const QUrl redirect(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode);
        if (isRedirectTo(redirect, listener)) {
            follow(redirect);
            return;
        }
        // The query may hold the code; only the fact is logged.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        qCWarning(lcEmulatorBrowser) << (answered ? "the emulator did not redirect to the sign-in "
                                                    "listener"
                                                  : "the emulator could not be reached");
        if (failed)
            failed(GoogleSignInClientError(answered ? GoogleSignInClientError::Case::invalidResponse
                                                    : GoogleSignInClientError::Case::network));
    });
    return true;
}

void EmulatorBrowser::follow(const QUrl &redirect)
{
    QNetworkReply *reply = m_network->get(QNetworkRequest(redirect));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
