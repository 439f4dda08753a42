/*
 * Accepts local connections and forwards their requests to one handler. Each accepted socket is
 * wrapped in a connection object that is a child of the server and deletes itself once closed.
 */
#include "fakegoogle/FakeHttpServer.h"

#include "fakegoogle/FakeHttpConnection.h"

#include <QTcpSocket>

FakeHttpServer::FakeHttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::acceptPending);
}

bool FakeHttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

bool FakeHttpServer::isListening() const
{
    return m_server.isListening();
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

QString FakeHttpServer::errorString() const
{
    return m_server.errorString();
}

void FakeHttpServer::acceptPending()
{
    // One signal may stand for several waiting sockets, so the queue is drained until it returns
    // null.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new FakeHttpConnection(socket, this);
        connect(connection, &FakeHttpConnection::requestReceived, this,
                [this](FakeHttpConnection *from, const FakeHttpRequest &request) {
                    m_handler(from, request);
                });
        // Deletion is deferred because the connection may still be running its own code when it
        // emits this signal.
        connect(connection, &FakeHttpConnection::closed, connection, &QObject::deleteLater);
    }
}
