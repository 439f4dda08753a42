#pragma once

#include "fakegoogle/FakeWireExchange.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// Sends raw requests to a FakeGoogle for its own tests, each on a fresh
// connection, with an optional bearer token.
class FakeWireClient
{
public:
    explicit FakeWireClient(quint16 port) : m_port(port) {}

    void setBearer(const QString &token) { m_bearer = token; }

    // Starts a request and returns at once; the caller owns the exchange.
    std::unique_ptr<FakeWireExchange> start(const QByteArray &method, const QByteArray &target,
                                            const QByteArray &body = {},
                                            FakeHeaderList headers = {}) const;
    // Sends a request and waits for its end.
    FakeWireExchange::Reply send(const QByteArray &method, const QByteArray &target,
                                 const QByteArray &body = {},
                                 const FakeHeaderList &headers = {}) const;

    FakeWireExchange::Reply get(const QByteArray &target) const { return send("GET", target); }
    FakeWireExchange::Reply post(const QByteArray &target, const QJsonObject &body) const;
    FakeWireExchange::Reply patch(const QByteArray &target, const QJsonObject &body,
                                  const FakeHeaderList &headers = {}) const;
    FakeWireExchange::Reply deleteResource(const QByteArray &target,
                                           const FakeHeaderList &headers = {}) const
    {
        return send("DELETE", target, {}, headers);
    }

private:
    quint16 m_port;
    QString m_bearer;
};
