#pragma once

#include "platform/GoogleOAuthEndpoints.h"
#include "platform/OAuthBrowserSignIn.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// The browser of a sign-in to the local emulator: it opens the emulator's
// authorization page itself, which answers at once with a redirect, and
// follows that redirect only to the sign-in's own loopback listener, the
// redirect_uri that the page was asked with. PKCE and `state` are checked by
// the sign-in as with a real browser.
//
// A page outside the emulator's authorization endpoint is not opened, and a
// redirect anywhere else is not followed. No page is ever seen, so a visit
// that ends without the redirect (the emulator gone, or answering otherwise)
// ends the sign-in with the reason, which the window then shows.
class EmulatorBrowser : public QObject
{
    Q_OBJECT

public:
    explicit EmulatorBrowser(GoogleOAuthEndpoints endpoints, QObject *parent = nullptr);
    ~EmulatorBrowser() override;

    // Starts the visit; false when `authorizationPage` is not one to open.
    // `failed` hears why a started visit brought no redirect.
    bool open(const QUrl &authorizationPage, const OAuthBrowserSignIn::VisitFailed &failed = {});

    // The loopback listener named by `authorizationPage`, or an empty URL.
    static QUrl listenerOf(const QUrl &authorizationPage);
    // Whether `redirect` goes to `listener`: same scheme, host, port and path.
    static bool isRedirectTo(const QUrl &redirect, const QUrl &listener);

private:
    void follow(const QUrl &redirect);

    GoogleOAuthEndpoints m_endpoints;
    QNetworkAccessManager *m_network;
};
