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
    const QString state = QUrl::fromPercentEncoding(values.value(u"state"_s).toByteArray());
    if (m_expectedState.isEmpty() || state != m_expectedState) {
        // Neither value is logged: the query may hold an authorisation code.
        qCWarning(lcLoopback) << "refused a sign-in redirect whose state does not match";
        return;
    }
    Q_EMIT callbackReceived(values);
}
