#pragma once

#include "platform/OAuthTokenResponse.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// One POST of a form to an OAuth token endpoint, such as a refresh. It is sent
// at once, and never twice: a dropped connection ends it as a network failure.
// finished() follows when the answer, or the failure, is in. Destroying the
// request abandons it.
class OAuthTokenRequest final : public QObject
{
    Q_OBJECT

public:
    using Form = QList<std::pair<QString, QString>>;

    OAuthTokenRequest(const QUrl &endpoint, const Form &form, QObject *parent = nullptr);
    ~OAuthTokenRequest() override;

    // Prepares `network` for talking to a token endpoint: no redirect is
    // followed, since it would carry the grant away, and a silent server
    // fails the request after a minute.
    static void prepareNetwork(QNetworkAccessManager &network);

    // Reads the answer, once, after finished(). Throws what
    // OAuthTokenResponse::fromReply throws.
    OAuthTokenResponse takeAnswer();

Q_SIGNALS:
    void finished();

private:
    // A single-delivery manager of its own: the reply dies with the request,
    // never after its manager.
    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply;
};
