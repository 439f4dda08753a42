#include "fakegoogle/FakeWireClient.h"

#include <QJsonDocument>

std::unique_ptr<FakeWireExchange> FakeWireClient::start(const QByteArray &method,
                                                        const QByteArray &target,
                                                        const QByteArray &body,
                                                        FakeHeaderList headers) const
{
    if (!m_bearer.isEmpty())
        headers.prepend(
            std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + m_bearer.toUtf8()));
    return std::make_unique<FakeWireExchange>(m_port, method, target, headers, body);
}

FakeWireExchange::Reply FakeWireClient::send(const QByteArray &method, const QByteArray &target,
                                             const QByteArray &body,
                                             const FakeHeaderList &headers) const
{
    return start(method, target, body, headers)->wait();
}

FakeWireExchange::Reply FakeWireClient::post(const QByteArray &target,
                                             const QJsonObject &body) const
{
    return send("POST", target, QJsonDocument(body).toJson(QJsonDocument::Compact),
                {{"Content-Type", "application/json"}});
}

FakeWireExchange::Reply FakeWireClient::patch(const QByteArray &target, const QJsonObject &body,
                                              const FakeHeaderList &headers) const
{
    FakeHeaderList all = headers;
    all.emplaceBack("Content-Type", "application/json");
    return send("PATCH", target, QJsonDocument(body).toJson(QJsonDocument::Compact), all);
}
