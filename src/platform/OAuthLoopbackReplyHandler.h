#pragma once

#include <QAbstractOAuthReplyHandler>

class QOAuthHttpServerReplyHandler;

// The reply handler of one browser sign-in. It listens on 127.0.0.1 at a port
// chosen by the system, and names that address, not "localhost", in the
// redirect URI.
//
// A redirect reaches the flow only when its `state` is the expected one:
// Qt's flow would act on an error redirect without looking at `state`, so a
// page that guesses the port could end the sign-in. The values reach it
// percent-decoded.
//
// The token endpoint's answer is handed on untouched through
// tokenReplyFinished: Qt's own reading of it reports no failure at all (an
// "invalid_grant" or a lost connection would leave the flow waiting forever).
class OAuthLoopbackReplyHandler final : public QAbstractOAuthReplyHandler
{
    Q_OBJECT

public:
    explicit OAuthLoopbackReplyHandler(QObject *parent = nullptr);
    ~OAuthLoopbackReplyHandler() override;

    bool isListening() const;
    // http://127.0.0.1:PORT/
    QString callback() const override;

    void setExpectedState(const QString &state) { m_expectedState = state; }

public Q_SLOTS:
    void networkReplyFinished(QNetworkReply *reply) override;

Q_SIGNALS:
    // `reply` is finished and valid during the emission only.
    void tokenReplyFinished(QNetworkReply *reply);

private:
    void forwardCallback(const QVariantMap &values);

    QOAuthHttpServerReplyHandler *m_listener;
    QString m_expectedState;
};
