#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <functional>

// Stands in for the user's browser: it opens the authorisation page, which
// FakeGoogle answers at once with a redirect, and follows that redirect to
// the loopback listener, or the redirects the test makes of it.
class ScriptedBrowser final : public QObject
{
public:
    // The addresses the browser visits instead of Google's redirect, in order.
    std::function<QList<QUrl>(const QUrl &redirect)> visitsFor = [](const QUrl &redirect) {
        return QList<QUrl>{redirect};
    };
    bool canOpen = true;

    QList<QUrl> openedPages;
    QList<QUrl> redirects;
    int answeredVisits = 0;

    ScriptedBrowser() { m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

    bool open(const QUrl &url)
    {
        if (!canOpen)
            return false;
        openedPages.append(url);
        QNetworkReply *reply = m_network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QUrl redirect(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode);
            redirects.append(redirect);
            visit(visitsFor(redirect));
        });
        return true;
    }

private:
    void visit(QList<QUrl> urls)
    {
        if (urls.isEmpty())
            return;
        QNetworkReply *reply = m_network.get(QNetworkRequest(urls.takeFirst()));
        connect(reply, &QNetworkReply::finished, this, [this, reply, urls] {
            reply->deleteLater();
            ++answeredVisits;
            visit(urls);
        });
    }

    QNetworkAccessManager m_network;
};
