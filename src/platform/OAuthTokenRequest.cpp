#include "platform/OAuthTokenRequest.h"

#include "platform/SingleDeliveryNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

// application/x-www-form-urlencoded, with every value encoded in full: a
// literal "+" would otherwise reach the server as a space.
static QByteArray encodedForm(const OAuthTokenRequest::Form &form)
{
    QByteArray body;
    for (const auto &[name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

OAuthTokenRequest::OAuthTokenRequest(const QUrl &endpoint, const Form &form, QObject *parent)
    : QObject(parent), m_network(new SingleDeliveryNetwork(this))
{
    prepareNetwork(*m_network);

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    m_reply = m_network->post(request, encodedForm(form));
    connect(m_reply, &QNetworkReply::finished, this, &OAuthTokenRequest::finished);
}

OAuthTokenRequest::~OAuthTokenRequest() = default;

void OAuthTokenRequest::prepareNetwork(QNetworkAccessManager &network)
{
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network.setTransferTimeout(60'000);
}

OAuthTokenResponse OAuthTokenRequest::takeAnswer()
{
    return OAuthTokenResponse::fromReply(*m_reply);
}
