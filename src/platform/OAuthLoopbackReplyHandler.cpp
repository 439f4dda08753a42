#include "platform/OAuthLoopbackReplyHandler.h"

#include <QLoggingCategory>
#include <QOAuthHttpServerReplyHandler>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcLoopback, "dorvik.signin.loopback")

OAuthLoopbackReplyHandler::OAuthLoopbackReplyHandler(QObject *parent)
    : QAbstractOAuthReplyHandler(parent),
      m_listener(new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this))
{
    connect(m_listener, &QAbstractOAuthReplyHandler::callbackReceived, this,
            &OAuthLoopbackReplyHandler::forwardCallback);
}

OAuthLoopbackReplyHandler::~OAuthLoopbackReplyHandler() = default;

bool OAuthLoopbackReplyHandler::isListening() const
{
    return m_listener->isListening();
}

QString OAuthLoopbackReplyHandler::callback() const
{
    return u"http://127.0.0.1:"_s + QString::number(m_listener->port()) + u"/"_s;
}

void OAuthLoopbackReplyHandler::networkReplyFinished(QNetworkReply *reply)
{
    Q_EMIT tokenReplyFinished(reply);
}

void OAuthLoopbackReplyHandler::forwardCallback(const QVariantMap &values)
{
    // The listener leaves escapes such as the "%2F" of Google's codes in place,
    // and the flow would escape them once more in the token request.
    QVariantMap decoded;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        decoded.insert(it.key(), QUrl::fromPercentEncoding(it.value().toString().toUtf8()));

    if (m_expectedState.isEmpty() || decoded.value(u"state"_s).toString() != m_expectedState) {
        // Neither value is logged: the query may hold an authorisation code.
        qCWarning(lcLoopback) << "refused a sign-in redirect whose state does not match";
        return;
    }
    Q_EMIT callbackReceived(decoded);
}
